# velmora-lsp's server under libFuzzer (scripts/fuzz 60 lsp).
add_executable(fuzz_lsp ${CMAKE_CURRENT_LIST_DIR}/fuzz_lsp.cpp)
target_compile_options(fuzz_lsp PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_lsp PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_lsp PRIVATE velmora_lsp_core)
