#pragma once
// Where the check while typing and DSM51ASS's verdict disagree about one
// text: the verdict is the lab's word, so what the check alone says is not
// shown as an error, and every difference is written down for the user to
// send, so that the next one is found rather than guessed at.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/verdict_record.h"

// A line whose errors the two tell differently: the messages of each
// ("BŁĄD 26: NIEZNANY SYMBOL"), in their order; empty when it finds none.
struct TDisagreement {
  int line = 0;
  std::vector<std::string> verdict;
  std::vector<std::string> check;
  bool operator==(const TDisagreement&) const = default;
};

// The lines, in order, whose errors (codes, whatever their order on the
// line) differ between the verdict and the check; warnings are the
// verdict's alone and count for nothing here.
std::vector<TDisagreement> Disagreements(const std::vector<TVerdictRecord>& verdict,
                                         const std::vector<TVerdictRecord>& check);

// Whether the check's error on line is one the verdict does not make: a
// line the verdict finds no error on.
std::vector<bool> CheckErrorsTheVerdictLacks(const std::vector<TVerdictRecord>& verdict,
                                             const std::vector<TVerdictRecord>& check);

// The log's entry (UTF-8, LF lines): a heading with when and the source's
// name, then for each line its number and text (lineText gives the text of
// a 1-based line) and both messages.
std::string DisagreementReport(std::string_view when, std::string_view sourceName,
                               const std::vector<TDisagreement>& disagreements,
                               const std::function<std::string(int line)>& lineText);
