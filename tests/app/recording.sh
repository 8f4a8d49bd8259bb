#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: recording.sh OSTRIMO SOURCE_DIR stamps|convert
# Records a headless run on the built-in simulated controller to a data file, then
#   stamps:  with the controller measuring at the configured scan speed, checks that the time
#            stamps of the recording never go backwards, also from one sweep to the next;
#   convert: runs ostrimo --convert on the recording and reads the table with pandas: every
#            row equals its data file line; a broken-off last line is left out and counted;
#            wrong input is refused.
set -euo pipefail
ostrimo=$1
source=$2
mode=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
fail() { echo "$1" >&2; exit 1; }

# The example mass sweep, 1 to 30 amu at 144 samples per second, recorded to one file.
python3 - "$source/examples/mass-sweep.cfg" "$scratch/run.cfg" "$scratch/recording.csv" <<'EOF'
import re, sys
text = open(sys.argv[1], newline="").read()
text = text.replace('ScanSpeed="288"', 'ScanSpeed="144"').replace('HighMass="100"', 'HighMass="30"')
text = text.replace('NamedPort="ostrimo"', 'NamedPort=""')
log = re.search(r"<LogFileParameters.*?/>", text, re.S).group(0)
new = log.replace('Mode="0"', 'Mode="1"').replace('FileName=""', 'FileName="%s"' % sys.argv[3])
new = new.replace('FileRecordingOn="0"', 'FileRecordingOn="1"')
open(sys.argv[2], "w", newline="").write(text.replace(log, new))
EOF

if [ "$mode" = stamps ]; then unset OSTRIMO_SIM_UNPACED; fi
timeout 120 "$ostrimo" --headless --simulate --config "$scratch/run.cfg" --sweeps 3 \
  >"$scratch/run.out" 2>"$scratch/run.err" || { tail -20 "$scratch/run.err" >&2; fail "the run failed"; }
[ -s "$scratch/recording.csv" ] || fail "nothing was recorded"

if [ "$mode" = stamps ]; then
  python3 - "$scratch/recording.csv" <<'EOF'
import datetime, sys
previous, lines, sweeps, last_mass = None, 0, 0, None
for number, line in enumerate(open(sys.argv[1], newline=""), 1):
    if not line[:1].isdigit():
        continue  # the configuration header
    stamp, mass = line.split(",")[:2]
    when = datetime.datetime.strptime(stamp, "%Y/%m/%d %H:%M:%S.%f")
    if previous is not None and when < previous:
        sys.exit("line %d: the stamp %s is %.3f s before the line above"
                 % (number, stamp, (previous - when).total_seconds()))
    if last_mass is None or float(mass) <= last_mass:
        sweeps += 1
    previous, last_mass, lines = when, float(mass), lines + 1
if sweeps < 2:
    sys.exit("only %d sweeps recorded" % sweeps)
print("%d lines of %d sweeps, stamps in order" % (lines, sweeps))
EOF
  exit 0
fi

# A table of every line, read by a Python that has pandas (Debian's python3-pandas).
python=
for p in python3 /usr/bin/python3; do
  if "$p" -c "import pandas" 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || fail "no python3 with pandas (python3-pandas) found"
"$ostrimo" --convert "$scratch/recording.csv" --to "$scratch/table.csv" >"$scratch/convert.out" \
  || fail "--convert failed"
"$python" - "$scratch/recording.csv" "$scratch/table.csv" <<'EOF'
import sys
import pandas as pd
lines = [l.rstrip("\r\n").split(",") for l in open(sys.argv[1], newline="") if l[:1].isdigit()]
table = pd.read_csv(sys.argv[2], parse_dates=["time_local"])
assert list(table.columns) == ["time_local", "sweep", "mass_amu", "value_Torr"], list(table.columns)
assert len(table) == len(lines), (len(table), len(lines))
stamps = pd.to_datetime([l[0] for l in lines], format="%Y/%m/%d %H:%M:%S.%f")
assert (table["time_local"].values == stamps.values).all()
assert (table["mass_amu"].values == [float(l[1]) for l in lines]).all()
assert (table["value_Torr"].values == [float(l[2]) for l in lines]).all()
# Sweeps of 300 points (0.6 to 30.5 amu), numbered from 1; the run may have begun a fourth.
sweeps = table["sweep"].tolist()
assert sweeps[:900] == [1] * 300 + [2] * 300 + [3] * 300, table["sweep"].value_counts()
assert set(sweeps[900:]) <= {4}, set(sweeps[900:])
assert abs(table["mass_amu"].iloc[0] - 0.6) < 1e-9 and abs(table["mass_amu"].iloc[299] - 30.5) < 1e-9
print("%d rows read back equal" % len(table))
EOF

# A recording that broke off inside its last line: the whole lines are converted.
head -c -20 "$scratch/recording.csv" >"$scratch/broken.csv"
"$ostrimo" --convert "$scratch/broken.csv" --to "$scratch/broken-table.csv" \
  >/dev/null 2>"$scratch/broken.err" || fail "--convert refused a broken-off recording"
grep -q "1 lines that are not complete sample lines were left out" "$scratch/broken.err" \
  || fail "the left-out line was not reported: $(cat "$scratch/broken.err")"
[ "$(wc -l <"$scratch/broken-table.csv")" = "$(($(wc -l <"$scratch/table.csv") - 1))" ] \
  || fail "the broken-off recording's table is not the whole one without its last row"

# Wrong input: status 1, the target left alone; a missing --to is a usage error.
echo "time,mass" >"$scratch/other.csv"
while IFS='|' read -r input target status message; do
  set +e
  "$ostrimo" --convert "$input" --to "$target" >/dev/null 2>"$scratch/err"
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "$input -> $target: exit status $got, not $status"
  grep -q -- "$message" "$scratch/err" || fail "$input: message $(cat "$scratch/err")"
done <<CASES
$scratch/other.csv|$scratch/t.csv|1|not a data file
$scratch/missing.csv|$scratch/t.csv|1|cannot read
$scratch/recording.csv|$scratch/recording.csv|1|is the data file itself
$scratch|$scratch/t.csv|1|not a regular file
CASES
[ ! -e "$scratch/t.csv" ] || fail "a refused conversion left a table behind"
set +e
"$ostrimo" --convert "$scratch/recording.csv" >/dev/null 2>&1
[ $? = 2 ] || fail "--convert without --to is not a usage error"
echo "convert: table, broken-off recording and refusals checked"
