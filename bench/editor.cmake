# The editor control on a generated million-line file (needs the corpus
# generator from highlighter.cmake).
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
target_link_libraries(bench_editor PRIVATE velmora_editor velmora_platform velmora_corpus velmora_highlighter velmora_resources
                      benchmark::benchmark)
