// The modem terminal through the real dialog, opened by the main window's button, over the
// real serial driver against modemsim: what the modem receives, the history with its
// times and its hex view, the recall keys, the refusals, the port held and released, the
// hang-up after a dial, the journal's lines and what a screen reader is told.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "GivenDevices.h"
#include "comm/PosixCommDriver.h"
#include "comm/RoutingCommDriver.h"
#include "comm/ZelComm.h"
#include "core/Shared.h"
#include "support/FarSide.h"
#include "support/JournalLines.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "text/Errors.h"
#include "ui/Anschluss.h"
#include "ui/Mainf.h"
#include "ui/Terminal.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

std::string Profile(bool journal) {
  return "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=0\r\n"
         "WaitNumber=10\r\nWaitComma=20000\r\nDialSuffix=;\r\n" +
         std::string(journal ? "Protokoll=1\r\n" : "") + "[Funktionen]\r\nRuf=1,2\r\n";
}

class TerminalDlgTest : public test::WindowTest {
 protected:
  void Start(bool journal = false, std::vector<std::string> options = {}) {
    sim = test::PromptModem(dir.Dir(), std::move(options));
    ASSERT_TRUE(sim->Ready());
    dir.Write("Dralvent.INI", Profile(journal));
    UseDriver<PosixCommDriver>(dir.Dir());
    StartWindow(dir.Dir());
    ASSERT_TRUE(ShowWindow());
    ASSERT_EQ(test::Texts(sim->AwaitReceived(1, 5s)), std::vector<std::string>{"ATE0"});
  }

  // The terminal, opened by the main window's button. A click of the mouse would make the
  // main window active again after the dialog, which a window manager does not do.
  TTerminalDlg* Open() {
    form->TerminalBtn->click();
    auto* dlg = form->findChild<TTerminalDlg*>("ModemTerminal");
    EXPECT_NE(dlg, nullptr);
    if (dlg != nullptr) Activate(dlg);
    return dlg;
  }

  // Keys go to the active window, as on a desktop; the offscreen platform may hand the
  // activation back to the main window after the dialog has shown.
  static void Activate(TTerminalDlg* dlg) {
    for (int i = 0; i < 50 && QApplication::activeWindow() != dlg; ++i) {
      dlg->activateWindow();
      QTest::qWait(20);
    }
    EXPECT_EQ(QApplication::activeWindow(), dlg);
  }

  // Types the line into the input and presses Enter.
  static void Type(TTerminalDlg* dlg, const QString& line) {
    Activate(dlg);
    dlg->inputEdit->setFocus();
    dlg->inputEdit->clear();
    QTest::keyClicks(dlg->inputEdit, line);
    QTest::keyClick(dlg->inputEdit, Qt::Key_Return);
  }

  static std::vector<std::string> History(TTerminalDlg* dlg) {
    std::vector<std::string> lines;
    for (const QString& l : dlg->historyView->toPlainText().split(u'\n'))
      if (!l.isEmpty()) lines.push_back(l.toStdString());
    return lines;
  }

  // The history's lines without their times, once the last one is there.
  static std::vector<std::string> AwaitHistory(TTerminalDlg* dlg, const std::string& last) {
    const bool came = QTest::qWaitFor(
        [&] {
          const auto lines = History(dlg);
          return !lines.empty() && lines.back().ends_with(last);
        },
        5000);
    EXPECT_TRUE(came) << "no line ending in " << last;
    std::vector<std::string> bare;
    const std::regex timed(R"((\d\d:\d\d:\d\d\.\d{3}) (.*))");
    for (const std::string& l : History(dlg)) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(l, m, timed)) << l;
      bare.push_back(m.empty() ? l : m[2].str());
    }
    return bare;
  }

  // Received by the modem after its initialisation.
  std::vector<std::string> ModemGot(std::size_t n) const {
    auto got = test::Texts(sim->AwaitReceived(n + 1, 5s));
    got.erase(got.begin());
    return got;
  }

  // Whether another open of COM1 succeeds now.
  bool AnotherOpenSucceeds() const {
    PosixCommDriver other(dir.Dir());
    TZelComm comm(other);
    comm.SetPort(1);
    const bool opened = comm.Open();
    comm.Close();
    return opened;
  }

  test::TempDir dir;
  std::unique_ptr<test::ModemSim> sim;
};

