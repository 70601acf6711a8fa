// The main window's status line: what it says after the start, during and after a run, and
// when the port does not open, in real windows against modemsim and the real driver; the
// reasons of every error number it explains; texts it must escape and cut.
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
#include <QLabel>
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/FakeCommDriver.h"
#include "comm/PosixCommDriver.h"
#include "core/AtomicFile.h"
#include "core/CommandLine.h"
#include "core/Shared.h"
#include "support/ModemSim.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "ui/Anschluss.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"
#include "ui/QtText.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

// The initialisation "ATE0" has a budget of 1100 ms; the function dials "ATDT1,2;" with
// 1050 ms plus WaitComma.
std::string Profile(int waitComma, const std::string& function = "Ruf=1,2") {
  return "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nDialSuffix=;\r\n"
         "WaitStart=0\r\nWaitNumber=25\r\nWaitComma=" +
         std::to_string(waitComma) + "\r\n[Funktionen]\r\n" + function + "\r\n";
}

std::string Reason(int error) {
  return std::strerror(error);
}

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorBoxes(false); }

  bool StartWithModem(const std::vector<std::string>& options, int waitComma) {
    std::vector<std::string> all = {"--pause-ms", "0"};
    all.insert(all.end(), options.begin(), options.end());
    sim = std::make_unique<test::ModemSim>(dir.Dir(), all);
    if (!sim->Ready()) return false;
    Start(std::make_unique<PosixCommDriver>(dir.Dir()), Profile(waitComma));
    return true;
  }

  void Start(std::unique_ptr<CommDriver> commDriver, const std::string& profile) {
    form.reset();
    driver = std::move(commDriver);
    dir.Write("Dralvent.INI", profile);
    ParseCommandLine({}, dir.Dir() + "/");
    Settings = TSettings{};
    form = std::make_unique<TMainForm>(dialogs, *driver);
    form->ShiftHeld = [this] { return shift; };
    form->FormCreate();
  }

  std::string Status() const { return form->statusBar->currentMessage().toStdString(); }

  // The device modemsim's link leads to.
  std::string Terminal() const {
    char buf[4096];
    const ssize_t n = readlink(dir.Path("COM1").c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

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
  test::ScriptedDialogs dialogs;
  std::unique_ptr<CommDriver> driver;
  std::unique_ptr<TMainForm> form;
  bool shift = false;
};

const std::string kSeconds = "\\d+,\\d";

TEST_F(StatusLineTest, TheStartSaysTheModemIsReadyAndARunWhatItDialledAndHowItEnded) {
  ASSERT_TRUE(StartWithModem({}, 3000));
  ExpectStatus("Modem bereit \\(COM1 → " +
               QRegularExpression::escape(QString::fromStdString(Terminal())).toStdString() +
               "\\): ATE0 → OK nach " + kSeconds + " s");
  std::string during;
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
  ExpectStatus("Modem antwortet nicht: kein OK in 1,1 s \\(COM1 → .*\\)");
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  // 1050 + 100 ms.
  EXPECT_EQ(Status(), "Gesendet: ATDT1,2; – kein OK in 1,2 s; aufgelegt (ATH gesendet)");
}

TEST_F(StatusLineTest, AnAnswerOtherThanOkIsNamed) {
  ASSERT_TRUE(StartWithModem({"--ok-text", "ERROR"}, 100));
  ExpectStatus("Modem antwortet nicht: kein OK in 1,1 s \\(COM1 → .*\\); letzte Antwort: „ERROR“");
}

TEST_F(StatusLineTest, ACancelSaysAfterHowLong) {
  ASSERT_TRUE(StartWithModem({"--silent"}, 20000));
  QTimer::singleShot(300, form.get(), [&] { QTest::mouseClick(form->SetBtn, Qt::LeftButton); });
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  ExpectStatus("Gesendet: ATDT1,2; – abgebrochen nach 0,[3-9] s; aufgelegt \\(ATH gesendet\\)");
}

TEST_F(StatusLineTest, ADisplayOnlyRunSaysItSentNothingButTheHangUp) {
  ASSERT_TRUE(StartWithModem({}, 100));
  for (bool viaShift : {true, false}) {
    shift = viaShift;
    form->displayOnlyCb->setChecked(!viaShift);
    QTest::mouseClick(form->SetBtn, Qt::LeftButton);
    EXPECT_EQ(Status(), "Nur angezeigt, nicht gesendet: 1,2; aufgelegt (ATH gesendet)");
  }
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
  EXPECT_EQ(Status().substr(0, 35), "Nicht gesendet: COM1 (" + dir.Path("COM1").substr(0, 13));
}

// The link to write by hand is a command to type: a folder with a blank is quoted.
TEST_F(StatusLineTest, TheCommandThatBindsADeviceQuotesTheFolder) {
  const std::string folder = dir.Path("Mein Keller");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), (folder + "/COM1").c_str()), 0);
  dir.Write("Mein Keller/Dralvent.INI", Profile(0));
  driver = std::make_unique<PosixCommDriver>(folder);
  ParseCommandLine({}, folder + "/");
  Settings = TSettings{};
  form = std::make_unique<TMainForm>(dialogs, *driver);
  form->FormCreate();
  const std::string status = Status();
  EXPECT_NE(status.find("(oder ln -sfn /dev/ttyUSB0 '" + folder + "/COM1')"), std::string::npos)
      << status;
}

