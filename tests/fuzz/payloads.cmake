# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_fuzz(fuzz_payloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_payloads.cpp DEPS ostrimo_data)
