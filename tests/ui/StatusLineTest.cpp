// The main window's status line in real windows, against modemsim and the real driver:
// that it paints what modem/StatusText.h says of the start, each run and a port that does
// not open, from the window's own outcomes, folder, Com and device; that it keeps clear of
// the designed controls and offers the device chooser. Its wording case by case is
// tested without a window in tests/modem/StatusTextTest.cpp.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "core/CommandLine.h"
#include "core/Shared.h"
#include "desktop/QtText.h"
#include "modem/StatusText.h"
#include "ports/Permissions.h"
#include "profile/AtomicFile.h"
#include "support/FakeCommDriver.h"
#include "support/ModemSim.h"
#include "support/PortFailures.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/Anschluss.h"
#include "ui/JournalToggle.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"
#include "ui/WholeMessage.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// The initialisation "ATE0" has a budget of 1100 ms; the function dials "ATDT1,2;" with
// 1050 ms plus WaitComma.
std::string Profile(int waitComma, const std::string& function = "Ruf=1,2") {
  // The budgets work out as 1000 ms plus WaitNumber for each character: four in "ATE0" give 1000 +
  // 4 * 25 = 1100, the two digits of "1,2" give 1000 + 2 * 25 = 1050, to which the comma adds
  // waitComma. The function argument is a whole "name=number" line.
  return "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nDialSuffix=;\r\n"
         "WaitStart=0\r\nWaitNumber=25\r\nWaitComma=" +
         std::to_string(waitComma) + "\r\n[Funktionen]\r\n" + function + "\r\n";
}

// The expected texts take the system's own wording for an error number, so they hold whatever the
// C library calls it.
std::string Reason(int error) {
  return std::strerror(error);
}

class StatusLineTest : public test::WindowTest {
 protected:
  bool StartWithModem(const std::vector<std::string>& options, int waitComma) {
    sim = test::PromptModem(dir.Dir(), options);
    if (!sim->Ready()) return false;
    Start(std::make_unique<PosixCommDriver>(dir.Dir()), Profile(waitComma));
    return true;
  }

  void Start(std::unique_ptr<CommDriver> commDriver, const std::string& profile) {
    UseDriver(std::move(commDriver));
    dir.Write("Dralvent.INI", profile);
    StartWindow(dir.Dir());
  }

  std::string Status() const { return form->statusBar->currentMessage().toStdString(); }

