#!/usr/bin/env bash
# Usage: stream-client.sh OSTRIMO SOURCE_DIR
# Runs the example stream client against the XML stream of a headless run on the simulated
# controller and checks that it prints two whole sweeps of the example configuration.
set -euo pipefail
ostrimo=$1
source=$2
scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
cd "$scratch"
"$ostrimo" --headless --simulate --config "$source/examples/mass-sweep.cfg" --seconds 120 \
  >"$scratch/run.out" 2>"$scratch/run.err" &
pid=$!
if ! python3 "$source/examples/stream_client.py" ostrimo --sweeps 2 --wait 60 >"$scratch/client.out"; then
  echo "stream client failed; ostrimo said:" >&2
  tail -20 "$scratch/run.err" >&2
  exit 1
fi
cat "$scratch/client.out"
# mass-sweep.cfg sweeps 1 to 100 amu; the client names each sweep, its masses and its largest value.
pattern='^sweep [12]: masses 1-100, [0-9]+ samples from sample [0-9]+, total pressure [-+.0-9e]+ Torr, largest [-+.0-9e]+ at [0-9.]+ amu$'
[ "$(grep -cE "$pattern" "$scratch/client.out")" = 2 ] || { echo "unexpected client output" >&2; exit 1; }
kill -INT "$pid"
wait "$pid" || { echo "ostrimo did not end cleanly" >&2; exit 1; }
pid=
