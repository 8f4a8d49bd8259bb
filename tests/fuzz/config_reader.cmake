# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_fuzz(fuzz_config_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_config_reader.cpp DEPS ostrimo_config
  DICT ${CMAKE_CURRENT_LIST_DIR}/fuzz_config_reader.dict)
