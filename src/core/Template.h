#pragma once
#include <string>
#include <string_view>

#include "core/Dialogs.h"
#include "text/StringList.h"

// The template language of the functions: variables, typed input, choices and
// confirmations in braces, expanded pass by pass.
namespace zv {

// Passes one expansion may take; a variable that refers back to itself would
// otherwise never end.
inline constexpr int MaxExpansionPasses = 100;

// One element of a template as a pass reads it.
struct TemplateElement {
  bool hasType = false;  // false for a "{" that is the last character
  char type = '\0';
  std::string_view param;  // up to the next "}" or the end of the text
  bool closed = false;     // a "}" ends it
};

// Reads templ from left to right as one pass does: onChar(c) for every ordinary
// character, onElement(element) for every element.
template <class OnChar, class OnElement>
void ScanTemplate(std::string_view templ, OnChar&& onChar, OnElement&& onElement) {
  const std::size_t n = templ.size();
  std::size_t i = 0;
  while (i < n) {
    if (templ[i] != '{') {
      onChar(templ[i]);
      ++i;
      continue;
    }
    TemplateElement e;
    e.hasType = i + 1 < n;
    if (!e.hasType) {
      onElement(e);
      return;
    }
    e.type = templ[i + 1];
    i += 2;
    const std::size_t start = i;
    while (i < n && templ[i] != '}') ++i;
    e.param = templ.substr(start, i - start);
    e.closed = i < n;
    onElement(e);
    ++i;
  }
}

// The alternatives of a choice element's parameter: the parts between "|", empty ones
// left out, each cut to 80 characters.
TStringList ChoiceAlternatives(std::string_view param);

// The name part of entry index of functions.
std::string FunctionName(const TStringList& functions, int index);

// The value of the first variable called name (a-z without case), empty when there is none.
std::string VariableValue(const TStringList& variables, std::string_view name);

// The position of the first function called name, or -1 when there is none or its
// template is empty.
int FindFunction(const TStringList& functions, std::string_view name);

// One pass over templ, left to right. Cancels end in InformAndAbort (EAbort); an
// unknown element raises Exception.
std::string ExpandTemplate(std::string_view templ, std::string_view functionName,
                           const TStringList& variables, UserDialogs& dialogs);

// The final command of function index: passes are repeated until no "{" is left.
// Raises Exception for too many passes and for a result of 255 characters.
std::string ExpandFunction(int index, const TStringList& functions, const TStringList& variables,
                           UserDialogs& dialogs);

}  // namespace zv
