/*
 * Checks how the launcher reads its command line and the texts it answers with.
 * ReadLauncherOptions sorts the parameters into its own options and those passed on to the
 * program, and returns a LauncherCall that says whether to start, show usage or version, or
 * refuse. The tables compare the parts of that result: installation name, bindings, passed
 * arguments, refusal with its subjects, and the example command. The last two tests look at the
 * layout of the usage text and at the rule for installation names.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/LauncherOptions.h"
#include "text/Messages.h"

namespace zv::launcher {
namespace {

using Action = LauncherCall::Action;
using Params = std::vector<std::string_view>;
using Strings = std::vector<std::string>;

// The expected program list is the parameters without the launcher's own options and without the
// first "--", in unchanged order.
struct StartCase {
  Params params;
  std::string installation;
  Strings program;
};

TEST(ReadLauncherOptions, TakesItsOptionsAnywhereBeforeTheEndMarkAndPassesTheRestInOrder) {
  // Without --anlage the name is Standard, and giving the same name twice is accepted. The form
  // with "=" takes a name that begins with a dash, such as -alt. Only the exact option is the
  // launcher's own: -anlagen goes through to the program.
  const StartCase cases[] = {
      {{}, "Standard", {}},
      {{"-W1", "S", "4711"}, "Standard", {"-W1", "S", "4711"}},
      {{"--anlage", "Keller", "-W1", "S", "4711"}, "Keller", {"-W1", "S", "4711"}},
      {{"--anlage=Keller", "-W1", "S", "4711"}, "Keller", {"-W1", "S", "4711"}},
      {{"-W1", "--anlage=Keller", "S", "4711"}, "Keller", {"-W1", "S", "4711"}},
      // After the command too: the command text never takes an option in.
      {{"S", "4711", "--anlage", "Keller"}, "Keller", {"S", "4711"}},
      {{"--anlage=B\xC3\xBCro 2", "D", "1"}, "B\xC3\xBCro 2", {"D", "1"}},
      {{"--anlage=-alt"}, "-alt", {}},
      {{"--anlage=Keller", "--anlage", "Keller"}, "Keller", {}},
      // "--" ends the options and is not passed; a second one is the program's.
      {{"--", "--anlage=Keller", "S", "--5"}, "Standard", {"--anlage=Keller", "S", "--5"}},
      {{"--anlage", "Keller", "S", "--", "--help", "--"}, "Keller", {"S", "--help", "--"}},
      // The program's own switches and what it refuses itself pass unchanged.
      {{"/W5", "-X", "-", "/", "-H", "-help", "", "X", "-anlagen", "-a=Keller"},
       "Standard",
       {"/W5", "-X", "-", "/", "-H", "-help", "", "X", "-anlagen", "-a=Keller"}},
      {{"--", "-anlage=Keller", "S", "1"}, "Standard", {"-anlage=Keller", "S", "1"}},
  };
  for (const StartCase& c : cases) {
    const LauncherCall call = ReadLauncherOptions(c.params);
    // front() on an empty list is undefined, and the first row has no parameters. The other tables
    // call front() directly, so each of their rows needs at least one.
    const std::string shown = c.params.empty() ? "(none)" : std::string(c.params.front());
    EXPECT_EQ(call.action, Action::Start) << shown;
    EXPECT_EQ(call.installation, c.installation) << shown;
    EXPECT_EQ(call.programArguments, c.program) << shown;
  }
}

// The refusal is null where nothing is refused; the subjects are the parameters or names the
// refusal is about, in the order given.
struct AnswerCase {
  Params params;
  Action action;
  const char* refusal;
  Params subjects;
};

// The length N is deduced from the array, so a table can grow without a count being kept beside
// it.
template <std::size_t N>
void ExpectAnswers(const AnswerCase (&cases)[N]) {
  for (const AnswerCase& c : cases) {
    const LauncherCall call = ReadLauncherOptions(c.params);
    const std::string shown(c.params.front());
    EXPECT_EQ(call.action, c.action) << shown;
    // Compares the characters, not the pointers, and takes two null pointers as equal, so the rows
    // with nullptr also check that no refusal is set.
    EXPECT_STREQ(call.refusal, c.refusal) << shown;
    EXPECT_EQ(call.subjects, c.subjects) << shown;
  }
}

TEST(ReadLauncherOptions, AnswersOrRefusesAtTheFirstParameterThatDecides) {
  // Reading stops at the first parameter that settles the answer: --version before --bogus gives
  // the version, --bogus before --help is refused. Standard counts as a name when it is spelled
  // out, so a different one after it is refused. The double-dash option must match in case, while
  // the form with one dash or a slash is recognized in any case. A parameter with a leading dash,
  // even "--", is not taken as the missing name.
  const AnswerCase cases[] = {
      {{"--help"}, Action::Usage, nullptr, {}},
      {{"-h", "S", "4711"}, Action::Usage, nullptr, {}},
      {{"S", "4711", "--help"}, Action::Usage, nullptr, {}},
      {{"--version"}, Action::Version, nullptr, {}},
      {{"--anlage=Keller", "--version", "--bogus"}, Action::Version, nullptr, {}},
      {{"--Anlage=Keller", "S", "1"},
       Action::Refuse,
       msg::LauncherUnknownOption,
       {"--Anlage=Keller"}},
      {{"--anlagen=Keller"}, Action::Refuse, msg::LauncherUnknownOption, {"--anlagen=Keller"}},
      {{"-W1", "S", "4711", "--bogus"}, Action::Refuse, msg::LauncherUnknownOption, {"--bogus"}},
      {{"--bogus", "--help"}, Action::Refuse, msg::LauncherUnknownOption, {"--bogus"}},
      {{"---"}, Action::Refuse, msg::LauncherUnknownOption, {"---"}},
      {{"--anlage"}, Action::Refuse, msg::LauncherNameMissing, {}},
      {{"--anlage", "-W1", "S", "1"}, Action::Refuse, msg::LauncherNameMissing, {}},
      {{"--anlage", "--", "S", "1"}, Action::Refuse, msg::LauncherNameMissing, {}},
      {{"--anlage="}, Action::Refuse, msg::LauncherBadName, {""}},
      {{"--anlage=.."}, Action::Refuse, msg::LauncherBadName, {".."}},
      {{"--anlage", "a/b"}, Action::Refuse, msg::LauncherBadName, {"a/b"}},
      {{"--anlage=Keller", "S", "1", "--anlage", "Dach"},
       Action::Refuse,
       msg::LauncherTwoNames,
       {"Keller", "Dach"}},
      {{"--anlage=Standard", "--anlage=Keller"},
       Action::Refuse,
       msg::LauncherTwoNames,
       {"Standard", "Keller"}},
      // An option with one dash would be a switch the program ignores: the wrong PBX.
      {{"-anlage=Keller", "-W1", "S", "4711"},
       Action::Refuse,
       msg::LauncherOptionWithOneDash,
       {"-anlage=Keller"}},
      {{"S", "4711", "-Anlage", "Keller"},
       Action::Refuse,
       msg::LauncherOptionWithOneDash,
       {"-Anlage"}},
      {{"/anschluss=1=/dev/ttyUSB0"},
       Action::Refuse,
       msg::LauncherOptionWithOneDash,
       {"/anschluss=1=/dev/ttyUSB0"}},
  };
  ExpectAnswers(cases);
}

struct BindingCase {
  Params params;
  std::vector<std::pair<std::string, std::string>> bindings;
  Strings program;
};

TEST(ReadLauncherOptions, TakesEveryBindingInItsOrderAnywhereBeforeTheEndMark) {
  // The binding is split at its first "=", so the device may contain more of them:
  // 2=/dev/serial/by-id/usb-A=B gives the number 2 and a path ending in usb-A=B. Unlike the
  // installation name, bindings add up, in the order of the command line.
  const BindingCase cases[] = {
      {{"--anschluss", "1=/dev/ttyUSB0"}, {{"1", "/dev/ttyUSB0"}}, {}},
      {{"--anschluss=2=/dev/serial/by-id/usb-A=B"}, {{"2", "/dev/serial/by-id/usb-A=B"}}, {}},
      {{"--anlage=Keller", "--anschluss", "1=/a", "S", "1", "--anschluss=3=/b"},
       {{"1", "/a"}, {"3", "/b"}},
       {"S", "1"}},
      // The number is read when the binding is made, so a wrong one is named there.
      {{"--anschluss", "x=/a"}, {{"x", "/a"}}, {}},
      {{"--", "--anschluss", "1=/a"}, {}, {"--anschluss", "1=/a"}},
  };
  for (const BindingCase& c : cases) {
    const LauncherCall call = ReadLauncherOptions(c.params);
    const std::string shown(c.params.front());
    EXPECT_EQ(call.action, Action::Start) << shown;
    std::vector<std::pair<std::string, std::string>> read;
    // Copied into pairs, which can be compared with the expected list as a whole, order and length
    // included.
    for (const BindRequest& b : call.bindings) read.emplace_back(b.number, b.device);
    EXPECT_EQ(read, c.bindings) << shown;
    EXPECT_EQ(call.programArguments, c.program) << shown;
  }
}

TEST(ReadLauncherOptions, RefusesABindingWithoutNumberOrDevice) {
  // Nothing after the option, or a parameter with a dash, is a missing binding; a value that is
  // there but lacks the "=" or the device is a bad one and is named as subject. An empty value
  // after "=" counts as bad, not missing, and is settled before the later --bogus is looked at.
  const AnswerCase cases[] = {
      {{"--anschluss"}, Action::Refuse, msg::LauncherBindingMissing, {}},
      {{"--anschluss", "-W1", "S", "1"}, Action::Refuse, msg::LauncherBindingMissing, {}},
      {{"--anschluss", "/dev/ttyUSB0"}, Action::Refuse, msg::LauncherBadBinding, {"/dev/ttyUSB0"}},
      {{"--anschluss=1="}, Action::Refuse, msg::LauncherBadBinding, {"1="}},
      {{"--anschluss="}, Action::Refuse, msg::LauncherBadBinding, {""}},
      {{"--anschluss=", "--bogus"}, Action::Refuse, msg::LauncherBadBinding, {""}},
      {{"--anschlus=1=/a"}, Action::Refuse, msg::LauncherUnknownOption, {"--anschlus=1=/a"}},
      {{"--anschlussX"}, Action::Refuse, msg::LauncherUnknownOption, {"--anschlussX"}},
  };
  ExpectAnswers(cases);
}

// The example is the command for the installation named, before the option or after it, so
// that following it binds the installation meant.
TEST(ReadLauncherOptions, ShowsAMissingBindingForTheInstallationNamed) {
  // The last three bytes are the ellipsis U+2026 in UTF-8, standing for the rest of the device's
  // name.
  const std::string example = " --anschluss 1=/dev/serial/by-id/\xE2\x80\xA6";
  // The example must work when typed in: a name with a blank is quoted for the shell, and -alt is
  // joined with "=" because as a separate parameter it would be refused as a missing name. Without
  // a name the example spells out Standard.
  const std::pair<Params, std::string> cases[] = {
      {{"--anschluss"}, "zi-virizadered --anlage Standard" + example},
      {{"--anlage", "Leer", "--anschluss"}, "zi-virizadered --anlage Leer" + example},
      {{"--anschluss", "--anlage=Leer", "S", "1"}, "zi-virizadered --anlage Leer" + example},
      {{"--anlage=Mein Keller", "--anschluss", "-W1"},
       "zi-virizadered --anlage 'Mein Keller'" + example},
      {{"--anlage=-alt", "--anschluss"}, "zi-virizadered --anlage=-alt" + example},
      // Two names after it: the one before stands.
      {{"--anlage=Leer", "--anschluss", "--anlage=A", "--anlage=B"},
       "zi-virizadered --anlage Leer" + example},
  };
  for (const auto& [params, command] : cases) {
    const LauncherCall call = ReadLauncherOptions(params);
    EXPECT_EQ(call.action, Action::Refuse) << params.front();
    // The string_view makes this a comparison of the texts; two plain pointers would be compared
    // by address.
    EXPECT_EQ(call.refusal, std::string_view(msg::LauncherBindingMissing)) << params.front();
    EXPECT_EQ(call.example, command);
  }
}

// Each block of the help lists its options with their texts in one column: Windows-1252
// has one byte per column, so the texts start at one offset, also after "GERÄT".
TEST(LauncherUsage, EachBlockStartsItsTextsInOneColumn) {
  std::istringstream lines(msg::LauncherUsage);
  std::string line;
  std::set<std::size_t> columns;
  std::vector<std::set<std::size_t>> blocks;
  while (std::getline(lines, line)) {
    // A line without the indent of two blanks closes the block before it. Several such lines in a
    // row add nothing, because the set is already empty.
    if (!line.starts_with("  ")) {
      if (!columns.empty()) blocks.push_back(columns);
      columns.clear();
      continue;
    }
    // The text follows the first run of two blanks after the option, or the indent alone.
    const std::size_t option = line.find_first_not_of(' ');
    const std::size_t gap = line.find("  ", option);
    // A line indented by 8 or more is taken as the continuation of a text and counts from its
    // first character. Otherwise the text starts after the gap: in "  -x  Text" the option is at
    // 2, the gap at 4 and the text at 6. An option without a gap yields its own column, which then
    // differs from that of the texts.
    const std::size_t text =
        option >= 8 ? option : line.find_first_not_of(' ', gap == std::string::npos ? 0 : gap);
    columns.insert(text);
  }
  // The last block has no line after it that would close it.
  if (!columns.empty()) blocks.push_back(columns);
  ASSERT_EQ(blocks.size(), 2u);
  // A set keeps each column once, so size 1 means that all lines of the block agree; the message
  // shows the smallest and the largest column.
  for (const std::set<std::size_t>& block : blocks)
    EXPECT_EQ(block.size(), 1u) << *block.begin() << " .. " << *block.rbegin();
}

TEST(IsSafeInstallationName, KeepsTheNameOneFolderInsideTheInstallations) {
  // The name with a NUL is given its length 3; built from the bare literal, the view would end at
  // the NUL and hold only "a".
  for (const std::string_view bad :
       {std::string_view(""), std::string_view("."), std::string_view(".."),
        std::string_view("a/b"), std::string_view("/tmp"), std::string_view("a\0b", 3)})
    EXPECT_FALSE(IsSafeInstallationName(bad)) << bad;
  // The rule concerns the path alone: three dots are an ordinary folder name, and a leading dot, a
  // leading dash or control bytes do not lead out of the folder, so they are accepted.
  for (const std::string_view good : {"...", ".Keller", "B\xC3\xBCro 2 (alt)", "-alt", "\x1B[1m"})
    EXPECT_TRUE(IsSafeInstallationName(good)) << good;
}

}  // namespace
}  // namespace zv::launcher
