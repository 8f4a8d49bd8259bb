#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds in Release and starts Ostrimo on its built-in simulated controller: the windows when a
# display is present, otherwise (or with --headless) the headless run, which prints the trace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release ostrimo
headless=0
for a in "$@"; do [ "$a" = "--headless" ] && headless=1; done
if [ "$headless" = 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/bin/ostrimo --simulate examples/mass-sweep.cfg "$@"
fi
if [ "$headless" = 0 ]; then
  echo "run.sh: no display (DISPLAY is not set): running headless; Ctrl+C stops" >&2
  set -- --headless "$@"
fi
exec build/release/bin/ostrimo --simulate --config examples/mass-sweep.cfg "$@"
