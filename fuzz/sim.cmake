# The simulator core under libFuzzer (scripts/fuzz 60 sim).
add_executable(fuzz_sim ${CMAKE_CURRENT_LIST_DIR}/fuzz_sim.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz_sim_body.cpp)
target_compile_options(fuzz_sim PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_sim PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_sim PRIVATE velmora_sim velmora_text)