TEST_F(TerminalDlgTest, EnterSendsTheLineAndTheHistoryShowsBothWaysWithTimes) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Modem-Terminal – COM1");
  EXPECT_NE(dlg->stateLbl->text().toStdString().find("COM1"), std::string::npos);
  Type(dlg, "ATI");
  EXPECT_EQ(ModemGot(1), std::vector<std::string>{"ATI"}) << dlg->stateLbl->text().toStdString();
  EXPECT_EQ(AwaitHistory(dlg, "Antwort: OK"),
            (std::vector<std::string>{"Sende: ATI", "Antwort: modemsim", "Antwort: OK"}));
  EXPECT_TRUE(dlg->inputEdit->text().isEmpty());
}

TEST_F(TerminalDlgTest, TheFourButtonsSendTheirCommands) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  for (QPushButton* b : {dlg->atiBtn, dlg->ati3Btn, dlg->atvBtn, dlg->atzBtn}) {
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::qWait(50);
  }
  EXPECT_EQ(ModemGot(4), (std::vector<std::string>{"ATI", "ATI3", "AT&V", "ATZ"}));
  const auto history = AwaitHistory(dlg, "Antwort: OK");
  EXPECT_NE(std::find(history.begin(), history.end(), "Antwort: ACTIVE PROFILE:"), history.end());
  EXPECT_EQ(dlg->atvBtn->text().toStdString(), "AT&&V");
  EXPECT_EQ(dlg->atvBtn->accessibleName().toStdString(), "AT&V");
}

TEST_F(TerminalDlgTest, TheHexSwitchShowsEveryByte) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Type(dlg, "ATI");
  AwaitHistory(dlg, "Antwort: OK");
  dlg->hexCb->click();
  const auto hex = AwaitHistory(dlg, "4F 4B 0D");
  ASSERT_EQ(hex.size(), 3u);
  EXPECT_EQ(hex[0], "Sende: 41 54 49 0D");
  EXPECT_EQ(hex[1], "Antwort: 0D 0A 6D 6F 64 65 6D 73 69 6D 0D");
  EXPECT_EQ(hex[2], "Antwort: 0A 0D 0A 4F 4B 0D");
  // A line that comes meanwhile is shown in hex too; switched back, all are text again.
  Type(dlg, "AT");
  EXPECT_EQ(AwaitHistory(dlg, "4F 4B 0D")[3], "Sende: 41 54 0D");
  dlg->hexCb->click();
  EXPECT_EQ(AwaitHistory(dlg, "Antwort: OK")[3], "Sende: AT");
}

TEST_F(TerminalDlgTest, UpAndDownBringBackTheTypedLines) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Type(dlg, "ATI");
  Type(dlg, "ATZ");
  QTest::keyClicks(dlg->inputEdit, "AT&");
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(dlg->inputEdit, k);
    return dlg->inputEdit->text().toStdString();
  };
  EXPECT_EQ(key(Qt::Key_Up), "ATZ");
  EXPECT_EQ(key(Qt::Key_Up), "ATI");
  EXPECT_EQ(key(Qt::Key_Up), "ATI");  // the oldest stays
  EXPECT_EQ(key(Qt::Key_Down), "ATZ");
  EXPECT_EQ(key(Qt::Key_Down), "AT&");  // what was being typed
  EXPECT_EQ(ModemGot(2), (std::vector<std::string>{"ATI", "ATZ"}));
}

struct LengthCase {
  int length;
  bool sent;
};

