#!/usr/bin/env bash
# README.md is what scripts/readme-examples makes of docs/README.template.md
# with the programs of this build: nobody edited the README by hand, and
# the template's examples were filled in after the last change.
# Usage: readme_current_test.sh <source dir> <build dir>
set -euo pipefail
source_dir=$1
build=$2
made=$(mktemp)
trap 'rm -f "$made"' EXIT
"$source_dir/scripts/readme-examples" --build "$build" "$source_dir/docs/README.template.md" >"$made"
diff -u "$source_dir/README.md" "$made" ||
  { echo "README.md is not current: scripts/readme-examples docs/README.template.md > README.md"; exit 1; }
