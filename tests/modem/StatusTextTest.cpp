// What the status line says, without a window or a modem: each outcome, with the program's
// folder and the facts of its device, against the text it becomes; the reasons of every
// error number it explains with their remedies; texts it must escape and cut.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "modem/StatusText.h"
#include "ports/PortDevice.h"
#include "support/PortFailures.h"
#include "support/TempDir.h"

namespace zv {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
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

using test::Refused;  // an exchange whose COM1 at device did not open

FileFacts File(uid_t owner, gid_t gid, mode_t mode) {
  FileFacts f;
  f.owner = owner;
  f.group = gid;
  f.ownerBits = (mode >> 6) & 7;
  f.groupBits = (mode >> 3) & 7;
  f.otherBits = mode & 7;
  return f;
}

struct Said {
  const char* what;
  std::string text;  // what the wording gave
  std::string said;  // what it must be
};

void ExpectEach(const std::vector<Said>& cases) {
  for (const Said& c : cases) EXPECT_EQ(c.text, c.said) << c.what;
}

// What the start, each run and each hang-up say, of every way a wait ends: the ends that
// only a far side that misbehaves brings among them (a device that went away, a
// connection lost, a line left without its CR, a hang-up whose write failed).
TEST(StatusTextTest, EachOutcomeIsSaidAsWhatItWas) {
  const test::TempDir dir;
  const std::string terminal = RealPath(dir.Write("ttyUSB0", ""));
  ASSERT_EQ(symlink(terminal.c_str(), dir.Path("COM1").c_str()), 0);
  ExchangeOutcome ready = Told("ATE0\r", WaitEnd::Ok, 120);
  ExchangeOutcome readyAtDevice = ready;
  readyAtDevice.device = dir.Path("COM1");
  ExchangeOutcome silent = Told("ATE0\r", WaitEnd::TimeUp, 1100);
  silent.budget = 1100;
  ExchangeOutcome error = silent;
  error.answers = {{"ATE0", {}}, {"ERROR", {}}, {"", {}}};
  ExchangeOutcome readError = Told("ATE0\r", WaitEnd::ReceiveError, 50);
  ExchangeOutcome initWriteError = Told("ATE0\r", WaitEnd::Ok, 10);
  initWriteError.writeError = "Write error.";
  ExchangeOutcome fragment = Told("AT&FX3\r", WaitEnd::TimeUp, 8001);
  fragment.answers = {{"", {}}};
  fragment.unfinished = "OK";
  ExchangeOutcome gone = Told("ATDT1\r", WaitEnd::Lost, 300);
  gone.lossReason = "the device hung up";
  ExchangeOutcome lost = gone;
  lost.device = "tcp://192.0.2.7:7000";
  lost.lossReason = "the far side closed the connection";
  const ExchangeOutcome ok = Told("ATDT1\r", WaitEnd::Ok, 300);
  ExchangeOutcome dialSilent = Told("ATDT1,2;\r", WaitEnd::TimeUp, 1150);
  dialSilent.budget = 1150;
  const ExchangeOutcome hungUp = Told("ATH\r", WaitEnd::Ok, 20);
  ExchangeOutcome hangUpFailed = Told("ATH\r", WaitEnd::Cancel, 0);
  hangUpFailed.writeError = "I/O error during communication with parallel device.";
  ExchangeOutcome hangUpNotOpened = hangUpFailed;
  hangUpNotOpened.opened = false;
  hangUpNotOpened.end = WaitEnd::NotOpened;
  const std::string kCommand = "&1\x01\t" + std::string(200, '7');
  ExpectEach({
      {"starting", StartingText(dir.Dir() + "/", 1),
       "Modem wird initialisiert … (COM1 → " + terminal + ")"},
      {"starting without a port", StartingText(dir.Dir(), 0), "Modem wird initialisiert … (COM0)"},
      // A driver that names no device: the port stands alone, with no arrow to nothing.
      {"ready", InitText(ready), "Modem bereit (COM1): ATE0 → OK nach 0,1 s"},
      {"ready at a device", InitText(readyAtDevice),
       "Modem bereit (COM1 → " + terminal + "): ATE0 → OK nach 0,1 s"},
      {"silent", InitText(silent), "Modem antwortet nicht: kein OK in 1,1 s (COM1)"},
      {"an answer other than OK", InitText(error),
       "Modem antwortet nicht: kein OK in 1,1 s (COM1); letzte Antwort: „ERROR“"},
      {"init cancelled", InitText(Told("ATE0\r", WaitEnd::Cancel, 300)),
       "Initialisierung abgebrochen nach 0,3 s (COM1)"},
      {"init read error", InitText(readError),
       "Modem antwortet nicht: kein OK in 8,0 s (COM1); Fehler beim Lesen der Antwort"},
      {"init write error", InitText(initWriteError),
       "Modem bereit (COM1): ATE0 → OK nach 0,0 s; Schreibfehler: Write error."},
      {"init fragment", InitText(fragment),
       "Modem antwortet nicht: kein OK in 8,0 s (COM1); Zeile ohne abschließendes CR: „OK“"},
      {"init gone", InitText(gone),
       "COM1: Gerät während des Wartens getrennt nach 0,3 s (the device hung up)"},
      {"init lost", InitText(lost),
       "Verbindung verloren nach 0,3 s (COM1 → tcp://192.0.2.7:7000): the far side closed the "
       "connection"},
      {"dialling", DiallingText("ATDT1,2;\r"), "Wählt ATDT1,2; – abbrechen mit Esc oder „Abbruch“"},
      // "&" stays itself, control bytes become escapes, a long line is cut in its middle.
      {"dialling a long line with control bytes", DiallingText("ATDT" + kCommand + "\r"),
       "Wählt ATDT&1\\x01\\t" + std::string(47, '7') + "…" + std::string(60, '7') +
           " – abbrechen mit Esc oder „Abbruch“"},
      {"dial ok", RunText(Told("ATDT1,2;\r", WaitEnd::Ok, 300), hungUp),
       "Gesendet: ATDT1,2; – OK nach 0,3 s; aufgelegt (ATH gesendet)"},
      {"dial silent", RunText(dialSilent, hungUp),
       "Gesendet: ATDT1,2; – kein OK in 1,2 s; aufgelegt (ATH gesendet)"},
      {"dial cancelled", RunText(Told("ATDT1,2;\r", WaitEnd::Cancel, 340), hungUp),
       "Gesendet: ATDT1,2; – abgebrochen nach 0,3 s; aufgelegt (ATH gesendet)"},
      {"dial read error", RunText(Told("ATDT1\r", WaitEnd::ReceiveError, 300), hungUp),
       "Gesendet: ATDT1 – Fehler beim Lesen nach 0,3 s; aufgelegt (ATH gesendet)"},
      {"dial without its CR", RunText(Told("ATDT1", WaitEnd::Ok, 300), hungUp),
       "Gesendet: ATDT1 – OK nach 0,3 s (zu lang: ohne abschließendes CR); aufgelegt (ATH "
       "gesendet)"},
      {"dial gone", RunText(gone, hangUpNotOpened),
       "Gesendet: ATDT1 – COM1: Gerät während des Wartens getrennt nach 0,3 s (the device hung "
       "up); Auflegen nicht gesendet: COM1 lässt sich nicht öffnen"},
      {"dial lost", RunText(lost, hangUpNotOpened),
       "Gesendet: ATDT1 – Verbindung verloren nach 0,3 s: the far side closed the connection; "
       "Auflegen nicht gesendet: COM1 lässt sich nicht öffnen"},
      {"hang-up failed", RunText(ok, hangUpFailed),
       "Gesendet: ATDT1 – OK nach 0,3 s; Auflegen fehlgeschlagen: I/O error during "
       "communication with parallel device."},
      {"showing", ShowingText(), "Zeigt den Befehl nur an (wird nicht gesendet)"},
      {"display only", ShownOnlyText("1,2", hungUp),
       "Nur angezeigt, nicht gesendet: 1,2; aufgelegt (ATH gesendet)"},
  });
}

// Each error number the line explains, with a device file of the test's own; the rights
// the remedy follows from come in as facts: another user's file that only a group may use.
TEST(StatusTextTest, EachReasonComesWithItsRemedy) {
  const test::TempDir dir;
  const std::string device = dir.Write("ttyUSB7", "");
  const group* dialout = getgrnam("dialout");
  const gid_t gid = dialout != nullptr ? dialout->gr_gid : 20;
  const group* g = getgrgid(gid);
  const std::string groupName = g != nullptr ? g->gr_name : std::to_string(gid);
  std::vector<std::string> asked;
  const PortPlace place{dir.Dir() + "/", 1, [&](const std::string& d) {
                          asked.push_back(d);
                          return AccessFacts{File(4000321, gid, 0660), {1000, "ich", {}, {}}};
                        }};
  const std::string bind =
      ". Abhilfe: mit „Anschluss …“ ein Gerät für COM1 wählen (oder ln -sfn /dev/ttyUSB0 " +
      dir.Path("COM1") + ")";
  const std::string groupRemedy = ". Abhilfe: der Gruppe " + groupName +
                                  " beitreten (sudo usermod -aG " + groupName +
                                  " $USER) und neu anmelden";
  const auto notOpened = [&](const std::string& at, int error) {
    return "Nicht gesendet: COM1 (" + at + ") lässt sich nicht öffnen: " + Reason(error);
  };
  const auto refused = [&](int error) { return NotOpenedText(Refused(device, error), place); };
  ExchangeOutcome noNumber = Refused(device, 0);
  noNumber.openError = "Hardware not available (locked by another device).";
  ExchangeOutcome console = Refused(device, 0);
  console.console = true;
  ExpectEach({
      {"EACCES", refused(EACCES), notOpened(device, EACCES) + groupRemedy},
      {"EPERM", refused(EPERM), notOpened(device, EPERM) + groupRemedy},
      {"EBUSY", refused(EBUSY),
       notOpened(device, EBUSY) + ". Ein anderes Programm hält ihn (fuser -v " + device +
           " zeigt es)"},
      {"EWOULDBLOCK", refused(EWOULDBLOCK),
       notOpened(device, EWOULDBLOCK) + ". Ein anderes Programm hält ihn (fuser -v " + device +
           " zeigt es)"},
      {"ENOENT", refused(ENOENT), notOpened(device, ENOENT) + bind},
      {"ENODEV", refused(ENODEV), notOpened(device, ENODEV) + bind},
      {"ENXIO", refused(ENXIO), notOpened(device, ENXIO) + bind},
      {"EIO", refused(EIO), notOpened(device, EIO) + bind},
      {"EIO_NoUart", NotOpenedText(Refused("/dev/ttyS3", EIO), place),
       notOpened("/dev/ttyS3", EIO) + ". Hinter /dev/ttyS3 steckt kein serieller Baustein" + bind},
      {"ENOTTY", refused(ENOTTY), notOpened(device, ENOTTY) + bind},
      {"EISDIR", refused(EISDIR), notOpened(device, EISDIR)},
      {"NoNumber", NotOpenedText(noNumber, place),
       "Nicht gesendet: COM1 (" + device +
           ") lässt sich nicht öffnen: Hardware not available (locked by another device)."},
      {"Console", NotOpenedText(console, place),
       "Nicht gesendet: COM1 (" + device +
           ") ist die Systemkonsole und dient nicht als Modemanschluss" + bind},
  });
  // Only the refusals by the rights read them.
  EXPECT_EQ(asked, (std::vector<std::string>{RealPath(device), RealPath(device)}));
}

// What the port's entry in the program folder is, and who holds the device, is told too.
TEST(StatusTextTest, APortThatDidNotOpenSaysWhereItLeadsAndWhoHoldsIt) {
  const test::TempDir dir;
  const std::string terminal = RealPath(dir.Write("ttyUSB0", ""));
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM1").c_str()), 0);
  ASSERT_EQ(symlink(terminal.c_str(), dir.Path("COM3").c_str()), 0);
  const PortPlace place{dir.Dir() + "/", 1, nullptr};
  ExchangeOutcome held = Refused(dir.Path("COM3"), EWOULDBLOCK);
  held.port = 3;
  held.holder = LockHolder{4711, "minicom"};
  ExchangeOutcome named = Refused("", ENOENT);  // the driver named no device
  named.port = 2;
  ExchangeOutcome noPort;
  noPort.line = "ATE0\r";
  // A pseudo-terminal that refuses as busy while no process has it open was left locked
  // by one that ended: the text says so and what clears it.
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);  // only the master holds it, as modemsim's side does
  const std::string pseudoTerminal =
      NotOpenedText(Refused(name, EBUSY), {dir.Dir() + "/", 1, nullptr});
  ::close(master);
  ExpectEach({
      {"a dangling link", NotOpenedText(Refused(dir.Path("COM1"), ENOENT), place),
       "Nicht gesendet: COM1 (" + dir.Path("COM1") + " → " + dir.Path("gone") +
           " (fehlt)) lässt sich nicht öffnen: " + Reason(ENOENT) +
           ". Abhilfe: mit „Anschluss …“ ein Gerät für COM1 wählen (oder ln -sfn /dev/ttyUSB0 " +
           dir.Path("COM1") + ")"},
      // The link to write by hand is a command to type: a folder with a blank is quoted.
      {"a folder with a blank",
       NotOpenedText(Refused("/opt/Mein Keller/COM1", ENOENT), {"/opt/Mein Keller", 1, nullptr}),
       "Nicht gesendet: COM1 (/opt/Mein Keller/COM1) lässt sich nicht öffnen: " + Reason(ENOENT) +
           ". Abhilfe: mit „Anschluss …“ ein Gerät für COM1 wählen (oder ln -sfn /dev/ttyUSB0 "
           "'/opt/Mein Keller/COM1')"},
      {"held by a process", NotOpenedText(held, place),
       "Nicht gesendet: COM3 (" + dir.Path("COM3") + " → " + terminal +
           ") lässt sich nicht öffnen: " + Reason(EWOULDBLOCK) +
           ". Belegt von Prozess 4711 (minicom)"},
      {"no device named", NotOpenedText(named, place),
       "Nicht gesendet: COM2 (/dev/ttyS1) lässt sich nicht öffnen: " + Reason(ENOENT) +
           ". Abhilfe: mit „Anschluss …“ ein Gerät für COM2 wählen (oder ln -sfn /dev/ttyUSB0 " +
           dir.Path("COM2") + ")"},
      // A Com whose low 8 bits are 0 names no port: nothing is opened.
      {"a Com that names no port", NotOpenedText(noPort, {dir.Dir(), 512, nullptr}),
       "Nicht gesendet: Com=512 nennt keine Schnittstelle (1 bis 255)"},
      {"a pseudo-terminal left locked", pseudoTerminal,
       "Nicht gesendet: COM1 (" + std::string(name) +
           ") lässt sich nicht öffnen: " + Reason(EBUSY) +
           ". Kein Prozess hält das Pseudoterminal offen: ein beendeter Prozess hat es gesperrt "
           "hinterlassen, und die Sperre bleibt, bis das Programm auf seiner anderen Seite (etwa "
           "modemsim) neu startet"},
  });
}

