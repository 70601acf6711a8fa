#pragma once
// The lines of a journal as a test reads them: each line checked for its time stamp and
// its process, and split from them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test {

struct JournalLine {
  std::string stamp;  // the local time, ISO 8601 with milliseconds and offset
  long pid = 0;       // the process that wrote it
  std::string text;   // its tag and what follows
};

// Every line of bytes, which must end with a whole line.
inline std::vector<JournalLine> JournalLines(const std::string& bytes) {
  std::vector<JournalLine> lines;
  EXPECT_TRUE(bytes.empty() || bytes.back() == '\n') << "the journal ends in half a line";
  const std::regex pattern(
      R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d) \[(\d+)\] ([A-Z]+ .*))");
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, pattern)) << line;
    if (m.empty()) continue;
    lines.push_back({m[1], std::stol(m[2]), m[3]});
  }
  return lines;
}

// The texts of the lines, their milliseconds ("nach 348 ms") as "nach # ms".
inline std::vector<std::string> JournalTexts(const std::vector<JournalLine>& lines) {
  const std::regex elapsed(R"(nach -?\d+ ms)");
  std::vector<std::string> texts;
  for (const JournalLine& l : lines)
    texts.push_back(std::regex_replace(l.text, elapsed, "nach # ms"));
  return texts;
}

}  // namespace zv::test
