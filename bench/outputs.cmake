# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_outputs SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_outputs.cpp DEPS ostrimo_data)