  // The device modemsim's link leads to.
  std::string Terminal() const {
    // readlink() writes no terminating zero, so the string is built from the returned length.
    // Without a link the result is empty.
    char buf[4096];
    const ssize_t n = readlink(dir.Path("COM1").c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

  // The pattern must match the whole message, not a part of it. It is a regular expression:
  // brackets meant literally need a backslash.
  void ExpectStatus(const std::string& pattern) const {
    EXPECT_TRUE(
        QRegularExpression(QRegularExpression::anchoredPattern(QString::fromStdString(pattern)))
            .match(form->statusBar->currentMessage())
            .hasMatch())
        << Status() << "\n  does not match\n"
        << pattern;
  }

  test::TempDir dir;
  std::unique_ptr<test::ModemSim> sim;
};

// A pattern for measured times, which differ from run to run; fixed budgets are compared with
// their exact number.
const std::string kSeconds = "\\d+,\\d";

TEST_F(StatusLineTest, TheStartSaysTheModemIsReadyAndARunWhatItDialledAndHowItEnded) {
  ASSERT_TRUE(StartWithModem({}, 3000));
  // The device path is escaped since it is put into a regular expression and may hold characters
  // with a meaning there.
  ExpectStatus("Modem bereit \\(COM1 → " +
               QRegularExpression::escape(QString::fromStdString(Terminal())).toStdString() +
               "\\): ATE0 → OK nach " + kSeconds + " s");
  std::string during;
  // Runs once the wait inside the click below handles events, which is when the message of the
  // running dial can be seen. The click itself returns only after the hang-up.
  QTimer::singleShot(0, form.get(), [&] { during = Status(); });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(during, "Wählt ATDT1,2; – abbrechen mit Esc oder „Abbruch“");
  ExpectStatus("Gesendet: ATDT1,2; – OK nach " + kSeconds + " s; aufgelegt \\(ATH gesendet\\)");
  // The designed displays show what they always did.
  EXPECT_EQ(FromQ(form->sendLbl->text()), "ATH\r");
  EXPECT_EQ(test::Texts(sim->AwaitReceived(3, 2s)),
            (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH"}));
}

TEST_F(StatusLineTest, ASilentModemIsToldWithItsBudget) {
  ASSERT_TRUE(StartWithModem({"--silent"}, 100));
  EXPECT_EQ(Status(), "Modem antwortet nicht: kein OK in 1,1 s (COM1 → " + Terminal() + ")");
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  // 1050 + 100 ms.
  EXPECT_EQ(Status(), "Gesendet: ATDT1,2; – kein OK in 1,2 s; aufgelegt (ATH gesendet)");
}

TEST_F(StatusLineTest, AnAnswerOtherThanOkIsNamed) {
  ASSERT_TRUE(StartWithModem({"--ok-text", "ERROR"}, 100));
  // An answer that is not OK does not shorten the wait: the message still gives the full 1,1 s and
  // adds what came last.
  ExpectStatus("Modem antwortet nicht: kein OK in 1,1 s \\(COM1 → .*\\); letzte Antwort: „ERROR“");
}

TEST_F(StatusLineTest, ACancelSaysAfterHowLong) {
  ASSERT_TRUE(StartWithModem({"--silent"}, 20000));
  // The budget is 21050 ms, so the press at 300 ms ends the wait. The pattern below lets a slow
  // machine take up to 0,9 s.
  QTimer::singleShot(300, form.get(), [&] { QTest::mouseClick(form->SetBtn, Qt::LeftButton); });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  ExpectStatus("Gesendet: ATDT1,2; – abgebrochen nach 0,[3-9] s; aufgelegt \\(ATH gesendet\\)");
}

TEST_F(StatusLineTest, ADisplayOnlyRunSaysItSentNothingButTheHangUp) {
  ASSERT_TRUE(StartWithModem({}, 100));
  // Shift and the check box each have to be enough alone: the first pass holds Shift with the box
  // clear, the second sets the box without Shift.
  for (bool viaShift : {true, false}) {
    shift = viaShift;
    form->displayOnlyCb->setChecked(!viaShift);
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
    EXPECT_EQ(Status(), "Nur angezeigt, nicht gesendet: 1,2; aufgelegt (ATH gesendet)");
  }
  // One "ATH" for each of the two runs and no "ATDT" at all: display only holds back the dial
  // line, not the hang-up.
  EXPECT_EQ(test::Texts(sim->AwaitReceived(3, 2s)),
            (std::vector<std::string>{"ATE0", "ATH", "ATH"}));
}

// "&" stays itself, control bytes of a command become escapes, a long line is cut in its
// middle; the designed display keeps the line as written.
TEST_F(StatusLineTest, ACommandWithControlBytesOrGreatLengthIsEscapedAndCut) {
  sim = std::make_unique<test::ModemSim>(dir.Dir(), std::vector<std::string>{"--pause-ms", "0"});
  ASSERT_TRUE(sim->Ready());
  Start(std::make_unique<PosixCommDriver>(dir.Dir()),
        Profile(0, "Ruf=&1\x01\t" + std::string(200, '7')));
  const QRect before = form->SetBtn->geometry();
  // The modem answers such a dial with ERROR, never OK: a cancel ends the wait.
  QTimer::singleShot(200, form.get(), [&] { QTest::mouseClick(form->SetBtn, Qt::LeftButton); });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  const std::string status = Status();
  EXPECT_EQ(status.find('\x01'), std::string::npos);
  EXPECT_NE(status.find("ATDT&1\\x01\\t777"), std::string::npos) << status;
  EXPECT_NE(status.find("…"), std::string::npos) << status;
  EXPECT_LT(form->statusBar->currentMessage().size(), 250);
  EXPECT_EQ(form->SetBtn->geometry(), before);
  EXPECT_LE(form->statusBar->geometry().bottom(), form->height() - 1);
  EXPECT_GE(form->statusBar->geometry().top(), form->displayOnlyCb->geometry().bottom() + 1);
}

TEST_F(StatusLineTest, ADanglingLinkSaysWhereItLeadsAndHowToBindADevice) {
  // The link exists but its target does not, so the message can name both ends and mark the target
  // as missing.
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM1").c_str()), 0);
  Start(std::make_unique<PosixCommDriver>(dir.Dir()), Profile(0));
  EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + dir.Path("COM1") + " → " + dir.Path("gone") +
                          " (fehlt)) lässt sich nicht öffnen: " + Reason(ENOENT) +
                          ". Abhilfe: mit „Anschluss …“ ein Gerät für COM1 wählen (oder ln -sfn "
                          "/dev/ttyUSB0 " +
                          dir.Path("COM1") + ")");
  EXPECT_EQ(FromQ(form->sendLbl->text()), " ");
  EXPECT_EQ(FromQ(form->responseLbl->text()), "Keine Antwort");
  // A run's failure stays: the hang-up's own failure after it adds nothing.
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  // 35 is the 22 characters of "Nicht gesendet: COM1 (" plus the first 13 of the path. The
  // comparison shows that the run's failure is still on display after the hang-up.
  EXPECT_EQ(Status().substr(0, 35), "Nicht gesendet: COM1 (" + dir.Path("COM1").substr(0, 13));
}

// The link to write by hand is a command to type: a folder with a blank is quoted.
TEST_F(StatusLineTest, TheCommandThatBindsADeviceQuotesTheFolder) {
  const std::string folder = dir.Path("Mein Keller");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), (folder + "/COM1").c_str()), 0);
  dir.Write("Mein Keller/Dralvent.INI", Profile(0));
  UseDriver<PosixCommDriver>(folder);
  StartWindow(folder);
  const std::string status = Status();
  EXPECT_NE(status.find("(oder ln -sfn /dev/ttyUSB0 '" + folder + "/COM1')"), std::string::npos)
      << status;
}

