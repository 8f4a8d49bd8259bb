#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source file names its licence in an SPDX line among its first lines;
# `scripts/licence.sh --fix` adds the line where it is missing (after a script's #! line).
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inc' '*.h.in' '*.sh' '*.py' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' .ci/run)
else
  mapfile -t files < <(find src sim tests bench scripts examples cmake \( -name '*.cpp' -o -name '*.h' \
    -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' -o -name CMakeLists.txt \) ; echo CMakeLists.txt)
fi
missing=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  head -n 3 "$f" | grep -q "$tag" && continue
  if [ "${1:-}" != "--fix" ]; then
    echo "$f: no SPDX licence line in its first lines"
    missing=1
    continue
  fi
  case "$f" in
    *.cpp | *.h | *.inc | *.h.in) line="// $tag" ;;
    *) line="# $tag" ;;
  esac
  if head -n 1 "$f" | grep -q '^#!'; then
    sed -i "1a $line" "$f"
  else
    sed -i "1i $line" "$f"
  fi
done
exit "$missing"
