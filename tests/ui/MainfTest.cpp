// The main window on the offscreen platform, with scripted dialogs and a fake modem.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "GivenDevices.h"
#include "LinkedPty.h"
#include "ListInput.h"
#include "core/Shared.h"
#include "desktop/QtText.h"
#include "support/FakeCommDriver.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "text/Cp1252.h"
#include "text/Errors.h"
#include "ui/Anschluss.h"
#include "ui/ErrorDisplay.h"
#include "ui/ListBox.h"
#include "ui/Mainf.h"

namespace zv {
namespace {

// The tests pick functions by row, so the order here matters: "Umleitung ein" is row 0, "Nacht"
// row 1 and "Anklopfen" row 2. The first one needs typed input: {=Ziel} leads to the prompt
// {?Zielrufnummer}, and the answer 0815 turns the command into *21*0815#. The other two expand
// without a dialog.
const char* const kProfile =
    "[Allgemein]\r\nName=Demo\r\nWaitStart=100\r\nWaitNumber=10\r\nWaitComma=10\r\n"
    "[Variablen]\r\nZiel={?Zielrufnummer}\r\n"
    "[Funktionen]\r\nUmleitung ein=*21*{=Ziel}#\r\nNacht=*44#\r\nAnklopfen=*43#\r\n";

// Create writes the profile and starts the window on it; a test then scripts the dialogs, acts on
// the form and compares what the fake modem has collected in fake.written. The modem
// initialisation at the start is collected too, so tests interested in a run clear it after
// Create.
class MainFormTest : public test::WindowTest {
 protected:
  // The modem answers every line with "OK" unless told to stay silent; onWrite sees what
  // the window showed while each line was written.
  void SetUp() override {
    // Both members are read anew at each write, so a test may change them after Create. onWrite
    // comes before the answer is built, and an exception it throws passes out of the write into
    // the window's run.
    fake.answer = [this](std::string_view) {
      if (onWrite) onWrite();
      return std::string(silent ? "" : "OK\r\n");
    };
  }

  // A fresh start of the program beside the profile.
  void Create(const std::string& profile = kProfile) {
    // The profile must be on disk before the window starts, because the start reads it. A second
    // call in one test replaces the file and starts again.
    dir.Write("Dralvent.INI", profile);
    StartWindow(dir.Dir());
  }

  // Shows the window and waits until it is the active one, as at a user's start.
  bool ShowActive() {
    form->show();
    form->activateWindow();
    // Key tests depend on this: without an active window QApplication::focusWidget() is null, and
    // there is no widget to send a key to.
    return QTest::qWaitForWindowActive(form.get());
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form->ListBox1->count(); ++i)
      lines.push_back(FromQ(form->ListBox1->item(i)->text()));
    return lines;
  }

  // The run takes place inside the click's handler, so this returns after the hang-up. Whatever is
  // to happen during a run has to be queued on a timer before the call.
  void Click() { QTest::mouseClick(form->SetBtn, Qt::LeftButton); }

