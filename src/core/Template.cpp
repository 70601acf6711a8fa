/*
 * Expands the braces in a function's text, asking the user where an element needs it.
 * ExpandFunction drives the passes; in each, ExpandTemplate gives ScanTemplate callbacks that
 * append to one result, so dialogs open in the order their elements stand in the text. An inserted
 * value is not scanned in the same pass: a brace it brings is read by the next. A cancel or an
 * error leaves by exception, and the partial result is dropped.
 */
#include "core/Template.h"

#include "core/Protocol.h"
#include "text/Errors.h"
#include "text/Limits.h"
#include "text/Messages.h"
#include "text/Text.h"

namespace zv {
namespace {

using Answer = BoundedText<limits::Answer>;

// passText is the whole text of the current pass, so in a later pass the message shows partly
// expanded text, not the stored template.
[[noreturn]] void FailUnknownFunction(const Text& passText) {
  Text message(msg::UnknownFunction);
  message += passText;
  throw Exception(message.str());
}

void AskInput(const Text& prompt, UserDialogs& dialogs, Text& result) {
  const Answer answer(dialogs.InputBox(msg::InputCaption, prompt, ""));
  // An empty answer ends the whole expansion, so an input element never expands to nothing.
  if (answer.empty()) InformAndAbort(dialogs, msg::OperationCancelled);
  result += answer;
}

void AskChoice(const Text& param, std::string_view functionName, UserDialogs& dialogs,
               Text& result) {
  const TStringList alternatives = ChoiceAlternatives(param);
  const Answer value(dialogs.ChooseAlternative(functionName, alternatives));
  if (value.empty()) InformAndAbort(dialogs, msg::OperationCancelled);
  result += value;
}

// Adds nothing to the result, so the element is gone after its pass and the question is not asked
// again.
void AskConfirmation(const Text& question, std::string_view functionName, UserDialogs& dialogs) {
  Text text(functionName);
  text += protocol::CR;
  text += question.empty() ? std::string_view(msg::AreYouSure) : std::string_view(question);
  if (!dialogs.Confirm(text)) InformAndAbort(dialogs, msg::OperationCancelled);
}

}  // namespace

TStringList ChoiceAlternatives(std::string_view param) {
  TStringList alternatives;
  Text walk(param);
  // The added bar closes the last alternative: "a|b" is walked as "a|b|" and gives a and b.
  walk += '|';
  Answer alternative;
  for (const char c : walk.str()) {
    if (c == '|') {
      if (!alternative.empty()) alternatives.Add(alternative);
      alternative.clear();
    } else {
      alternative += c;
    }
  }
  return alternatives;
}

std::string FunctionName(const TStringList& functions, int index) {
  return SplitEntry(functions.Strings(index), true);
}

std::string VariableValue(const TStringList& variables, std::string_view name) {
  return variables.Value(name);
}

int FindFunction(const TStringList& functions, std::string_view name) {
  const std::string value = functions.Value(name);
  if (value.empty()) return -1;
  // Value gives no position, so the entry is rebuilt as name=value and looked up whole.
  Text entry(name);
  entry += '=';
  entry += value;
  return functions.IndexOf(entry);
}

std::string ExpandTemplate(std::string_view templ, std::string_view functionName,
                           const TStringList& variables, UserDialogs& dialogs) {
  const Text t(templ);
  Text result;
  ScanTemplate(
      t.str(), [&result](char c) { result += c; },
      [&](const TemplateElement& e) {
        // A "{" at the very end has no type character.
        if (!e.hasType) FailUnknownFunction(t);
        const Text param(e.param);
        switch (e.type) {
          case '=':
            result += VariableValue(variables, param);
            break;
          case '?':
            AskInput(param, dialogs, result);
            break;
          case '|':
            AskChoice(param, functionName, dialogs, result);
            break;
          case '!':
            AskConfirmation(param, functionName, dialogs);
            break;
          default:
            FailUnknownFunction(t);
        }
      });
  return result.str();
}

std::string ExpandFunction(int index, const TStringList& functions, const TStringList& variables,
                           UserDialogs& dialogs) {
  std::string t = Text(SplitEntry(functions.Strings(index), false)).str();
  t.erase(0, t.find_first_not_of(' '));  // npos: the template is all blanks
  const std::string name = FunctionName(functions, index);
  // With A=0{=B} and B=7, "{=A}1" becomes "0{=B}1" in pass 1 and "071" in pass 2. The brace test
  // comes before the limit, so a text finished by the last allowed pass still counts.
  for (int pass = 1;; ++pass) {
    t = ExpandTemplate(t, name, variables, dialogs);
    if (t.find('{') == std::string::npos) break;
    if (pass == MaxExpansionPasses) throw Exception(msg::TooDeeplyNested);
  }
  // A full Text cannot be told from one that was cut, so it is refused.
  if (t.size() == limits::Text) throw Exception(msg::StringTooLong);
  return t;
}

}  // namespace zv
