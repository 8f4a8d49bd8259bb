# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_pages SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pages.cpp DEPS ostrimo_ui_pages)
