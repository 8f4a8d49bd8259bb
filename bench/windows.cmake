# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_windows.cpp
  DEPS ostrimo_ui_shell ostrimo_ui_view ostrimo_sim)
target_compile_definitions(bench_windows PRIVATE OSTRIMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
