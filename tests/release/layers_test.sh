#!/usr/bin/env bash
# The layers of the tree, checked from the #include lines: every folder
# includes only from itself and the layers below it, and only platform/
# includes the system's own headers (the standard library is everyone's).
#   platform/  <-  common/  <-  analyser/, maint/, plot/
# Unit tests (*_test.cc) may also include the shared test support.
set -u
cd "$1" || exit 2
status=0
allowed() {
  case "$1" in
    platform) echo "platform" ;;
    common) echo "platform common" ;;
    analyser | maint | plot) echo "platform common $1" ;;
  esac
}
for layer in platform common analyser maint plot; do
  while IFS= read -r file; do
    layers=$(allowed "$layer")
    case "$file" in *_test.cc) layers="$layers tests" ;; esac
    while IFS= read -r included; do
      top=${included%%/*}
      ok=0
      for l in $layers; do [ "$top" = "$l" ] && ok=1; done
      if [ "$ok" -eq 0 ]; then
        echo "$file includes \"$included\": $layer/ may include only from: $layers" >&2
        status=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    if [ "$layer" != platform ] && [ "${file%_test.cc}" = "$file" ] &&
       grep -Eq '^#include <(unistd|fcntl|windows|io|direct|dirent|pthread|signal)\.h>|^#include <sys/' "$file"; then
      echo "$file includes a system header: only platform/ may" >&2
      status=1
    fi
  done < <(git ls-files -- "$layer/*.cc" "$layer/*.h")
done
exit "$status"
