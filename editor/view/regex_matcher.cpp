#include "editor/view/regex_matcher.h"

#include <QElapsedTimer>

#include "editor/view/qt_text.h"

namespace {

// A match that found nothing after this long has most likely run into the
// match limit (Qt reports both the same way).
constexpr qint64 kGaveUpMs = 100;

}  // namespace

TRegexMatcher::TRegexMatcher(const QString& pattern, bool matchCase) : empty_(pattern.isEmpty()) {
  QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
  if (!matchCase) options |= QRegularExpression::CaseInsensitiveOption;
  // PCRE2 lets a pattern lower its own match limit, which also bounds the
  // compiled (JIT) matcher's work over a whole line; a pattern that
  // backtracks without end then gives up instead of freezing the window.
  re_.setPattern(QStringLiteral("(*LIMIT_MATCH=%1)").arg(kMatchLimit) + pattern);
  re_.setPatternOptions(options);
  if (!re_.isValid()) {
    error_ = re_.errorString().toStdString();
    return;
  }
  re_.optimize();
}

void TRegexMatcher::StartLine(std::string_view line) const {
  // One UTF-16 unit per byte: offsets in the string are offsets in the
  // line.
  line_ = BytesToQString(line);
}

std::optional<TLineMatch> TRegexMatcher::Find(std::string_view line, std::size_t from) const {
  if (empty_ || !error_.empty() || from > line.size()) return std::nullopt;
  QElapsedTimer timer;
  timer.start();
  const QRegularExpressionMatch m = re_.match(line_, static_cast<qsizetype>(from));
  if (!m.hasMatch()) {
    if (timer.elapsed() >= kGaveUpMs) gaveUp_ = true;
    return std::nullopt;
  }
  return TLineMatch{static_cast<std::size_t>(m.capturedStart()), static_cast<std::size_t>(m.capturedLength())};
}

std::string TRegexMatcher::Replacement(std::string_view, const TLineMatch& match,
                                       std::string_view replaceText) const {
  const QRegularExpressionMatch m = re_.match(line_, static_cast<qsizetype>(match.Start), QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
  const QString with = BytesToQString(replaceText);
  QString out;
  for (qsizetype i = 0; i < with.size(); ++i) {
    const QChar c = with[i];
    if (c == '\\' && i + 1 < with.size()) {
      const QChar next = with[i + 1];
      if (next >= '0' && next <= '9') {
        out += m.captured(next.unicode() - '0');
        ++i;
        continue;
      }
      if (next == '\\') {
        out += next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return QStringToBytes(out);
}

bool TRegexMatcher::TakeGaveUp() const {
  const bool was = gaveUp_;
  gaveUp_ = false;
  return was;
}
