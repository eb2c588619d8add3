# The built-in assembler on generated programs, with and without its
# listing and HEX text.
add_executable(bench_assembler ${CMAKE_CURRENT_LIST_DIR}/bench_assembler.cpp)
target_link_libraries(bench_assembler PRIVATE velmora_corpus velmora_assembler benchmark::benchmark)
