// The journal of the main window's runs over the real serial driver against modemsim,
// and its toggle, which writes the profile's key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "support/JournalLines.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/ErrorDisplay.h"
#include "ui/JournalSwitch.h"
#include "ui/JournalToggle.h"
#include "ui/ListBox.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// The modem initialisation "ATE0" switches the echo off; the one function dials
// "ATDT1,2;" with a budget of 1050 ms plus WaitComma.
std::string Profile(int waitComma, const std::string& journalKey) {
  // The key is put in as the last line of Allgemein, so it must be empty or a whole line with its
  // line end; otherwise it would run into the next section's header. The command "1,2" has one
  // comma, so WaitComma counts once: 3000 gives the 4050 ms and 20000 the 21050 ms that the tests
  // expect.
  return "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nDialSuffix=;\r\n"
         "WaitStart=0\r\nWaitNumber=25\r\nWaitComma=" +
         std::to_string(waitComma) + "\r\n" + journalKey + "[Funktionen]\r\nRuf=1,2\r\n";
}
constexpr const char* kOn = "Protokoll=1\r\n";

// Each test writes a profile, starts the window on a COM1 of its own folder, clicks through runs,
// then reads Protokoll.txt back from the disk. The runs happen inside the click, so the journal
// can be read as soon as Run returns.
class JournalWindowTest : public test::WindowTest {
 protected:
  // A fresh start of the program beside the profile, its COM1 a modemsim with the options.
  bool Start(const std::vector<std::string>& options, int waitComma,
             const std::string& journalKey = kOn) {
    // The window goes before the modem it talks to, and the old modem before the new one is made.
    // Assigning alone would build the new modem in the same folder while the old one still lived.
    // Tests may therefore call Start repeatedly.
    form.reset();
    sim.reset();
    sim = test::PromptModem(dir.Dir(), options);
    if (!sim->Ready()) return false;
    StartWithoutModem(waitComma, journalKey);
    return true;
  }

  // Leaves COM1 as the test made it. The profile has to be on the disk before the window is made
  // and FormCreate runs.
  void StartWithoutModem(int waitComma, const std::string& journalKey = kOn) {
    UseDriver<PosixCommDriver>(dir.Dir());
    dir.Write("Dralvent.INI", Profile(waitComma, journalKey));
    // The window owns the toggle; the pointer holds only until the next start replaces the form.
    toggle = MakeWindow(dir.Dir()).journalToggle;
    // The one moment when the form exists but its start-up has not run, so a test can connect to
    // signals that the start-up itself sends.
    if (beforeCreate) beforeCreate();
    form->FormCreate();
  }

  void Run() { QTest::mouseClick(form->SetBtn, Qt::LeftButton); }

  // A missing journal reads as one without lines, so tests that mean "no file" ask dir.Read
  // instead.
  std::vector<test::JournalLine> Lines() const {
    return test::JournalLines(dir.Read("Protokoll.txt").value_or(""));
  }
  // The texts with "#" in place of the measured milliseconds, which differ from run to run; Lines
  // keeps the real numbers for ElapsedOf.
  Texts JournalTexts() const { return test::JournalTexts(Lines()); }

  // The lines after the start and the modem initialisation.
  Texts RunTexts() const {
    // Takes lines off the front only, so a START or INIT line in the middle of a run would stay
    // and be noticed.
    Texts texts = JournalTexts();
    while (!texts.empty() &&
           (texts.front().rfind("START ", 0) == 0 || texts.front().rfind("INIT ", 0) == 0))
      texts.erase(texts.begin());
    return texts;
  }

  // The milliseconds of the journal's first line that begins with prefix and tells them.
  long ElapsedOf(const std::string& prefix) const {
    for (const test::JournalLine& l : Lines()) {
      if (l.text.rfind(prefix, 0) != 0) continue;
      const auto at = l.text.find(" nach ");
      // " nach " is six characters long, so the number starts at at + 6 and stol stops at the
      // blank behind it: "WAHL Ende OK nach 212 ms von 4050 ms" gives 212.
      if (at != std::string::npos) return std::stol(l.text.substr(at + 6));
    }
    // Below each lower bound the tests use, so a missing line fails them.
    return -1;
  }

