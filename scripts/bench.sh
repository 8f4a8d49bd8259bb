#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds in Release, runs every benchmark program and ends with one line per headline figure,
# "NAME: VALUE UNIT", so results can be compared across changes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
for b in build/release/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" | tee -a "$summary"
done
echo
echo "Headline figures:"
grep -E '^[a-z0-9_]+: [-0-9.e+]+ ' "$summary" || true
