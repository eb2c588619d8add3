// The platform tests' entry; it also serves the assembler window's helper
// mode, so that the terminal route can run this program as the editor runs
// itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dsm51ass/assembler_window.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  if (argc > 1 && std::strcmp(argv[1], kAssemblerWindowMode) == 0) {
    return RunAssemblerWindow(std::vector<std::string>(argv + 2, argv + argc));
  }
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
