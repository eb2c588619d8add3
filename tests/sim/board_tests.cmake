# The board's tests: the peripherals and the monitor on their own, then the
# whole board and velmora-sim once the core is there.
add_executable(board_parts_tests ${CMAKE_CURRENT_LIST_DIR}/board_parts_test.cpp)
target_link_libraries(board_parts_tests PRIVATE velmora_board_parts GTest::gtest_main)
gtest_discover_tests(board_parts_tests)
