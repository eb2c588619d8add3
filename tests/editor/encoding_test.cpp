// A file's bytes through the document and back: line breaks, the UTF-8
// byte-order mark and UTF-8 text held in Windows-1250, whatever the pieces
// the reader brings.
#include <gtest/gtest.h>

#include "editor/editor.h"

namespace {

// Cuts the bytes into chunks of the given size and feeds them to the editor's sink, the last chunk
// being whatever is left. Empty input never calls the sink at all. The size must be above zero, or
// the loop would not advance.
void LoadInPieces(TEditor& ed, const std::string& bytes, std::size_t piece) {
  ed.LoadFile([&](const std::function<void(std::string_view)>& sink) {
    for (std::size_t i = 0; i < bytes.size(); i += piece) sink(std::string_view(bytes).substr(i, piece));
  });
}

TEST(FileEncoding, BytesComeBackAsTheyWereAndTheTextIsHeldInWindows1250) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    TFileEncoding encoding;
  };
  const TFileEncoding cp{};
  const TFileEncoding utf8{TTextEncoding::Utf8, false, false};
  const TFileEncoding bom{TTextEncoding::Utf8, true, false};
  // For UTF-8 with a letter Windows-1250 lacks, such as ж: the lines keep the file's own bytes,
  // even for ó, which could have been converted.
  const TFileEncoding raw{TTextEncoding::Utf8, false, true};
  for (const Case& c : {
           Case{"", {}, cp},
           Case{"\xEF\xBB\xBF", {}, bom},
           Case{"; \xB3\xF3\x64\x9F\r\nNOP\r\n", {"; \xB3\xF3\x64\x9F", "NOP", ""}, cp},
           Case{"; łódź\nNOP", {"; \xB3\xF3\x64\x9F", "NOP"}, utf8},
           Case{"\xEF\xBB\xBF; Ż\rRET\r", {"; \xAF", "RET", ""}, bom},
           Case{"\xEF\xBB\xBFNOP\r\n", {"NOP", ""}, bom},
           Case{"; ж ó\n", {"; ж ó", ""}, raw},
       }) {
    // One byte at a time splits the mark and every two-byte letter; three brings the mark whole
    // but cuts ł in half after "; ".
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      TEditor ed;
      ed.SetText("old");
      LoadInPieces(ed, c.bytes, piece);
      std::vector<std::string> lines;
      for (int i = 0; i < ed.LineCount(); ++i) lines.emplace_back(ed.LineBytes(i));
      EXPECT_EQ(lines, c.lines) << c.bytes;
      EXPECT_EQ(ed.Document().Encoding(), c.encoding) << c.bytes;
      EXPECT_EQ(ed.SaveToBytes(), c.bytes) << c.bytes;
    }
  }
}

TEST(FileEncoding, EditsOfAUtf8DocumentAreWrittenAsUtf8) {
  TEditor ed;
  LoadInPieces(ed, "\xEF\xBB\xBF; ó\n", 4096);
  ed.ExecuteCommand(ecEditorBottom);
  for (const char c : std::string("; \xB9\xE6")) ed.ExecuteCommand(ecChar, c);  // ą ć typed
  EXPECT_EQ(ed.SaveToBytes(), "\xEF\xBB\xBF; ó\n; ąć");
  // A read that fails leaves the document and its encoding.
  EXPECT_THROW(ed.LoadFile([](const std::function<void(std::string_view)>& sink) {
    sink("NOP\n");
    // By now a complete line has been delivered, so the pieces must not replace the document
    // before the reader returns.
    throw std::runtime_error("gone");
  }),
               std::runtime_error);
  EXPECT_EQ(ed.SaveToBytes(), "\xEF\xBB\xBF; ó\n; ąć");
  // Bytes given directly are Windows-1250.
  ed.LoadFromBytes("; \xC3\xB3");
  // C3 B3 would be ó in UTF-8; here it stays two characters.
  EXPECT_EQ(ed.Document().Encoding(), TFileEncoding{});
  EXPECT_EQ(ed.SaveToBytes(), "; \xC3\xB3");
}

}  // namespace
