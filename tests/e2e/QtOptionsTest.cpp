// Qt's own command-line options are the program's parameters like any other: "-" and
// anything is an ignored switch, so none of them changes what the program does.
#include <gtest/gtest.h>

#include "Program.h"

namespace zv {
namespace {

// The options of QGuiApplication and QApplication (the X11 ones included), as Qt 6
// documents and reads them; a few in Qt's double-dash spelling.
const char* const kQtOptions[] = {"-platform",      "-platformpluginpath",
                                  "-platformtheme", "-plugin",
                                  "-qmljsdebugger", "-qwindowgeometry",
                                  "-qwindowicon",   "-qwindowtitle",
                                  "-reverse",       "-session",
                                  "-display",       "-geometry",
                                  "-title",         "-icon",
                                  "-name",          "-visual",
                                  "-ncols",         "-cmap",
                                  "-nograb",        "-dograb",
                                  "-sync",          "-style",
                                  "-stylesheet",    "-widgetcount",
                                  "-testability",   "-dialogs",
                                  "-fontengine",    "-darkmode",
                                  "-help",          "-version",
                                  "--platform",     "--reverse",
                                  "--style",        "--widgetcount"};

class QtOptionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(QtOptionTest, IsAnIgnoredSwitch) {
  const std::string option = GetParam();
  test::ProgramCopy program;
  program.Dir().Write("Dralvent.INI", "[Allgemein]\r\nCom=2\r\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;  // what stderr contains
  };
  const Case cases[] = {
      // Qt would take "D" as the option's value.
      {{option, "D", "12"}, 0, "Sendebefehl:\n12\n", ""},
      {{option + "=offscreen", "D", "12"}, 0, "Sendebefehl:\n12\n", ""},
      {{option, "-x", "-", "d", "1", "2"}, 0, "Sendebefehl:\n12\n", ""},
      // A value of its own is a parameter of the program, which it rejects.
      {{option, "offscreen", "D", "12"}, 1, "", "Unbekannter Befehl:offscreen"},
  };
  for (const Case& c : cases) {
    const test::RunResult r = program.Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args[1] << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Qt reports nothing of its own options (-widgetcount's count, say).
    EXPECT_EQ(r.err.find("Widgets left"), std::string::npos) << r.err;
  }
  EXPECT_EQ(program.Files(), std::vector<std::string>{"Dralvent.INI"});
}

INSTANTIATE_TEST_SUITE_P(Options, QtOptionTest, ::testing::ValuesIn(kQtOptions),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name;
                           for (const char* c = p.param; *c != '\0'; ++c)
                             name += *c == '-' ? '_' : *c;
                           return name;
                         });

}  // namespace
}  // namespace zv
