#include "verdict/verdict_text.h"

#include "verdict/verdict.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/dsm51ass/dsm51_cases.h"

namespace {

TEST(VerdictText, PolishPluralForms) {
  struct Case {
    std::uintmax_t errors, warnings;
    const char* summary;
  };
  const Case cases[] = {
      {0, 0, "0 błędów, 0 ostrzeżeń"},       {1, 0, "1 błąd, 0 ostrzeżeń"},
      {2, 1, "2 błędy, 1 ostrzeżenie"},      {3, 2, "3 błędy, 2 ostrzeżenia"},
      {4, 4, "4 błędy, 4 ostrzeżenia"},      {5, 2, "5 błędów, 2 ostrzeżenia"},
      {11, 5, "11 błędów, 5 ostrzeżeń"},     {12, 12, "12 błędów, 12 ostrzeżeń"},
      {13, 13, "13 błędów, 13 ostrzeżeń"},   {14, 14, "14 błędów, 14 ostrzeżeń"},
      {21, 21, "21 błędów, 21 ostrzeżeń"},   {22, 23, "22 błędy, 23 ostrzeżenia"},
      {24, 25, "24 błędy, 25 ostrzeżeń"},    {100, 101, "100 błędów, 101 ostrzeżeń"},
      {102, 112, "102 błędy, 112 ostrzeżeń"}, {1001, 1002, "1001 błędów, 1002 ostrzeżenia"},
  };
  for (const Case& c : cases) EXPECT_EQ(VerdictSummary(c.errors, c.warnings), c.summary);

  EXPECT_EQ(NoErrorsSummary("PROG.hex", 1), "Bez błędów: PROG.hex, 1 bajt");
  EXPECT_EQ(NoErrorsSummary("PROG.hex", 3), "Bez błędów: PROG.hex, 3 bajty");
  EXPECT_EQ(NoErrorsSummary("mój program.hex", 46), "Bez błędów: mój program.hex, 46 bajtów");
  EXPECT_EQ(NoErrorsSummary("PROG.hex", 0), "Bez błędów: PROG.hex, 0 bajtów");
  EXPECT_EQ(NoErrorsSummary("PROG.hex", 212), "Bez błędów: PROG.hex, 212 bajtów");
  EXPECT_EQ(NoErrorsSummary("PROG.hex", 222), "Bez błędów: PROG.hex, 222 bajty");

  // The status bar: the HEX's size only without errors and with a HEX.
  EXPECT_EQ(VerdictStatus(0, 0, "PROG.hex", 3), "Bez błędów: PROG.hex, 3 bajty");
  EXPECT_EQ(VerdictStatus(0, 2, "PROG.hex", 3), "Bez błędów: PROG.hex, 3 bajty; 2 ostrzeżenia");
  EXPECT_EQ(VerdictStatus(0, 1, "PROG.hex", std::nullopt), "0 błędów, 1 ostrzeżenie");
  EXPECT_EQ(VerdictStatus(1, 0, "PROG.hex", 3), "1 błąd, 0 ostrzeżeń");
}

TEST(VerdictText, MessagesReadAsTheAssemblerWritesThem) {
  EXPECT_EQ(RecordMessage({4, TRecordKind::Error, 10, "ZŁY OPERAND 1"}), "BŁĄD 10: ZŁY OPERAND 1");
  EXPECT_EQ(RecordMessage({1, TRecordKind::Warning, 2, "ZMIANA TYPU SYMBOLU"}), "OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU");
  // Without a code or a text, nothing stands for them.
  EXPECT_EQ(RecordMessage({1, TRecordKind::Error, 0, "X"}), "BŁĄD: X");
  EXPECT_EQ(RecordMessage({1, TRecordKind::Warning, 3, ""}), "OSTRZEŻENIE 3");
  // A record of no line is told without one.
  EXPECT_EQ(RecordLine(TVerdictRecord{0, TRecordKind::Error, 33, "NIE ZAKOŃCZONE IF"}), "BŁĄD 33: NIE ZAKOŃCZONE IF");
  EXPECT_EQ(RecordLine({3, TRecordKind::Error, 33, "NIE ZAKOŃCZONE IF"}, 9), "Wiersz 9: BŁĄD 33: NIE ZAKOŃCZONE IF");
}

TEST(VerdictText, RecordLinesForThePanel) {
  TListingRecord error{4, TRecordKind::Error, 10, "Z\xA3Y OPERAND 1", ""};
  EXPECT_EQ(RecordLine(error), "Wiersz 4: BŁĄD 10: ZŁY OPERAND 1");
  TListingRecord warning{120, TRecordKind::Warning, 2, "ZMIANA TYPU SYMBOLU", ""};
  EXPECT_EQ(RecordLine(warning), "Wiersz 120: OSTRZEŻENIE 2: ZMIANA TYPU SYMBOLU");

  const TListingResult read = ReadListing(ReadCaseFile("expr1", "PROG.lst"));
  ASSERT_TRUE(read.ok()) << read.problem;
  ASSERT_EQ(read.records.size(), 14u);
  EXPECT_EQ(RecordLine(read.records[0]), "Wiersz 5: BŁĄD 13: LICZBA ZBYT DUŻA");
  EXPECT_EQ(RecordLine(read.records[9]), "Wiersz 18: OSTRZEŻENIE 1: NIE ISTNIEJĄCY ADRES WEWNĘTRZNEGO RAMU");
}

// The program's size as the HEX holds it: checked against the code bytes
// the listing of each case shows (its address field, then up to three bytes,
// and the lines of further bytes).
TEST(VerdictText, HexDataBytesOfEveryCase) {
  int checked = 0;
  for (const std::string& name : CaseNames()) {
    SCOPED_TRACE(name);
    const std::string hex = ReadCaseFile(name, "PROG.hex");
    if (hex.empty()) {
      EXPECT_FALSE(IntelHexDataBytes(hex));
      continue;
    }
    std::uintmax_t shown = 0;
    for (const std::string& line : CrLfLines(ReadCaseFile(name, "PROG.lst"))) {
      if (line.size() < 14 || line[12] != ':' || !std::isxdigit(static_cast<unsigned char>(line[8]))) continue;
      const bool further = line.compare(0, 8, "        ") == 0;
      const std::string bytes = further ? line.substr(14) : line.substr(14, 8);
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 3) shown += bytes[i] != ' ';
    }
    EXPECT_EQ(IntelHexDataBytes(hex), shown);
    ++checked;
  }
  EXPECT_GT(checked, 60);
}

