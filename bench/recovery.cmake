# The recovery copy's cost on the window's thread for a million-line file.
add_executable(bench_recovery ${CMAKE_CURRENT_LIST_DIR}/bench_recovery.cpp)
target_link_libraries(bench_recovery PRIVATE velmora_editor velmora_corpus velmora_platform benchmark::benchmark)
