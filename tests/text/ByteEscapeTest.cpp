/*
 * Checks three ways of turning raw bytes into readable text: EscapeBytes, which leaves only
 * printable ASCII, EscapeName, which also keeps well-formed printable UTF-8, and ShellWord, which
 * quotes a word for the shell. Tables of EscapeCase rows drive a parameterized fixture for each
 * function, and the row's name becomes the test's name. Two further tests go beyond the tables:
 * one runs through all byte values to show that no two inputs look alike, the other hands the
 * quoted words to a real bash and compares what comes back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "support/TempDir.h"
#include "text/ByteEscape.h"

namespace zv {
namespace {

// The name must be unique within its suite and made of letters, digits or underscores, because the
// generators below hand it to GoogleTest as part of the test's name.
struct EscapeCase {
  const char* name;
  // A std::string rather than a C string, so that a row can hold a NUL: "A\0B" is given with its
  // length 3 and would otherwise end after the A.
  std::string bytes;
  std::string shown;
};

class ByteEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ByteEscapeTest, ShowsEachByteOneWay) {
  EXPECT_EQ(EscapeBytes(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ByteEscapeTest,
    ::testing::Values(EscapeCase{"Empty", "", ""},
                      EscapeCase{"PrintableAsciiStays", "ATDT **21*1234#;,~ ",
                                 "ATDT **21*1234#;,~ "},
                      EscapeCase{"LineEndsAndTab", "AT\r\n\t", R"(AT\r\n\t)"},
                      EscapeCase{"QuoteAndBackslash", "a\"b\\c", R"(a\"b\\c)"},
                      EscapeCase{"BackslashBeforeLetter", "\\r", R"(\\r)"},
                      EscapeCase{"Nul", std::string("A\0B", 3), R"(A\x00B)"},
                      EscapeCase{"TerminalSequence", "\x1B[2J\a\b", R"(\x1B[2J\x07\x08)"},
                      EscapeCase{"LastControlAndDelete", "\x1F\x7F", R"(\x1F\x7F)"},
                      EscapeCase{"HighBytesInUpperCase", "\x80\xE4\xFF", R"(\x80\xE4\xFF)"},
                      EscapeCase{"Utf8UmlautByByte", "B\xC3\xBCro", R"(B\xC3\xBCro)"}),
    [](const auto& p) { return std::string(p.param.name); });

class EscapeNameTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeNameTest, KeepsPrintableUtf8AndEscapesTheRest) {
  EXPECT_EQ(EscapeName(GetParam().bytes), GetParam().shown);
}

// The rows sit on the edges of what counts as printable UTF-8: C2 9B is U+009B, a control, and is
// escaped, while C2 A0 is U+00A0 and stays; F4 8F BF BF is U+10FFFF and stays, while F4 90 80 80
// would be 0x110000 and is escaped byte by byte. Literals such as "\xC2\x9B" "1m" are split
// because a hex escape in C++ takes in every hex digit that follows.
INSTANTIATE_TEST_SUITE_P(
    Names, EscapeNameTest,
    ::testing::Values(EscapeCase{"UmlautsStay", "/home/B\xC3\xBCro/\xC3\x84rger",
                                 "/home/B\xC3\xBCro/\xC3\x84rger"},
                      EscapeCase{"NoBreakSpaceIsFirstKept", "\xC2\xA0", "\xC2\xA0"},
                      EscapeCase{"ThreeAndFourBytes", "\xE2\x82\xAC \xF0\x9F\x93\x9E",
                                 "\xE2\x82\xAC \xF0\x9F\x93\x9E"},
                      EscapeCase{"AsciiRulesAsBefore", "a\"\\\r\x1B[2J", R"(a\"\\\r\x1B[2J)"},
                      EscapeCase{"C1ControlEscaped",
                                 "\xC2\x9B"
                                 "1m",
                                 R"(\xC2\x9B1m)"},
                      EscapeCase{"LoneHighByte", "B\xFCro", R"(B\xFCro)"},
                      EscapeCase{"CutSequence", "\xC3", R"(\xC3)"},
                      EscapeCase{"LeadWithoutContinuation",
                                 "\xC3"
                                 "A",
                                 R"(\xC3A)"},
                      EscapeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", R"(\xC0\xAF\xE0\x80\xAF)"},
                      EscapeCase{"Surrogate", "\xED\xA0\x80", R"(\xED\xA0\x80)"},
                      EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
                      EscapeCase{"LastCodePointKept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}),
    [](const auto& p) { return std::string(p.param.name); });

// No byte string is shown like another, and nothing shown can move a terminal's cursor.
TEST(ByteEscapeTest, EveryByteAloneAndAfterABackslashShowsApartAndPrintable) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) {
    // Each byte is tried alone and after a backslash, 512 inputs in all. The second form catches
    // an escape that leaves backslashes alone: a backslash and an n would then look like a line
    // feed.
    for (const std::string& bytes :
         {std::string(1, static_cast<char>(b)), std::string("\\") + static_cast<char>(b)}) {
      const std::string shown = EscapeBytes(bytes);
      // insert reports false in second when the text is already there, which means two different
      // inputs were shown alike.
      EXPECT_TRUE(seen.insert(shown).second) << shown;
      // Holds whether char is signed or not: a byte from 0x80 up is either negative and fails the
      // first comparison, or large and fails the second.
      for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << shown;
    }
  }
}

class ShellWordTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ShellWordTest, IsOneWordTheShellReadsBackAsTheBytes) {
  EXPECT_EQ(ShellWord(GetParam().bytes), GetParam().shown);
}

// Three forms appear: the bare word, '...' when the shell would split or expand it, and $'...'
// when it holds control or malformed bytes. Inside '...' nothing can be escaped, so it's becomes
// 'it'\''s': the quote is closed, an escaped one added, and a new quote opened. Inside $'...' a
// plain \' is enough.
INSTANTIATE_TEST_SUITE_P(
    Words, ShellWordTest,
    ::testing::Values(EscapeCase{"PlainStays", "Keller-2_a.b,c:d@e%f+g=h/i",
                                 "Keller-2_a.b,c:d@e%f+g=h/i"},
                      EscapeCase{"UmlautsStay", "B\xC3\xBCro", "B\xC3\xBCro"},
                      EscapeCase{"EmptyIsQuoted", "", "''"},
                      EscapeCase{"BlankIsQuoted", "Mein Keller", "'Mein Keller'"},
                      EscapeCase{"GlobAndDollarQuoted", "*21*$x`y`", "'*21*$x`y`'"},
                      EscapeCase{"TildeAndHashQuoted", "~#", "'~#'"},
                      EscapeCase{"SingleQuote", "it's", R"('it'\''s')"},
                      EscapeCase{"ControlByte", "a\x1B[1m'b", R"($'a\x1B[1m\'b')"},
                      EscapeCase{"LineEnd", "a\nb", R"($'a\nb')"},
                      EscapeCase{"MalformedByte", "B\xFCro", R"($'B\xFCro')"},
                      EscapeCase{"C1Control", "\xC2\x9B", R"($'\xC2\x9B')"}),
    [](const auto& p) { return std::string(p.param.name); });

// What bash itself makes of each word: the bytes, one argument.
TEST(ShellWord, BashReadsEachWordBackAsItsBytes) {
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  const std::string words[] = {"Keller",      "B\xC3\xBCro 2 (alt)",
                               "it's \"so\"", "a\\b $HOME",
                               "*",           "\x1B[1m\r\n\t\x7F",
                               "B\xFCro",     "\xC2\x9B",
                               "'",           "!x"};
  for (const std::string& word : words) {
    // A fresh directory for each word; it is declared before the pipe so that it is removed after
    // pclose has waited for bash to end.
    const test::TempDir dir;
    // The word goes through a script file because popen runs its command through sh, which would
    // otherwise read the quoting first. The script prints the number of arguments, a bar and the
    // first argument, so a word that bash split in two would begin with 2| instead of 1|. The --
    // keeps set from taking a word as an option.
    const std::string script =
        dir.Write("s.sh", "set -- " + ShellWord(word) + "\nprintf '%s|%s' \"$#\" \"$1\"\n");
    const std::unique_ptr<FILE, int (*)(FILE*)> bash(popen(("bash " + script).c_str(), "r"),
                                                     pclose);
    ASSERT_TRUE(bash) << word;
    std::string out;
    char buffer[256];
    // fread returns 0 at the end of the output, which ends the loop; the length is passed on to
    // append because the buffer is not terminated.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, bash.get()))
      out.append(buffer, n);
    EXPECT_EQ(out, "1|" + word) << ShellWord(word);
  }
}

}  // namespace
}  // namespace zv