// Batch S has no status line: it writes one line on standard error for a port that did
// not open, a connection or a device lost during a wait, and a Com that names no port.
TEST(StatusTextTest, BatchSaysOnStandardErrorWhatTheWindowWouldShow) {
  ExchangeOutcome refused = Refused("/opt/Keller/COM1", ENOENT);
  refused.openError = "Hardware not available (locked by another device).";
  ExchangeOutcome held = refused;
  held.openErrno = EBUSY;
  held.holder = LockHolder{4711, "minicom"};
  ExchangeOutcome gone = Told("ATDT1\r", WaitEnd::Lost, 300);
  gone.device = "/dev/ttyUSB0";
  gone.lossReason = "the device hung up";
  ExchangeOutcome lost = gone;
  lost.device = "tcp://192.0.2.7:7000";
  lost.lossReason = "the far side closed the connection";
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);  // only the master holds it, as modemsim's side does
  ExchangeOutcome leftLocked = Refused(name, EBUSY);
  leftLocked.openError = refused.openError;
  const std::string leftLockedLine = BatchNotOpenedLine(leftLocked, name);
  ::close(master);
  const std::string notOpened =
      "Nichts gesendet: %s kann nicht geöffnet werden (Hardware not "
      "available (locked by another device).)";
  const auto at = [&](const std::string& device) {
    std::string line = notOpened;
    return line.replace(line.find("%s"), 2, device);
  };
  ExpectEach({
      {"not opened", BatchNotOpenedLine(refused, "/opt/Keller/COM1"), at("/opt/Keller/COM1")},
      {"named by the port alone", BatchNotOpenedLine(refused, "COM1:"), at("COM1:")},
      {"held by a process", BatchNotOpenedLine(held, "/opt/Keller/COM1"), at("/opt/Keller/COM1")},
      {"a pseudo-terminal left locked", leftLockedLine,
       at(name) +
           ". Kein Prozess hält das Pseudoterminal offen: ein beendeter Prozess hat es gesperrt "
           "hinterlassen, und die Sperre bleibt, bis das Programm auf seiner anderen Seite (etwa "
           "modemsim) neu startet"},
      {"a device gone", BatchLostLine(gone),
       "/dev/ttyUSB0: Gerät während des Wartens getrennt (the device hung up)"},
      {"a connection lost", BatchLostLine(lost),
       "Verbindung zu tcp://192.0.2.7:7000 verloren (the far side closed the connection)"},
      {"no port", BatchNoPortLine(256),
       "Nichts gesendet: Com=256 nennt keine Schnittstelle (1 bis 255)"},
  });
}

