# The board held to real time: how close its clock keeps to the wall
# clock, and how much of a core it takes doing so.
add_executable(bench_pacing ${CMAKE_CURRENT_LIST_DIR}/bench_pacing.cpp)
target_link_libraries(bench_pacing PRIVATE velmora_debugger velmora_assembler benchmark::benchmark)
