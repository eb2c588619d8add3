#pragma once
// Which source line each byte of a program came from, read from the
// listing the assembler wrote (DSM51ASS's layout, which Velmora's own
// assembler writes byte for byte): a line's number, its address and up to
// three bytes, further bytes on lines of their own. The lines of a macro's
// expansion (marked '>') belong to the line that called the macro.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class TAddressMap {
 public:
  TAddressMap() = default;
  // With the source line of each listing number (TAsmResult::listingLines),
  // the lines are the source's; without, each number is taken as one.
  static TAddressMap FromListing(std::string_view listing, std::span<const int> sourceLineOf = {});

  // The source line (1-based) whose code holds the byte at address; none
  // for a byte no line put there.
  std::optional<int> LineOf(std::uint16_t address) const;
  // The first address of a line's code; none for a line without code.
  std::optional<std::uint16_t> AddressOf(int line) const;
  // Whether an instruction or data of a line starts at address (the first
  // byte a listing line shows, of the line itself or of one statement of
  // its macro's expansion).
  bool StartsStatement(std::uint16_t address) const;
  bool Empty() const { return ranges_.empty(); }

  // A listing line's bytes: count bytes from address, from source line.
  struct TRange {
    std::uint16_t address = 0;
    int count = 0;
    int line = 0;
  };
  // In the listing's order.
  const std::vector<TRange>& Ranges() const { return ranges_; }

 private:
  std::vector<TRange> ranges_;
  // By address: the line of each byte (0: none), and whether a statement
  // starts there.
  std::vector<int> lineAt_;
  std::vector<bool> startAt_;
  // By source line (index line - 1): the first address of its code, -1 for
  // none. A step over a line asks it at every instruction.
  std::vector<int> firstAddress_;
};
