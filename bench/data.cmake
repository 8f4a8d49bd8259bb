# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_data.cpp DEPS ostrimo_data)
