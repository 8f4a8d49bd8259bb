#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/build.sh [release|test] [TARGET...]
#   release (default): optimised build in build/release, programs in build/release/bin
#   TARGET...: build only these (for example ostrimo), otherwise everything
#   test: clang with AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets, in build/test
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
bash scripts/deps.sh
# CMake's automoc can miss a Q_OBJECT header newly added to a globbed library folder in an
# existing build tree; making it look again costs a second or two.
find "build/$kind" -path '*_autogen/timestamp' -delete 2>/dev/null || true
jobs=${OSTRIMO_JOBS:-$(nproc)}
case "$kind" in
  release)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j "$jobs" "${targets[@]}"
    ;;
  test)
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DOSTRIMO_SANITIZE=ON -DOSTRIMO_FUZZ=ON -DOSTRIMO_BENCH=OFF >/dev/null
    cmake --build build/test -j "$jobs" "${targets[@]}"
    ;;
  *)
    echo "usage: $0 [release|test]" >&2
    exit 2
    ;;
esac
