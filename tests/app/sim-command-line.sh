#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: sim-command-line.sh OSTRIMO_SIM
# The simulated controller's command line: --version and --help answer with status 0, wrong
# arguments are refused with status 2 and a message naming them, before any pseudo-terminal opens.
set -uo pipefail
sim=$1
fail() { echo "$1" >&2; exit 1; }

out=$("$sim" --version) || fail "--version: exit status $?"
[[ $out == "ostrimo-sim (Ostrimo) Version "* ]] || fail "--version printed: $out"
"$sim" --help | grep -q -- '--late=P MS' || fail "--help does not list --late"

# arguments | what the message must name
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  err=$(timeout 10 "$sim" $args 2>&1 >/dev/null)
  status=$?
  [ "$status" = 2 ] || fail "$args: exit status $status, not 2"
  [[ $err == *"$expected"* ]] || fail "$args: message '$err' does not name '$expected'"
done <<'CASES'
--seed 0x10|--seed needs a whole number in decimal digits, not "0x10"
--rate=9600.5|--rate needs a whole number in decimal digits, not "9600.5"
--pace -1|--pace needs a whole number in decimal digits, not "-1"
--late 0.1|--late needs a probability and milliseconds
--late 0.1 1e3|--late needs a whole number in decimal digits, not "1e3"
--drop 2|--drop needs a probability from 0 to 1, not "2"
--flip|--flip needs a value
--scan-speed 0|--scan-speed needs samples per second above 0 and up to 1000, not "0"
--scan-speed=fast|--scan-speed needs samples per second above 0 and up to 1000, not "fast"
--bogus|unknown option --bogus
extra|unexpected argument extra
CASES
echo "sim command line: --version, --help and 11 refusals checked"
