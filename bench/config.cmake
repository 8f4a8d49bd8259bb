# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_bench(bench_config
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_config.cpp ${PROJECT_SOURCE_DIR}/tests/config/ConfigFixtures.cpp
  DEPS ostrimo_config)
