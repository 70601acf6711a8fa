// The modem initialisation again before a run, against modemsim over the real serial
// driver: after the port was bound anew through the chooser, and after its device went
// and came back (an adapter plugged in again under its stable name); never when nothing
// changed. A port read anew from the profile counts as bound anew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "core/Shared.h"
#include "desktop/QtText.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/Anschluss.h"
#include "ui/BindingLabel.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// The initialisation "ATE0"; the one function dials "ATDT1,2;".
const char* const kProfile =
    "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nDialSuffix=;\r\nWaitStart=0\r\n"
    "WaitNumber=25\r\nWaitComma=300\r\n[Funktionen]\r\nRuf=1,2\r\n";

class ReinitTest : public test::WindowTest {
 protected:
  // A modemsim in a folder of its own, its terminal linked there as "tty".
  static std::unique_ptr<test::ModemSim> Modem(const test::TempDir& folder,
                                               std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--pause-ms", "0"});
    return std::make_unique<test::ModemSim>(folder.Dir(), options, "tty");
  }
  void Start() {
    UseDriver(std::make_unique<PosixCommDriver>(dir.Dir()));
    dir.Write("Dralvent.INI", kProfile);
    StartWindow(dir.Dir());
    QObject::connect(form->statusBar, &QStatusBar::messageChanged,
                     [this](const QString& m) { messages.push_back(m.toStdString()); });
    ASSERT_TRUE(ShowWindow());
  }
  void Run() {
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
    EXPECT_FALSE(form->Busy);
  }
  // Whether the status line told of an initialisation, and before it dialled.
  bool ToldInitBeforeDial() const {
    int init = -1, dial = -1;
    for (int i = 0; i < static_cast<int>(messages.size()); ++i) {
      if (init < 0 && messages[i].rfind("Modem wird initialisiert", 0) == 0) init = i;
      if (dial < 0 && messages[i].rfind("Wählt", 0) == 0) dial = i;
    }
    return init >= 0 && dial > init;
  }
  void Relink(const std::string& name, const std::string& target) {
    unlink(dir.Path(name).c_str());
    ASSERT_EQ(symlink(target.c_str(), dir.Path(name).c_str()), 0);
  }

  test::TempDir dir;  // the program folder
  test::TempDir first, second;
  std::vector<std::string> messages;
};

const std::vector<std::string> kInitRun = {"ATE0", "ATDT1,2;", "ATH"};
const std::vector<std::string> kRun = {"ATDT1,2;", "ATH"};

// COM1 leads through a stable name, as /dev/serial/by-id/ does, to the adapter's node; the
// adapter goes and comes back as a new node behind the same name.
TEST_F(ReinitTest, AModemPluggedInAgainIsInitialisedBeforeTheNextDial) {
  auto modem = Modem(first);
  ASSERT_TRUE(modem->Ready());
  Relink("by-id", modem->Link());
  Relink("COM1", dir.Path("by-id"));
  Start();
  Run();
  EXPECT_EQ(test::Texts(modem->AwaitReceived(3, 3s)), kInitRun);
  // Nothing changed: the next run dials at once.
  messages.clear();
  Run();
  EXPECT_EQ(test::Texts(modem->AwaitReceived(5, 3s)),
            (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH", "ATDT1,2;", "ATH"}));
  EXPECT_FALSE(ToldInitBeforeDial());

  modem->Stop();
  modem.reset();
  auto again = Modem(second);
  ASSERT_TRUE(again->Ready());
  Relink("by-id", again->Link());
  messages.clear();
  Run();
  EXPECT_EQ(test::Texts(again->AwaitReceived(3, 3s)), kInitRun);
  EXPECT_TRUE(ToldInitBeforeDial());
  Run();
  EXPECT_EQ(test::Texts(again->AwaitReceived(5, 3s)),
            (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH", "ATDT1,2;", "ATH"}));
}

// A modem that was not there at the start gets the initialisation before its first dial.
TEST_F(ReinitTest, AModemMissingAtTheStartIsInitialisedOnceItIsThere) {
  Relink("COM1", dir.Path("by-id"));
  Start();
  EXPECT_EQ(FromQ(form->sendLbl->text()), " ");  // the start's open failed
  auto modem = Modem(first);
  ASSERT_TRUE(modem->Ready());
  Relink("by-id", modem->Link());
  Run();
  EXPECT_EQ(test::Texts(modem->AwaitReceived(3, 3s)), kInitRun);
}

// Bound anew through the chooser, the other modem is initialised before the next dial;
// the modem before hears nothing more.
TEST_F(ReinitTest, AModemBoundThroughTheChooserIsInitialisedBeforeTheNextDial) {
  auto one = Modem(first);
  auto other = Modem(second);
  ASSERT_TRUE(one->Ready());
  ASSERT_TRUE(other->Ready());
  Relink("COM1", one->Link());
  Start();
  Run();
  EXPECT_EQ(test::Texts(one->AwaitReceived(3, 3s)), kInitRun);

  QTimer::singleShot(0, qApp, [&] {
    auto* dlg = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->pathEdit->setText(QString::fromStdString(other->Link()));
    QTest::mouseClick(dlg->okBtn, Qt::LeftButton);
  });
  QTest::mouseClick(form->ChooseBtn, Qt::LeftButton);
  messages.clear();
  Run();
  EXPECT_EQ(test::Texts(other->AwaitReceived(3, 3s)), kInitRun);
  EXPECT_TRUE(ToldInitBeforeDial());
  EXPECT_EQ(test::Texts(one->Received()), kInitRun);
}

// The profile read again names another port: its modem is initialised before its dial.
TEST_F(ReinitTest, AnotherPortReadFromTheProfileIsInitialisedBeforeTheNextDial) {
  auto one = Modem(first);
  auto other = Modem(second);
  ASSERT_TRUE(one->Ready());
  ASSERT_TRUE(other->Ready());
  Relink("COM1", one->Link());
  Relink("COM2", other->Link());
  Start();
  Run();
  EXPECT_EQ(test::Texts(one->AwaitReceived(3, 3s)), kInitRun);
  std::string profile = kProfile;
  profile.replace(profile.find("Com=1"), 5, "Com=2");
  dir.Write("Dralvent.INI", profile);
  QTest::mouseClick(form->sortCB, Qt::LeftButton);
  EXPECT_EQ(form->bindingLbl->Whole().rfind("COM2 → ", 0), 0u) << form->bindingLbl->Whole();
  Run();
  EXPECT_EQ(test::Texts(other->AwaitReceived(3, 3s)), kInitRun);
  EXPECT_EQ(test::Texts(one->Received()), kInitRun);
}

// A press during that initialisation cancels the run: the modem is hung up, nothing dialled.
TEST_F(ReinitTest, APressDuringTheInitialisationCancelsTheRun) {
  Relink("COM1", dir.Path("by-id"));
  Start();
  auto modem = Modem(first, {"--delay-ms", "600"});
  ASSERT_TRUE(modem->Ready());
  Relink("by-id", modem->Link());
  QTimer::singleShot(200, form.get(), [this] {
    EXPECT_TRUE(form->Busy);
    EXPECT_EQ(FromQ(form->sendLbl->text()), "ATE0\r");
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  });
  Run();
  EXPECT_EQ(test::Texts(modem->AwaitReceived(2, 3s)), (std::vector<std::string>{"ATE0", "ATH"}));
  QTest::qWait(300);
  EXPECT_EQ(test::Texts(modem->Received()), (std::vector<std::string>{"ATE0", "ATH"}));
}

}  // namespace
}  // namespace zv
