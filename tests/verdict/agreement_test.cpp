// The check while typing against DSM51ASS's verdict of the same text.
#include "verdict/agreement.h"

#include <gtest/gtest.h>

namespace {

TVerdictRecord Error(int line, int code, const char* text = "X") { return {line, TRecordKind::Error, code, text}; }
TVerdictRecord Warning(int line, int code) { return {line, TRecordKind::Warning, code, "W"}; }

TEST(Agreement, LinesWhoseErrorsDifferWarningsAside) {
  const std::vector<TVerdictRecord> verdict = {Error(2, 10, "ZŁY OPERAND 1"), Warning(3, 2), Error(5, 8), Error(5, 26),
                                               Error(7, 1)};
  const std::vector<TVerdictRecord> check = {Error(2, 10, "ZŁY OPERAND 1"), Error(3, 26, "NIEZNANY SYMBOL"),
                                             Error(5, 26), Error(5, 8), Error(7, 2)};
  // 2 and 5 agree (5 in another order); 3 is the check's alone, the
  // verdict's warning there no error; 7 has another code.
  const std::vector<TDisagreement> expected = {
      {3, {}, {"BŁĄD 26: NIEZNANY SYMBOL"}},
      {7, {"BŁĄD 1: X"}, {"BŁĄD 2: X"}},
  };
  EXPECT_EQ(Disagreements(verdict, check), expected);
  EXPECT_EQ(CheckErrorsTheVerdictLacks(verdict, check), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_TRUE(Disagreements(verdict, verdict).empty());
  // The verdict alone: its error lines.
  EXPECT_EQ(Disagreements({Error(4, 10)}, {}), (std::vector<TDisagreement>{{4, {"BŁĄD 10: X"}, {}}}));

  const std::string report = DisagreementReport("2027-01-04T20:00:00", "prog.asm", expected, [](int line) {
    return "line " + std::to_string(line);
  });
  EXPECT_EQ(report,
            "2027-01-04T20:00:00 prog.asm\n"
            "  Wiersz 3: line 3\n"
            "    DSM51ASS.EXE: (brak błędu)\n"
            "    Sprawdzanie podczas pisania: BŁĄD 26: NIEZNANY SYMBOL\n"
            "  Wiersz 7: line 7\n"
            "    DSM51ASS.EXE: BŁĄD 1: X\n"
            "    Sprawdzanie podczas pisania: BŁĄD 2: X\n");
}

}  // namespace
