#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the pictures in docs/ from the built-in simulated controller, offscreen: the main
# window after three sweeps of each example configuration, and setup pages with example settings;
# and the first window on a real X display (tests/desktop/desktop.sh).
# Runs from the repository root with relative paths, so no picture names a path of this machine.
# Uses the Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release ostrimo page_shots parameter_page_shots strip_shots plant_demo publishing_shots
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export XDG_CONFIG_HOME="$settings" QT_QPA_PLATFORM=offscreen
# The built-in simulator measures at the scan speed; a trend of 100 passes would take minutes per
# sweep, and the pictures show the same spectra either way.
export OSTRIMO_SIM_UNPACED=1
for name in mass-sweep trend calibration; do
  build/release/bin/ostrimo --simulate "examples/$name.cfg" --sweeps 3 --seconds 40 \
    --screenshot "docs/$name.png" >/dev/null 2>&1
  echo "docs/$name.png"
done
# Two sensor windows side by side.
build/release/bin/ostrimo --simulate examples/mass-sweep.cfg examples/trend.cfg --sweeps 3 \
  --seconds 40 --screenshot docs/main-frame.png >/dev/null 2>&1
echo docs/main-frame.png
# The sensor window with the gas composition panel and the fit's gas labels; air let into the
# simulated vacuum system lights the "air leak?" indicator.
mkdir -p "$settings/composition/Morvik"
printf '[View]\nGas%%20Composition=1\n[Graph]\nGas%%20Labels=1\n' \
  >"$settings/composition/Morvik/Ostrimo.ini"
XDG_CONFIG_HOME="$settings/composition" OSTRIMO_SIM_AIR_LEAK=1 build/release/bin/ostrimo \
  --simulate examples/mass-sweep.cfg --sweeps 3 --seconds 40 --screenshot docs/composition.png \
  >/dev/null 2>&1
echo docs/composition.png
# The main window with its setup pages open at the Configuration tab.
build/release/bin/ostrimo --simulate examples/mass-sweep.cfg --sweeps 1 --seconds 40 --page 1 \
  --screenshot docs/configuration-page.png >/dev/null 2>&1
echo docs/configuration-page.png
# The plant overview: eight simulated instruments publishing to a broker of its own on loopback,
# watched for a minute so that the sparklines have something to show.
port=$((20000 + RANDOM % 20000))
printf 'user %s\nlistener %d 127.0.0.1\nallow_anonymous true\npersistence false\n' \
  "$(id -un)" "$port" >"$settings/mosquitto.conf"
/usr/sbin/mosquitto -c "$settings/mosquitto.conf" >/dev/null 2>&1 &
broker=$!
sleep 1
build/release/bin/plant_demo "$port" 8 &
demo=$!
build/release/bin/ostrimo --plant "mqtt://127.0.0.1:$port" --seconds 65 \
  --screenshot docs/plant-overview.png >/dev/null 2>&1
kill "$demo" "$broker"
wait "$demo" "$broker" 2>/dev/null || true
echo docs/plant-overview.png
# The setup pages with example settings.
build/release/bin/page_shots docs
build/release/bin/parameter_page_shots docs
# The status strip in a light and a dark palette.
build/release/bin/strip_shots docs
# The MQTT Publishing dialog, and the strip with the publishing picture and its tip.
build/release/bin/publishing_shots docs
# The first window on an X display under a window manager, as a user first sees it.
bash tests/desktop/desktop.sh build/release/bin/ostrimo . "$settings/desktop" windows >/dev/null
cp "$settings/desktop/first-window.png" docs/desktop-first-window.png
echo docs/desktop-first-window.png
