# The board (HEX loading, running code, the command line's arguments)
# under libFuzzer (scripts/fuzz 60 board).
add_executable(fuzz_board ${CMAKE_CURRENT_LIST_DIR}/fuzz_board.cpp)
target_compile_options(fuzz_board PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_board PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_board PRIVATE velmora_sim_tool)
