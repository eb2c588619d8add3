#include "dsm51ass/assembler_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConsoleOutput, WinesChatterIsToldFromTheProgramsLines) {
  const std::string output =
      "it looks like wine32 is missing, you should install it.\n"
      "multiarch needs to be enabled first.  as root, please\n"
      "execute \"dpkg --add-architecture i386 && apt-get update &&\n"
      "apt-get install wine32:i386\"\n"
      "0074:err:winediag:nodrv_CreateWindow Application tried to create a window\r\n"
      "00ac:fixme:ver:GetCurrentPackageId stub\n"
      "wine: created the configuration directory '/tmp/p'\n"
      "wine: failed to open L\"C:\\windows\\syswow64\\rundll32.exe\": c0000135\n"
      "wine: configuration in L\"/tmp/p\" has been updated.\n"
      "Linia 1: err: 0074:err:\n"
      "0 b\x88\xA9" "d\xA2w\n";
  EXPECT_EQ(WithoutWineNoise(output), "Linia 1: err: 0074:err:\n0 b\x88\xA9" "d\xA2w\n");
  EXPECT_FALSE(IsWineNoise("zzzz:err:x"));
  EXPECT_FALSE(IsWineNoise("wine: Bad EXE format for Z:\\a\\DSM51ASS.EXE."));
}

}  // namespace