class TerminalLengthTest : public TerminalDlgTest,
                           public ::testing::WithParamInterface<LengthCase> {};

TEST_P(TerminalLengthTest, ALineOver255CharactersIsRefusedAndNothingIsSent) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const std::string line = "AT" + std::string(static_cast<std::size_t>(GetParam().length) - 2, 'E');
  dlg->inputEdit->setText(QString::fromStdString(line));
  QTest::keyClick(dlg->inputEdit, Qt::Key_Return);
  if (!GetParam().sent) {
    EXPECT_EQ(dlg->stateLbl->text().toStdString(),
              "Nicht gesendet: Die Zeile hat 256 Zeichen, erlaubt sind 255.");
    EXPECT_EQ(dlg->inputEdit->text().toStdString(), line);  // kept for mending
  }
  Type(dlg, "ATZ");  // a mark that the modem received what came before it
  if (GetParam().sent) {
    EXPECT_EQ(ModemGot(2), (std::vector<std::string>{line, "ATZ"}));
  } else {
    EXPECT_EQ(ModemGot(1), std::vector<std::string>{"ATZ"});
    EXPECT_EQ(AwaitHistory(dlg, "Antwort: OK").front(), "Sende: ATZ");
  }
}

INSTANTIATE_TEST_SUITE_P(Limit, TerminalLengthTest,
                         ::testing::Values(LengthCase{255, true}, LengthCase{256, false}));

TEST_F(TerminalDlgTest, ControlBytesAreSentAndShownEscaped) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->inputEdit->setText(QString::fromUtf8("AT\x01\x1B[2J\\"));
  QTest::keyClick(dlg->inputEdit, Qt::Key_Return);
  EXPECT_EQ(ModemGot(1), std::vector<std::string>{"AT\\x01\\x1B[2J\\\\"});
  EXPECT_EQ(AwaitHistory(dlg, "ERROR").front(), "Sende: AT\\x01\\x1B[2J\\\\");
}

struct CloseCase {
  std::vector<std::string> lines;
  bool hangsUp;
};

class TerminalCloseTest : public TerminalDlgTest,
                          public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TerminalCloseTest, TheCloseHangsUpAfterADialAndReleasesThePort) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(AnotherOpenSucceeds());  // held while open
  std::vector<std::string> expected;
  for (const std::string& l : GetParam().lines) {
    Type(dlg, QString::fromStdString(l));
    expected.push_back(l);
  }
  EXPECT_EQ(ModemGot(expected.size()), expected);
  QPointer<TTerminalDlg> gone(dlg);
  QTest::mouseClick(dlg->closeBtn, Qt::LeftButton);
  if (GetParam().hangsUp) expected.push_back("ATH");
  EXPECT_TRUE(AnotherOpenSucceeds());
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
  // A run after it: the modem got a hang-up from the terminal only where one was due.
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  const auto got = ModemGot(expected.size() + 2);
  expected.push_back("ATDT1,2;");
  expected.push_back("ATH");
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, TerminalCloseTest,
                         ::testing::Values(CloseCase{{"ATI"}, false}, CloseCase{{"ATDT123;"}, true},
                                           CloseCase{{"ATDT123;", "ATH"}, false}));

TEST_F(TerminalDlgTest, ARunIsRefusedWhileTheTerminalHoldsThePort) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  try {
    form->SetBtnClick();
    ADD_FAILURE() << "the run was not refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Das Modem-Terminal belegt den Anschluss. Bitte erst das Terminal schlie\xDF"
              "en, dann die Funktion ausf\xFChren.");
  }
  EXPECT_FALSE(form->Busy);
  Type(dlg, "ATZ");
  EXPECT_EQ(ModemGot(1), std::vector<std::string>{"ATZ"});  // no dial, no hang-up
}

