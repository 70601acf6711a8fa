#pragma once
// When the program wrote each line to its port, by its own clock: its line trace with the
// time in front (kSentTimesEnv). A gap between two writes is at least the wait the program
// kept however late the modem's side reads them, so a wait cut short shows at once, even
// on a loaded machine, where the simulator's stamps may come a few hundred ms late.
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zv::test {

// The variables that make the program trace its lines with their times.
inline const std::vector<std::pair<std::string, std::string>> kSentTimesEnv = {
    {"QT_LOGGING_RULES", "zv.line=true"},
    {"QT_MESSAGE_PATTERN", "%{time process} %{category}: %{message}"}};

struct SentLine {
  int ms;            // by the program's clock
  std::string line;  // as the trace quotes it
};

// Each line sent, from the program's standard error.
inline std::vector<SentLine> SentLines(const std::string& err) {
  static const std::regex sent(R"(^\s*(\d+)\.(\d{3}) zv\.line: sent (.*)$)");
  std::vector<SentLine> lines;
  std::istringstream in(err);
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, sent))
      lines.push_back({std::stoi(m[1]) * 1000 + std::stoi(m[2]), m[3]});
  return lines;
}

}  // namespace zv::test
