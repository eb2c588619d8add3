// The fuzz target's body over its seeds and a bounded number of random
// inputs, so that every test run fuzzes a little without clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fuzz/fuzz_sim_body.h"

namespace {

std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string text = ":";
  static const char* digits = "0123456789ABCDEF";
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text + "\r\n";
}

TEST(SimFuzzBody, SeedsAndRandomInputs) {
  const std::filesystem::path seeds = std::filesystem::path(VELMORA_SOURCE_DIR) / "fuzz/seeds/sim";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    SimFuzzOne(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    ++seen;
  }
  EXPECT_GE(seen, 5);

  std::mt19937 random(8051);
  for (int round = 0; round < 150; ++round) {
    // Random code: mostly real instructions, A5H and the monitor's area
    // reached now and then.
    std::string code(1, static_cast<char>(1 + 2 * (random() % 8)));
    const std::size_t length = 1 + random() % 400;
    for (std::size_t i = 0; i < length; ++i) code += static_cast<char>(random() % 256);
    SimFuzzOne(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());

    // A HEX file of random records, one of them damaged every other round.
    std::string hex(1, static_cast<char>(2 * (random() % 8)));
    const int records = 1 + static_cast<int>(random() % 6);
    for (int r = 0; r < records; ++r) {
      std::vector<std::uint8_t> data(random() % 20);
      for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(random());
      hex += HexRecord(random() % 10 == 0 ? static_cast<std::uint8_t>(random() % 8) : 0,
                       static_cast<std::uint16_t>(random() % 0x9000), data);
    }
    hex += HexRecord(1, 0, {});
    if (round % 2) hex[1 + random() % (hex.size() - 1)] = static_cast<char>(random() % 128);
    SimFuzzOne(reinterpret_cast<const std::uint8_t*>(hex.data()), hex.size());
  }
}

}  // namespace
