// Conversion between the editor's Windows-1250 bytes and Qt strings.
#include <gtest/gtest.h>

#include "editor/view/qt_text.h"
#include "text/codepage1250.h"

TEST(QtText, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(QStringToBytes(BytesToQString(all)), all);
}

TEST(QtText, PolishLettersMapBothWays) {
  const QString polish = QString::fromUtf8("zażółć gęślą jaźń ZAŻÓŁĆ");
  const std::string bytes = Cp1250FromUtf8(polish.toStdString());
  EXPECT_EQ(QStringToBytes(polish), bytes);
  EXPECT_EQ(BytesToQString(bytes), polish);
}

TEST(QtText, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  // A character outside the Basic Multilingual Plane is one character, not
  // two halves of a surrogate pair.
  bool replaced = false;
  EXPECT_EQ(QStringToBytes(QString::fromUtf8("€ñ中\xF0\x9F\x98\x80x"), &replaced), std::string("\x80???x"));
  EXPECT_TRUE(replaced);
  // A question mark of the text's own is no replacement.
  EXPECT_EQ(ClipboardTextToBytes(QString::fromUtf8("ą?\n"), &replaced), "\xB9?\r\n");
  EXPECT_FALSE(replaced);
}

TEST(QtText, ClipboardLineBreaks) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"a\r\nb", "a\r\nb"}, Case{"a\nb\n", "a\r\nb\r\n"}, Case{"a\rb", "a\r\nb"},
                        Case{"a\n\rb", "a\r\n\r\nb"}, Case{"\r\n\r\n", "\r\n\r\n"}}) {
    EXPECT_EQ(ClipboardTextToBytes(QString::fromUtf8(c.in)), c.out) << c.in;
  }
  EXPECT_EQ(BytesToClipboardText("a\r\nb\r\n"), QStringLiteral("a\nb\n"));
}
