#include <gtest/gtest.h>

#include "text/Cp1252.h"

namespace zv {
namespace {

TEST(Cp1252Test, EveryByteSurvivesTheWayThroughUnicode) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252Test, TheHighRowMapsToItsCharacters) {
  EXPECT_EQ(Cp1252ToUtf16("\x80\x9F\xE4"), (std::u16string{0x20AC, 0x0178, 0x00E4}));
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf16ToCp1252(u"\u0416\U0001F600x"), "??x");  // outside the code page
}

TEST(Cp1252Test, Utf8ThatIsMalformedOrOverlongBecomesAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  const Case cases[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xFC\xDF"
       "e"},
      {"\xE2\x82\xAC", "\x80"},
      {"\xC0\x8A", "?"},      // an overlong line feed must not end a line
      {"\xC1\x9B", "?"},      // nor an overlong "[" start a section
      {"\xE0\x80\x80", "?"},  // an overlong NUL
      {"\xC3", "?"},          // cut short
      {"\xFF"
       "a",
       "?a"},
      {"\xF0\x9F\x98\x80", "?"},  // a character beyond the code page
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

}  // namespace
}  // namespace zv
