# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_cycle SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cycle.cpp DEPS ostrimo_instrument ostrimo_sim)
target_compile_definitions(bench_cycle PRIVATE OSTRIMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