  test::TempDir dir;
  // UseDriver runs while the fixture is constructed, so the fake is in place before SetUp gives it
  // its answers and before a window can open the port.
  FakeCommDriver& fake = UseDriver<FakeCommDriver>();
  // Set this after Create: the initialisation then still gets its "OK", and the silence begins
  // with the dial line.
  bool silent = false;
  std::function<void()> onWrite;
};

TEST_F(MainFormTest, InteractiveStartFillsTheListInitialisesTheModemAndSetsTheTitle) {
  Create();
  EXPECT_EQ(FromQ(form->windowTitle()), "ZI-Virizadered - Demo");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Umleitung ein", "Nacht", "Anklopfen"}));
  EXPECT_EQ(form->ListBox1->currentRow(), 0);
  EXPECT_EQ(fake.written, "AT&FX3\r");
  EXPECT_EQ(FromQ(form->sendLbl->text()), "AT&FX3\r");
  EXPECT_EQ(FromQ(form->responseLbl->text()), "OK");
  EXPECT_FALSE(form->StartupAbandoned());
}

TEST_F(MainFormTest, ModemThatCannotBeOpenedLeavesTheDisplaysAsDesigned) {
  // This has to come before Create, since the port is opened during the start.
  fake.openResult = -1;
  Create();
  // The single blank is the label's text from the design; with no port open nothing was written
  // that could replace it.
  EXPECT_EQ(FromQ(form->sendLbl->text()), " ");
  EXPECT_EQ(FromQ(form->responseLbl->text()), "Keine Antwort");
}

TEST_F(MainFormTest, EmptyFunctionsAndNameStillGiveTheTitleAndAnIndexErrorOnRun) {
  Create("[Allgemein]\r\nWaitStart=0\r\n");
  EXPECT_EQ(FromQ(form->windowTitle()), "ZI-Virizadered - ");
  EXPECT_EQ(form->ListBox1->count(), 0);
  EXPECT_EQ(form->ListBox1->currentRow(), -1);
  // Both ways of finding the function are tried: by the line's number when the box is off, by the
  // line's text when it is on.
  for (bool sorted : {false, true}) {
    form->sortCB->setChecked(sorted);
    try {
      // The handler is called directly so that the exception reaches this catch. Behind a mouse
      // click it would have to cross Qt's event dispatch, and the window turns it into an error
      // box instead.
      form->SetBtnClick();
      ADD_FAILURE() << "a run started on an empty list";
    } catch (const EListError& e) {
      // The literal is split because a hexadecimal escape takes in as many hex digits as follow:
      // the "e" of "erhalb" would otherwise become part of \xDF.
      EXPECT_EQ(e.Message(),
                "Listenindex au\xDF"
                "erhalb des zul\xE4ssigen Bereichs");
    }
  }
  EXPECT_FALSE(form->Busy);
}

TEST_F(MainFormTest, SortBoxSortsAndRestoresProfileOrderWithTheFirstLineSelected) {
  Create();
  // Starting from the last row shows that refilling moves the selection back to row 0, rather than
  // leaving it where it was.
  form->ListBox1->setCurrentRow(2);
  QTest::mouseClick(form->sortCB, Qt::LeftButton);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Anklopfen", "Nacht", "Umleitung ein"}));
  EXPECT_EQ(form->ListBox1->currentRow(), 0);
  QTest::mouseClick(form->sortCB, Qt::LeftButton);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Umleitung ein", "Nacht", "Anklopfen"}));
  EXPECT_EQ(form->ListBox1->currentRow(), 0);
}

TEST_F(MainFormTest, SortedListIgnoresTheCaseOfLetters) {
  // "zeit" and "Ziel" tell the two orders apart. Compared by character code, "Ziel" would come
  // first, since capitals precede small letters; with case ignored, "ze" sorts before "zi". For
  // the merged name the later spelling, "Beta", is kept.
  Create("[Funktionen]\r\nzeit=1\r\nAnruf=2\r\nbeta=3\r\nBeta=4\r\nZiel=5\r\n");
  form->FillFunctionList(true);
  // "beta" and "Beta" are one name in the list of functions; the second key is merged.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Anruf", "Beta", "zeit", "Ziel"}));
}

TEST_F(MainFormTest, EitherBoxReReadsTheProfileAndMergesIt) {
  Create();
  dir.Write("Dralvent.INI",
            "[Allgemein]\r\nName=Anders\r\nCom=7\r\n[Funktionen]\r\nUmleitung ein=\r\n"
            "Anklopfen=*99#\r\nNeu=*1#\r\n");
  // This box has nothing to do with sorting, yet its click re-reads the file as well, so the
  // changed settings and functions take effect here.
  QTest::mouseClick(form->displayOnlyCb, Qt::LeftButton);
  // "Nacht" was deleted from the file and stays; the emptied one goes; the new one is last.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Nacht", "Anklopfen", "Neu"}));
  EXPECT_EQ(Settings.Com, 7);
  // The value is replaced in the entry's old place: *43# becomes *99# while the name keeps its
  // position ahead of "Neu".
  EXPECT_EQ(FunctionList->Value("Anklopfen"), "*99#");
}

TEST_F(MainFormTest, RunDialsTheExpandedCommandThenHangsUp) {
  Create();
  fake.written.clear();
  std::vector<std::string> faces;
  // One caption is recorded per write, so two entries mean that the dial line and the hang-up both
  // went out while the button offered the cancel.
  onWrite = [&] { faces.push_back(FromQ(form->SetBtn->text())); };
  dialogs.inputs = {"0815"};
  Click();
  EXPECT_EQ(fake.written, "ATDT*21*0815#\rATH\r");
  EXPECT_EQ(faces, (std::vector<std::string>{"Ab&bruch", "Ab&bruch"}));
  EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
  EXPECT_FALSE(form->Busy);
  EXPECT_EQ(FromQ(form->sendLbl->text()), "ATH\r");
  // The flag is set after a run that nobody cancelled, too, so a true value on an idle window does
  // not mean that the user pressed cancel.
  EXPECT_TRUE(CancelRequested);
}

TEST_F(MainFormTest, DisplayOnlyRunShowsTheCommandAndStillHangsUp) {
  for (bool viaShift : {true, false}) {
    Create();
    fake.written.clear();
    dialogs.calls.clear();
    shift = viaShift;
    // The first pass uses Shift with the box off, the second the box without Shift, so each way is
    // tested by itself. setChecked does not emit clicked, so this does not count as a click on the
    // box.
    form->displayOnlyCb->setChecked(!viaShift);
    form->ListBox1->setCurrentRow(1);
    Click();
    ASSERT_EQ(dialogs.calls.size(), 1u) << viaShift;
    EXPECT_EQ(dialogs.calls[0].kind, "inform");
    EXPECT_EQ(dialogs.calls[0].text, "Nacht\r*44#");
    EXPECT_EQ(fake.written, "ATH\r");
    EXPECT_EQ(FromQ(form->sendLbl->text()), "ATH\r");
  }
}

TEST_F(MainFormTest, DisplayOnlyTextIsCutAfter255Characters) {
  Create("[Funktionen]\r\nLang=" + std::string(250, '1') + "\r\n");
  shift = true;
  Click();
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().text, "Lang\r" + std::string(250, '1'));
  EXPECT_EQ(dialogs.calls.back().text.size(), 255u);
}