// A Com whose low 8 bits are 0 names no port: nothing is opened.
// A driver that names no device: the port stands alone, with no arrow to nothing.
TEST_F(StatusLineTest, APortWithoutANamedDeviceStandsAlone) {
  struct Case {
    const char* what;
    const char* answer;
    std::string status;
  };
  const Case cases[] = {
      {"ready", "OK\r\n", "Modem bereit \\(COM1\\): ATE0 → OK nach " + kSeconds + " s"},
      {"silent", "", "Modem antwortet nicht: kein OK in 1,1 s \\(COM1\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fake = std::make_unique<FakeCommDriver>();
    fake->answer = [&c](std::string_view) { return std::string(c.answer); };
    Start(std::move(fake), Profile(0));
    ExpectStatus(c.status);
  }
}

TEST_F(StatusLineTest, AComThatNamesNoPortSaysSo) {
  std::string profile = Profile(0);
  profile.replace(profile.find("Com=1"), 5, "Com=256");
  Start(std::make_unique<FakeCommDriver>(), profile);
  EXPECT_EQ(Status(), "Nicht gesendet: Com=256 nennt keine Schnittstelle (1 bis 255)");
}

// The hook of a device chooser: a missing device is announced, and once a chooser is
// offered the message comes with a button that asks for it; a port that opens takes the
// button away again.
TEST_F(StatusLineTest, AMissingDeviceCallsForTheDeviceChooser) {
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM1").c_str()), 0);
  Start(std::make_unique<PosixCommDriver>(dir.Dir()), Profile(0));
  EXPECT_FALSE(form->statusBar->ChooseButton()->isVisible());
  std::vector<int> missing, asked;
  QObject::connect(form->statusBar, &StatusBar::DeviceMissing,
                   [&](int port) { missing.push_back(port); });
  QObject::connect(form->statusBar, &StatusBar::DeviceChoiceRequested,
                   [&](int port) { asked.push_back(port); });
  form->statusBar->OfferDeviceChoice();
  form->show();
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(missing, std::vector<int>{1});
  QPushButton* choose = form->statusBar->ChooseButton();
  ASSERT_TRUE(choose->isVisible());
  EXPECT_EQ(choose->text().toStdString(), "Anschluss …");
  EXPECT_LE(choose->geometry().right(), form->statusBar->width() - 1);
  EXPECT_GE(choose->width(), choose->fontMetrics().horizontalAdvance(choose->text()));
  // The button opens the device chooser; cancelled, it changes nothing.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* chooser = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget()))
      chooser->reject();
  });
  closer.start(5);
  QTest::mouseClick(choose, Qt::LeftButton);
  closer.stop();
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_EQ(std::string(std::filesystem::read_symlink(dir.Path("COM1"))), dir.Path("gone"));
  // Bound now: the next run's port opens.
  ASSERT_EQ(unlink(dir.Path("COM1").c_str()), 0);
  sim = std::make_unique<test::ModemSim>(dir.Dir(), std::vector<std::string>{"--pause-ms", "0"});
  ASSERT_TRUE(sim->Ready());
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  ExpectStatus("Gesendet: .*");
  EXPECT_FALSE(choose->isVisible());
  EXPECT_EQ(missing.size(), 1u);
}

