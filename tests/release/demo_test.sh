#!/usr/bin/env bash
# scripts/demo as a newcomer runs it: the analyser's report of the sample as
# the README shows it, the chart and the page in a fresh temporary folder
# that it names, and examples/ exactly as it was.
# Usage: demo_test.sh <source dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"

before=$(cd examples && find . -type f -print0 | sort -z | xargs -0 sha256sum)
TMPDIR="$work" scripts/demo /U /P2 >"$work/out" 2>"$work/err" || { cat "$work/err"; exit 1; }
after=$(cd examples && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || { echo "scripts/demo changed examples/"; exit 1; }

# The README's block of "$ OrvenStt /U /P2": the demo's standard error
# without its own lines, then its standard output.
expected=$(awk '/^\$ OrvenStt \/U \/P2$/ { inside = 1; next } inside && /^```$/ { exit } inside' README.md)
shown=$(grep -v '^demo: ' "$work/err"; cat "$work/out")
[ "$shown" = "$expected" ] || { echo "scripts/demo /U /P2 is not the README's example:"; diff <(echo "$expected") <(echo "$shown"); exit 1; }

# The chart and the page, where it says they are: in a folder of their own.
chart=$(sed -n 's/^demo: the sample.s chart (orvenplt \/T14) is \(.*\)$/\1/p' "$work/err")
page=$(sed -n 's/^demo: its statistics page (orvenplt \/H) is \(.*\); open both in a web browser$/\1/p' "$work/err")
[ -n "$chart" ] && [ -n "$page" ] || { echo "scripts/demo does not say where the chart and the page are:"; cat "$work/err"; exit 1; }
case $chart in "$work"/orven-demo.*/orven.svg) ;; *) echo "chart not in a fresh temporary folder: $chart"; exit 1 ;; esac
[ "$(dirname "$page")" = "$(dirname "$chart")" ] || { echo "chart and page apart"; exit 1; }
grep -q '<svg' "$chart" || { echo "no chart in $chart"; exit 1; }
grep -q 'NODELIST' "$page" || { echo "the page does not show the sample's areas"; exit 1; }
[ "$(ls "$(dirname "$chart")")" = "$(printf 'orven.html\norven.svg')" ] || { echo "more than the chart and the page"; exit 1; }
