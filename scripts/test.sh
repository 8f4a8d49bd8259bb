#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the include layering and the formatting, builds with the sanitizers and runs every test (unit, integration,
# GUI offscreen, short fuzz runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/layers.sh
bash scripts/licence.sh
bash scripts/build.sh test
bash scripts/format.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build/test
ctest --output-on-failure -j 2 --timeout 600
