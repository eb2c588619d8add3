# The whole program opening a file until it is idle, for whole-process
# timing (scripts/bench-open); only with Qt.
if(TARGET velmora_app)
  add_executable(velmora-open-to-idle ${CMAKE_CURRENT_LIST_DIR}/open_to_idle.cpp)
  target_link_libraries(velmora-open-to-idle PRIVATE velmora_app Qt6::Widgets)
  # The yardstick for its start-up: a bare Qt window.
  add_executable(velmora-bare-window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(velmora-bare-window PRIVATE Qt6::Widgets)
endif()
# The check while typing as the window's thread pays for it; only with Qt.
if(TARGET velmora_app)
  add_executable(bench_live_check ${CMAKE_CURRENT_LIST_DIR}/bench_live_check.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
  target_link_libraries(bench_live_check PRIVATE velmora_app velmora_corpus velmora_highlighter
                        velmora_resources Qt6::Widgets benchmark::benchmark)
endif()
# F8 over a verdict of many records; only with Qt.
if(TARGET velmora_app)
  add_executable(bench_walk_records ${CMAKE_CURRENT_LIST_DIR}/bench_walk_records.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
  target_link_libraries(bench_walk_records PRIVATE velmora_app Qt6::Widgets benchmark::benchmark)
endif()
