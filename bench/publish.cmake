# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_publish SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_publish.cpp DEPS ostrimo_publish)