TEST_F(TerminalDlgTest, TheTerminalIsRefusedWhileARunHoldsThePort) {
  Start(false, {"--silent"});
  std::string refusal;
  bool opened = true;
  QTimer::singleShot(300, form.get(), [&] {
    try {
      form->TerminalBtnClick();
    } catch (const Exception& e) {
      refusal = e.Message();
    }
    opened = form->findChild<TTerminalDlg*>("ModemTerminal") != nullptr;
    form->SetBtnClick();  // cancels the run
  });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(refusal,
            "Das Modem-Terminal \xF6"
            "ffnet erst, wenn der laufende Vorgang beendet ist: er belegt den Anschluss.");
  EXPECT_FALSE(opened);
  // After the run it opens.
  EXPECT_NE(Open(), nullptr);
}

TEST_F(TerminalDlgTest, APortThatDoesNotOpenGetsTheStatusLinesReasonAndRemedy) {
  Start();
  sim.reset();  // its link dangles now
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const std::string state = dlg->stateLbl->text().toStdString();
  EXPECT_EQ(state.rfind("Nicht gesendet: COM1", 0), 0u) << state;
  EXPECT_NE(state.find("Abhilfe"), std::string::npos) << state;
  EXPECT_FALSE(dlg->Terminal().Holding());
  EXPECT_EQ(dlg->accessibleDescription(), dlg->stateLbl->text());
  // Enter tries again, and says so again.
  Type(dlg, "ATI");
  EXPECT_EQ(dlg->stateLbl->text().toStdString(), state);
  EXPECT_TRUE(History(dlg).empty());
}

TEST_F(TerminalDlgTest, WithTheJournalOnTheTerminalsLinesCarryTheirTag) {
  Start(true);
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Type(dlg, "ATI");
  AwaitHistory(dlg, "Antwort: OK");
  form->close();  // closes the terminal first
  std::vector<std::string> tagged;
  std::string last;
  for (const test::JournalLine& l : test::JournalLines(dir.Read("Protokoll.txt").value_or(""))) {
    if (l.text.rfind("TERMINAL ", 0) == 0) tagged.push_back(l.text);
    last = l.text;
  }
  ASSERT_EQ(tagged.size(), 5u);
  EXPECT_EQ(tagged[0].rfind("TERMINAL geöffnet COM1 \"", 0), 0u) << tagged[0];
  EXPECT_EQ(tagged[1], "TERMINAL > COM1 \"ATI\\r\"");
  EXPECT_EQ(tagged[2], "TERMINAL < \"modemsim\"");
  EXPECT_EQ(tagged[3], "TERMINAL < \"OK\"");
  EXPECT_EQ(tagged[4], "TERMINAL geschlossen");
  EXPECT_EQ(last, "ENDE Fenster geschlossen");
}

// Closing the main window is an end of the program like the others: after a dial the
// terminal hangs up, and its lines come before the end's.
TEST_F(TerminalDlgTest, ClosingTheMainWindowAfterADialHangsUpFirst) {
  Start(true);
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  Type(dlg, "ATDT123;");
  EXPECT_EQ(ModemGot(1), std::vector<std::string>{"ATDT123;"});
  form->close();
  EXPECT_EQ(ModemGot(2), (std::vector<std::string>{"ATDT123;", "ATH"}));
  EXPECT_TRUE(AnotherOpenSucceeds());
  std::vector<std::string> texts;
  for (const test::JournalLine& l : test::JournalLines(dir.Read("Protokoll.txt").value_or("")))
    texts.push_back(l.text);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{"TERMINAL > COM1 \"ATH\\r\"", "TERMINAL geschlossen",
                                      "ENDE Fenster geschlossen"}));
}

