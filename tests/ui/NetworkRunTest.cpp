// Runs of the main window on a port bound to a network address: through the real ser2net
// to modemsim, and against a far side that never answers, where a press of the button
// ends the connection attempt and the hang-up is still tried.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "comm/RoutingCommDriver.h"
#include "core/Shared.h"
#include "desktop/QtText.h"
#include "support/ModemSim.h"
#include "support/Ser2net.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"
#include "ui/Terminal.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// The program's driver, keeping why each open failed (empty for one that succeeded).
class RecordingDriver : public RoutingCommDriver {
 public:
  using RoutingCommDriver::RoutingCommDriver;
  std::vector<std::string> refusals;

  // Each call adds one entry, so the list's length counts the opens and its order is that of the
  // start's initialisation, the dial and the hang-up.
  std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                        std::uint16_t outQueue) override {
    const std::int16_t id = RoutingCommDriver::OpenComm(name, inQueue, outQueue);
    // The driver is asked for its reason straight after the failed open, before a later open can
    // replace it.
    refusals.push_back(id < 0 ? OpenRefusal() : std::string());
    return id;
  }
};

// The initialisation "ATE0", then one function that dials "ATDT1,2;".
const char* const kProfile =
    "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nDialSuffix=;\r\n"
    "WaitStart=0\r\nWaitNumber=25\r\nWaitComma=300\r\n[Funktionen]\r\nRuf=1,2\r\n";

class NetworkRunTest : public test::WindowTest {
 protected:
  void Start(const std::string& address, std::chrono::milliseconds connectBudget,
             const std::string& profile = kProfile) {
    ASSERT_EQ(symlink(address.c_str(), dir.Path("COM1").c_str()), 0);
    dir.Write("Dralvent.INI", profile);
    recording = &UseDriver<RecordingDriver>(dir.Dir(), CancelRequested, connectBudget);
    StartWindow(dir.Dir());
  }

  std::string Status() const { return form->statusBar->currentMessage().toStdString(); }

  test::TempDir dir;
  RecordingDriver* recording = nullptr;
};

TEST_F(NetworkRunTest, ARunThroughSer2netDialsEndsOnOkAndHangsUp) {
  test::ModemSim sim(dir.Dir(), {"--pause-ms", "0"}, "modem");
  test::Ser2net server(dir.Dir(), dir.Path("modem"));
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(server.Ready());
  Start(server.TelnetAddress(), kConnectBudget);
  EXPECT_EQ(FromQ(form->responseLbl->text()), "OK");
  EXPECT_NE(Status().find("COM1 \u2192 " + server.TelnetAddress()), std::string::npos) << Status();
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_FALSE(form->Busy);
  EXPECT_EQ(test::Texts(sim.AwaitReceived(3, 2s)),
            (std::vector<std::string>{"ATE0", "ATDT1,2;", "ATH"}));
  EXPECT_EQ(recording->refusals, (std::vector<std::string>{"", "", ""}));
}