// A Com whose low 8 bits are 0 names no port: nothing is opened; the Com named is the
// profile's.
TEST_F(StatusLineTest, AComThatNamesNoPortSaysSo) {
  std::string profile = Profile(0);
  // 256 is 0x100, whose low byte is 0. The 5 is the length of "Com=1".
  profile.replace(profile.find("Com=1"), 5, "Com=256");
  Start(std::make_unique<FakeCommDriver>(), profile);
  EXPECT_EQ(Status(), "Nicht gesendet: Com=256 nennt keine Schnittstelle (1 bis 255)");
}

// A missing device is announced, once per run that meets it; the window's chooser,
// cancelled, changes nothing, and a port bound meanwhile opens at the next run.
TEST_F(StatusLineTest, AMissingDeviceIsAnnouncedUntilThePortOpens) {
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM1").c_str()), 0);
  Start(std::make_unique<PosixCommDriver>(dir.Dir()), Profile(0));
  std::vector<int> missing;
  QObject::connect(form->statusBar, &StatusBar::DeviceMissing,
                   [&](int port) { missing.push_back(port); });
  form->show();
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(missing, std::vector<int>{1});
  ExpectStatus("Nicht gesendet: COM1 .*");
  // The chooser opens from the window's button; cancelled, it changes nothing.
  int choosers = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* chooser = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget())) {
      ++choosers;
      chooser->reject();
    }
  });
  closer.start(5);
  QTest::mouseClick(form->ChooseBtn, Qt::LeftButton);
  closer.stop();
  EXPECT_EQ(choosers, 1);
  EXPECT_EQ(std::string(std::filesystem::read_symlink(dir.Path("COM1"))), dir.Path("gone"));
  // Bound now: the next run's port opens.
  ASSERT_EQ(unlink(dir.Path("COM1").c_str()), 0);
  sim = std::make_unique<test::ModemSim>(dir.Dir(), std::vector<std::string>{"--pause-ms", "0"});
  ASSERT_TRUE(sim->Ready());
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  ExpectStatus("Gesendet: .*");
  EXPECT_EQ(missing.size(), 1u);
}

