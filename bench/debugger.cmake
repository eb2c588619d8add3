# A key typed in the editor until painted while the simulated board runs a
# program; only with Qt.
if(TARGET velmora_app)
  add_executable(bench_debugger ${CMAKE_CURRENT_LIST_DIR}/bench_debugger.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
  target_link_libraries(bench_debugger PRIVATE velmora_app velmora_assembler velmora_corpus velmora_highlighter
                        velmora_resources Qt6::Widgets benchmark::benchmark)
endif()
