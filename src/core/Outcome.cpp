/*
 * Records answer lines within a fixed bound and tells from the device's name whether a port is a
 * network address.
 */
#include "core/Outcome.h"

#include "ports/PortAddress.h"
#include "text/Limits.h"

namespace zv {

void AddAnswer(ExchangeOutcome& outcome, std::string_view text,
               std::chrono::system_clock::time_point at) {
  std::vector<AnswerLine>& answers = outcome.answers;
  // Tested before the bound, so a row of empty lines still grows in a full list; it keeps its
  // first line's time.
  if (text.empty() && !answers.empty() && answers.back().text.empty()) {
    ++answers.back().times;
    return;
  }
  if (answers.size() < limits::AnswerLines) {
    answers.push_back({std::string(text), at});
    return;
  }
  // Full: the last place always holds the latest line.
  outcome.answersLeftOut += answers.back().times;
  answers.back() = {std::string(text), at};
}

bool OverNetwork(const ExchangeOutcome& outcome) {
  return ParsePortAddress(outcome.device).has_value();
}

}  // namespace zv
