#include "tools/token_writers.h"

#include "highlighter/rule_text_values.h"
#include "tools/writer_parts_p.h"

namespace {

// The none format: the scan alone.
class TNullWriter final : public TTokenWriter {
 public:
  void Line(std::uint64_t, std::string_view, TRuleHighlighter& h) override {
    while (!h.TRuleHighlighter::AtEndOfLine()) h.TRuleHighlighter::NextToken();
  }
};

}  // namespace

std::string StyleLetters(TFontStyles style) {
  // The rule text's letters, with a dash for none so the column is never
  // empty.
  std::string s = rule_text::FromStyle(style);
  return s.empty() ? "-" : s;
}

std::unique_ptr<TTokenWriter> MakeTokenWriter(TOutputFormat format, TOutputBuffer& out, bool multipleFiles) {
  switch (format) {
    case TOutputFormat::Tokens: return writers::MakeTokensWriter(out);
    case TOutputFormat::Ansi: return writers::MakeAnsiWriter(out);
    case TOutputFormat::Html: return writers::MakeHtmlWriter(out, multipleFiles);
    case TOutputFormat::None: break;
  }
  return std::make_unique<TNullWriter>();
}
