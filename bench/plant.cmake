# SPDX-License-Identifier: GPL-3.0-or-later
# The plant overview under 200 simulated instruments, and plant_demo, which publishes a small
# simulated plant for the overview's picture.
ostrimo_bench(bench_plant SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_plant.cpp DEPS ostrimo_ui_plant)
add_executable(plant_demo ${CMAKE_CURRENT_LIST_DIR}/plant_demo.cpp)
target_link_libraries(plant_demo PRIVATE ostrimo_publish)
target_include_directories(plant_demo PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
ostrimo_warnings(plant_demo)
