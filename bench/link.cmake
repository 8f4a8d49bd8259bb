# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_link.cpp DEPS ostrimo_sim)
