# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_masstable SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_masstable.cpp
  DEPS ostrimo_ui_pages)
