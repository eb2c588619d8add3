# The listing reader under libFuzzer: any bytes give records or a note.
# Configure the whole build with -fsanitize=fuzzer-no-link,address,undefined
# in CMAKE_CXX_FLAGS so that the libraries report coverage (scripts/fuzz).
add_executable(fuzz_listing ${CMAKE_CURRENT_LIST_DIR}/fuzz_listing.cpp)
target_compile_options(fuzz_listing PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_listing PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_listing PRIVATE velmora_verdict)