TEST_F(MainFormTest, SortedLineRunsTheFunctionItNames) {
  Create();
  form->sortCB->setChecked(true);
  // setChecked emits no clicked signal, so the refill is asked for explicitly to bring the list
  // into the order the box stands for.
  form->FillFunctionList(true);
  form->ListBox1->setCurrentRow(1);  // "Nacht"
  fake.written.clear();
  Click();
  EXPECT_EQ(fake.written, "ATDT*44#\rATH\r");
}

TEST_F(MainFormTest, SortedLineWithoutItsFunctionIsAnInternalError) {
  Create();
  form->sortCB->setChecked(true);
  // The line is added to the list box alone and has no entry in FunctionList. With sorting on, the
  // run looks the function up by its text and finds none.
  form->ListBox1->addItem(QStringLiteral("Fremd"));
  form->ListBox1->setCurrentRow(form->ListBox1->count() - 1);
  try {
    form->SetBtnClick();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Interner Fehler: kann Zeile \"Fremd\" nicht zuordnen");
  }
}

TEST_F(MainFormTest, CancelledExpansionSendsNothingNotEvenTheHangUp) {
  Create();
  fake.written.clear();
  // An empty answer to the prompt counts as a cancel. "Umleitung ein", selected after the start,
  // is the one function of this profile that asks for something.
  dialogs.inputs = {""};
  Click();
  // Expansion comes before the port is used, so a cancel here leaves no call to hang up. A run
  // that is shown only does write ATH.
  EXPECT_TRUE(fake.written.empty());
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().text, "Vorgang abgebrochen");
  EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
  EXPECT_FALSE(form->Busy);
}

struct CancelCase {
  const char* name;
  QKeyCombination key;
};

// GoogleTest finds this by argument-dependent lookup, so it belongs in the namespace of the type.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name;
}

// MainFormTest already is a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RunningFaceKeyTest : public MainFormTest, public ::testing::WithParamInterface<CancelCase> {};

// The running face's keys press the button, Shift held or not, and so do the keys that
// press a focused button: the run button has the focus after a click on it.
TEST_P(RunningFaceKeyTest, KeyDuringTheDialWaitCancelsAndHangsUpAtOnce) {
  // The wait is made so long that finishing within five seconds can only come from the cancel, not
  // from the budget running out.
  Create("[Allgemein]\r\nWaitStart=20000\r\n[Funktionen]\r\nNacht=*44#\r\n");
  silent = true;
  fake.written.clear();
  ASSERT_TRUE(ShowActive());
  form->SetBtn->setFocus();
  bool busyDuringWait = false;
  QWidget* focusDuringWait = nullptr;
  // The timer is started before Click, which does not return until the run is over. It fires from
  // the event processing inside the dial wait, while the locals it captures are still alive.
  QTimer::singleShot(100, form.get(), [&] {
    busyDuringWait = form->Busy;
    focusDuringWait = QApplication::focusWidget();
    QTest::keyClick(focusDuringWait, GetParam().key.key(), GetParam().key.keyboardModifiers());
  });
  QElapsedTimer timer;
  timer.start();
  Click();
  EXPECT_LT(timer.elapsed(), 5000);  // far from the 24-second budget
  EXPECT_TRUE(busyDuringWait);
  EXPECT_EQ(focusDuringWait, form->SetBtn);
  EXPECT_EQ(fake.written, "ATDT*44#\rATH\r");
  EXPECT_FALSE(form->Busy);
  EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
}

