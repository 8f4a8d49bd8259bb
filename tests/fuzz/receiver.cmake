# SPDX-License-Identifier: GPL-3.0-or-later
ostrimo_fuzz(fuzz_receiver SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_receiver.cpp DEPS ostrimo_device)
