// What tkcheck takes a profile's bytes for besides Windows-1252.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tkcheck/Encoding.h"

namespace zv::check {
namespace {

using namespace std::string_literals;

// text in UTF-16, each character of it one byte wide.
std::string Utf16Of(const std::string& text, bool littleEndian) {
  std::string out;
  // The braces make a string of two characters, the zero byte included: "[" becomes 5B 00 in
  // little-endian order and 00 5B in big-endian order.
  for (const char c : text) out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}

struct Utf16Case {
  const char* name;
  std::string bytes;
  Utf16 expected;
};

// GoogleTest finds this overload by the type's namespace, so a failure shows the row's name
// instead of raw bytes.
void PrintTo(const Utf16Case& c, std::ostream* os) {
  *os << c.name;
}

class Utf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Test, IsToldByItsMarkOrItsZeroBytes) {
  EXPECT_EQ(LooksLikeUtf16(GetParam().bytes), GetParam().expected);
}

// Zero bytes alone do not make a file UTF-16: a hundred of them, or a single one among text, give
// No. The suffix s keeps the embedded zero in that row; a plain literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Files, Utf16Test,
    ::testing::Values(
        Utf16Case{"LittleEndianMark", "\xFF\xFE" + Utf16Of("[A]", true), Utf16::LittleEndian},
        Utf16Case{"BigEndianMark", "\xFE\xFF" + Utf16Of("[A]", false), Utf16::BigEndian},
        Utf16Case{"LittleEndianWithoutMark", Utf16Of("[Allgemein]\r\n", true), Utf16::LittleEndian},
        Utf16Case{"BigEndianWithoutMark", Utf16Of("[Allgemein]\r\n", false), Utf16::BigEndian},
        Utf16Case{"Cp1252", "[Allgemein]\r\nName=T\xFCr\r\n", Utf16::No},
        Utf16Case{"ZeroBytesOnly", std::string(100, '\0'), Utf16::No},
        Utf16Case{"OneZeroByteAmongText", "[Allg\0emein]\r\n"s, Utf16::No},
        Utf16Case{"TooShortToTell", Utf16Of("[", true), Utf16::No}),
    [](const ::testing::TestParamInfo<Utf16Case>& p) { return std::string(p.param.name); });

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::size_t count;
  std::size_t first;
  std::string sample;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
  *os << c.name;
}

class Utf8LinesTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8LinesTest, CountsTheLinesWithSequences) {
  const Utf8Case& c = GetParam();
  const Utf8Lines found = FindUtf8Lines(c.bytes);
  EXPECT_EQ(found.count, c.count);
  // Without a finding there is no first line or sample to hold to, so both are left uncompared.
  if (c.count == 0) return;
  EXPECT_EQ(found.first, c.first);
  EXPECT_EQ(found.sample, c.sample);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Utf8LinesTest,
    ::testing::Values(
        Utf8Case{"AsciiOnly", "[A]\nk=v\n", 0, 0, ""},
        Utf8Case{"Cp1252Umlaut", "[A]\nk=T\xFCr\n", 0, 0, ""},
        Utf8Case{"OneLine", "[A]\nk=T\xC3\xBCr\n", 1, 2, "\xC3\xBC"},
        Utf8Case{"TwoOnOneLineCountOnce", "[A]\nk=\xC3\xA4\xC3\xB6\n", 1, 2, "\xC3\xA4"},
        Utf8Case{"LinesEndAtCrLfLfAndLoneCr", "[A]\r\nx=1\ry=\xE2\x82\xAC\nz=\xF0\x9F\x98\x80\r\n",
                 2, 3, "\xE2\x82\xAC"},
        Utf8Case{"Cp1252AnywhereMeansNone", "[A]\nk=\xC3\xBC\nj=\xFC\n", 0, 0, ""},
        Utf8Case{"OverlongIsNoUtf8", "[A]\nk=\xC0\xBC\n", 0, 0, ""},
        Utf8Case{"SurrogateIsNoUtf8", "[A]\nk=\xED\xA0\x80\n", 0, 0, ""},
        Utf8Case{"CutAtTheEndIsNoUtf8", "[A]\nk=\xC3\xBC\xC3", 0, 0, ""},
        Utf8Case{"SequenceAtTheVeryEnd", "[A]\nk=\xC3\xBC", 1, 2, "\xC3\xBC"}),
    [](const ::testing::TestParamInfo<Utf8Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv::check
