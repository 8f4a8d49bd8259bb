#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Ostrimo in Release and makes its Debian package with CPack: build/package/ostrimo_*.deb.
# Install it with `sudo apt install ./build/package/ostrimo_*.deb` (apt fetches the dependencies).
# OSTRIMO_MAINTAINER="Name <address>" names another maintainer than the developers' role address.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release ostrimo ostrimo-sim
mkdir -p build/package
(cd build/release && cpack -G DEB -B "$PWD/../package" >/dev/null)
rm -rf build/package/_CPack_Packages
ls build/package/*.deb
