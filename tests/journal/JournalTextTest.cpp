// The pieces of a journal line: local time stamps and quoted texts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include "journal/JournalText.h"

namespace zv {
namespace {

using namespace std::chrono;

// The process's time zone while it lives; POSIX rules need no zone files.
class TimeZone {
 public:
  explicit TimeZone(const char* rule) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

system_clock::time_point At(long long msSinceEpoch) {
  return system_clock::time_point(milliseconds(msSinceEpoch));
}

TEST(JournalTimeTest, LocalTimeWithMillisecondsAndTheZonesOffset) {
  // 2026-12-24T20:25:46.123Z and a summer moment, 2026-07-01T00:00:00.007Z.
  constexpr long long kWinter = 1798143946123;
  constexpr long long kSummer = 1782864000007;
  struct Case {
    const char* zone;
    long long ms;
    const char* stamp;
  };
  const Case cases[] = {
      {"UTC0", kWinter, "2026-12-24T20:25:46.123+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", kWinter, "2026-12-24T21:25:46.123+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", kSummer, "2026-07-01T02:00:00.007+02:00"},
      // West of Greenwich, with half an hour, across midnight into the day before.
      {"<-0330>3:30", kSummer, "2026-06-30T20:30:00.007-03:30"},
      {"<+0545>-5:45", kWinter, "2026-12-25T02:10:46.123+05:45"},
      // Before 1970 the milliseconds still count forward within their second.
      {"UTC0", -1, "1969-12-31T23:59:59.999+00:00"},
      {"UTC0", 0, "1970-01-01T00:00:00.000+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.ms));
    const TimeZone zone(c.zone);
    EXPECT_EQ(JournalTime(At(c.ms)), c.stamp);
  }
}

TEST(JournalTimeTest, MicrosecondsAreCutNotRounded) {
  const TimeZone zone("UTC0");
  EXPECT_EQ(JournalTime(system_clock::time_point(microseconds(1999999))),
            "1970-01-01T00:00:01.999+00:00");
}

struct QuoteCase {
  std::string in;
  std::string out;
};

TEST(JournalQuotedTest, Cp1252TextsBecomeOneEscapedUtf8Line) {
  const QuoteCase cases[] = {
      {"", "\"\""},
      {"ATDT*21*0815#\r", "\"ATDT*21*0815#\\r\""},
      {"OK", "\"OK\""},
      {"a\nb\tc", "\"a\\nb\\tc\""},
      {std::string("\0\x01\x1B\x1F\x7F", 5), "\"\\x00\\x01\\x1B\\x1F\\x7F\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      // Windows-1252 letters are UTF-8 in the journal; the euro sign sits at 0x80.
      {"B\xFCro M\xFCller \x80 \x84gut\x93",
       "\"B\xC3\xBCro M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9Egut\xE2\x80\x9C\""},
      {"\xA0\xFF", "\"\xC2\xA0\xC3\xBF\""},
      // The five bytes Windows-1252 leaves undefined have no letter to show.
      {"\x81\x8D\x8F\x90\x9D", "\"\\x81\\x8D\\x8F\\x90\\x9D\""},
      // UTF-8 from a modem is read as Windows-1252, as the window shows it.
      {"\xC3\xA4", "\"\xC3\x83\xC2\xA4\""},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(JournalQuoted(c.in), c.out);
  }
}

TEST(JournalQuotedTest, ALongTextStaysWholeAndOnOneLine) {
  std::string in;
  for (int i = 0; i < 1000; ++i) in += static_cast<char>(i % 256);
  const std::string out = JournalQuoted(in);
  EXPECT_EQ(out.find('\n'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_EQ(out.front(), '"');
  EXPECT_EQ(out.back(), '"');
  // Each round of the 256 byte values is there, its NUL and its ÿ included.
  EXPECT_NE(out.find("\\x00"), out.rfind("\\x00"));
  EXPECT_NE(out.find("\xC3\xBF"), std::string::npos);  // ÿ, the last byte of a round
}

TEST(JournalQuotedPathTest, ValidUtf8StaysAndEveryOtherByteIsEscaped) {
  const QuoteCase cases[] = {
      {"/home/u/.local/share/zi-virizadered/Keller/COM1",
       "\"/home/u/.local/share/zi-virizadered/Keller/COM1\""},
      {"/tmp/Anlage K\xC3\xBC"
       "che/COM1",
       "\"/tmp/Anlage K\xC3\xBC"
       "che/COM1\""},
      {"/tmp/\xE2\x82\xAC/\xF0\x9F\x93\x9E", "\"/tmp/\xE2\x82\xAC/\xF0\x9F\x93\x9E\""},
      // A Windows-1252 umlaut in a path is no UTF-8.
      {"/tmp/K\xFC"
       "che",
       "\"/tmp/K\\xFCche\""},
      {"a\"b\\c\nd", "\"a\\\"b\\\\c\\nd\""},
      // Overlong forms, a surrogate, beyond U+10FFFF, a cut sequence, a lone continuation.
      {"\xC0\x80", "\"\\xC0\\x80\""},
      {"\xE0\x80\xAF", "\"\\xE0\\x80\\xAF\""},
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
      {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
      {"x\xE2\x82", "\"x\\xE2\\x82\""},
      {"\x80", "\"\\x80\""},
      // The C1 controls are controls in UTF-8 as well.
      {"\xC2\x85", "\"\\xC2\\x85\""},
      {"\xC2\xA0", "\"\xC2\xA0\""},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(JournalQuotedPath(c.in), c.out);
  }
}

}  // namespace
}  // namespace zv