class TerminalHoldTest : public TerminalDlgTest, public ::testing::WithParamInterface<bool> {
 protected:
  // What the chooser says of /dev/null, another device, before OK and in the box at OK,
  // and what it bound.
  struct Chosen {
    std::string info;
    std::vector<std::string> boxes;
    std::optional<PortBinding> binding;
  };
  Chosen Choose() {
    Chosen chosen;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        chosen.boxes.push_back(box->text().toStdString());
        box->accept();
      }
    });
    boxes.start(5);
    QTimer::singleShot(0, form.get(), [&] {
      auto* chooser = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget());
      if (chooser == nullptr) {
        ADD_FAILURE() << "no chooser open";
        return;
      }
      chooser->pathEdit->setText(QStringLiteral("/dev/null"));
      chosen.info = chooser->infoLbl->text().toStdString();
      chooser->okBtn->click();
      if (chooser->isVisible()) chooser->reject();
    });
    chosen.binding = form->ChooseDevice(1);
    return chosen;
  }
  std::string Com1() const {
    std::error_code error;
    return std::filesystem::read_symlink(dir.Path("COM1"), error).string();
  }
  test::GivenDevices devices;
};

// The port the terminal holds is not bound anew under it, a serial device (which its lock
// shows) as well as a network address (which none does); once closed, it is.
TEST_P(TerminalHoldTest, TheChooserDoesNotRebindThePortTheTerminalHolds) {
  const bool network = GetParam();
  test::ScriptedListener listener;
  ASSERT_TRUE(listener.Ready());
  if (network) {
    dir.Write("Dralvent.INI", Profile(false));
    ASSERT_EQ(symlink(listener.Address("tcp").c_str(), dir.Path("COM1").c_str()), 0);
    UseDriver<RoutingCommDriver>(dir.Dir(), CancelRequested);
    StartWindow(dir.Dir());
    ASSERT_TRUE(ShowWindow());
  } else {
    Start();
  }
  form->Devices = &devices;
  const std::string before = Com1();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(dlg->Terminal().Holding()) << dlg->stateLbl->text().toStdString();

  const std::string refusal =
      "COM1 ist im Modem-Terminal geöffnet: erst das Terminal schließen, dann neu binden";
  const Chosen held = Choose();
  EXPECT_EQ(held.info, refusal);
  EXPECT_EQ(held.boxes, std::vector<std::string>{refusal});
  EXPECT_FALSE(held.binding);
  EXPECT_EQ(Com1(), before);
  EXPECT_TRUE(dlg->Terminal().Holding());

  QPointer<TTerminalDlg> gone(dlg);
  QTest::mouseClick(dlg->closeBtn, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
  const Chosen free = Choose();
  EXPECT_TRUE(free.boxes.empty());
  ASSERT_TRUE(free.binding);
  EXPECT_EQ(free.binding->status, BindStatus::Written);
  EXPECT_EQ(Com1(), "/dev/null");
}

INSTANTIATE_TEST_SUITE_P(Ports, TerminalHoldTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Network" : "Serial";
                         });

TEST_F(TerminalDlgTest, AReaderFindsNamedControlsAndIsToldOfEachAnswerLine) {
  Start();
  TTerminalDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const auto name = [](QObject* o) {
    return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(name(dlg->historyView), "Verlauf (Zeit in Millisekunden):");
  EXPECT_EQ(name(dlg->inputEdit), "Eingabe (Enter sendet die Zeile mit CR):");
  EXPECT_EQ(name(dlg->stateLbl), "Zustand");
  EXPECT_EQ(name(dlg->hexCb), "Hex-Ansicht");
  EXPECT_TRUE(dlg->historyView->isReadOnly());
  EXPECT_EQ(form->TerminalBtn->text().toStdString(), "Modem-&Terminal …");

  // Each answer line is offered to whatever speaks it. (The text insertion the view
  // reports with it reaches no reader on the offscreen platform, which has none.)
  std::vector<QString> spoken;
  QObject::connect(dlg, &TTerminalDlg::answerLine, [&](const QString& t) { spoken.push_back(t); });
  Type(dlg, "ATI");
  AwaitHistory(dlg, "Antwort: OK");
  EXPECT_EQ(spoken, (std::vector<QString>{"modemsim", "OK"}));
}

}  // namespace
}  // namespace zv
