#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: output-targets.sh OSTRIMO SOURCE_DIR
# Every option that names an output file refuses a target that is no regular file: a link planted
# under the name (the file it points to stays byte for byte as it was) and a named pipe nobody
# reads (refused at once, no wait for a reader). Each run must end within its time limit with
# status 1 and say which target it refused and why.
set -euo pipefail
ostrimo=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
export QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
cd "$scratch"
config=$source/examples/mass-sweep.cfg
printf 'another user'"'"'s file\n' >victim
cp victim victim.orig
failures=0

# check NAME TARGET WHY COMMAND...: the command, run with TARGET as its output, is refused.
check() {
  local name=$1 target=$2 why=$3 status=0
  shift 3
  timeout 60 "$@" >run.out 2>run.err || status=$?
  if [ "$status" != 1 ]; then
    echo "$name: exit status $status, expected 1" >&2
    failures=$((failures + 1))
  elif ! grep -qF "cannot write $target: it is $why, not a regular file" run.err; then
    echo "$name: no message naming the target; it said:" >&2
    tail -5 run.err >&2
    failures=$((failures + 1))
  fi
  if ! cmp -s victim victim.orig; then
    echo "$name: the linked file was changed" >&2
    cp victim.orig victim
    failures=$((failures + 1))
  fi
}

for kind in link fifo; do
  for option in screenshot.png export-graph.csv print-pdf.pdf log.log write.cfg; do
    target=$scratch/$kind-$option
    if [ "$kind" = link ]; then
      ln -s "$scratch/victim" "$target"
      why="a symbolic link"
    else
      mkfifo "$target"
      why="a named pipe"
    fi
    case $option in
      screenshot.png) run=("$ostrimo" --simulate "$config" --sweeps 1 --screenshot "$target") ;;
      export-graph.csv) run=("$ostrimo" --simulate "$config" --sweeps 1 --export-graph "$target") ;;
      print-pdf.pdf) run=("$ostrimo" --simulate "$config" --sweeps 1 --print-pdf "$target") ;;
      log.log) run=("$ostrimo" --headless --simulate --config "$config" --sweeps 1 --log "$target") ;;
      write.cfg) run=("$ostrimo" --check-config "$config" --write "$target") ;;
    esac
    check "$kind --${option%.*}" "$target" "$why" "${run[@]}"
  done
done
[ "$failures" = 0 ] || exit 1
echo "output targets: links and pipes refused for all five options, the linked file unchanged"