TEST_F(NetworkRunTest, APressDuringTheConnectionAttemptEndsItAndTheHangUpIsStillTried) {
  test::SilentListener silent;
  const std::string address = silent.Address("rfc2217");
  Start(address, 1000ms);
  const std::string noAnswer =
      "No answer to the line settings from " + address + " within 1000 ms.";
  ASSERT_EQ(recording->refusals, (std::vector<std::string>{noAnswer}));
  bool busyAtPress = false;
  QTimer::singleShot(300, form.get(), [&] {
    busyAtPress = form->Busy;
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_TRUE(busyAtPress);
  EXPECT_FALSE(form->Busy);
  EXPECT_EQ(FromQ(form->SetBtn->text()), "&Einstellen");
  EXPECT_EQ(
      recording->refusals,
      (std::vector<std::string>{noAnswer, "Connection to " + address + " cancelled.", noAnswer}));
  EXPECT_EQ(silent.Connections(), 3);
}

TEST_F(NetworkRunTest, AServerStoppedDuringTheDialEndsTheWaitAndTheStatusLineSaysWhy) {
  test::ModemSim sim(dir.Dir(), {"--silent"}, "modem");
  test::Ser2net server(dir.Dir(), dir.Path("modem"));
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(server.Ready());
  std::string longWait = kProfile;
  // 13 is the length of "WaitComma=300". The one comma in "1,2" now makes the wait longer than 60
  // s, so only the lost connection can end it early.
  longWait.replace(longWait.find("WaitComma=300"), 13, "WaitComma=60000");
  Start(server.TelnetAddress(), kConnectBudget, longWait);
  QTimer::singleShot(300, form.get(), [&] { server.Stop(); });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_FALSE(form->Busy);
  const std::string status = Status();
  // A position of 0 asks that the message begins with this text, not merely that it contains it.
  EXPECT_EQ(status.find("Gesendet: ATDT1,2; \u2013 Verbindung verloren nach "), 0u) << status;
  EXPECT_NE(status.find("Auflegen nicht gesendet: COM1"), std::string::npos) << status;
  // No "ATH" is in the list: with the server gone the hang-up has no way to the modem.
  EXPECT_EQ(test::Texts(sim.Received()), (std::vector<std::string>{"ATE0", "ATDT1,2;"}));
}

// A raw accepter says nothing when it takes a connection: the refusal comes once the
// line is on its way, and the status line says what it says for any port in use.
// Its displays stay as they are for every port that does not open, spoken values too; and
// the modem terminal says what the status line says, not that a connection was lost.
TEST_F(NetworkRunTest, ARawPortInUseByAnotherConnectionIsAPortThatDidNotOpen) {
  test::ModemSim sim(dir.Dir(), {}, "modem");
  test::Ser2net server(dir.Dir(), dir.Path("modem"));
  ASSERT_TRUE(sim.Ready());
  ASSERT_TRUE(server.Ready());
  test::Loopback at(false, server.TcpPort());
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(other, at.Address(), at.Length()), 0);
  QTest::qWait(100);  // until the server has given it the device
  const std::string address = server.TcpAddress();
  Start(address, kConnectBudget);
  const std::string refused = "Nicht gesendet: COM1 (" + address +
                              ") l\u00e4sst sich nicht \u00f6ffnen: Device is already open. " +
                              address + " closed the connection: \"Port already in use\"";
  EXPECT_EQ(Status(), refused);
  EXPECT_EQ(FromQ(form->sendLbl->text()), " ");
  EXPECT_EQ(FromQ(form->responseLbl->text()), "Keine Antwort");
  EXPECT_EQ(form->sendLbl->accessibleDescription(), QString());
  EXPECT_EQ(form->responseLbl->accessibleDescription(), QStringLiteral("Keine Antwort"));

  form->TerminalBtn->click();
  auto* dlg = form->findChild<TTerminalDlg*>("ModemTerminal");
  ASSERT_NE(dlg, nullptr);
  // The server refuses as the connection goes on: the line typed finds it refused.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (dlg->Terminal().Holding()) dlg->Terminal().Send("ATI");
        return !dlg->Terminal().Holding();
      },
      5000));
  const std::string state = dlg->stateLbl->text().toStdString();
  EXPECT_EQ(state.rfind(refused, 0), 0u) << state;
  dlg->close();
  ::close(other);
  EXPECT_TRUE(sim.Received().empty());
}

TEST_F(NetworkRunTest, TheStatusLineNamesTheAddressAndWhyItDidNotOpen) {
  // Nothing listens on a port just found free, so the attempt is refused at once and does not use
  // up its budget.
  const std::string address = "tcp://127.0.0.1:" + std::to_string(test::FreePort());
  Start(address, kConnectBudget);
  // A binding is no missing device: the reason is the driver's, and no link is offered.
  EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + address +
                          ") l\u00e4sst sich nicht \u00f6ffnen: "
                          "Connection refused by " +
                          address + ": nothing listens there.");
  std::vector<int> missing;
  // Connected after the start, so what is collected comes from the run below, whose open fails in
  // the same way.
  QObject::connect(form->statusBar, &StatusBar::DeviceMissing,
                   [&](int port) { missing.push_back(port); });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_TRUE(missing.empty());
}

}  // namespace
}  // namespace zv