// Alt+B is the mnemonic of the running caption "Ab&bruch"; the idle caption "&Einstellen" answers
// to Alt+E instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, RunningFaceKeyTest,
    ::testing::Values(CancelCase{"Escape", QKeyCombination(Qt::Key_Escape)},
                      CancelCase{"AltB", QKeyCombination(Qt::AltModifier, Qt::Key_B)},
                      CancelCase{"AltShiftB",
                                 QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_B)},
                      CancelCase{"Return", QKeyCombination(Qt::Key_Return)},
                      CancelCase{"ShiftReturn", QKeyCombination(Qt::ShiftModifier, Qt::Key_Return)},
                      CancelCase{"KeypadEnter", QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)},
                      CancelCase{"Space", QKeyCombination(Qt::Key_Space)}),
    [](const ::testing::TestParamInfo<CancelCase>& tp) { return std::string(tp.param.name); });

// While a run is in progress the run button is no default button: Enter in the list
// leaves the run going, and Escape then ends it.
TEST_F(MainFormTest, EnterInTheListDuringTheDialWaitDoesNotCancel) {
  Create("[Allgemein]\r\nWaitStart=20000\r\n[Funktionen]\r\nNacht=*44#\r\n");
  silent = true;
  fake.written.clear();
  ASSERT_TRUE(ShowActive());
  // This starts as true so that the test fails if the timer never fires.
  bool cancelledByEnter = true;
  QTimer::singleShot(100, form.get(), [&] {
    form->ListBox1->setFocus();
    QTest::keyClick(form->ListBox1, Qt::Key_Return);
    // The flag has to be read between the two keys: the Escape that follows sets it, and it is set
    // after the run in either case.
    cancelledByEnter = CancelRequested;
    QTest::keyClick(form->ListBox1, Qt::Key_Escape);
  });
  Click();
  EXPECT_FALSE(cancelledByEnter);
  EXPECT_EQ(fake.written, "ATDT*44#\rATH\r");
  EXPECT_FALSE(form->Busy);
}

TEST_F(MainFormTest, ClosingDuringARunEndsOnlyAfterTheHangUp) {
  Create("[Allgemein]\r\nWaitStart=300\r\n[Funktionen]\r\nNacht=*44#\r\n");
  silent = true;
  form->show();
  // Starting as true makes the check fail if the timer never fires during the run.
  bool closedDuringWait = true;
  QTimer::singleShot(50, form.get(), [&] {
    form->close();
    closedDuringWait = !form->isVisible();
  });
  fake.written.clear();
  Click();
  EXPECT_FALSE(closedDuringWait);
  EXPECT_EQ(fake.written, "ATDT*44#\rATH\r");
  // The close asked for during the run is carried out afterwards, so events get a moment to be
  // processed before the window is checked.
  QTest::qWait(50);
  EXPECT_FALSE(form->isVisible());
}

// The caption and text of the next error box, which its OK button closes.
struct ErrorBox {
  std::string caption;
  std::string text;
};
// Call this before the step that fails: the box runs its own event loop, and the queued timer
// fires inside it. The argument must live until then. If no box is open by that time, the test
// fails instead of hanging.
void AnswerErrorBox(ErrorBox& seen) {
  QTimer::singleShot(0, qApp, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no error box";
      return;
    }
    seen = {FromQ(box->windowTitle()), FromQ(box->text())};
    // Clicking the button ends the box's event loop, which lets the failing step return to the
    // test.
    box->buttons().front()->click();
  });
}