TEST_F(StatusLineTest, APortHeldByAnotherProgramNamesTheProcess) {
  ASSERT_TRUE(StartWithModem({}, 0));
  UniqueFd held(::open(dir.Path("COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(flock(held.Get(), LOCK_EX | LOCK_NB), 0);
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + dir.Path("COM1") + " → " + Terminal() +
                          ") lässt sich nicht öffnen: " + Reason(EWOULDBLOCK) +
                          ". Belegt von Prozess " + std::to_string(getpid()) + " (" + self + ")");
}

// Each error number the line explains, through a driver that reports it, with a device
// file of the test's own for the group.
struct ErrnoCase {
  const char* name;
  int error;
  bool console;
  std::string tail;              // after "lässt sich nicht öffnen: " or the whole text
  const char* device = nullptr;  // instead of a file of the test's own
};

void PrintTo(const ErrnoCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusErrnoTest : public StatusLineTest, public ::testing::WithParamInterface<ErrnoCase> {};

TEST_P(StatusErrnoTest, EachReasonComesWithItsRemedy) {
  const ErrnoCase& c = GetParam();
  const std::string device = c.device != nullptr ? c.device : dir.Write("ttyUSB7", "");
  const group* dialout = getgrnam("dialout");
  const gid_t gid = dialout != nullptr ? dialout->gr_gid : 20;
  if (c.device == nullptr) {
    // Another user's, so that only the group could let the process in; a normal user
    // keeps the file, which changes no remedy but the group's.
    if (geteuid() == 0)
      ASSERT_EQ(chown(device.c_str(), 4000321, gid), 0);
    else if (c.tail == "group")
      GTEST_SKIP() << "needs root to give the device to another user";
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  }
  const group* g = getgrgid(gid);
  const std::string groupName = g != nullptr ? g->gr_name : "";
  auto fake = std::make_unique<FakeCommDriver>();
  fake->openResult = -10;
  fake->lastOpen = {device, c.error, c.console};
  Start(std::move(fake), Profile(0));
  const std::string bind =
      ". Abhilfe: mit „Anschluss …“ ein Gerät für COM1 wählen (oder ln -sfn "
      "/dev/ttyUSB0 " +
      dir.Path("COM1") + ")";
  std::string expected = c.tail;
  if (expected == "group")
    expected = ". Abhilfe: der Gruppe " + groupName + " beitreten (sudo usermod -aG " + groupName +
               " $USER) und neu anmelden";
  if (expected == "bind") expected = bind;
  if (expected == "uart")
    expected = ". Hinter " + device + " steckt kein serieller Baustein" + bind;
  if (expected == "fuser")
    expected = ". Ein anderes Programm hält ihn (fuser -v " + device + " zeigt es)";
  if (c.console) {
    EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + device +
                            ") ist die Systemkonsole und dient nicht als Modemanschluss" + bind);
    return;
  }
  const std::string reason =
      c.error != 0 ? Reason(c.error) : "Hardware not available (locked by another device).";
  EXPECT_EQ(Status(),
            "Nicht gesendet: COM1 (" + device + ") lässt sich nicht öffnen: " + reason + expected);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StatusErrnoTest,
    ::testing::Values(
        ErrnoCase{"EACCES", EACCES, false, "group"}, ErrnoCase{"EPERM", EPERM, false, "group"},
        ErrnoCase{"EBUSY", EBUSY, false, "fuser"},
        ErrnoCase{"EWOULDBLOCK", EWOULDBLOCK, false, "fuser"},
        ErrnoCase{"ENOENT", ENOENT, false, "bind"}, ErrnoCase{"ENODEV", ENODEV, false, "bind"},
        ErrnoCase{"ENXIO", ENXIO, false, "bind"}, ErrnoCase{"EIO", EIO, false, "bind"},
        ErrnoCase{"EIO_NoUart", EIO, false, "uart", "/dev/ttyS3"},
        ErrnoCase{"ENOTTY", ENOTTY, false, "bind"}, ErrnoCase{"EISDIR", EISDIR, false, ""},
        ErrnoCase{"NoNumber", 0, false, ""}, ErrnoCase{"Console", 0, true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A pseudo-terminal that refuses as busy while no process has it open was left locked by
// one that ended: the text says so and what clears it.
TEST_F(StatusLineTest, APseudoTerminalLeftLockedByAnEndedProcessSaysWhatClearsIt) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const UniqueFd masterSide(master);
  ::close(slave);  // only the master holds it, as modemsim's side does
  auto fake = std::make_unique<FakeCommDriver>();
  fake->openResult = -10;
  fake->lastOpen = {name, EBUSY, false};
  Start(std::move(fake), Profile(0));
  EXPECT_EQ(Status(), "Nicht gesendet: COM1 (" + std::string(name) +
                          ") lässt sich nicht öffnen: " + Reason(EBUSY) +
                          ". Kein Prozess hält das Pseudoterminal offen: ein beendeter Prozess "
                          "hat es gesperrt hinterlassen, und die Sperre bleibt, bis das Programm "
                          "auf seiner anderen Seite (etwa modemsim) neu startet");
}

// The remedy for a refused open follows from who may use the device by its mode and ACL:
// the groups come from the group database, the user is one of the test's own.
TEST(AccessRemedyTest, FollowsFromOwnerGroupModeAclAndMembership) {
  // The database's entries live in one buffer: take each number before the next look-up.
  const auto gidOf = [](const char* name) -> std::optional<gid_t> {
    const group* g = getgrnam(name);
    return g != nullptr ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
  };
  const std::optional<gid_t> dialoutId = gidOf("dialout"), uucpId = gidOf("uucp"),
                             ttyId = gidOf("tty");
  const passwd* nobodyEntry = getpwnam("nobody");
  if (!dialoutId || !uucpId || !ttyId || nobodyEntry == nullptr)
    GTEST_SKIP() << "needs the groups dialout, uucp, tty and the user nobody";
  const gid_t dialout = *dialoutId, uucp = *uucpId, tty = *ttyId;
  const uid_t nobody = nobodyEntry->pw_uid;
  constexpr uid_t kUnknownUser = 4000321;
  constexpr gid_t kUnknownGroup = 4000322;
  const auto file = [](uid_t owner, gid_t gid, mode_t mode) {
    FileFacts f;
    f.owner = owner;
    f.group = gid;
    f.ownerBits = (mode >> 6) & 7;
    f.groupBits = (mode >> 3) & 7;
    f.otherBits = mode & 7;
    return f;
  };
  const auto user = [](std::vector<gid_t> session, std::vector<gid_t> member) {
    return UserFacts{1000, "ich", std::move(session), std::move(member)};
  };
  const std::string rights = ". Abhilfe: Lese- und Schreibrecht für /dev/ttyUSB0 verschaffen ";
  const std::string rootOwned =
      ". /dev/ttyUSB0 gehört noch root:root: ein eben angestecktes Gerät bekommt seine Rechte "
      "erst nach einem Moment, gleich noch einmal versuchen";
  FileFacts acl = file(0, 0, 0600);
  acl.users = {{nobody, 6}, {kUnknownUser, 6}};
  acl.mask = 6;
  FileFacts masked = acl;  // the mask takes the write right from the named users
  masked.mask = 4;
  FileFacts aclGroup = file(0, 0, 0600);
  aclGroup.groups = {{dialout, 6}};
  aclGroup.mask = 6;
  struct Case {
    const char* what;
    std::optional<FileFacts> file;
    UserFacts user;
    std::string remedy;
  };
  const Case cases[] = {
      {"not in the group", file(0, dialout, 0660), user({}, {}),
       ". Abhilfe: der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden"},
      {"joined, not logged in anew", file(0, uucp, 0660), user({}, {uucp}),
       ". Abhilfe: neu anmelden (der Benutzer steht schon in der Gruppe uucp, sie gilt erst nach "
       "einer neuen Anmeldung)"},
      {"in the group, which may not write", file(0, dialout, 0640), user({dialout}, {dialout}),
       rights + "(Besitzer root, Gruppe dialout, Rechte rw-r-----)"},
      {"in the group and still refused", file(0, dialout, 0660), user({dialout}, {dialout}),
       rights + "(Besitzer root, Gruppe dialout, Rechte rw-rw----)"},
      {"a group that may not use it", file(0, tty, 0620), user({}, {}),
       rights + "(Besitzer root, Gruppe tty, Rechte rw--w----)"},
      {"unnamed owner and group", file(kUnknownUser, kUnknownGroup, 0600), user({}, {}),
       rights + "(Besitzer 4000321, Gruppe 4000322, Rechte rw-------)"},
      {"root's alone, udev not done", file(0, 0, 0600), user({}, {}), rootOwned},
      {"an access list", acl, user({}, {}),
       rootOwned + ". Die Zugriffsliste des Geräts lässt nur nobody, 4000321 zu"},
      {"an access list's mask", masked, user({}, {}), rootOwned},
      {"a group the access list names", aclGroup, user({}, {}),
       ". Abhilfe: der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden"},
      {"unknown", std::nullopt, user({}, {}),
       ". Abhilfe: Lese- und Schreibrecht für /dev/ttyUSB0 verschaffen"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccessRemedy("/dev/ttyUSB0", c.file, c.user).toStdString(), c.remedy) << c.what;
}

// A watched exchange that opened COM1, as the real exchanges tell it.
ExchangeOutcome Told(const char* line, WaitEnd end, std::int32_t elapsed) {
  ExchangeOutcome o;
  o.watched = true;
  o.port = 1;
  o.opened = true;
  o.line = line;
  o.end = end;
  o.elapsedMs = elapsed;
  o.budget = 8000;
  return o;
}

// What the line says of ends that only a far side that misbehaves brings: a device that
// went away, a connection lost, a line left without its CR, a hang-up whose write failed.
TEST(StatusLineEndsTest, EachEndIsSaidAsWhatItWas) {
  ExchangeOutcome fragment = Told("AT&FX3\r", WaitEnd::TimeUp, 8001);
  fragment.answers = {{"", {}}};
  fragment.unfinished = "OK";
  ExchangeOutcome gone = Told("ATDT1\r", WaitEnd::Lost, 300);
  gone.lossReason = "the device hung up";
  ExchangeOutcome lost = gone;
  lost.device = "tcp://192.0.2.7:7000";
  lost.lossReason = "the far side closed the connection";
  const ExchangeOutcome ok = Told("ATDT1\r", WaitEnd::Ok, 300);
  ExchangeOutcome hangUpFailed = Told("ATH\r", WaitEnd::Cancel, 0);
  hangUpFailed.writeError = "I/O error during communication with parallel device.";
  ExchangeOutcome hangUpNotOpened = hangUpFailed;
  hangUpNotOpened.opened = false;
  hangUpNotOpened.end = WaitEnd::NotOpened;
  struct Case {
    const char* what;
    ExchangeOutcome first;
    std::optional<ExchangeOutcome> hangUp;  // none: the first is the initialisation
    const char* said;
  };
  const Case cases[] = {
      {"init fragment", fragment, std::nullopt,
       "Modem antwortet nicht: kein OK in 8,0 s (COM1); Zeile ohne abschließendes CR: „OK“"},
      {"init gone", gone, std::nullopt,
       "COM1: Gerät während des Wartens getrennt nach 0,3 s (the device hung up)"},
      {"init lost", lost, std::nullopt,
       "Verbindung verloren nach 0,3 s (COM1 → tcp://192.0.2.7:7000): the far side closed the "
       "connection"},
      {"dial gone", gone, hangUpNotOpened,
       "Gesendet: ATDT1 – COM1: Gerät während des Wartens getrennt nach 0,3 s (the device hung "
       "up); Auflegen nicht gesendet: COM1 lässt sich nicht öffnen"},
      {"dial lost", lost, hangUpNotOpened,
       "Gesendet: ATDT1 – Verbindung verloren nach 0,3 s: the far side closed the connection; "
       "Auflegen nicht gesendet: COM1 lässt sich nicht öffnen"},
      {"hang-up failed", ok, hangUpFailed,
       "Gesendet: ATDT1 – OK nach 0,3 s; Auflegen fehlgeschlagen: I/O error during "
       "communication with parallel device."},
  };
  for (const Case& c : cases) {
    QWidget window;
    StatusBar bar(window, 380);
    StatusLine line(bar);
    if (c.hangUp) {
      line.Dialling(c.first.line);
      line.Told(c.first);
      line.Told(*c.hangUp);
    } else {
      line.InitStarting(1);
      line.Told(c.first);
    }
    EXPECT_EQ(bar.currentMessage().toStdString(), c.said) << c.what;
  }
}

TEST(EscapedAndCutTest, EscapesControlCharactersAndCutsInTheMiddle) {
  EXPECT_EQ(EscapedAndCutText("AT&FX3\r\n\t\x01\x7F\x81").toStdString(),
            "AT&FX3\\r\\n\\t\\x01\\x7F\\x81");
  EXPECT_EQ(EscapedAndCutText("\xE4\xDF").toStdString(), "äß");
  const QString cut = EscapedAndCut(QString(200, u'a') + u'b', 21);
  EXPECT_EQ(cut.size(), 21);
  EXPECT_EQ(cut, QString(10, u'a') + QChar(0x2026) + QString(9, u'a') + u'b');
  EXPECT_EQ(EscapedAndCut(QString(21, u'x'), 21), QString(21, u'x'));
}

TEST(EscapedAndCutTest, SecondsHaveOneDecimalAndADecimalComma) {
  const std::pair<std::int32_t, const char*> cases[] = {{0, "0,0"},   {49, "0,0"},   {50, "0,1"},
                                                        {300, "0,3"}, {8000, "8,0"}, {1149, "1,1"},
                                                        {-5, "0,0"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(Seconds(ms).toStdString(), text) << ms;
}

}  // namespace
}  // namespace zv
