// Reading rule text into the rule tree and writing the tree back out.

#include <algorithm>
#include <locale>
#include <sstream>
#include <string>

#include "highlighter/rule_highlighter.h"
#include "highlighter/rule_text_values.h"
#include "text/ascii.h"

namespace {

// Known tag names in case-insensitive alphabetical order (looked up by
// bisection); messages spell a known tag as written here.
enum Tag {
  tgAnyTerm, tgAttri, tgAuthor, tgBack, tgCaseSensitive, tgCloseOnEol, tgCloseOnTerm,
  tgCloseSymbol, tgCompany, tgCopyright, tgDate, tgDef, tgDelimiterChars, tgEmail,
  tgFileTypeName, tgFore, tgGeneral, tgH, tgHighlighter, tgHistory, tgInfo, tgKW, tgLayout,
  tgName, tgNum, tgOpenSymbol, tgRange, tgRemark, tgRevision, tgS, tgSample, tgStyle, tgType,
  tgVersion, tgW, tgWeb, tgCount
};

constexpr const char* kTagNames[tgCount] = {
    "AnyTerm", "Attri", "Author", "Back", "CaseSensitive", "CloseOnEol", "CloseOnTerm",
    "CloseSymbol", "Company", "Copyright", "Date", "Def", "DelimiterChars", "Email",
    "FileTypeName", "Fore", "General", "H", "Highlighter", "History", "Info", "KW", "Layout",
    "Name", "Num", "OpenSymbol", "Range", "Remark", "Revision", "S", "Sample", "Style", "Type",
    "Version", "W", "Web"};

// Deeper nesting than any real rule set needs; the limit keeps a hostile
// text from exhausting the stack of the recursive reader.
constexpr int kMaxRangeDepth = 200;

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int FindTag(std::string_view name) {
  int low = 0;
  int high = tgCount - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int cmp = CompareNoCase(kTagNames[mid], name);
    if (cmp == 0) return mid;
    if (cmp < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return -1;
}

class RuleTextReader {
 public:
  RuleTextReader(std::string_view text, TRuleHighlighter& highlighter, char separator)
      : text_(text), hl_(highlighter), separator_(separator) {}

  void Read() {
    if (ReadTag(false) != kOpen || tag_ != tgHighlighter) {
      throw ERuleTextError("Highlighter header tag (\"<Highlighter>\") was not found.");
    }
    Kind kind;
    while (true) {
      kind = ReadTag(true);
      if (kind == kClose || kind == kEnd) break;
      if (kind != kOpen) continue;
      if (tag_ == tgCopyright) {
        ReadValue(tgCopyright);
      } else if (tag_ == tgInfo) {
        ReadInfo();
      } else if (tag_ == tgRange) {
        hl_.Root->Name = attr_;
        ReadRange(*hl_.Root, 0);
      }
    }
    if (kind != kClose || tag_ != tgHighlighter) {
      Fail("Closing tag: /" + std::string(kTagNames[tgHighlighter]) + " was not found. Line ");
    }
  }

 private:
  enum Kind { kOpen, kClose, kUnlisted, kEnd };

  [[noreturn]] void Fail(const std::string& message) const {
    throw ERuleTextError(message + std::to_string(line_));
  }
  [[noreturn]] void FailEndOfLine() const { Fail("Unexpected end of line. Line "); }

  bool AtEnd() const { return pos_ >= text_.size(); }

  // Decodes the entity at pos_ ("&" under the cursor) into out.
  void DecodeEntity(std::string& out) {
    static constexpr struct {
      std::string_view name;
      char ch;
    } kEntities[] = {{"lt;", '<'}, {"gt;", '>'}, {"qt;", '"'}, {"amp;", '&'}};
    const std::string_view rest = text_.substr(pos_ + 1);
    for (const auto& entity : kEntities) {
      if (rest.starts_with(entity.name)) {
        out += entity.ch;
        pos_ += 1 + entity.name.size();
        return;
      }
    }
    out += '&';
    ++pos_;
  }

  Kind ReadTag(bool allowUnlisted) {
    attr_.clear();
    while (!AtEnd() && text_[pos_] != '<') {
      if (text_[pos_] == '\r') ++line_;
      ++pos_;
    }
    if (AtEnd()) return kEnd;
    ++pos_;
    while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    bool closing = false;
    if (!AtEnd() && text_[pos_] == '/') {
      closing = true;
      ++pos_;
    }
    const std::size_t nameStart = pos_;
    while (!AtEnd() && text_[pos_] != ' ' && text_[pos_] != '>') {
      if (text_[pos_] == '\r') FailEndOfLine();
      ++pos_;
    }
    if (AtEnd()) FailEndOfLine();
    const std::string_view name = text_.substr(nameStart, pos_ - nameStart);
    tag_ = FindTag(name);
    if (tag_ < 0) {
      if (allowUnlisted) return kUnlisted;
      throw ERuleTextError("Tag \"" + std::string(name) + "\" is unknown (line " + std::to_string(line_) + ")");
    }
    while (true) {
      if (AtEnd() || text_[pos_] == '\r') FailEndOfLine();
      const char c = text_[pos_];
      if (c == '>') break;
      if (c != '"') {
        ++pos_;
        continue;
      }
      ++pos_;
      attr_.clear();
      while (true) {
        if (AtEnd()) Fail("Unexpected end of file. Line ");
        if (text_[pos_] == '"') break;
        if (text_[pos_] == '&') {
          DecodeEntity(attr_);
        } else {
          attr_ += text_[pos_++];
        }
      }
      ++pos_;
    }
    ++pos_;
    return closing ? kClose : kOpen;
  }

  std::string ReadValue(int element) {
    std::string value;
    while (true) {
      if (AtEnd() || text_[pos_] == '\r') FailEndOfLine();
      const char c = text_[pos_];
      if (c == '<') break;
      if (c == '&') {
        DecodeEntity(value);
      } else {
        value += c;
        ++pos_;
      }
    }
    if (ReadTag(false) != kClose || tag_ != element) {
      Fail("Close tag: /" + std::string(kTagNames[element]) + " is not found. Line ");
    }
    return value;
  }

  // Reads the children of the block `element`, handing every opening tag
  // to `child`, which returns false for a tag the block does not allow.
  template <typename Child>
  void ReadBlock(int element, Child child) {
    while (true) {
      const Kind kind = ReadTag(false);
      if (kind == kEnd) Fail("Unexpected end of file. Line ");
      if (kind == kClose) {
        if (tag_ == element) return;
        Fail("Unexpected tag: /" + std::string(kTagNames[tag_]) + " line ");
      }
      const int tag = tag_;
      if (!child(tag)) Fail("Unexpected tag: " + std::string(kTagNames[tag]) + " line ");
    }
  }

  void ReadInfo() {
    TInfo& info = hl_.Info;
    ReadBlock(tgInfo, [&](int tag) {
      switch (tag) {
        case tgGeneral:
          ReadBlock(tgGeneral, [&](int t) {
            if (t == tgName) info.General.Name = ReadValue(t);
            else if (t == tgFileTypeName) info.General.FileTypeName = ReadValue(t);
            else if (t == tgLayout) info.General.Layout = ReadValue(t);
            else return false;
            return true;
          });
          return true;
        case tgAuthor:
          ReadBlock(tgAuthor, [&](int t) {
            if (t == tgName) info.Author.Name = ReadValue(t);
            else if (t == tgEmail) info.Author.Email = ReadValue(t);
            else if (t == tgWeb) info.Author.Web = ReadValue(t);
            else if (t == tgCopyright) info.Author.Copyright = ReadValue(t);
            else if (t == tgCompany) info.Author.Company = ReadValue(t);
            else if (t == tgRemark) info.Author.Remark = ReadValue(t);
            else return false;
            return true;
          });
          return true;
        case tgVersion:
          ReadBlock(tgVersion, [&](int t) {
            if (t == tgVersion) info.Release.Version = rule_text::ToInt(ReadValue(t));
            else if (t == tgRevision) info.Release.Revision = rule_text::ToInt(ReadValue(t));
            else if (t == tgDate) info.Release.Date = rule_text::ToDate(ReadValue(t), separator_);
            else if (t == tgType) info.Release.ReleaseType = rule_text::ToReleaseType(ReadValue(t));
            else return false;
            return true;
          });
          return true;
        case tgHistory:
          ReadBlock(tgHistory, [&](int t) {
            if (t != tgH) return false;
            info.History.push_back(ReadValue(t));
            return true;
          });
          return true;
        case tgSample:
          info.Sample.clear();
          ReadBlock(tgSample, [&](int t) {
            if (t != tgS) return false;
            info.Sample.push_back(ReadValue(t));
            return true;
          });
          return true;
        default:
          return false;
      }
    });
  }

  void ReadAttributes(int element, THighlighterAttributes& attributes) {
    ReadBlock(element, [&](int t) {
      if (t == tgBack) attributes.SetBackground(rule_text::ToInt(ReadValue(t)));
      else if (t == tgFore) attributes.SetForeground(rule_text::ToInt(ReadValue(t)));
      else if (t == tgStyle) attributes.SetStyle(rule_text::ToStyle(ReadValue(t)));
      else return false;
      return true;
    });
  }

  void ReadRange(TRuleRange& range, int depth) {
    ReadBlock(tgRange, [&](int t) {
      switch (t) {
        case tgDef: ReadAttributes(t, *range.DefaultAttri); return true;
        case tgNum: ReadAttributes(t, *range.NumberAttri); return true;
        case tgOpenSymbol: range.OpenSymbol->Text = ReadValue(t); return true;
        case tgCloseSymbol: range.CloseSymbol->Text = ReadValue(t); return true;
        case tgDelimiterChars: range.DelimiterChars = rule_text::ToCharSet(ReadValue(t)); return true;
        case tgAnyTerm:
          range.OpenSymbol->TermKind = rule_text::ToBool(ReadValue(t)) ? TermAny : TermDelimited;
          return true;
        case tgCloseOnTerm: range.CloseOnTerm = rule_text::ToBool(ReadValue(t)); return true;
        case tgCloseOnEol: range.CloseOnEol = rule_text::ToBool(ReadValue(t)); return true;
        case tgCaseSensitive: range.SetCaseSensitive(rule_text::ToBool(ReadValue(t))); return true;
        case tgKW: {
          auto group = std::make_unique<TRuleSymbolGroup>("", range.AddAttribute("unknown"));
          group->Name = attr_;
          TRuleSymbolGroup& list = *group;
          range.AddSymbolGroup(std::move(group));
          ReadBlock(tgKW, [&](int k) {
            if (k == tgAttri) ReadAttributes(k, *list.Attributes);
            else if (k == tgW) list.Words.push_back(ReadValue(k));
            else return false;
            return true;
          });
          return true;
        }
        case tgRange: {
          if (depth + 1 > kMaxRangeDepth) Fail("Ranges nested too deeply. Line ");
          auto sub = std::make_unique<TRuleRange>("", "");
          sub->Name = attr_;
          TRuleRange& child = *sub;
          range.AddRange(std::move(sub));
          ReadRange(child, depth + 1);
          return true;
        }
        default:
          return false;
      }
    });
  }

  std::string_view text_;
  TRuleHighlighter& hl_;
  char separator_;
  std::size_t pos_ = 0;
  int line_ = 0;
  int tag_ = -1;
  std::string attr_;
};

class RuleTextWriter {
 public:
  RuleTextWriter(std::ostream& out, char separator) : out_(out), separator_(separator) {}

  void Write(const TRuleHighlighter& hl) {
    const TInfo& info = hl.Info;
    Line(0, "<Highlighter>");
    Line(1, "<ImportantInfo>");
    Line(2, "******* Please read carefully *************************");
    Line(2, "* Edit by hand with care: the reader is strict.       *");
    Line(2, "* Keep the layout: one element per line, as written.  *");
    Line(2, "*******************************************************");
    Line(1, "</ImportantInfo>");
    Line(1, "<Info>");
    Line(2, "<General>");
    Value(3, "Name", info.General.Name);
    Value(3, "FileTypeName", info.General.FileTypeName);
    Value(3, "Layout", info.General.Layout);
    Line(2, "</General>");
    Line(2, "<Author>");
    Value(3, "Name", info.Author.Name);
    Value(3, "Email", info.Author.Email);
    Value(3, "Web", info.Author.Web);
    Value(3, "Copyright", info.Author.Copyright);
    Value(3, "Company", info.Author.Company);
    Value(3, "Remark", info.Author.Remark);
    Line(2, "</Author>");
    Line(2, "<Version>");
    Value(3, "Version", std::to_string(info.Release.Version));
    Value(3, "Revision", std::to_string(info.Release.Revision));
    Raw(3, "Date", rule_text::FromDate(info.Release.Date, separator_));
    Value(3, "Type", rule_text::FromReleaseType(info.Release.ReleaseType));
    Line(2, "</Version>");
    Line(2, "<History>");
    for (const auto& line : info.History) Value(3, "H", line);
    Line(2, "</History>");
    Line(2, "<Sample>");
    for (const auto& line : info.Sample) Value(3, "S", line);
    Line(2, "</Sample>");
    Line(1, "</Info>");
    WriteRange(*hl.Root, 1);
    Value(1, "CopyRight", "Rule text of the Velmora highlighter, read and written by its rule engine.");
    Line(0, "</Highlighter>");
  }

 private:
  void Line(int indent, std::string_view content) {
    std::string line(static_cast<std::size_t>(indent), ' ');
    line += content;
    out_ << line << '\n';
  }
  // A value that needs no escaping (numbers, fixed words).
  void Raw(int indent, std::string_view tag, std::string_view value) {
    std::string line;
    line.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
    Line(indent, line);
  }
  void Value(int indent, std::string_view tag, std::string_view value) {
    Raw(indent, tag, rule_text::Escape(value));
  }
  void Bool(int indent, std::string_view tag, bool value) { Raw(indent, tag, value ? "True" : "False"); }
  void Named(int indent, std::string_view tag, std::string_view name) {
    std::string line;
    line.append("<").append(tag).append(" Name=\"").append(rule_text::Escape(name)).append("\">");
    Line(indent, line);
  }
  void Attributes(int indent, std::string_view tag, const THighlighterAttributes& attributes) {
    Line(indent, "<" + std::string(tag) + ">");
    Raw(indent + 1, "Back", std::to_string(attributes.Background()));
    Raw(indent + 1, "Fore", std::to_string(attributes.Foreground()));
    Raw(indent + 1, "Style", rule_text::FromStyle(attributes.Style()));
    Line(indent, "</" + std::string(tag) + ">");
  }

  void WriteRange(const TRuleRange& range, int depth) {
    Named(depth, "Range", range.Name);
    Attributes(depth, "Def", *range.DefaultAttri);
    Attributes(depth, "Num", *range.NumberAttri);
    Value(depth, "OpenSymbol", range.OpenSymbol->Text);
    Value(depth, "CloseSymbol", range.CloseSymbol->Text);
    Raw(depth, "DelimiterChars", rule_text::FromCharSet(range.DelimiterChars));
    Bool(depth, "AnyTerm", range.OpenSymbol->TermKind == TermAny);
    Bool(depth, "CloseOnTerm", range.CloseOnTerm);
    Bool(depth, "CloseOnEol", range.CloseOnEol);
    Bool(depth, "CaseSensitive", range.CaseSensitive());
    for (const auto& group : range.SymbolGroups) {
      Named(depth, "KW", group->Name);
      // A list built without attributes is written with those of a new
      // attributes object, which is what it shows as.
      const THighlighterAttributes none("unknown");
      Attributes(depth + 1, "Attri", group->Attributes != nullptr ? *group->Attributes : none);
      for (const auto& word : group->Words) Value(depth + 1, "W", word);
      Line(depth, "</KW>");
    }
    for (const auto& sub : range.Ranges) WriteRange(*sub, depth + 1);
    Line(depth, "</Range>");
  }

  std::ostream& out_;
  char separator_;
};

}  // namespace

char RuleTextDecimalSeparator() {
  return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
}

void TRuleHighlighter::LoadFromStream(std::istream& stream, char decimalSeparator) {
  Clear();
  std::string text;
  char chunk[1 << 16];
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  if (stream.bad()) throw std::runtime_error("Stream read error");
  // A zero byte ends the text as the end of the data does.
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  RuleTextReader(text, *this, decimalSeparator).Read();
  DefHighlightChange();
}

void TRuleHighlighter::SaveToStream(std::ostream& stream, char decimalSeparator) const {
  RuleTextWriter(stream, decimalSeparator).Write(*this);
}

std::string TRuleHighlighter::GetSyntax() const {
  std::ostringstream text;
  SaveToStream(text);
  return text.str();
}

void TRuleHighlighter::SetSyntax(std::string_view text) {
  std::istringstream stream{std::string(text)};
  LoadFromStream(stream);
}
