// The editor control under libFuzzer: the input is a file's bytes followed
// by a script of edits. Checks that no line ever holds a break, that
// undoing everything brings the file back, and that a file with one break
// style throughout is saved byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "highlighter/rule_highlighter.h"
#include "resources/builtin_resources.h"

namespace {

// Aborting is what makes libFuzzer count the broken invariant as a crash and keep the input that
// led to it.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Whether every break in the bytes is of one kind, so that writing the
// lines back gives the same bytes.
bool SingleStyle(std::string_view b) {
  bool crlf = false, lf = false, cr = false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '\r') {
      // A CR LF pair is one break: skipping its LF keeps the pair from also counting as a lone LF.
      if (i + 1 < b.size() && b[i + 1] == '\n') {
        crlf = true;
        ++i;
      } else {
        cr = true;
      }
    } else if (b[i] == '\n') {
      lf = true;
    }
  }
  // The flags add up as 0 or 1. Bytes without a break give 0 and pass; "a\r\nb\n" gives 2 and does
  // not.
  return crlf + lf + cr <= 1;
}

TRuleHighlighter& Rules() {
  // Parsed on the first call and never deleted, so inputs after the first skip the parsing and the
  // pointer handed to an editor stays valid.
  static TRuleHighlighter* rules = [] {
    auto* r = new TRuleHighlighter();
    std::istringstream in{std::string(BuiltinResource("ID_AM8051"))};
    r->LoadFromStream(in);
    return r;
  }();
  return *rules;
}

