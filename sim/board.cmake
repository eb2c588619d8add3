# The DSM-51 board around the 8051 core: LCD, 7-segment display, keyboards,
# the monitor's routines, and TBoard, which owns the core and all of them.
# Standard library only. Included from the top level after sim/.
add_library(velmora_board_parts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/board_facts.h
  ${CMAKE_CURRENT_LIST_DIR}/board_names.h
  ${CMAKE_CURRENT_LIST_DIR}/board_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lcd.h
  ${CMAKE_CURRENT_LIST_DIR}/lcd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.h
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.h
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor.h
  ${CMAKE_CURRENT_LIST_DIR}/monitor.cpp
)
target_include_directories(velmora_board_parts PUBLIC ${VELMORA_ROOT})
target_link_libraries(velmora_board_parts PUBLIC velmora_builtin_names)

# TBoard needs the core; until the core's library is built here, only the
# parts above are.
if(TARGET velmora_sim)
  add_library(velmora_board STATIC
    ${CMAKE_CURRENT_LIST_DIR}/board.h
    ${CMAKE_CURRENT_LIST_DIR}/board.cpp
  )
  target_link_libraries(velmora_board PUBLIC velmora_board_parts velmora_sim velmora_text)
endif()
