# Generated 8051 source, shared with the editor benchmarks.
add_library(velmora_corpus STATIC ${CMAKE_CURRENT_LIST_DIR}/corpus.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus.h)
target_include_directories(velmora_corpus PUBLIC ${VELMORA_ROOT})

add_executable(velmora-gen-corpus ${CMAKE_CURRENT_LIST_DIR}/gen_corpus.cpp)
target_link_libraries(velmora-gen-corpus PRIVATE velmora_corpus)

add_executable(bench_scanner ${CMAKE_CURRENT_LIST_DIR}/bench_scanner.cpp)
target_link_libraries(bench_scanner PRIVATE velmora_corpus velmora_highlighter velmora_resources
                      benchmark::benchmark)