// Reads the edit script front to back from bytes it does not own.
class TScript {
 public:
  TScript(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  // Past the end it gives 0, so an operation cut short by the end of the input still gets its
  // operands.
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Bytes(std::size_t max) {
    const std::size_t n = std::min<std::size_t>(Byte() % (max + 1), size_ - std::min(pos_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void CheckLines(const TEditor& ed) {
  for (int i = 0; i < ed.LineCount(); ++i)
    if (ed.LineBytes(i).find_first_of("\r\n") != std::string_view::npos) Fail("a line holds a break");
  const TBufferCoord c = ed.CaretXY();
  const int lines = std::max(ed.LineCount(), 1);
  if (c.Line < 1 || c.Line > lines) Fail("caret line outside the text");
  const int len = ed.LineCount() ? static_cast<int>(ed.LineBytes(c.Line - 1).size()) : 0;
  // Columns count from 1, so len + 1 is the place just after the last character; on an empty line
  // only column 1 passes.
  if (c.Char < 1 || c.Char > len + 1) Fail("caret beyond the line end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes give the file's length, low byte first: 5 and 9 make 2309, and 2309 % 2048
  // is 261. Whatever follows the file is the script.
  const std::size_t fileLen = std::min<std::size_t>((data[0] | data[1] << 8) % 2048, size - 2);
  const std::string file(reinterpret_cast<const char*>(data + 2), fileLen);
  TScript script(data + 2 + fileLen, size - 2 - fileLen);

  TEditor ed;
  ed.SetHighlighter(&Rules());
  ed.SetWindowSize(10, 20);
  ed.LoadFromBytes(file);
  const bool single = SingleStyle(file);
  if (single && ed.SaveToBytes() != file) Fail("loading and saving changed the bytes");
  // Taken from the editor rather than from the input, so the undo check at the end also works for
  // files of mixed break styles.
  const std::string original = ed.SaveToBytes();

  // Once set it stays set, which turns off the comparisons with the saved and the original bytes
  // for the rest of the input.
  bool direct = false;     // a change that undo does not know of
  bool savedLater = false;  // the save point moved
  std::string saved = original;  // the bytes at the save point
  // The step limit bounds the time spent on one input.
  for (int steps = 0; script.More() && steps < 500; ++steps) {
    const std::uint8_t op = script.Byte();
    auto pos = [&] {
      // Reaches outside the text on purpose: with 3 lines the result is 0 to 4, where 0 and 4 name
      // no line. Column 0 can come up as well.
      const int line = script.Byte() % (ed.LineCount() + 2);
      return TBufferCoord{script.Byte() % 40, line};
    };
    switch (op % 25) {
      case 0: ed.SetCaretXY(pos()); break;
      case 1: {
        // Read in a statement of its own because C++ leaves the order of argument evaluation open;
        // the same input must mean the same edits everywhere.
        const TBufferCoord a = pos();
        ed.SetSelection(a, pos());
        break;
      }
      case 2: ed.ExecuteCommand(ecChar, static_cast<char>(script.Byte())); break;
      // Covers every command value from ecLeft to ecSelEditorBottom, both included.
      case 3: ed.ExecuteCommand(static_cast<TEditorCommand>(ecLeft + script.Byte() % (ecSelEditorBottom - ecLeft + 1))); break;
      case 4: ed.ExecuteCommand(ecDeleteChar); break;
      case 5: ed.ExecuteCommand(ecDeleteLastChar); break;
      case 6: ed.ExecuteCommand(ecLineBreak); break;
      case 7: ed.ExecuteCommand(ecTab); break;
      case 8: ed.ExecuteCommand(ecShiftTab); break;
      case 9: ed.ExecuteCommand(ecUndo); break;
      case 10: ed.ExecuteCommand(ecRedo); break;
      case 11: ed.SetSelText(script.Bytes(24)); break;
      case 12: ed.Clipboard().SetText(script.Bytes(24)); ed.ExecuteCommand(ecPaste); break;
      case 13: ed.ExecuteCommand(ecCut); break;
      case 14: ed.ExecuteCommand(ecToggleMode); break;
      case 15: {
        const TBufferCoord dest = pos();
        ed.MoveSelectionTo(dest, script.Byte() & 1);
        break;
      }
      case 16: ed.SelectWordAt(pos()); break;
      case 17: ed.ExecuteCommand(ecSelectAll); break;
      case 18:
        if (script.Byte() & 1) {
          ed.SetLineText(script.Bytes(24));
          direct = true;
        } else {
          ed.SetModified(false);
          saved = ed.SaveToBytes();
          savedLater = true;
        }
        break;
      case 20: ed.ExecuteCommand(script.Byte() & 1 ? ecDeleteWord : ecDeleteLastWord); break;
      case 21: ed.SelectLine(script.Byte() % (ed.LineCount() + 2)); break;
      case 22:
        ed.UpperCaseCaretLine();
        direct = true;
        break;
      case 23: {
        // The stored end states are those of a scan from scratch (of the
        // same lines: one empty line is saved as no bytes, which read back
        // as no line).
        TEditor fresh;
        // States are addresses of ranges in a highlighter's own rule tree, so the two editors can
        // only be compared when they share one.
        fresh.SetHighlighter(&Rules());
        fresh.LoadFromBytes(ed.SaveToBytes());
        if (fresh.LineCount() != ed.LineCount()) break;
        for (int i = 0; i < ed.LineCount(); ++i)
          if (ed.LineRange(i) != fresh.LineRange(i)) Fail("a stored state differs from a fresh scan");
        fresh.SetHighlighter(nullptr);
        break;
      }
      case 24: ed.ContinueColouring(1 + script.Byte() % 8); break;
      case 19: {
        // Without lines the modulo would divide by zero; no byte is read then either.
        const int line = ed.LineCount() ? script.Byte() % ed.LineCount() : 0;
        if (ed.LineCount()) {
          ed.PaintTokens(line, [](const TPaintToken& t) {
            if (t.Length <= 0) Fail("an empty painted run");
          });
        }
        break;
      }
    }
    CheckLines(ed);
    // Checked one way only: a document marked as modified may well hold the saved bytes, for
    // instance after typing a character and deleting it.
    if (!direct && !ed.Modified() && ed.SaveToBytes() != saved) Fail("not modified, yet not the saved bytes");
  }

  while (ed.CanUndo()) ed.Undo();
  CheckLines(ed);
  if (!direct) {
    if (ed.SaveToBytes() != original) Fail("undoing everything did not restore the text");
    // With a later save point, undoing everything can go back past it, and the document is then
    // rightly modified.
    if (!savedLater && ed.Modified()) Fail("undoing everything left the document modified");
  }
  return 0;
}
