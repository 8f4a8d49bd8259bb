#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: pictures.sh OSTRIMO SOURCE_DIR
# The picture options of the windowed program on the simulated controller, offscreen: one window
# fills a 1280x900 main window; two files open two tiled windows in a 1600x900 one, and the
# pictures wait for a sweep of each. The graph export is the first window's data. A headless run
# takes one configuration only.
set -euo pipefail
ostrimo=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
export QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
cd "$scratch"

# Width and height from a PNG file's header.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }'; }
fail() { echo "$1" >&2; tail -20 "$scratch/run.err" >&2 || true; exit 1; }

timeout 150 "$ostrimo" --simulate "$source/examples/trend.cfg" --sweeps 1 --screenshot one.png \
  >"$scratch/run.out" 2>"$scratch/run.err" || fail "one window: exit status $?"
[ "$(size one.png)" = 1280x900 ] || fail "one window: picture is $(size one.png)"

timeout 150 "$ostrimo" --simulate "$source/examples/mass-sweep.cfg" "$source/examples/trend.cfg" --sweeps 1 \
  --screenshot two.png --export-graph first.csv >"$scratch/run.out" 2>"$scratch/run.err" ||
  fail "two windows: exit status $?"
[ "$(size two.png)" = 1600x900 ] || fail "two windows: picture is $(size two.png)"
# mass-sweep.cfg sweeps 1 to 100 amu in a single subset; the trend would name its masses.
[ "$(head -1 first.csv)" = "Mass,TORR" ] || fail "export header: $(head -1 first.csv)"
awk -F, 'NR == 2 { first = $1 } END { exit !(first < 1.5 && $1 > 99.5) }' first.csv ||
  fail "export does not span 1 to 100 amu: $(sed -n 2p first.csv) ... $(tail -1 first.csv)"

status=0
timeout 30 "$ostrimo" --headless --simulate --config "$source/examples/mass-sweep.cfg" extra.cfg \
  >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
[ "$status" = 2 ] || fail "headless with two configurations: exit status $status"
grep -q "named by --config" "$scratch/run.err" || fail "headless: no message"
echo "pictures: one window 1280x900, two windows 1600x900, export and headless checks passed"