// A profile that is there but cannot be read is an error, not an empty profile: at the
// start nothing is sent, and a later read keeps what the window has.
TEST_F(MainFormTest, UnreadableProfileIsAnErrorAtTheStartAndNothingIsSent) {
  // A directory under the profile's name fails to read for root as well, which a file without read
  // permission would not.
  ASSERT_EQ(mkdir(dir.Path("Dralvent.INI").c_str(), 0755), 0);
  // The window is made without being started, so that FormCreate can run under Guarded below and
  // its failure be seen as a false result.
  MakeWindow(dir.Dir());
  SetErrorBoxes(true);
  ErrorBox box;
  AnswerErrorBox(box);
  EXPECT_FALSE(Guarded([this] { form->FormCreate(); }));
  SetErrorBoxes(false);
  EXPECT_EQ(box.caption, ApplicationTitle());
  EXPECT_EQ(box.text, "Profil " + dir.Path("Dralvent.INI") +
                          " kann nicht gelesen werden: " + SystemErrorText(EISDIR));
  // Not even an attempt to open the port is recorded, so the profile is read before the modem is
  // touched.
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(form->ListBox1->count(), 0);
  // The title lacks the " - " that a readable profile without a name still gives, which shows that
  // the start stopped before the title was set.
  EXPECT_EQ(FromQ(form->windowTitle()), "ZI-Virizadered");
}

// A dial line that would lose its CR (ATDT, 200 digits, 50 typed, "#", ";" and CR are
// 257) is refused before the run: nothing is sent, not even the hang-up, and the journal
// tells of no run; shown only, the command is shown as ever (in a box of 255 characters).
TEST_F(MainFormTest, DialLineThatWouldLoseItsCarriageReturnIsRefusedAndNothingIsSent) {
  Create("[Allgemein]\r\nDialSuffix=;\r\nProtokoll=1\r\n[Funktionen]\r\nLang=" +
         std::string(200, '1') + "{?Nummer}#\r\n");
  fake.ClearCalls();
  const std::string journal = dir.Read("Protokoll.txt").value_or("");
  // The journal must already hold the start's entries. If it were missing, the later comparison
  // would match two empty strings and prove nothing.
  ASSERT_NE(journal, "");
  dialogs.inputs.push_back(std::string(50, '2'));
  SetErrorBoxes(true);
  ErrorBox box;
  AnswerErrorBox(box);
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  SetErrorBoxes(false);
  EXPECT_EQ(box.text, "Wahlzeile zu lang: 257 Zeichen (255 max.)");
  EXPECT_EQ(fake.calls, std::vector<std::string>{});
  EXPECT_EQ(dir.Read("Protokoll.txt").value_or(""), journal);
  EXPECT_FALSE(form->Busy);
  EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
  shift = true;
  // The refused run has used up the first answer, and this run asks for the number again.
  dialogs.inputs.push_back(std::string(50, '2'));
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().kind, "inform");
  // "Lang" and the CR take 5 characters, the digits 200 + 50, which makes 255. The closing "#"
  // would be the 256th and is cut off.
  EXPECT_EQ(dialogs.calls.back().text, "Lang\r" + std::string(200, '1') + std::string(50, '2'));
}

TEST_F(MainFormTest, ProfileThatBecomesUnreadableKeepsListAndSettingsOnACheckBoxClick) {
  Create();
  ASSERT_EQ(unlink(dir.Path("Dralvent.INI").c_str()), 0);
  // A plain open of a FIFO for reading blocks until a writer appears, and none does here. The
  // profile reader has to recognise the pipe and report it, or the window would hang.
  ASSERT_EQ(mkfifo(dir.Path("Dralvent.INI").c_str(), 0644), 0);
  SetErrorBoxes(true);
  ErrorBox box;
  AnswerErrorBox(box);
  QTest::mouseClick(form->sortCB, Qt::LeftButton);
  SetErrorBoxes(false);
  EXPECT_EQ(box.text, "Profil " + dir.Path("Dralvent.INI") +
                          " kann nicht gelesen werden: eine benannte Pipe (FIFO), keine Datei");
  // The sort box is now ticked, yet the list keeps the profile's order: the failed read ends the
  // click's work before the list is refilled.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Umleitung ein", "Nacht", "Anklopfen"}));
  EXPECT_EQ(Settings.Name, "Demo");
  EXPECT_EQ(Settings.WaitStart, 100);
}

