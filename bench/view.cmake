# The editor widget drawing and taking keys on the offscreen platform; only
# with Qt.
if(TARGET velmora_editor_view)
  add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/bench_view.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
  target_link_libraries(bench_view PRIVATE velmora_editor_view velmora_corpus velmora_highlighter
                        velmora_resources Qt6::Widgets benchmark::benchmark)
endif()
