# Find and replace on a generated million-line file: the search in the
# control, and the window's find bar; only with Qt.
if(TARGET velmora_app)
  add_executable(bench_find ${CMAKE_CURRENT_LIST_DIR}/bench_find.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
  target_link_libraries(bench_find PRIVATE velmora_app velmora_editor_view velmora_corpus Qt6::Widgets Qt6::Test
                        benchmark::benchmark)
endif()
