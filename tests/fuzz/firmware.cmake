# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_fuzz(fuzz_firmware SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_firmware.cpp DEPS ostrimo_device)
