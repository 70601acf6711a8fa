#pragma once
#include <string>
#include <string_view>

#include "core/Dialogs.h"
#include "core/StringList.h"

// The template language of the functions: variables, typed input, choices and
// confirmations in braces, expanded pass by pass.
namespace zv {

// Passes one expansion may take; a variable that refers back to itself would
// otherwise never end.
inline constexpr int MaxExpansionPasses = 100;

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
