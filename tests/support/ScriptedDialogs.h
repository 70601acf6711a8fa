#pragma once
// A UserDialogs that answers from a script and records every question, in order.
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Dialogs.h"

namespace zv::test {

class ScriptedDialogs : public UserDialogs {
 public:
  struct Call {
    std::string kind;                       // "input", "choice", "confirm", "inform", "file"
    std::string text;                       // prompt, header, question or message
    std::vector<std::string> alternatives;  // for "choice"
    std::string initial;                    // for "input"
  };

  std::deque<std::string> inputs;   // answers of InputBox (initial text when empty)
  std::deque<std::string> choices;  // results of ChooseAlternative
  // Before choices: OK at these positions, as the dialog does it (the list's index error
  // outside the alternatives).
  std::deque<int> picks;
  std::deque<bool> confirms;                     // answers of Confirm
  std::deque<std::optional<std::string>> files;  // results of ChooseProfileFile
  std::vector<Call> calls;

  std::string InputBox(std::string_view caption, std::string_view prompt,
                       std::string_view initial) override {
    calls.push_back(
        {"input", std::string(caption) + "|" + std::string(prompt), {}, std::string(initial)});
    if (inputs.empty()) return std::string(initial);
    std::string a = inputs.front();
    inputs.pop_front();
    return a;
  }
  std::string ChooseAlternative(std::string_view header, const TStringList& alternatives) override {
    Call c{"choice", std::string(header), {}, {}};
    for (int i = 0; i < alternatives.Count(); ++i)
      c.alternatives.push_back(alternatives.Strings(i));
    calls.push_back(c);
    if (!picks.empty()) {
      const int pick = picks.front();
      picks.pop_front();
      return SplitEntry(alternatives.Strings(pick), false);
    }
    if (choices.empty()) return {};
    std::string v = choices.front();
    choices.pop_front();
    return v;
  }
  bool Confirm(std::string_view text) override {
    calls.push_back({"confirm", std::string(text), {}, {}});
    if (confirms.empty()) return false;
    const bool b = confirms.front();
    confirms.pop_front();
    return b;
  }
  void Inform(std::string_view text) override {
    calls.push_back({"inform", std::string(text), {}, {}});
  }
  std::optional<std::string> ChooseProfileFile(const std::string& initialDir) override {
    calls.push_back({"file", initialDir, {}, {}});
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
};

}  // namespace zv::test
