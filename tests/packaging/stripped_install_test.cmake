# Installs the build as the packages do, stripped, into a folder of its
# own, and checks that no program or DLL there carries debug information.
#   cmake -DBUILD=... -DDIR=... -DPYTHON=... -DCHECK=stripped_test.py -P stripped_install_test.cmake
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${DIR}" --strip
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install --strip failed")
endif()
execute_process(COMMAND "${PYTHON}" "${CHECK}" "${DIR}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "What the packages ship carries debug information (above)")
endif()
file(REMOVE_RECURSE "${DIR}")
