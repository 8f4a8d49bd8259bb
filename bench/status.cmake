# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_status.cpp DEPS ostrimo_ui_view)