TEST_F(StatusLineTest, APortHeldByAnotherProgramNamesTheProcess) {
  ASSERT_TRUE(StartWithModem({}, 0));
  // The start is finished with the port by now, so the test can take it. flock() belongs to the
  // open file description, not to the process: the driver's later open is refused although it is
  // made by this same process.
  UniqueFd held(::open(dir.Path("COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(flock(held.Get(), LOCK_EX | LOCK_NB), 0);
  std::string self;
  // The process holding the port is the test itself, so the message must show its own number and
  // the name the kernel keeps for it.
  std::getline(std::ifstream("/proc/self/comm"), self);
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + dir.Path("COM1") + " → " + Terminal() +
                          ") lässt sich nicht öffnen: " + Reason(EWOULDBLOCK) +
                          ". Belegt von Prozess " + std::to_string(getpid()) + " (" + self + ")");
}

// A refused open is explained from the device's own rights and the user's groups, as the
// system gives them: what the line says follows from those facts, not from none.
TEST_F(StatusLineTest, ARefusedOpenIsExplainedFromTheDevicesRights) {
  const std::string device = dir.Write("ttyUSB7", "");
  ASSERT_EQ(chmod(device.c_str(), 0), 0);
  auto fake = std::make_unique<FakeCommDriver>();
  fake->openResult = -10;
  fake->lastOpen = {device, EACCES, false};
  Start(std::move(fake), Profile(0));
  const std::string remedy = AccessRemedy(device, ReadFileFacts(device), CurrentUser());
  ASSERT_NE(remedy, AccessRemedy(device, std::nullopt, CurrentUser()));
  EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + device +
                          ") lässt sich nicht öffnen: " + Reason(EACCES) + remedy);
}

// A port failure as a person meets it on the line: its headline keeps what failed and what
// to do within the line's room; its whole message is the tooltip and opens in a box on a
// click, or on Enter or Space once Tab has reached the line, and Enter there starts no
// run. The box's text can be selected and copied, and Escape closes it.
TEST_F(StatusLineTest, TheWholeMessageOpensOnAClickOrAKeyAndCanBeCopied) {
  Start(std::make_unique<FakeCommDriver>(), Profile(0));
  ASSERT_TRUE(ShowWindow());
  const test::Installation home;
  const StatusMessage message = test::NotInGroup(home);
  const QString whole = QString::fromStdString(message.Whole());
  StatusBar& bar = *form->statusBar;
  bar.Show(message);
  const QString headline = bar.Headline();
  EXPECT_NE(headline, whole);
  const std::string usermod = "sudo usermod -aG " + test::GroupNameOf(test::Dialout()) + " $USER";
  EXPECT_TRUE(headline.contains(QString::fromStdString(usermod))) << headline.toStdString();
  EXPECT_LE(bar.fontMetrics().horizontalAdvance(headline) + 12, form->journalToggle->x() - bar.x());
  EXPECT_EQ(bar.toolTip(), whole);
  EXPECT_EQ(bar.currentMessage(), whole);
  const QString sent = form->sendLbl->text();

  // From the check box before it, in a window the box has left.
  const auto TabToTheLine = [&] {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->displayOnlyCb->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->displayOnlyCb);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"a click",
       [&] { QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(40, bar.height() / 2)); }},
      {"Tab, then Enter",
       [&] {
         TabToTheLine();
         ASSERT_EQ(QApplication::focusWidget(), &bar);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       }},
      {"Tab, then Space",
       [&] {
         TabToTheLine();
         ASSERT_EQ(QApplication::focusWidget(), &bar);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
       }},
  };
  for (const auto& [what, act] : ways) {
    SCOPED_TRACE(what);
    act();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.WholeBox() != nullptr; }));
    QPointer<WholeMessageBox> box = bar.WholeBox();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    EXPECT_EQ(box->windowTitle().toStdString(), "Meldung");
    EXPECT_EQ(box->text->toPlainText(), whole);
    EXPECT_TRUE(box->text->textInteractionFlags().testFlags(Qt::TextSelectableByMouse |
                                                            Qt::TextSelectableByKeyboard));
    ASSERT_TRUE(box->text->hasFocus());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box == nullptr; }));
    // Neither the key nor the click started a run.
    EXPECT_EQ(form->sendLbl->text(), sent);
    EXPECT_EQ(bar.currentMessage(), whole);
  }
}

// Through a real run: the process that holds the port is on the line, however long the
// path of the program's folder.
TEST_F(StatusLineTest, AHeldPortsHeadlineNamesTheProcess) {
  ASSERT_TRUE(StartWithModem({}, 0));
  ASSERT_TRUE(ShowWindow());
  UniqueFd held(::open(dir.Path("COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(flock(held.Get(), LOCK_EX | LOCK_NB), 0);
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  const std::string headline = form->statusBar->Headline().toStdString();
  EXPECT_NE(headline, Status());
  EXPECT_NE(headline.find("Nicht gesendet: COM1"), std::string::npos) << headline;
  EXPECT_NE(headline.find("Prozess " + std::to_string(getpid()) + " (" + self + ")"),
            std::string::npos)
      << headline;
}

}  // namespace
}  // namespace zv