TEST(VerdictText, WhatIsNoIntelHex) {
  const std::string end = ":00000001FF\r\n";
  EXPECT_EQ(IntelHexDataBytes(":03000000020100FA\r\n" + end), 3u);
  for (const std::string& bad : {std::string(), std::string(":03000000020100FA\r\n"), ":03000000020100FB\r\n" + end,
                                 ":04000000020100FA\r\n" + end, ":03000000020100FA\r\n" + end + end,
                                 "03000000020100FA\r\n" + end, ":0300000002G100FA\r\n" + end,
                                 ":00000006FA\r\n" + end, ":0300000002010\r\n" + end, std::string("Ala ma kota\r\n")})
    EXPECT_FALSE(IntelHexDataBytes(bad)) << bad;
}


// A record of a line that DSM51ASS split says so, after its message.
TEST(VerdictText, ARecordOfASplitLineSaysDsm51assSplitIt) {
  TListingRecord record;
  record.line = 2;
  record.code = 31;
  record.text = "SPODZIEWANA ETYKIETA Z ':'";
  EXPECT_EQ(RecordOf(record).text, "SPODZIEWANA ETYKIETA Z ':'");
  record.splitLine = true;
  const TVerdictRecord split = RecordOf(record);
  EXPECT_EQ(split.line, 2);
  EXPECT_EQ(split.text, "SPODZIEWANA ETYKIETA Z ':' (DSM51ASS podzielił ten wiersz na części po 160 znaków)");
}

}  // namespace
