#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that includes point down the layers only: a file under src/ or sim/ may include headers
# of its own layer and of the layers below it, never of a layer above. The simulator is for the
# instrument layer and the program only. Prints each offending include; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# From the top down. A path belongs to the longest folder of this list it starts with.
layers="app ui/shell ui/plant ui/view ui/view/graph ui/pages ui/controls instrument publish sim analysis
  data device config trace platform"
# The layers that may include the simulator.
sim_users="app instrument sim"

find src sim \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk -v layers="$layers" -v sim_users="$sim_users" '
    BEGIN {
      n = split(layers, order, /[[:space:]]+/)
      for (i = 1; i <= n; i++) rank[order[i]] = i
      split(sim_users, u, /[[:space:]]+/)
      for (i in u) may_use_sim[u[i]] = 1
    }
    function layer_of(path,    i, best) {
      sub(/^src\//, "", path)
      best = ""
      for (i = 1; i <= n; i++)
        if (index(path, order[i] "/") == 1 && length(order[i]) > length(best)) best = order[i]
      return best
    }
    {
      split($0, parts, ":")
      file = parts[1]; line = parts[2]
      header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
      from = layer_of(file); to = layer_of(header)
      if (from == "" || to == "") next
      if (rank[to] < rank[from]) {
        printf "%s:%s: %s includes %s of the higher layer %s\n", file, line, from, header, to
        failed = 1
      } else if (to == "sim" && !(from in may_use_sim)) {
        printf "%s:%s: %s includes the simulator (%s)\n", file, line, from, header
        failed = 1
      }
    }
    END { exit failed }'
