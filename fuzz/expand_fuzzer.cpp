// Template expansion with variables, functions and the user's answers from the input. Each
// line is one item, told by its first character: "v" a variable entry, "f" a function
// entry, "i" a typed answer, "c" a chosen value, "y" / "n" a confirmation; other lines are
// ignored. Every function is expanded in turn, and then one index past the list.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Targets.h"
#include "core/Template.h"
#include "support/ScriptedDialogs.h"
#include "text/Errors.h"
#include "text/Limits.h"
#include "text/Messages.h"
#include "text/StringList.h"

namespace zv::fuzz::expand {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The value of a template without "{" is its result: leading spaces go, the rest stays.
void CheckPlain(const TStringList& functions, int index, const std::string& result) {
  const std::string templ = SplitEntry(functions.Strings(index), false);
  if (templ.find('{') != std::string::npos) return;
  const auto first = templ.find_first_not_of(' ');
  const std::string expected = first == std::string::npos ? "" : templ.substr(first);
  Require(result == expected, "a template without braces did not stay as it was");
}

void ExpandOne(int index, const TStringList& functions, const TStringList& variables,
               test::ScriptedDialogs& dialogs) {
  const bool inList = index < functions.Count();
  try {
    const std::string result = ExpandFunction(index, functions, variables, dialogs);
    Require(inList, "an index past the list expanded");
    Require(result.size() < limits::Text, "a result of 255 characters or more");
    Require(result.find('{') == std::string::npos, "a result that still holds \"{\"");
    CheckPlain(functions, index, result);
  } catch (const EListError&) {
    Require(!inList, "a list index error for an entry of the list");
  } catch (const Exception& e) {
    Require(inList, "an index past the list raised another error than the index error");
    Require(StartsWith(e.Message(), msg::UnknownFunction) || e.Message() == msg::TooDeeplyNested ||
                e.Message() == msg::StringTooLong,
            "an error message that expansion does not raise");
  } catch (const EAbort&) {
    Require(inList, "an index past the list aborted");
    Require(!dialogs.calls.empty() && dialogs.calls.back().kind == "inform" &&
                dialogs.calls.back().text == msg::OperationCancelled,
            "an abort without \"Vorgang abgebrochen\"");
  } catch (...) {
    Fail("ExpandFunction threw something other than Exception, EListError or EAbort");
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TStringList variables, functions;
  test::ScriptedDialogs dialogs;
  for (std::size_t begin = 0; begin < input.size();) {
    auto end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty()) continue;
    const std::string rest(line.substr(1));
    switch (line[0]) {
      case 'v':
        variables.Add(rest);
        break;
      case 'f':
        functions.Add(rest);
        break;
      case 'i':
        dialogs.inputs.push_back(rest);
        break;
      case 'c':
        dialogs.choices.push_back(rest);
        break;
      case 'y':
      case 'n':
        dialogs.confirms.push_back(line[0] == 'y');
        break;
      default:
        break;
    }
  }
  for (int index = 0; index <= functions.Count(); ++index)
    ExpandOne(index, functions, variables, dialogs);
  return 0;
}

}  // namespace zv::fuzz::expand
