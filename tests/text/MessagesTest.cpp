/*
 * Pins down how msg::Format puts arguments into a message text. Each %s takes the next argument
 * from left to right, and arguments left over are appended. One table covers the call with a
 * single argument, the other the calls with a list, which must give the same result from a braced
 * list and from a vector.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "text/Messages.h"

namespace zv {
namespace {

struct FormatCase {
  const char* name;
  const char* text;
  const char* argument;
  const char* result;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, PutsTheArgumentInPlace) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(msg::Format(c.text, c.argument), c.result);
}

// An argument without a placeholder is not lost: it follows the text after one blank. No blank is
// added when the text is empty or already ends in one, so "Unbekannte Funktion: " and X do not end
// up two blanks apart. A % without its s is ordinary text, and a %s inside the argument is left as
// it stands.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormatTest,
    ::testing::Values(FormatCase{"Inside", "Kann nicht nach %s schreiben", "/p/Dralvent.INI",
                                 "Kann nicht nach /p/Dralvent.INI schreiben"},
                      FormatCase{"InQuotes", "Zeile \"%s\" nicht", "Wahl", "Zeile \"Wahl\" nicht"},
                      FormatCase{"AtTheStart", "%s fehlt", "X", "X fehlt"},
                      FormatCase{"AtTheEnd", "Datei %s", "X", "Datei X"},
                      FormatCase{"Alone", "%s", "X", "X"},
                      FormatCase{"EmptyArgument", "a %s b", "", "a  b"},
                      FormatCase{"OnlyTheFirst", "%s und %s", "X", "X und %s"},
                      FormatCase{"ArgumentTakenAsItStands", "a %s b", "%s 100%", "a %s 100% b"},
                      FormatCase{"LonePercentStays", "50 % von %s", "X", "50 % von X"},
                      FormatCase{"WithoutPlaceholderAppended", "Kann nicht schreiben", "X",
                                 "Kann nicht schreiben X"},
                      FormatCase{"WithoutPlaceholderAfterItsBlank", "Unbekannte Funktion: ", "X",
                                 "Unbekannte Funktion: X"},
                      FormatCase{"EmptyText", "", "X", "X"},
                      FormatCase{"HalfPlaceholder", "Rest %", "X", "Rest % X"}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

struct FormatInTurnCase {
  const char* name;
  const char* text;
  // The views do not own their text; the rows use string literals, which outlive the tests.
  std::vector<std::string_view> arguments;
  const char* result;
};

class FormatInTurnTest : public ::testing::TestWithParam<FormatInTurnCase> {};

TEST_P(FormatInTurnTest, FillsThePlaceholdersInTurn) {
  const FormatInTurnCase& c = GetParam();
  std::string result;
  // The length of a braced list is fixed when the code is compiled, so each number of arguments
  // needs a call of its own here. A row with another number ends at FAIL, which leaves the test at
  // once; such a row needs a new branch first.
  switch (c.arguments.size()) {
    case 0:
      result = msg::Format(c.text, {});
      break;
    case 2:
      result = msg::Format(c.text, {c.arguments[0], c.arguments[1]});
      break;
    default:
      FAIL() << "a case has 0 or 2 arguments";
  }
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(msg::Format(c.text, c.arguments), c.result);  // from a list of any length
}

// In the row with "%s" as first argument, the result "%s und B" shows that inserted text is not
// searched again: B goes to the second placeholder of the text, not into the one just put in. With
// "a %s", X and Y, the X fills the place and Y is appended, giving "a X Y". An empty list leaves
// the placeholder standing.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormatInTurnTest,
    ::testing::Values(
        FormatInTurnCase{"Both",
                         "Nichts gesendet: %s kann nicht (%s)",
                         {"/p/COM1", "Device is already open."},
                         "Nichts gesendet: /p/COM1 kann nicht (Device is already open.)"},
        FormatInTurnCase{
            "PlaceholderInTheFirstArgumentStays", "%s und %s", {"%s", "B"}, "%s und B"},
        FormatInTurnCase{"OneLeftOverIsAppended", "a %s", {"X", "Y"}, "a X Y"},
        FormatInTurnCase{"BothAppended", "Text", {"X", "Y"}, "Text X Y"},
        FormatInTurnCase{"Adjacent", "%s%s", {"X", "Y"}, "XY"},
        FormatInTurnCase{"NoArguments", "a %s b", {}, "a %s b"}),
    [](const ::testing::TestParamInfo<FormatInTurnCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv
