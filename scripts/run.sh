#!/usr/bin/env bash
# Builds in Release and starts Ostrimo on its built-in simulated controller.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
exec build/release/bin/ostrimo --headless --simulate --config examples/mass-sweep.cfg "$@"
