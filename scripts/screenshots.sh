#!/usr/bin/env bash
# Regenerates the pictures in docs/ from the built-in simulated controller, offscreen: the main
# window after three sweeps of each example configuration. Runs from the repository root with
# relative paths, so no picture names a path of this machine. Uses the Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release ostrimo
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export XDG_CONFIG_HOME="$settings" QT_QPA_PLATFORM=offscreen
for name in mass-sweep trend calibration; do
  build/release/bin/ostrimo --simulate "examples/$name.cfg" --sweeps 3 \
    --screenshot "docs/$name.png" >/dev/null 2>&1
  echo "docs/$name.png"
done
