# The codecs: the UTF-8 check a file is read through, and the conversions.
add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/bench_text.cpp)
target_link_libraries(bench_text PRIVATE velmora_text velmora_corpus benchmark::benchmark)
