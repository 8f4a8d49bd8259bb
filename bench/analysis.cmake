# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_analysis SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_analysis.cpp DEPS ostrimo_analysis)