// A missing device is what binding one mends: the chooser is offered for it.
TEST(StatusTextTest, AMissingDeviceIsTheOneThatBindingMends) {
  const test::TempDir dir;
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM1").c_str()), 0);
  ExchangeOutcome console = Refused(dir.Write("tty0", ""), 0);
  console.console = true;
  ExchangeOutcome noPort = Refused("", ENOENT);
  noPort.port = 0;
  const struct {
    const char* what;
    ExchangeOutcome outcome;
    bool missing;
  } cases[] = {
      {"ENOENT", Refused("/dev/ttyUSB9", ENOENT), true},
      {"ENODEV", Refused("/dev/ttyUSB9", ENODEV), true},
      {"ENXIO", Refused("/dev/ttyUSB9", ENXIO), true},
      {"EIO", Refused("/dev/ttyUSB9", EIO), true},
      {"ENOTTY", Refused("/dev/ttyUSB9", ENOTTY), true},
      {"a dangling link refused otherwise", Refused(dir.Path("COM1"), EACCES), true},
      {"the system console", console, true},
      {"EACCES", Refused("/dev/ttyUSB9", EACCES), false},
      {"EBUSY", Refused("/dev/ttyUSB9", EBUSY), false},
      {"no port", noPort, false},
      {"opened", Told("ATE0\r", WaitEnd::Ok, 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceIsMissing(c.outcome), c.missing) << c.what;
}

// The remedy for a refused open follows from who may use the device by its mode and ACL:
// the groups come from the group database, the user is one of the test's own.
TEST(StatusTextTest, TheAccessRemedyFollowsFromOwnerGroupModeAclAndMembership) {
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
  const auto user = [](std::vector<gid_t> session, std::vector<gid_t> member) {
    return UserFacts{1000, "ich", std::move(session), std::move(member)};
  };
  const std::string rights = ". Abhilfe: Lese- und Schreibrecht für /dev/ttyUSB0 verschaffen ";
  const std::string rootOwned =
      ". /dev/ttyUSB0 gehört noch root:root: ein eben angestecktes Gerät bekommt seine Rechte "
      "erst nach einem Moment, gleich noch einmal versuchen";
  FileFacts acl = File(0, 0, 0600);
  acl.users = {{nobody, 6}, {kUnknownUser, 6}};
  acl.mask = 6;
  FileFacts masked = acl;  // the mask takes the write right from the named users
  masked.mask = 4;
  FileFacts aclGroup = File(0, 0, 0600);
  aclGroup.groups = {{dialout, 6}};
  aclGroup.mask = 6;
  struct Case {
    const char* what;
    std::optional<FileFacts> file;
    UserFacts user;
    std::string remedy;
  };
  const Case cases[] = {
      {"not in the group", File(0, dialout, 0660), user({}, {}),
       ". Abhilfe: der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden"},
      {"joined, not logged in anew", File(0, uucp, 0660), user({}, {uucp}),
       ". Abhilfe: neu anmelden (der Benutzer steht schon in der Gruppe uucp, sie gilt erst nach "
       "einer neuen Anmeldung)"},
      {"in the group, which may not write", File(0, dialout, 0640), user({dialout}, {dialout}),
       rights + "(Besitzer root, Gruppe dialout, Rechte rw-r-----)"},
      {"in the group and still refused", File(0, dialout, 0660), user({dialout}, {dialout}),
       rights + "(Besitzer root, Gruppe dialout, Rechte rw-rw----)"},
      {"a group that may not use it", File(0, tty, 0620), user({}, {}),
       rights + "(Besitzer root, Gruppe tty, Rechte rw--w----)"},
      {"unnamed owner and group", File(kUnknownUser, kUnknownGroup, 0600), user({}, {}),
       rights + "(Besitzer 4000321, Gruppe 4000322, Rechte rw-------)"},
      {"root's alone, udev not done", File(0, 0, 0600), user({}, {}), rootOwned},
      {"an access list", acl, user({}, {}),
       rootOwned + ". Die Zugriffsliste des Geräts lässt nur nobody, 4000321 zu"},
      {"an access list's mask", masked, user({}, {}), rootOwned},
      {"a group the access list names", aclGroup, user({}, {}),
       ". Abhilfe: der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden"},
      {"unknown", std::nullopt, user({}, {}),
       ". Abhilfe: Lese- und Schreibrecht für /dev/ttyUSB0 verschaffen"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccessRemedy("/dev/ttyUSB0", c.file, c.user), c.remedy) << c.what;
}

TEST(EscapedAndCutTest, EscapesControlCharactersAndCutsInTheMiddle) {
  EXPECT_EQ(EscapedAndCutText("AT&FX3\r\n\t\x01\x7F\x81"), "AT&FX3\\r\\n\\t\\x01\\x7F\\x81");
  EXPECT_EQ(EscapedAndCutText("\xE4\xDF"), "äß");
  EXPECT_EQ(EscapedAndCut(std::u16string(200, u'a') + u'b', 21),
            std::string(10, 'a') + "…" + std::string(9, 'a') + "b");
  EXPECT_EQ(EscapedAndCut(std::u16string(21, u'x'), 21), std::string(21, 'x'));
  // A path keeps its characters; a byte of no character shows as the widget shows it.
  EXPECT_EQ(EscapedAndCutPath("/dev/B\xC3\xBCro\x1B\xFF"), "/dev/Büro\\x1B\xEF\xBF\xBD");
  // A character beyond the basic plane counts twice, as in the widget, and stays whole.
  EXPECT_EQ(EscapedAndCutPath("\xF0\x9F\x93\x9E" + std::string(19, 'x'), 20),
            "\xF0\x9F\x93\x9E" + std::string(7, 'x') + "…" + std::string(10, 'x'));
}

TEST(EscapedAndCutTest, SecondsHaveOneDecimalAndADecimalComma) {
  const std::pair<std::int32_t, const char*> cases[] = {{0, "0,0"},   {49, "0,0"},   {50, "0,1"},
                                                        {300, "0,3"}, {8000, "8,0"}, {1149, "1,1"},
                                                        {-5, "0,0"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(Seconds(ms), text) << ms;
}

}  // namespace
}  // namespace zv
