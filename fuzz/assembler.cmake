# The assembler under libFuzzer (scripts/fuzz 60 assembler).
add_executable(fuzz_assembler ${CMAKE_CURRENT_LIST_DIR}/fuzz_assembler.cpp)
target_compile_options(fuzz_assembler PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_assembler PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_assembler PRIVATE velmora_assembler velmora_text)
