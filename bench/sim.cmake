# The 8051 core on a mixed program with a 960 Hz timer interrupt
# (scripts/bench-sim times s51 on the same HEX beside it).
add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
target_link_libraries(bench_sim PRIVATE velmora_sim velmora_text velmora_assembler benchmark::benchmark)
