# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_instruments64 SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_instruments64.cpp DEPS ostrimo_instrument ostrimo_sim)
target_compile_definitions(bench_instruments64 PRIVATE OSTRIMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
