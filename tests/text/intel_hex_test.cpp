// Loading Intel HEX: every program DSM51ASS wrote for the cases loads, and a
// broken file is refused whole with its line and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/intel_hex.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IntelHex, LoadsWhatDsm51assWrote) {
  const std::filesystem::path cases = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/data/dsm51-cases";
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cases)) {
    const std::filesystem::path hex = entry.path() / "PROG.hex";
    if (!std::filesystem::exists(hex)) continue;
    const std::string text = ReadFile(hex);
    if (text.empty()) continue;  // an assembly that failed leaves an empty file
    SCOPED_TRACE(hex.string());
    const THexImage image = ParseIntelHex(text);
    ASSERT_TRUE(image.Ok()) << image.Message();
    ++loaded;
  }
  EXPECT_GT(loaded, 50);

  // board1: LJMP 0100H at 0, LCALL 8108H at 0100H, the text's last bytes.
  std::vector<std::uint8_t> memory(65536, 0xEE);
  std::string error;
  ASSERT_TRUE(LoadIntelHex(ReadFile(cases / "board1/PROG.hex"), memory.data(), &error)) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin(), memory.begin() + 4), (std::vector<std::uint8_t>{0x02, 0x01, 0x00, 0xEE}));
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + 0x100, memory.begin() + 0x103), (std::vector<std::uint8_t>{0x12, 0x81, 0x08}));
  EXPECT_EQ(memory[0x120], 0x52);
  EXPECT_EQ(memory[0x121], 0x00);
  EXPECT_EQ(memory[0x122], 0xEE);
}

TEST(IntelHex, SegmentsAddressesAndLineEnds) {
  // LF and CR LF lines, a blank line, lower-case digits, a linear address
  // record of 0, a start record, and data that ends at FFFFH.
  const THexImage image = ParseIntelHex(
      ":020010000102EB\r\n\n:020000040000FA\n:0400000500000100F6\n:02fffe00aabb9c\n:00000001FF\nafter the end\n");
  ASSERT_TRUE(image.Ok()) << image.Message();
  ASSERT_EQ(image.segments.size(), 2u);
  EXPECT_EQ(image.segments[0].address, 0x0010);
  EXPECT_EQ(image.segments[0].bytes, (std::vector<std::uint8_t>{0x01, 0x02}));
  EXPECT_EQ(image.segments[1].address, 0xFFFE);
  EXPECT_EQ(image.Size(), 4u);
}

TEST(IntelHex, BrokenFilesAreRefusedWithTheLineAndNothingLoaded) {
  struct TBroken {
    const char* text;
    const char* message;
  };
  const std::vector<TBroken> cases = {
      {":020010000102EB\n:020012000304E6\n:00000001FF\n", "Wiersz 2: zła suma kontrolna"},
      {":020010000102EB\n020012000304E5\n", "Wiersz 2: wiersz nie zaczyna się od dwukropka"},
      {":02001000010G7B\n", "Wiersz 1: znak, który nie jest cyfrą szesnastkową"},
      {":0200100001027\n", "Wiersz 1: nieparzysta liczba cyfr"},
      {":00000001\n", "Wiersz 1: rekord za krótki"},
      {":0300100001027A\n", "Wiersz 1: długość rekordu nie zgadza się z liczbą bajtów"},
      {":03FFFE00010203FA\n:00000001FF\n", "Wiersz 1: adres poza 64 KB"},
      {":020000040001F9\n:0100000055AA\n:00000001FF\n", "Wiersz 2: adres poza 64 KB"},
      {":020000021000EC\n:01F0000055BA\n:00000001FF\n", "Wiersz 2: adres poza 64 KB"},
      {":0100000655A4\n", "Wiersz 1: nieznany typ rekordu 06H"},
      {":0100000100FE\n", "Wiersz 1: zły rekord końca pliku"},
      {":0100000400FB\n", "Wiersz 1: zły rekord adresu"},
      {":020010000102EB\n", "Wiersz 2: brak rekordu końca pliku"},
      {"", "Wiersz 1: brak rekordu końca pliku"},
  };
  for (const TBroken& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> memory(65536, 0xEE);
    std::string error;
    EXPECT_FALSE(LoadIntelHex(c.text, memory.data(), &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(memory[0x10], 0xEE);  // the good records before the fault were not loaded
    const THexImage image = ParseIntelHex(c.text);
    EXPECT_FALSE(image.Ok());
    EXPECT_TRUE(image.segments.empty());
  }
}

}  // namespace