  test::TempDir dir;
  std::unique_ptr<test::ModemSim> sim;
  JournalToggle* toggle = nullptr;  // the window's, in its status line
  std::function<void()> beforeCreate;
};

TEST_F(JournalWindowTest, ARunThatEndsOnOkFromTheStartToTheClosedWindow) {
  // The answers come late enough to miss the hang-up's single pass.
  ASSERT_TRUE(Start({"--delay-ms", "200"}, 3000));
  Run();
  form->close();
  const std::string com1 = "\"" + dir.Path("COM1") + "\"";
  const Texts texts = JournalTexts();
  ASSERT_GE(texts.size(), 1u);
  // The START line holds the folder's name and a pseudo-terminal's number, which change with each
  // run. Its beginning is checked here, and the line itself then stands in the expected list so
  // that the rest can be compared as a whole.
  EXPECT_EQ(texts[0].rfind("START Anlage \"" + dir.Dir().substr(dir.Dir().rfind('/') + 1) +
                               "\" Name \"Linie\" Port COM1 " + com1 + " -> \"/dev/pts/",
                           0),
            0u)
      << texts[0];
  // ATE0 still comes back as an echo because the echo is on until the modem has carried it out;
  // the dial line no longer does. The hang-up makes a single pass, and the answer, 200 ms late,
  // misses it, so it ends as abgebrochen.
  const Texts expected = {texts[0],
                          "INIT > COM1 \"ATE0\\r\"",
                          "INIT < \"ATE0\"",
                          "INIT < \"\"",
                          "INIT < \"OK\"",
                          "INIT Ende OK nach # ms von 1100 ms",
                          "FUNKTION \"Ruf\" Befehl \"1,2\"",
                          "WAHL > COM1 \"ATDT1,2;\\r\"",
                          "WAHL < \"\"",
                          "WAHL < \"OK\"",
                          "WAHL Ende OK nach # ms von 4050 ms",
                          "AUFLEGEN > COM1 \"ATH\\r\"",
                          "AUFLEGEN Ende abgebrochen nach # ms von 1000 ms",
                          "ENDE Fenster geschlossen"};
  EXPECT_EQ(texts, expected);
  // The modem answers 200 ms after it reads the line (--delay-ms); the wait is counted
  // from the end of the write, which a loaded machine may take a few milliseconds to end.
  EXPECT_GE(ElapsedOf("WAHL Ende"), 150);
  // Below the full budget: the OK ended the wait, not the timeout.
  EXPECT_LT(ElapsedOf("WAHL Ende"), 4050);
  for (const test::JournalLine& l : Lines()) EXPECT_EQ(l.pid, getpid());
  // What arrived at the modem's end, waiting up to two seconds for three lines, since the last
  // ones may still be on their way when the window closes.
  EXPECT_EQ(test::Texts(sim->AwaitReceived(3, 2s)), (Texts{"ATE0", "ATDT1,2;", "ATH"}));
}

TEST_F(JournalWindowTest, ARunCancelledDuringItsWaitSaysWhenItWasCancelled) {
  ASSERT_TRUE(Start({"--silent"}, 20000));
  // Set before Run, which returns only when the run is over. The timer fires while the run waits,
  // and a second click on the same button cancels it. With the form as its context, the timer dies
  // with the form.
  QTimer::singleShot(300, form.get(), [this] { QTest::mouseClick(form->SetBtn, Qt::LeftButton); });
  Run();
  EXPECT_EQ(RunTexts(),
            (Texts{"FUNKTION \"Ruf\" Befehl \"1,2\"", "WAHL > COM1 \"ATDT1,2;\\r\"",
                   "WAHL Ende abgebrochen nach # ms von 21050 ms", "AUFLEGEN > COM1 \"ATH\\r\"",
                   "AUFLEGEN Ende abgebrochen nach # ms von 1000 ms"}));
  // The cancel comes at about 300 ms; 250 leaves room for the time between setting the timer and
  // the start of the wait. The upper bound is far below 21050 ms, so the wait cannot have simply
  // run out.
  EXPECT_GE(ElapsedOf("WAHL Ende"), 250);
  EXPECT_LT(ElapsedOf("WAHL Ende"), 5000);
}

