#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: stream-client.sh OSTRIMO SOURCE_DIR
# Runs the example stream client against the XML stream of a headless run on the simulated
# controller, which also records a data file, and checks that it prints two whole sweeps of the
# example configuration with the masses the data file gives the same samples. The first sweeps
# run while the filament comes on; the check takes the last one, streamed whole, with a pressure.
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
# The example mass sweep, streamed as "ostrimo" and recorded to one file.
python3 - "$source/examples/mass-sweep.cfg" "$scratch/run.cfg" "$scratch/recording.csv" <<'PY'
import re, sys
text = open(sys.argv[1], newline="").read()
log = re.search(r"<LogFileParameters.*?/>", text, re.S).group(0)
new = log.replace('Mode="0"', 'Mode="1"').replace('FileName=""', 'FileName="%s"' % sys.argv[3])
open(sys.argv[2], "w", newline="").write(text.replace(log, new.replace('FileRecordingOn="0"', 'FileRecordingOn="1"')))
PY
"$ostrimo" --headless --simulate --config "$scratch/run.cfg" --seconds 120 \
  >"$scratch/run.out" 2>"$scratch/run.err" &
pid=$!
if ! python3 "$source/examples/stream_client.py" ostrimo --sweeps 600 --wait 60 --samples \
  >"$scratch/client.out"; then
  echo "stream client failed; ostrimo said:" >&2
  tail -20 "$scratch/run.err" >&2
  exit 1
fi
kill -INT "$pid"
wait "$pid" || { echo "ostrimo did not end cleanly" >&2; exit 1; }
pid=
grep '^sweep' "$scratch/client.out"
# mass-sweep.cfg sweeps 1 to 100 amu; the client names each sweep, its masses and its largest value.
pattern='^sweep [0-9]+: masses 1-100, [0-9]+ samples from sample [0-9]+, total pressure [-+.0-9e]+ Torr, largest [-+.0-9e]+ at [0-9.]+ amu$'
[ "$(grep -cE "$pattern" "$scratch/client.out")" = 600 ] || { echo "unexpected client output" >&2; exit 1; }

# A sweep streamed whole: its masses are the data file's masses of a sweep, and its largest value is the data file's value at that mass, and the peak around it is centred on a
# whole mass number.
python3 - "$scratch/client.out" "$scratch/recording.csv" <<'PY'
import sys
client = open(sys.argv[1]).read().split("\n")
whole = [i for i, l in enumerate(client) if l.startswith("sweep") and "from sample 0," in l
         and "total pressure 0 " not in l]
assert whole, "no sweep with a pressure was streamed whole"
def samples(first):
    lines = []
    for line in client[first + 1:]:
        if not line or line.startswith("sweep"):
            break
        lines.append(line.split())
    return lines
# A client slower than the unpaced simulator loses texts to the discard rule: compare the last
# sweep that arrived complete.
complete = [samples(i) for i in whole if len(samples(i)) == 1000]
streamed = complete[-1] if complete else samples(whole[-1])
recorded = [l.split(",") for l in open(sys.argv[2], newline="") if l[:1].isdigit()]
sweep = [r[1].strip() for r in recorded[:1000]]
assert len(streamed) == 1000 and [m for m, _ in streamed] == sweep, \
    "streamed masses %s... are not the recorded %s..." % ([m for m, _ in streamed[:3]], sweep[:3])
mass, value = max(streamed, key=lambda s: float(s[1]))
peak = [(float(m), float(v)) for m, v in streamed if abs(float(m) - float(mass)) <= 0.5]
centre = sum(m * v for m, v in peak) / sum(v for _, v in peak)
assert abs(centre - round(centre)) < 0.1, "the largest peak is centred at %.2f amu" % centre
assert any(r[1].strip() == mass and abs(float(r[2]) - float(value)) <= 1e-4 * abs(float(value))
           for r in recorded), "no recorded line has %s at %s amu" % (value, mass)
print("streamed masses agree with the data file; largest peak at %.2f amu" % centre)
PY
