# The editor control under libFuzzer, with the built-in rules attached.
# Configure the whole build with -fsanitize=fuzzer-no-link,address,undefined
# in CMAKE_CXX_FLAGS so that the libraries report coverage (scripts/fuzz).
add_executable(fuzz_editor ${CMAKE_CURRENT_LIST_DIR}/fuzz_editor.cpp)
target_compile_options(fuzz_editor PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_editor PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_editor PRIVATE velmora_editor velmora_highlighter velmora_resources)