TEST_F(JournalWindowTest, ADisplayOnlyRunIsMarkedAsNotSentAndStillHangsUp) {
  // The answers come late enough to miss the hang-up's single pass.
  ASSERT_TRUE(Start({"--delay-ms", "200"}, 3000));
  form->displayOnlyCb->setChecked(true);
  Run();
  EXPECT_EQ(RunTexts(), (Texts{"ANZEIGE \"Ruf\" Befehl \"1,2\" nur angezeigt, nicht gesendet",
                               "AUFLEGEN > COM1 \"ATH\\r\"",
                               "AUFLEGEN Ende abgebrochen nach # ms von 1000 ms"}));
  // No dial line between the initialisation and the hang-up: only the dialling is held back.
  EXPECT_EQ(test::Texts(sim->AwaitReceived(2, 2s)), (Texts{"ATE0", "ATH"}));
}

TEST_F(JournalWindowTest, APortThatDoesNotOpenIsJournalledWithItsDeviceAndReason) {
  // COM1 is a link to a name that does not exist, so it is there but opening it gives ENOENT.
  // Start would put a modem in its place.
  ASSERT_EQ(symlink(dir.Path("nowhere").c_str(), dir.Path("COM1").c_str()), 0);
  StartWithoutModem(3000);
  Run();
  // The literal is split after B6 because the f of "ffnet" is a hex digit and would be read into
  // the escape. C3 B6 is the journal's UTF-8 for the umlaut.
  const std::string notOpened = ": COM1 \"" + dir.Path("COM1") +
                                "\" nicht ge\xC3\xB6"
                                "ffnet: ENOENT (No such file or directory); Komponente: ";
  const Texts texts = JournalTexts();
  ASSERT_EQ(texts.size(), 5u);
  // Compared from " Port " on, as the folder's name before it changes with each run.
  EXPECT_EQ(texts[0].substr(texts[0].find(" Port ")),
            " Port COM1 \"" + dir.Path("COM1") + "\" -> \"" + dir.Path("nowhere") + "\" (fehlt)");
  // Only the beginning is compared; what follows "Komponente: " is left open. Each of the three
  // commands has its own line, so one failure does not silence the next.
  EXPECT_EQ(texts[1].rfind("INIT ! nicht gesendet \"ATE0\\r\"" + notOpened, 0), 0u) << texts[1];
  EXPECT_EQ(texts[2], "FUNKTION \"Ruf\" Befehl \"1,2\"");
  EXPECT_EQ(texts[3].rfind("WAHL ! nicht gesendet \"ATDT1,2;\\r\"" + notOpened, 0), 0u) << texts[3];
  EXPECT_EQ(texts[4].rfind("AUFLEGEN ! nicht gesendet \"ATH\\r\"" + notOpened, 0), 0u) << texts[4];
}

TEST_F(JournalWindowTest, WhateverTheModemSendsEachAnswerIsOneLineOfUtf8) {
  // Random bytes before each answer, and 300 bytes without a carriage return.
  ASSERT_TRUE(Start({"--garbage", "--flood", "300"}, 300));
  Run();
  const std::string bytes = dir.Read("Protokoll.txt").value_or("");
  const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Bytes that are not valid UTF-8 become replacement characters in the QString and come back
  // different, so an unchanged round trip proves the encoding.
  EXPECT_EQ(QString::fromUtf8(raw).toUtf8(), raw);
  // The cast matters where char is signed: the bytes of a multi-byte character would be negative
  // there and count as below 0x20.
  for (const char c : bytes)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  std::size_t answers = 0;
  for (const test::JournalLine& l : Lines()) {
    if (l.text.rfind("WAHL < \"", 0) != 0) continue;
    ++answers;
    EXPECT_EQ(l.text.back(), '"') << l.text;
  }
  // Without this the loop above could pass with no answer checked.
  EXPECT_GE(answers, 2u);
}

