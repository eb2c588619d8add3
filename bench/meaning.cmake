# Knowing the program: symbols, tooltip cards, go to definition,
# completion and references on the assembler's 5,000-line program, and
# velmora-lsp's hover and re-check after a change.
add_executable(bench_meaning ${CMAKE_CURRENT_LIST_DIR}/bench_meaning.cpp)
target_link_libraries(bench_meaning PRIVATE velmora_corpus velmora_meaning velmora_lsp_core benchmark::benchmark)
