# The board's tests: the peripherals and the monitor on their own, then the
# whole board and velmora-sim once the core is there.
add_executable(board_parts_tests ${CMAKE_CURRENT_LIST_DIR}/board_parts_test.cpp)
target_link_libraries(board_parts_tests PRIVATE velmora_board_parts GTest::gtest_main)
gtest_discover_tests(board_parts_tests)

if(TARGET velmora-sim)
  # The whole board with lab programs assembled by Velmora's assembler,
  # and velmora-sim started as a process.
  add_executable(board_tests ${CMAKE_CURRENT_LIST_DIR}/board_test.cpp ${CMAKE_CURRENT_LIST_DIR}/board_sim_tool_test.cpp)
  target_link_libraries(board_tests PRIVATE velmora_sim_tool velmora_assembler velmora_text velmora_platform GTest::gtest_main)
  target_compile_definitions(board_tests PRIVATE VELMORA_SOURCE_DIR="${VELMORA_ROOT}"
                             VELMORA_SIM_EXE="$<TARGET_FILE:velmora-sim>")
  add_dependencies(board_tests velmora-sim)
  gtest_discover_tests(board_tests DISCOVERY_TIMEOUT 60)
endif()
