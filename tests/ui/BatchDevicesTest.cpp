// Batch S asks for the list of serial devices only where its check of the port needs it:
// listing every tty through udev costs more than the rest of a quiet send's start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "GivenDevices.h"
#include "core/CommandLine.h"
#include "core/Shared.h"
#include "support/FakeCommDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/Diagnostics.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"

namespace zv {
namespace {

TEST(BatchDevicesTest, ALinkedPortIsToldWithoutAListing) {
  SetErrorBoxes(false);
  struct Case {
    const char* name;
    bool reaches;  // the link's target is there
  };
  for (const Case c :
       {Case{"a link to a device", true}, Case{"a link that leads nowhere", false}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string target = c.reaches ? dir.Write("ttyUSB0", "") : dir.Path("gone");
    ASSERT_EQ(symlink(target.c_str(), dir.Path("COM1").c_str()), 0);
    dir.Write("Dralvent.INI", "[Allgemein]\r\nCom=1\r\n[Funktionen]\r\nRuf=1\r\n");
    ParseCommandLine({"S", "12"}, dir.Dir() + "/");
    Settings = TSettings{};
    test::ScriptedDialogs dialogs;
    FakeCommDriver driver;
    driver.openResult = -1;
    test::GivenDevices devices;
    {
      TMainForm form(dialogs, driver);
      form.Devices = &devices;
      Guarded([&] { form.FormCreate(); });
      EXPECT_TRUE(form.StartupAbandoned());
    }
    diag::Flush(std::chrono::seconds(20));
    EXPECT_EQ(devices.listed, 0);
  }
}

}  // namespace
}  // namespace zv
