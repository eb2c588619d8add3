# The whole program opening a file until it is idle, for whole-process
# timing (scripts/bench-open); only with Qt.
if(TARGET velmora_app)
  add_executable(velmora-open-to-idle ${CMAKE_CURRENT_LIST_DIR}/open_to_idle.cpp)
  target_link_libraries(velmora-open-to-idle PRIVATE velmora_app Qt6::Widgets)
endif()
