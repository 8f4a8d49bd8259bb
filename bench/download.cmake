# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_download.cpp DEPS ostrimo_sim)
