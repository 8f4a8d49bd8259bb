ostrimo_fuzz(fuzz_firmware SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_firmware.cpp DEPS ostrimo_device)
