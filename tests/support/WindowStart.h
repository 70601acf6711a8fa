#pragma once
// The main window as the program starts it, for the tests of the windows: the command line
// read as from a folder, the settings fresh, the window made over a driver of the test's
// choosing, answered by scripted dialogs, with no error boxes.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/CommDriver.h"
#include "core/CommandLine.h"
#include "core/Shared.h"
#include "support/ScriptedDialogs.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"

namespace zv::test {

class WindowStart {
 public:
  WindowStart() { SetErrorBoxes(false); }
  WindowStart(const WindowStart&) = delete;
  WindowStart& operator=(const WindowStart&) = delete;

  // The driver of the windows made from now on, in place of the one before, whose window
  // ends first.
  void UseDriver(std::unique_ptr<CommDriver> next) {
    form.reset();
    driver = std::move(next);
  }
  template <class Driver, class... Args>
  Driver& UseDriver(Args&&... args) {
    auto made = std::make_unique<Driver>(std::forward<Args>(args)...);
    Driver& kept = *made;
    UseDriver(std::move(made));
    return kept;
  }

  // A fresh window of the program started from folder with params, before its FormCreate.
  // The window before ends first: its end clears the lists that ParseCommandLine makes anew.
  TMainForm& MakeWindow(const std::string& folder, const std::vector<std::string>& params = {}) {
    form.reset();
    ParseCommandLine(params, folder + "/");
    Settings = TSettings{};
    form = std::make_unique<TMainForm>(*userDialogs, *driver);
    form->ShiftHeld = [this] { return shift; };
    return *form;
  }

  // MakeWindow, then the window's start-up.
  TMainForm& StartWindow(const std::string& folder, const std::vector<std::string>& params = {}) {
    MakeWindow(folder, params);
    form->FormCreate();
    return *form;
  }

  // Shows the window; whether it is on the screen.
  bool ShowWindow() {
    form->show();
    return QTest::qWaitForWindowExposed(form.get());
  }

  // The window and then its driver end.
  void EndWindow() {
    form.reset();
    driver.reset();
  }

  ScriptedDialogs dialogs;
  UserDialogs* userDialogs = &dialogs;  // real boxes, say, instead of the scripted ones
  bool shift = false;                   // what the window's ShiftHeld tells
  std::unique_ptr<CommDriver> driver;
  std::unique_ptr<TMainForm> form;
};

// WindowStart as a test fixture: the window and its driver end before the fixture's own
// members, the folder and the modem they use.
class WindowTest : public ::testing::Test, public WindowStart {
 protected:
  void TearDown() override { EndWindow(); }
};

}  // namespace zv::test