TEST_F(MainFormTest, ErrorWhileSendingStillReturnsTheWindowToIdle) {
  Create();
  fake.written.clear();
  int writes = 0;
  onWrite = [&] {
    // Only the first write, the dial line, throws; the second is the hang-up and must go through.
    // The fake has already recorded the dial line by then, so both appear in fake.written.
    if (++writes == 1) throw std::bad_alloc();
  };
  form->ListBox1->setCurrentRow(1);
  EXPECT_THROW(form->SetBtnClick(), std::bad_alloc);
  EXPECT_FALSE(form->Busy);
  EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
  EXPECT_EQ(fake.written, "ATDT*44#\rATH\r");
}

TEST_F(MainFormTest, IdleCaptionComesBackCutTo40Characters) {
  Create();
  // The caption found at the start of the run is what returns at its end, here 40 of the 50
  // characters.
  form->SetBtn->setText(QString(50, QChar('E')));
  form->ListBox1->setCurrentRow(1);
  Click();
  EXPECT_EQ(FromQ(form->SetBtn->text()), std::string(40, 'E'));
}

class MainFormKeyTest : public MainFormTest {
 protected:
  void CreateShown() {
    Create();
    // The assertion leaves only this helper, not the test that called it, and it requires a
    // function returning void.
    ASSERT_TRUE(ShowActive());
    fake.written.clear();
    dialogs.calls.clear();
    form->ListBox1->setCurrentRow(1);  // "Nacht"
  }
};

// A press of the run button as a person gives it, on a shown window with "Nacht" selected.
struct PressCase {
  std::string name;
  // The window is passed in because the cases are built before a test has created one.
  std::function<void(TMainForm&)> press;
  bool shift;  // Shift is held while the press is handled, and let go right after
};

void PrintTo(const PressCase& c, std::ostream* os) {
  *os << c.name;
}

class RunButtonPressTest : public MainFormKeyTest,
                           public ::testing::WithParamInterface<PressCase> {};

// Shift at the moment of the press shows the command instead of dialling it, whichever way
// the button is pressed.
TEST_P(RunButtonPressTest, RunsOrWithShiftOnlyShows) {
  const PressCase& c = GetParam();
  CreateShown();
  form->ListBox1->setFocus();
  // This is the Shift state the window asks for, apart from the modifiers carried by the mouse or
  // key event; a case sets both alike.
  shift = c.shift;
  c.press(*form);
  // Shift is released before a mnemonic's delayed click starts the run, so the window has to note
  // it when the press arrives. Reading it in the run would dial in the AltEShift case's place of
  // showing.
  shift = false;
  // A mnemonic presses its button with a short animation.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !fake.written.empty(); }, 2000));
  if (c.shift) {
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, "Nacht\r*44#");
    EXPECT_EQ(fake.written, "ATH\r");
  } else {
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(fake.written, "ATDT*44#\rATH\r");
  }
}

// The key goes to the focused widget, as from a real keyboard, and reaches the default button or a
// mnemonic from there.
void PressKey(TMainForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form, key,
                  modifiers);
}