TEST_F(JournalWindowTest, AJournalThatCannotBeWrittenIsMarkedOnItsToggleAndSaidOnce) {
  // A folder under the journal's name cannot be opened for writing by anyone, root included.
  ASSERT_EQ(mkdir(dir.Path("Protokoll.txt").c_str(), 0700), 0);
  std::vector<QString> shown;  // the status line's messages
  // The start-up already reports the trouble, so the listener has to be connected before
  // FormCreate.
  beforeCreate = [&] {
    QObject::connect(form->statusBar, &QStatusBar::messageChanged,
                     [&shown](const QString& text) { shown.push_back(text); });
  };
  ASSERT_TRUE(Start({}, 3000));
  EXPECT_TRUE(toggle->toggle->isChecked());
  // Made after the start, so it counts only what the runs and clicks below bring.
  QSignalSpy said(form->journalSwitch, &JournalSwitch::trouble);
  Run();
  Run();
  // The start said it already; the runs go on as without a journal.
  EXPECT_EQ(said.count(), 0);
  EXPECT_EQ(test::Texts(sim->AwaitReceived(5, 2s)),
            (Texts{"ATE0", "ATDT1,2;", "ATH", "ATDT1,2;", "ATH"}));
  const QString why = QString::fromStdString(
      "Protokoll wird nicht geschrieben: " + dir.Path("Protokoll.txt") + " ist ein Ordner");
  EXPECT_FALSE(toggle->toggle->icon().isNull());
  EXPECT_TRUE(toggle->toggle->toolTip().startsWith(why)) << toggle->toggle->toolTip().toStdString();
  EXPECT_EQ(toggle->toggle->accessibleDescription(), why);
  // Exactly one message from the start and both runs together.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), why), 1);
  // Switched off and on again it tries anew, and says it once more (clicks, not a
  // double-click).
  toggle->toggle->click();
  // The first click switches off and clears the trouble, which sends an empty text; this one
  // switches on, fails again and sends the reason. That makes the two signals counted below.
  toggle->toggle->click();
  EXPECT_TRUE(form->journalSwitch->On());
  ASSERT_EQ(said.count(), 2);  // cleared, then said
  EXPECT_TRUE(said[0][0].toString().isEmpty());
  EXPECT_EQ(said[1][0].toString(), why);
  EXPECT_FALSE(toggle->toggle->icon().isNull());
  // With the folder gone the journal is written, and the mark goes.
  ASSERT_EQ(rmdir(dir.Path("Protokoll.txt").c_str()), 0);
  // Switching off is itself journalled, and with the folder gone this line creates the file. So
  // the journal starts with "PROTOKOLL aus", and nothing of the earlier attempts is in it.
  toggle->toggle->click();
  toggle->toggle->click();
  EXPECT_TRUE(toggle->toggle->icon().isNull());
  EXPECT_TRUE(toggle->toggle->accessibleDescription().isEmpty());
  const Texts texts = JournalTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "PROTOKOLL aus");
  EXPECT_EQ(texts[1].rfind("PROTOKOLL ein ", 0), 0u) << texts[1];
}

