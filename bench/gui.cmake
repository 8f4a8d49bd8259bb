# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gui.cpp DEPS ostrimo_ui_pages)