std::vector<PressCase> PressCases() {
  std::vector<PressCase> cases;
  // Six ways to press, each with and without Shift, give twelve cases; the prefix keeps their
  // names distinct, such as "Return" and "ShiftReturn".
  for (const bool shift : {false, true}) {
    const Qt::KeyboardModifiers mod = shift ? Qt::ShiftModifier : Qt::NoModifier;
    const std::string with = shift ? "Shift" : "";
    auto add = [&](const char* name, std::function<void(TMainForm&)> press) {
      cases.push_back({with + name, std::move(press), shift});
    };
    // The modifiers are captured by value, because the loop's variables are gone when the case
    // runs.
    add("Click", [mod](TMainForm& f) { QTest::mouseClick(f.SetBtn, Qt::LeftButton, mod); });
    add("Return", [mod](TMainForm& f) { PressKey(f, Qt::Key_Return, mod); });
    add("Enter", [mod](TMainForm& f) { PressKey(f, Qt::Key_Enter, mod); });
    add("AltE", [mod](TMainForm& f) { PressKey(f, Qt::Key_E, Qt::AltModifier | mod); });
    add("DoubleClickOnTheLine", [mod](TMainForm& f) {
      test::DoubleClickAt(*f.ListBox1, test::LinePoint(*f.ListBox1, 1), mod);
    });
    // A double click beside the lines runs the selected function too, so the same command is
    // expected as for the click on its line.
    add("DoubleClickOnTheBlankArea", [mod](TMainForm& f) {
      test::DoubleClickAt(*f.ListBox1, test::BlankPoint(*f.ListBox1), mod);
    });
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Ways, RunButtonPressTest, ::testing::ValuesIn(PressCases()),
                         [](const ::testing::TestParamInfo<PressCase>& tp) {
                           return tp.param.name;
                         });

// What a person does to the list, on a shown window with "Nacht" (line 1) selected.
struct ListCase {
  const char* name;
  std::function<void(TMainForm&)> act;
  int selected;         // the one line highlighted afterwards
  std::string dialled;  // what Enter then dials
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

class FunctionListTest : public MainFormKeyTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FunctionListTest, OneLineStaysSelectedAndEnterRunsIt) {
  const ListCase& c = GetParam();
  CreateShown();
  form->ListBox1->setFocus();
  c.act(*form);
  // Qt keeps the highlighted lines and the current line separately, so both are checked: a
  // Ctrl+click could clear the highlight and leave the current row unchanged.
  EXPECT_EQ(test::HighlightedRows(*form->ListBox1), std::vector<int>{c.selected});
  EXPECT_EQ(form->ListBox1->currentRow(), c.selected);
  fake.written.clear();
  PressKey(*form, Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(fake.written, c.dialled);
}

const std::string kNacht = "ATDT*44#\rATH\r";
const std::string kAnklopfen = "ATDT*43#\rATH\r";

INSTANTIATE_TEST_SUITE_P(
    Inputs, FunctionListTest,
    ::testing::Values(
        ListCase{"ClickOnTheBlankArea",
                 [](TMainForm& f) { test::ClickAt(*f.ListBox1, test::BlankPoint(*f.ListBox1)); }, 1,
                 kNacht},
        ListCase{"CtrlClickOnTheBlankArea",
                 [](TMainForm& f) {
                   test::ClickAt(*f.ListBox1, test::BlankPoint(*f.ListBox1), Qt::ControlModifier);
                 },
                 1, kNacht},
        ListCase{"CtrlClickOnTheSelectedLine",
                 [](TMainForm& f) {
                   // Where Qt allows extended selection, this click would switch the line off and
                   // leave nothing selected for Enter to run.
                   test::ClickAt(*f.ListBox1, test::LinePoint(*f.ListBox1, 1), Qt::ControlModifier);
                 },
                 1, kNacht},
        ListCase{"CtrlClickOnAnotherLine",
                 [](TMainForm& f) {
                   test::ClickAt(*f.ListBox1, test::LinePoint(*f.ListBox1, 2), Qt::ControlModifier);
                 },
                 2, kAnklopfen},
        ListCase{
            "CtrlSpace",
            [](TMainForm& f) { QTest::keyClick(f.ListBox1, Qt::Key_Space, Qt::ControlModifier); },
            1, kNacht},
        ListCase{
            "CtrlDown",
            [](TMainForm& f) { QTest::keyClick(f.ListBox1, Qt::Key_Down, Qt::ControlModifier); }, 2,
            kAnklopfen},
        ListCase{"PressOnALineReleasedOnTheBlankArea",
                 [](TMainForm& f) {
                   // Mouse events go to the viewport, the child widget in which an item view
                   // receives them. The press alone decides the line; neither the move nor the
                   // release over the blank area may take it away.
                   QTest::mousePress(f.ListBox1->viewport(), Qt::LeftButton, {},
                                     test::LinePoint(*f.ListBox1, 2));
                   QTest::mouseMove(f.ListBox1->viewport(), test::BlankPoint(*f.ListBox1));
                   QTest::mouseRelease(f.ListBox1->viewport(), Qt::LeftButton, {},
                                       test::BlankPoint(*f.ListBox1));
                 },
                 2, kAnklopfen},
        // The sorted list starts with "Anklopfen".
        ListCase{"ReReadAfterCtrlClick",
                 [](TMainForm& f) {
                   test::ClickAt(*f.ListBox1, test::LinePoint(*f.ListBox1, 1), Qt::ControlModifier);
                   // The click on the box refills the list in sorted order and selects row 0, so
                   // Enter dials "Anklopfen" although "Nacht" was selected before.
                   QTest::mouseClick(f.sortCB, Qt::LeftButton);
                 },
                 0, kAnklopfen}),
    [](const ::testing::TestParamInfo<ListCase>& tp) { return std::string(tp.param.name); });

TEST_F(MainFormKeyTest, EnterOnTheFocusedExitButtonClosesInsteadOfDialling) {
  CreateShown();
  form->CloseBtn->setFocus();
  // A focused button takes Return itself, ahead of the default button, so nothing is dialled.
  QTest::keyClick(form->CloseBtn, Qt::Key_Return);
  EXPECT_TRUE(fake.written.empty());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, NoSelectedLineIsTheListIndexError) {
  Create();
  // clearSelection leaves the current row as it is, so the error shows that the run goes by the
  // highlighted line and not by currentRow.
  form->ListBox1->clearSelection();
  fake.written.clear();
  EXPECT_THROW(form->SetBtnClick(), EListError);
  EXPECT_TRUE(fake.written.empty());
}

// The chooser the window opens binds a port of the window's own folder; during a run it
// does not open, since the run's lines must not change port under it.
TEST_F(MainFormTest, TheDeviceChooserBindsAPortOfTheProgramFolderButNotDuringARun) {
  Create();
  LinkedPty modem(dir.Path("modem"));
  ASSERT_TRUE(modem.Ready()) << modem.Error();
  test::GivenDevices devices;
  SerialDevice d;
  d.node = modem.SlaveName();
  devices.devices = {d};
  // The window is given a pointer, so the list of devices must outlive the calls to ChooseDevice.
  form->Devices = &devices;
  // ChooseDevice does not return while its dialog is open, so the answer is queued first and runs
  // inside the dialog's event loop.
  QTimer::singleShot(0, qApp, [] {
    auto* dlg = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(FromQ(dlg->windowTitle()), "Anschluss f\xFCr COM3");
    // A built-in port is never chosen for the user.
    dlg->deviceList->setCurrentItem(dlg->deviceList->topLevelItem(1)->child(0));
    QTest::mouseClick(dlg->okBtn, Qt::LeftButton);
  });
  const auto b = form->ChooseDevice(3);
  ASSERT_TRUE(b.has_value());
  // Binding creates a symbolic link named after the port in the program folder, pointing to the
  // terminal's device name.
  EXPECT_EQ(std::filesystem::read_symlink(dir.Path("COM3")).string(), modem.SlaveName());
  form->Busy = true;
  // No answer is queued for this call or for port 0, so a dialog opening here would leave the test
  // waiting.
  EXPECT_FALSE(form->ChooseDevice(4).has_value());
  form->Busy = false;
  EXPECT_FALSE(form->ChooseDevice(0).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("COM4")));
}

TEST_F(MainFormTest, ControlsStandWhereDesigned) {
  Create();
  EXPECT_EQ(form->ListBox1->geometry(), QRect(24, 32, 409, 313));
  EXPECT_EQ(form->SetBtn->geometry(), QRect(464, 32, 89, 33));
  EXPECT_EQ(form->CloseBtn->geometry(), QRect(464, 312, 89, 33));
  // The check boxes keep their places and grow only for a font wider than designed.
  EXPECT_EQ(form->sortCB->pos(), QPoint(32, 352));
  EXPECT_GE(form->sortCB->width(), 89);
  EXPECT_EQ(form->displayOnlyCb->pos(), QPoint(152, 352));
  EXPECT_GE(form->displayOnlyCb->width(), 209);
  EXPECT_LE(form->sortCB->geometry().right(), form->displayOnlyCb->x());
  EXPECT_EQ(form->Label1->pos(), QPoint(24, 16));
  // The buddy makes the mnemonic in "&Funktionen" move the focus to the list, since a label cannot
  // take it usefully itself.
  EXPECT_EQ(form->Label1->buddy(), form->ListBox1);
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("Verf\xC3\xBCgbare &Funktionen"));
  EXPECT_EQ(form->CloseBtn->text(), QStringLiteral("E&xit"));
  EXPECT_FALSE(form->sortCB->isChecked());
  EXPECT_FALSE(form->displayOnlyCb->isChecked());
}

TEST_F(MainFormTest, ShownWindowHasItsDesignedOuterSize) {
  Create();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Once the platform has told the frame.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().size() == QSize(600, 420); }))
      << form->frameGeometry().width() << " x " << form->frameGeometry().height();
  EXPECT_NE(form->size(), QSize(600, 420));  // the platform gave it a frame
}

}  // namespace
}  // namespace zv