TEST_F(JournalWindowTest, TheToggleSitsAtTheStatusLinesRightEndBelowTheDesignedControls) {
  ASSERT_TRUE(Start({}, 3000));
  // Positions, visibility and the focus walk below mean something only once the window is laid out
  // and shown.
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // A folder takes the journal's place while the window is shown: the warning mark widens
  // the toggle, which stays whole.
  ASSERT_EQ(unlink(dir.Path("Protokoll.txt").c_str()), 0);
  ASSERT_EQ(mkdir(dir.Path("Protokoll.txt").c_str(), 0700), 0);
  // Measured before the run, whose failed write brings the mark.
  const int narrow = toggle->width();
  Run();
  // The wider icon only posts a layout request; this delivers it, so that the new width is in
  // force when it is read.
  QCoreApplication::sendPostedEvents();
  ASSERT_FALSE(toggle->toggle->icon().isNull());
  EXPECT_GT(toggle->width(), narrow);
  EXPECT_GE(toggle->width(), toggle->sizeHint().width());
  EXPECT_EQ(toggle->parentWidget(), form->statusBar);
  EXPECT_TRUE(toggle->isVisible());
  const QRect bar = form->statusBar->geometry();
  // The toggle's position is relative to the status line; mapTo turns it into the form's
  // coordinates, in which the other rectangles are given.
  const QRect at(toggle->mapTo(form.get(), QPoint(0, 0)), toggle->size());
  EXPECT_TRUE(bar.contains(at)) << "toggle outside the status line";
  EXPECT_GE(at.right(), bar.right() - 4);
  for (const QWidget* designed : std::initializer_list<const QWidget*>{
           form->ListBox1, form->SetBtn, form->CloseBtn, form->sortCB, form->displayOnlyCb})
    EXPECT_FALSE(designed->geometry().intersects(at)) << designed->metaObject()->className();
  // Reached by Tab after the designed controls and the status line's message.
  EXPECT_EQ(form->displayOnlyCb->nextInFocusChain(), form->statusBar);
  const QWidget* next = form->statusBar->nextInFocusChain();
  // Skips widgets that Tab would pass over, hidden ones or those without Tab focus. The focus
  // chain is a ring, so coming back to the status line ends the loop if the toggle is not found.
  while (next != toggle->toggle && next != form->statusBar &&
         !(next->isVisible() && next->focusPolicy() & Qt::TabFocus))
    next = next->nextInFocusChain();
  EXPECT_EQ(next, toggle->toggle);
}

