/*
 * Checks how a function entry, a name and a template joined by an equals sign, is expanded into a
 * command. ExpandTemplate makes one pass, replacing {=..} by a variable, {?..} by a typed answer,
 * {|..} by a chosen value and {!..} by nothing after a Yes. ExpandFunction repeats such passes
 * until no element is left, because a value brought in may hold elements of its own, and gives an
 * error if 100 passes are not enough. ScriptedDialogs answers from queues and records the
 * questions, so the tests check the dialogs and their order along with the text. The lookups by
 * name have tests of their own.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/Template.h"
#include "support/CaseName.h"
#include "support/ScriptedDialogs.h"
#include "text/Errors.h"
#include "text/Messages.h"

namespace zv {
namespace {

using test::ScriptedDialogs;

enum class Outcome { Result, Error, Abort };

// One run with its entries, scripted answers and expected end. expected is not looked at for
// Abort; index comes last with a default, so rows expanding the first function leave it out.
struct ExpandCase {
  std::string name;
  std::vector<std::string> functions;
  std::vector<std::string> variables;
  std::vector<std::string> inputs;
  std::vector<std::string> choices;
  std::vector<bool> confirms;
  Outcome outcome;
  std::string expected;              // the command, or the error's message
  std::vector<std::string> dialogs;  // every question asked, in order (see Describe)
  int index = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExpandCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const ExpandCase& c, std::ostream* os) {
  *os << c.name;
}

// Turns a recorded dialog into one comparable string, for example choice(F)[A=1][B=2]. The text an
// input starts with is not part of it and is checked separately.
std::string Describe(const ScriptedDialogs::Call& call) {
  std::string d = call.kind + "(" + call.text + ")";
  for (const auto& a : call.alternatives) d += "[" + a + "]";
  return d;
}

TStringList ListOf(const std::vector<std::string>& entries) {
  TStringList list;
  for (const auto& e : entries) list.Add(e);
  return list;
}

std::string Input(const std::string& prompt) {
  return "input(Bitte eingeben|" + prompt + ")";
}
const std::string kCancelled = "inform(Vorgang abgebrochen)";

// Pass one asks the confirmation, which adds nothing, then the choice, and copies in Ziel
// unexpanded: *21*2*{?Zielrufnummer}#. Pass two asks for the number and gives *21*2*0815#.
const std::string kWorked =
    "Umleitung={!Umleitung einschalten?}*21*{|Sofort=1|Bei besetzt=2}*{=Ziel}#";
const std::string kWorkedConfirm = "confirm(Umleitung\rUmleitung einschalten?)";
const std::string kWorkedChoice = "choice(Umleitung)[Sofort=1][Bei besetzt=2]";

// V1={=V2}, V2={=V3}, ... up to Vlast=end: expanding {=V1} takes `last` passes.
std::vector<std::string> Chain(int last) {
  // Chain(3) gives V1={=V2}, V2={=V3}, V3=end: pass one leaves {=V2}, pass two {=V3}, pass three
  // end.
  std::vector<std::string> vars;
  for (int k = 1; k < last; ++k)
    vars.push_back("V" + std::to_string(k) + "={=V" + std::to_string(k + 1) + "}");
  vars.push_back("V" + std::to_string(last) + "=end");
  return vars;
}

// Rows follow the order of the fields in ExpandCase. Passes decide the order of the dialogs: with
// F={=V}{?Zwei} and V={?Drei}, pass one copies in {?Drei} and asks Zwei, giving {?Drei}2; pass two
// asks Drei, and the answers 2 and 3 end as 32.
std::vector<ExpandCase> Cases() {
  // Two of these make 254, the longest result accepted; one more character is refused. A pass is
  // cut at 255: 250 x and {=Nix} would be 256, so the closing brace is lost, and the next pass
  // lets the open element run to the end.
  const std::string a127(127, 'a');
  // Cut to 80 characters before it is split at the equals sign, so 78 L and =1 remain and the
  // value 123456789AB shrinks to 1.
  const std::string alt90 = std::string(78, 'L') + "=123456789AB";  // 90 characters
  // With =5 added, the cut at 80 takes the whole value, and what is left is an alternative without
  // one.
  const std::string label80(80, 'M');
  const std::string answer100 = std::string(80, 'a') + std::string(20, 'b');
  // 127 + 2 + 126 = 255 characters, reached after pass one. Pass two meets the unknown {x, and the
  // message, 21 characters of text before the 255, is itself cut to 255, leaving 234 of the pass.
  const std::string longPass = a127 + "{x" + std::string(126, 'b');  // 255 characters
  // An element ends at the first closing brace, even where it looks nested. In F={|A={=Amt|B=x}}
  // the choice ends before the last brace; choosing {=Amt puts the two together as {=Amt}, and the
  // next pass gives 0. Leading blanks are dropped from the template once, before pass one: F=
  // {=V}x with V starting with two blanks keeps those two.
  return {
      {"WorkedExample",
       {"Andere={!Nein}", kWorked},
       {"Ziel={?Zielrufnummer}"},
       {"0815"},
       {"2"},
       {true},
       Outcome::Result,
       "*21*2*0815#",
       {kWorkedConfirm, kWorkedChoice, Input("Zielrufnummer")},
       1},
      {"WorkedExampleAnsweredNo",
       {kWorked},
       {"Ziel={?Zielrufnummer}"},
       {"0815"},
       {"2"},
       {false},
       Outcome::Abort,
       "",
       {kWorkedConfirm, kCancelled}},
      {"WorkedExampleChoiceCancelled",
       {kWorked},
       {"Ziel={?Zielrufnummer}"},
       {"0815"},
       {""},
       {true},
       Outcome::Abort,
       "",
       {kWorkedConfirm, kWorkedChoice, kCancelled}},
      {"WorkedExampleInputLeftEmpty",
       {kWorked},
       {"Ziel={?Zielrufnummer}"},
       {""},
       {"1"},
       {true},
       Outcome::Abort,
       "",
       {kWorkedConfirm, kWorkedChoice, Input("Zielrufnummer"), kCancelled}},
      {"PlainTemplateLosesLeadingBlanksOnly",
       {"F=  a b  "},
       {},
       {},
       {},
       {},
       Outcome::Result,
       "a b  ",
       {}},
      {"TabIsNoBlank", {"F=\t x"}, {}, {}, {}, {}, Outcome::Result, "\t x", {}},
      {"AllBlanks", {"F=   "}, {}, {}, {}, {}, Outcome::Result, "", {}},
      {"LaterPassesKeepBlanks", {"F= {=V}x"}, {"V=  y"}, {}, {}, {}, Outcome::Result, "  yx", {}},
      {"SecondPassStartsWithBlanks",
       {"F={=V}"},
       {"V=  {=W}", "W=y"},
       {},
       {},
       {},
       Outcome::Result,
       "  y",
       {}},
      {"NestingThroughVariables",
       {"F={=X}c"},
       {"X=a{=Y}", "Y=b"},
       {},
       {},
       {},
       Outcome::Result,
       "abc",
       {}},
      {"MissingVariableAddsNothing",
       {"F=a{=Nix}b"},
       {"Amt=0"},
       {},
       {},
       {},
       Outcome::Result,
       "ab",
       {}},
      {"EntryWithoutEqualsIsNoVariable",
       {"F={=Amt}"},
       {"Amt", "Amt=5"},
       {},
       {},
       {},
       Outcome::Result,
       "5",
       {}},
      {"NameFoldsAsciiCase", {"F={=amt}"}, {"Amt=0"}, {}, {}, {}, Outcome::Result, "0", {}},
      {"UmlautsDoNotFold", {"F={=\xE4}"}, {"\xC4=1"}, {}, {}, {}, Outcome::Result, "", {}},
      {"UmlautMatchesItself", {"F={=\xC4}"}, {"\xC4=1"}, {}, {}, {}, Outcome::Result, "1", {}},
      {"BlankInNameCounts",
       {"F={= Amt}"},
       {"Amt=0", " Amt=7"},
       {},
       {},
       {},
       Outcome::Result,
       "7",
       {}},
      {"UnclosedElementRunsToTheEnd",
       {"F=x{=Amt"},
       {"Amt=0"},
       {},
       {},
       {},
       Outcome::Result,
       "x0",
       {}},
      {"StrayClosingBraceIsCopied", {"F=12}34"}, {}, {}, {}, {}, Outcome::Result, "12}34", {}},
      {"OpeningBraceInParameterIsOrdinary",
       {"F=({={x})"},
       {"{x=7"},
       {},
       {},
       {},
       Outcome::Result,
       "(7)",
       {}},
      {"EmptyBracesAreUnknown",
       {"F=a{}b}c"},
       {},
       {},
       {},
       {},
       Outcome::Error,
       "Unbekannte Funktion: a{}b}c",
       {}},
      {"BraceAsTypeIsUnknown",
       {"F={{=A}}"},
       {"A=1"},
       {},
       {},
       {},
       Outcome::Error,
       "Unbekannte Funktion: {{=A}}",
       {}},
      {"UnknownAfterEarlierDialogs",
       {"F={!}{xy}"},
       {},
       {},
       {},
       {true},
       Outcome::Error,
       "Unbekannte Funktion: {!}{xy}",
       {"confirm(F\rSind Sie sicher?)"}},
      {"TrailingBraceHasNoType",
       {"F=ab{"},
       {},
       {},
       {},
       {},
       Outcome::Error,
       "Unbekannte Funktion: ab{",
       {}},
      {"TrailingBraceInLaterPass",
       {"F=-{=V}"},
       {"V=x{"},
       {},
       {},
       {},
       Outcome::Error,
       "Unbekannte Funktion: -x{",
       {}},
      {"UnknownMessageKeepsFirst255",
       {"F={=A}{=B}"},
       {"A=" + a127, "B={x" + std::string(126, 'b')},
       {},
       {},
       {},
       Outcome::Error,
       ("Unbekannte Funktion: " + longPass).substr(0, 255),
       {}},
      {"EmptyPrompt", {"F=<{?}>"}, {}, {"5"}, {}, {}, Outcome::Result, "<5>", {Input("")}},
      {"EmptyQuestion",
       {"Wahl={!}ok"},
       {},
       {},
       {},
       {true},
       Outcome::Result,
       "ok",
       {"confirm(Wahl\rSind Sie sicher?)"}},
      {"ConfirmationAnsweredNo",
       {"F={!Wirklich?}ok"},
       {},
       {},
       {},
       {false},
       Outcome::Abort,
       "",
       {"confirm(F\rWirklich?)", kCancelled}},
      {"TypedElementRunsNextPass",
       {"F=0{?Nr}"},
       {"Amt=9"},
       {"{=Amt}"},
       {},
       {},
       Outcome::Result,
       "09",
       {Input("Nr")}},
      {"TypedUnknownElementFailsNextPass",
       {"F=0{?Nr}"},
       {},
       {"{y}"},
       {},
       {},
       Outcome::Error,
       "Unbekannte Funktion: 0{y}",
       {Input("Nr")}},
      {"PassOrderThenBroughtIn",
       {"F={=V}{?Zwei}"},
       {"V={?Drei}"},
       {"2", "3"},
       {},
       {},
       Outcome::Result,
       "32",
       {Input("Zwei"), Input("Drei")}},
      {"AnswerCutTo80",
       {"F={?P}"},
       {},
       {answer100},
       {},
       {},
       Outcome::Result,
       std::string(80, 'a'),
       {Input("P")}},
      {"ChosenValueCutTo80",
       {"F={|A=1}"},
       {},
       {},
       {answer100},
       {},
       Outcome::Result,
       std::string(80, 'a'),
       {"choice(F)[A=1]"}},
      {"AlternativeCutBeforeSplit",
       {"F={|" + alt90 + "|B=2}"},
       {},
       {},
       {"1"},
       {},
       Outcome::Result,
       "1",
       {"choice(F)[" + std::string(78, 'L') + "=1][B=2]"}},
      {"AlternativeLosesItsValue",
       {"F={|" + label80 + "=5}"},
       {},
       {},
       {""},
       {},
       Outcome::Abort,
       "",
       {"choice(F)[" + label80 + "]", kCancelled}},
      {"EmptyAlternativesLeftOut",
       {"F={||A=1||B=2|}"},
       {},
       {},
       {"2"},
       {},
       Outcome::Result,
       "2",
       {"choice(F)[A=1][B=2]"}},
      {"AlternativeWithoutValueCancels",
       {"F={|A|B=2}"},
       {},
       {},
       {""},
       {},
       Outcome::Abort,
       "",
       {"choice(F)[A][B=2]", kCancelled}},
      {"NoAlternativeAtAll",
       {"F={|}"},
       {},
       {},
       {""},
       {},
       Outcome::Abort,
       "",
       {"choice(F)", kCancelled}},
      {"ChosenValueOpensElement",
       {"F={|A={=Amt|B=x}}"},
       {"Amt=0"},
       {},
       {"{=Amt"},
       {},
       Outcome::Result,
       "0",
       {"choice(F)[A={=Amt][B=x]"}},
      {"Result254Accepted",
       {"F={=A}{=B}"},
       {"A=" + a127, "B=" + a127},
       {},
       {},
       {},
       Outcome::Result,
       std::string(254, 'a'),
       {}},
      {"Result255Refused",
       {"F={=A}{=B}"},
       {"A=" + a127, "B=" + a127 + "a"},
       {},
       {},
       {},
       Outcome::Error,
       "Zeichenkette zu lang (255 Zeichen max.)",
       {}},
      {"DialogShownWhenResultIsFull",
       {"F={=A}{=B}{?Frage}"},
       {"A=" + a127, "B=" + a127 + "aa"},
       {"x"},
       {},
       {},
       Outcome::Error,
       "Zeichenkette zu lang (255 Zeichen max.)",
       {Input("Frage")}},
      {"CutElementRunsToTheEndNextPass",
       {"F={=A}{=B}"},
       {"A=" + std::string(250, 'x'), "B={=Nix}", "Nix=!"},
       {},
       {},
       {},
       Outcome::Result,
       std::string(250, 'x') + "!",
       {}},
      {"HundredPassesSucceed", {"F={=V1}"}, Chain(100), {}, {}, {}, Outcome::Result, "end", {}},
      {"HundredAndFirstPassIsNotRun",
       {"F={=V1}"},
       Chain(101),
       {},
       {},
       {},
       Outcome::Error,
       "Zu tief verschachtelt (100 Durchl\xE4ufe max.)",
       {}},
      {"SelfReference",
       {"F={=A}"},
       {"A={=A}"},
       {},
       {},
       {},
       Outcome::Error,
       "Zu tief verschachtelt (100 Durchl\xE4ufe max.)",
       {}},
  };
}

class ExpandFunctionTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandFunctionTest, ExpandsAsDesigned) {
  const ExpandCase& c = GetParam();
  const TStringList functions = ListOf(c.functions);
  const TStringList variables = ListOf(c.variables);
  ScriptedDialogs dialogs;
  dialogs.inputs.assign(c.inputs.begin(), c.inputs.end());
  dialogs.choices.assign(c.choices.begin(), c.choices.end());
  dialogs.confirms.assign(c.confirms.begin(), c.confirms.end());

  switch (c.outcome) {
    case Outcome::Result:
      EXPECT_EQ(ExpandFunction(c.index, functions, variables, dialogs), c.expected);
      break;
    case Outcome::Error:
      try {
        ExpandFunction(c.index, functions, variables, dialogs);
        ADD_FAILURE() << "no error";
      } catch (const EAbort&) {
        ADD_FAILURE() << "cancelled instead of an error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.expected);
      }
      break;
    case Outcome::Abort:
      EXPECT_THROW(ExpandFunction(c.index, functions, variables, dialogs), EAbort);
      break;
  }
  std::vector<std::string> shown;
  for (const auto& call : dialogs.calls) shown.push_back(Describe(call));
  // The whole list is compared after each of the three outcomes, so a question missing, asked
  // twice or out of order fails, as does a cancel notice that should not be there.
  EXPECT_EQ(shown, c.dialogs);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandFunctionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ExpandCase>& tp) {
                           return tp.param.name;
                         });

// With an input element in a cycle every pass asks once more, until the bound.
TEST(ExpandFunctionBoundTest, CycleWithInputAsksOncePerPass) {
  // A pass adds one 1 and brings the same two elements back: 1{?Nr}{=A}, then 11{?Nr}{=A}. After
  // 100 passes that is 109 characters, well below the length limit, so the bound on passes is what
  // stops it.
  const TStringList functions = ListOf({"F={?Nr}{=A}"});
  const TStringList variables = ListOf({"A={?Nr}{=A}"});
  ScriptedDialogs dialogs;
  // One answer more than the bound, so that a pass too many would show as an extra dialog and not
  // as a cancel.
  dialogs.inputs.assign(MaxExpansionPasses + 1, "1");
  try {
    ExpandFunction(0, functions, variables, dialogs);
    ADD_FAILURE() << "no error";
  } catch (const EAbort&) {
    ADD_FAILURE() << "cancelled instead of an error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::TooDeeplyNested);
  }
  ASSERT_EQ(dialogs.calls.size(), static_cast<std::size_t>(MaxExpansionPasses));
  for (const auto& call : dialogs.calls) EXPECT_EQ(Describe(call), Input("Nr"));
}

TEST(ExpandTemplateTest, OnePassLeavesBroughtInElements) {
  const TStringList variables = ListOf({"X=a{=Y}", "Y=b"});
  ScriptedDialogs dialogs;
  // The leading blanks stay: dropping them is ExpandFunction's part, not that of a pass. The {=Y}
  // brought in by X is left for a further pass, which the next call makes by hand.
  EXPECT_EQ(ExpandTemplate("  {=X}c", "F", variables, dialogs), "  a{=Y}c");
  EXPECT_EQ(ExpandTemplate("a{=Y}c", "F", variables, dialogs), "abc");
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST(ExpandTemplateTest, LoneBraceIsUnknown) {
  ScriptedDialogs dialogs;
  try {
    ExpandTemplate("{", "F", TStringList(), dialogs);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unbekannte Funktion: {");
  }
}

struct FindCase {
  const char* name;
  int expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class FindFunctionTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindFunctionTest, FindsFirstByName) {
  // Positions count from 0. ASCII case is folded, so amt finds Amt=1 at 1 and not its own spelling
  // at 2; \xC4 and \xE4 stay different. An entry without a value, Leer= or Ohne, is not found and
  // gives -1, as does the empty name.
  const TStringList functions =
      ListOf({"Ohne", "Amt=1", "amt=2", "Leer=", "Doppel=x", "Doppel=y", "\xC4=3", " Amt=4"});
  EXPECT_EQ(FindFunction(functions, GetParam().name), GetParam().expected)
      << "name: " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindFunctionTest,
                         ::testing::Values(FindCase{"Amt", 1}, FindCase{"AMT", 1},
                                           FindCase{"amt", 1}, FindCase{"Doppel", 4},
                                           FindCase{"doppel", 4}, FindCase{"\xC4", 6},
                                           FindCase{"\xE4", -1}, FindCase{" Amt", 7},
                                           FindCase{"Leer", -1}, FindCase{"Ohne", -1},
                                           FindCase{"Nix", -1}, FindCase{"Amt=1", -1},
                                           FindCase{"", -1}),
                         [](const auto& p) { return test::CaseName(p.param.name); });

TEST(FunctionNameTest, NamePartOfTheEntry) {
  // The name ends at the first equals sign, so a=b=c gives a; an entry without one is a name as a
  // whole. Unlike FindFunction, this takes an entry without a value too.
  const TStringList functions = ListOf({"Umleitung={!x}", "Ohne", "=5", "a=b=c"});
  EXPECT_EQ(FunctionName(functions, 0), "Umleitung");
  EXPECT_EQ(FunctionName(functions, 1), "Ohne");
  EXPECT_EQ(FunctionName(functions, 2), "");
  EXPECT_EQ(FunctionName(functions, 3), "a");
  EXPECT_THROW(FunctionName(functions, 4), EListError);
}

TEST(VariableValueTest, FirstEntryWithThatName) {
  // The bare Amt has no equals sign and is passed over, so AMT gives 5 from the third entry. A
  // value may hold equals signs, a name may not. An empty value and a missing name both give an
  // empty string, so a caller cannot tell them apart.
  const TStringList variables = ListOf({"Amt", "a=b=c", "Amt=5", "amt=6", "Leer="});
  EXPECT_EQ(VariableValue(variables, "AMT"), "5");
  EXPECT_EQ(VariableValue(variables, "A"), "b=c");
  EXPECT_EQ(VariableValue(variables, "a=b"), "");
  EXPECT_EQ(VariableValue(variables, "Leer"), "");
  EXPECT_EQ(VariableValue(variables, "Nix"), "");
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// A cancelled input gives back the text it started with. As that is empty, and an empty input
// counts as Cancel, the run ends in EAbort after the notice.
TEST(ExpandFunctionDialogTest, InputStartsEmptySoCancelCancelsTheRun) {
  const TStringList functions = ListOf({"F=*{?Frage}#"});
  const TStringList variables;
  ScriptedDialogs dialogs;  // no answer scripted: the dialog is cancelled
  EXPECT_THROW(ExpandFunction(0, functions, variables, dialogs), EAbort);
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[0].initial, "");
  EXPECT_EQ(dialogs.calls[1].text, "Vorgang abgebrochen");
}

// An empty choice list can still be closed with OK. Picking position 0 of no entries raises
// EListError, not the EAbort that a cancelled choice gives.
TEST(ExpandFunctionDialogTest, OkOnAChoiceWithoutAlternativesIsTheListIndexError) {
  // {|||} holds just empty alternatives, which are left out, so its list is as empty as that of
  // {|}.
  const TStringList functions = ListOf({"F=1{|}2", "G=1{|||}2"});
  const TStringList variables;
  for (int index : {0, 1}) {
    ScriptedDialogs dialogs;
    dialogs.picks = {0};  // OK at the first position
    try {
      ExpandFunction(index, functions, variables, dialogs);
      ADD_FAILURE() << "expanded";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), msg::ListIndexError);
    }
    ASSERT_EQ(dialogs.calls.size(), 1u);  // no "Vorgang abgebrochen" after it
    EXPECT_EQ(dialogs.calls[0].kind, "choice");
  }
}

}  // namespace
}  // namespace zv
