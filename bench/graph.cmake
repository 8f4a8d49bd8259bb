# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_graph.cpp DEPS ostrimo_ui_graph)