TEST_F(JournalWindowTest, WithoutTheKeyNothingIsJournalled) {
  // A missing key, 0, another number and a word all leave the journal off; of the values tried in
  // these tests only 1 switches it on.
  for (const std::string key : {"", "Protokoll=0\r\n", "Protokoll=2\r\n", "Protokoll=ja\r\n"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(Start({}, 3000, key));
    Run();
    form->close();
    EXPECT_FALSE(form->journalSwitch->On());
    // An empty optional means that the file does not exist, which is more than an empty journal.
    EXPECT_FALSE(dir.Read("Protokoll.txt"));
  }
}

TEST_F(JournalWindowTest, TheToggleWritesTheKeyAndSwitchesTheJournal) {
  ASSERT_TRUE(Start({}, 3000, ""));
  EXPECT_FALSE(toggle->toggle->isChecked());
  // The word struct is needed because the function stat has the same name.
  struct stat before {};
  ASSERT_EQ(stat(dir.Path("Dralvent.INI").c_str(), &before), 0);

  QTest::mouseClick(toggle->toggle, Qt::LeftButton);
  EXPECT_TRUE(toggle->toggle->isChecked());
  EXPECT_TRUE(form->journalSwitch->On());
  // The key goes into Allgemein after its last key, in the file's line ends; every other
  // byte stays, and so do the file's owner and mode.
  const std::string on = Profile(3000, kOn);
  EXPECT_EQ(dir.Read("Dralvent.INI"), on);
  struct stat after {};
  ASSERT_EQ(stat(dir.Path("Dralvent.INI").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  Run();

  QTest::mouseClick(toggle->toggle, Qt::LeftButton);
  EXPECT_FALSE(form->journalSwitch->On());
  // The value is changed in its place; a second Protokoll line would make the files differ.
  EXPECT_EQ(dir.Read("Dralvent.INI"), Profile(3000, "Protokoll=0\r\n"));
  Run();  // not journalled

  const Texts texts = JournalTexts();
  // One line for switching on, seven for the first run (one FUNKTION, four WAHL, two AUFLEGEN) and
  // one for switching off. The second run would raise the count.
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0].rfind("PROTOKOLL ein Anlage ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], "FUNKTION \"Ruf\" Befehl \"1,2\"");
  EXPECT_EQ(texts[8], "PROTOKOLL aus");
}

TEST_F(JournalWindowTest, AProfileThatCannotBeWrittenLeavesTheJournalAsItWas) {
  ASSERT_TRUE(Start({}, 3000, ""));
  QSignalSpy switched(form->journalSwitch, &JournalSwitch::switched);
  // The profile's name now leads into a folder that does not exist.
  ASSERT_EQ(unlink(dir.Path("Dralvent.INI").c_str()), 0);
  // The link's target lies in a missing folder, so the profile can be neither read nor created,
  // even by root. The click must then change neither the box nor the switch.
  ASSERT_EQ(symlink(dir.Path("gone/Dralvent.INI").c_str(), dir.Path("Dralvent.INI").c_str()), 0);
  QTest::mouseClick(toggle->toggle, Qt::LeftButton);
  EXPECT_FALSE(toggle->toggle->isChecked());
  EXPECT_FALSE(form->journalSwitch->On());
  EXPECT_EQ(switched.count(), 0);
  EXPECT_FALSE(dir.Read("Protokoll.txt"));
}

TEST_F(JournalWindowTest, ACheckBoxThatReadsTheProfileAgainFollowsItsKey) {
  ASSERT_TRUE(Start({}, 3000, ""));
  // Changes the key behind the running window's back; the click on the sort box makes it read the
  // profile again. The second half does the same through the other check box.
  dir.Write("Dralvent.INI", Profile(3000, kOn));
  QTest::mouseClick(form->sortCB, Qt::LeftButton);
  EXPECT_TRUE(form->journalSwitch->On());
  EXPECT_TRUE(toggle->toggle->isChecked());
  dir.Write("Dralvent.INI", Profile(3000, "Protokoll=0\r\n"));
  QTest::mouseClick(form->displayOnlyCb, Qt::LeftButton);
  EXPECT_FALSE(toggle->toggle->isChecked());
  const Texts texts = JournalTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("PROTOKOLL ein ", 0), 0u);
  EXPECT_EQ(texts[1], "PROTOKOLL aus");
}

TEST_F(JournalWindowTest, TheButtonOpensTheJournalItselfAndNothingInItsPlace) {
  ASSERT_TRUE(Start({}, 3000));
  std::vector<QUrl> opened;
  std::vector<QString> said;
  bool viewer = true;
  // Stands in for the desktop's viewer, so no real program opens. viewer is captured by reference,
  // and setting it to false later makes the next call fail.
  toggle->OpenUrl = [&](const QUrl& url) {
    opened.push_back(url);
    return viewer;
  };
  toggle->Say = [&](const QString& text) { said.push_back(text); };
  QTest::mouseClick(toggle->open, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(dir.Path("Protokoll.txt"))));
  EXPECT_TRUE(said.empty());

  viewer = false;
  QTest::mouseClick(toggle->open, Qt::LeftButton);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            QString::fromStdString("Kein Programm zeigt " + dir.Path("Protokoll.txt") + " an"));

  ASSERT_EQ(rename(dir.Path("Protokoll.txt").c_str(), dir.Path("alt.txt").c_str()), 0);
  // The journal's name is now a link to the real journal. The button does not follow it: OpenUrl
  // is not called a third time, and the message is the one for a journal that does not exist yet.
  ASSERT_EQ(symlink(dir.Path("alt.txt").c_str(), dir.Path("Protokoll.txt").c_str()), 0);
  QTest::mouseClick(toggle->open, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 2u);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], QString::fromStdString("Noch kein Protokoll: " + dir.Path("Protokoll.txt")));
}

}  // namespace
}  // namespace zv
