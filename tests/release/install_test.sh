#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the programs
# and their manual pages are there and work; then the same with the Debian
# package, unpacked with dpkg -x, and lintian's verdict on the package.
# Usage: install_test.sh <build dir> <what> where <what> is "install",
# "manpages", "deb" or "lintian" (exit 77, skipped, without lintian).
set -euo pipefail
build=$1
what=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
programs="OrvenStt orvenst2 orvenstn orvenmnt"
[ -x "$build/plot/orvenplt" ] && programs="$programs orvenplt"

check_tree() {  # <root with bin/ and share/>
  local root=$1 p
  for p in $programs; do
    [ -x "$root/bin/$p" ] || { echo "missing program $root/bin/$p"; exit 1; }
    [ -f "$root/share/man/man1/$p.1.gz" ] || { echo "missing manual page of $p"; exit 1; }
    # Each installed program names itself and the project's version.
    version=$("$root/bin/$p" --version) || { echo "$p --version failed"; exit 1; }
    [ "$(head -n1 <<<"$version")" = "$p (Orven statistics tools) $project_version" ] ||
      { echo "$p --version: $version"; exit 1; }
  done
  for f in ORVEN.STA orven.ini orvenplt.ini orven-page.service orven-page.timer orven-page.cron; do
    [ -f "$root/share/doc/orven/examples/$f" ] || { echo "missing example $f"; exit 1; }
  done
  # The installed analyser on the installed sample.
  local out
  out=$(cd "$work" && ORVEN="$root/share/doc/orven/examples" TZ=UTC "$root/bin/OrvenStt" /A /T30 2>"$work/err")
  grep -q '^    Orven statistics:$' <<<"$out" || { echo "no report from the installed analyser"; exit 1; }
  grep -q 'file areas, .* files, .* bytes\.$' <<<"$out" || { echo "no totals in the report"; exit 1; }
  grep -q '^Orven statistics analyser v1.1  Aug 17 1997$' "$work/err" || { echo "no banner"; exit 1; }
  # The installed tool rearranges a copy of the sample (a few of its records
  # are out of order), which then passes the test.
  cp "$root/share/doc/orven/examples/ORVEN.STA" "$work/ORVEN.STA"
  tool() { (cd "$work" && env -u ORVEN "$root/bin/orvenmnt" "$@") || true; }
  [ "$(tool -T)" = "Invalid date order" ] || { echo "orvenmnt -T"; exit 1; }
  [ "$(tool -R)" = "OK" ] || { echo "orvenmnt -R"; exit 1; }
  [ "$(tool -T)" = "OK" ] || { echo "orvenmnt -T after -R"; exit 1; }
}

case $what in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    check_tree "$work/prefix"
    ;;
  manpages)
    for page in "$build"/man/*.1 "$(dirname "$0")"/../../man/*.1; do
      [ -f "$page" ] || continue
      warnings=$(groff -man -ww -z "$page" 2>&1)
      [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
      MANWIDTH=80 man -l "$page" >/dev/null 2>"$work/man.err" || { cat "$work/man.err"; exit 1; }
      [ ! -s "$work/man.err" ] || { echo "$page:"; cat "$work/man.err"; exit 1; }
    done
    # Every page has the sections a sysop looks for, names --help and
    # --version, says the tags' code page, and points to the other programs.
    for page in "$build"/man/OrvenStt.1 "$build"/man/orvenmnt.1 "$(dirname "$0")"/../../man/orvenplt.1; do
      text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
      for section in EXAMPLES FILES "EXIT STATUS" "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || { echo "$page: no $section"; exit 1; }
      done
      for word in --help --version "code page" 437; do
        grep -q -- "$word" <<<"$text" || { echo "$page: does not mention $word"; exit 1; }
      done
      see_also=$(sed -n '/^SEE ALSO/,/^[A-Z]/p' <<<"$text")
      for p in OrvenStt orvenmnt orvenplt; do
        [ "$(basename "$page" .1)" = "$p" ] || grep -q "$p(1)" <<<"$see_also" ||
          { echo "$page: no $p under SEE ALSO"; exit 1; }
      done
    done
    ;;
  deb)
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
    deb=$(ls "$work"/pkg/*.deb)
    dpkg-deb -f "$deb" Package | grep -qx 'orven' || { echo "package name"; exit 1; }
    dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no dependencies in $deb"; exit 1; }
    description=$(dpkg-deb -f "$deb" Description)
    for p in OrvenStt orvenmnt orvenplt; do
      grep -qw "$p" <<<"$description" || { echo "the description does not name $p"; exit 1; }
    done
    dpkg -x "$deb" "$work/root"
    check_tree "$work/root/usr"
    # The nightly page's units, installed as the README says, are units
    # systemd takes without a word (a wrong key or value is only a warning),
    # and their program is the package's.
    if command -v systemd-analyze >/dev/null && [ -d /usr/lib/systemd/system ]; then
      mkdir -p "$work/root/etc/systemd/system" "$work/root/usr/lib/systemd"
      cp -r /usr/lib/systemd/system "$work/root/usr/lib/systemd/"
      cp "$work"/root/usr/share/doc/orven/examples/orven-page.{service,timer} "$work/root/etc/systemd/system/"
      said=$(systemd-analyze verify --man=no --root="$work/root" \
        /etc/systemd/system/orven-page.service /etc/systemd/system/orven-page.timer 2>&1) &&
        [ -z "$said" ] || { echo "systemd-analyze verify: $said"; exit 1; }
    fi
    ;;
  lintian)
    command -v lintian >/dev/null || { echo "lintian is not installed"; exit 77; }
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
    # No error and no warning (lintian says on standard error that root
    # should not run it: not a finding).
    lintian --fail-on error,warning --tag-display-limit 0 "$work"/pkg/*.deb 2>/dev/null ||
      { echo "lintian found errors or warnings"; exit 1; }
    ;;
  *)
    echo "usage: $0 <build dir> install|manpages|deb|lintian" >&2
    exit 2
    ;;
esac
