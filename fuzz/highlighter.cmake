# Rule text reader, writer and line scanner under libFuzzer. Configure the
# whole build with -fsanitize=fuzzer-no-link,address,undefined in
# CMAKE_CXX_FLAGS so that the libraries report coverage (scripts/fuzz).
add_executable(fuzz_rules ${CMAKE_CURRENT_LIST_DIR}/fuzz_rules.cpp)
target_compile_options(fuzz_rules PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_rules PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_rules PRIVATE velmora_highlighter)
