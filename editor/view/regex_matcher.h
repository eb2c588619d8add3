#pragma once
// Regular expressions (Qt's QRegularExpression, Perl syntax) as a line
// matcher for the search in editor/search.h: one line at a time, the
// line's Windows-1250 bytes seen as the characters they stand for.

#include <QRegularExpression>
#include <QString>

#include "editor/search.h"

class TRegexMatcher final : public TLineMatcher {
 public:
  TRegexMatcher(const QString& pattern, bool matchCase);

  void StartLine(std::string_view line) const override;
  std::optional<TLineMatch> Find(std::string_view line, std::size_t from) const override;
  // \1 to \9 stand for the groups, \0 for the whole match, \\ for one
  // backslash; any other character stands for itself.
  std::string Replacement(std::string_view line, const TLineMatch& match,
                          std::string_view replaceText) const override;
  // Qt's reason for an invalid pattern.
  std::string Error() const override { return error_; }
  bool TakeGaveUp() const override;

  // How much work one match on a line may take before it gives up (about
  // a quarter of a second on a long line).
  static constexpr int kMatchLimit = 5'000'000;

 private:
  QRegularExpression re_;
  std::string error_;
  mutable QString line_;
  mutable bool gaveUp_ = false;
  bool empty_ = false;
};
