// The journal's lines: what each event and each outcome of an exchange becomes in
// Protokoll.txt, and what a journal that cannot be written says.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "journal/Journal.h"
#include "journal/JournalText.h"
#include "support/JournalLines.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Feeds events and hand-built ExchangeOutcome values to a Journal, then reads Protokoll.txt back
// from a temporary folder and compares its lines. Nothing is written until SetOn or SwitchOn;
// after that Next chooses the role that labels the exchanges given to Told, and the role stays
// until the next call of Next. Without such a call the label is WAHL. Lines() checks the process
// number of what it reads, and Texts() builds on it to compare the wording alone. Further tests
// cover the message for a journal that cannot be written, both through the trouble handler and
// straight from JournalTroubleText.
class JournalTest : public ::testing::Test {
 protected:
  JournalTest() : journal(dir.Dir() + "/") {}

  // The journal's lines, each checked for its time stamp and this process.
  std::vector<test::JournalLine> Lines() const {
    // Read yields no value while there is no file, and value_or turns that into no lines.
    const std::vector<test::JournalLine> lines =
        test::JournalLines(dir.Read("Protokoll.txt").value_or(""));
    for (const test::JournalLine& l : lines) EXPECT_EQ(l.pid, getpid()) << l.text;
    return lines;
  }

  // Drops the time stamp and process number, which change from run to run, so that whole lists can
  // be compared. The process check in Lines() still runs.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const test::JournalLine& l : Lines()) texts.push_back(l.text);
    return texts;
  }

  // Must be declared before journal: members are built in this order, and the constructor passes
  // dir.Dir() to journal.
  test::TempDir dir;
  Journal journal;
};

// A watched exchange on COM1 that was written at `written`.
ExchangeOutcome Opened(std::string line, Clock::time_point written) {
  // end and elapsedMs are left for the test to set. The device is a name to be printed and need
  // not exist; budget is the number after "von" in the end line.
  ExchangeOutcome o;
  o.watched = true;
  o.port = 1;
  o.device = "/opt/Keller/COM1";
  o.opened = true;
  o.line = std::move(line);
  o.written = written;
  o.budget = 9000;
  return o;
}

TEST_F(JournalTest, SwitchedOffItWritesNothingAndMakesNoFile) {
  // One call for each of four kinds of event; a file made by any of them would show up in the
  // folder's names.
  const Clock::time_point t = Clock::now();
  journal.Started({dir.Dir() + "/", "Keller", 1});
  journal.FunctionRun("Nacht", "*44#");
  journal.Told(Opened("ATDT*44#\r", t));
  journal.Ended(JournalEnd::Closed);
  EXPECT_FALSE(journal.On());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST_F(JournalTest, ARunThatEndsOnOkWithItsAnswersAndTheHangUp) {
  journal.SetOn(true);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});  // no line of its own
  // Five seconds back, so that a line stamped with the moment of the Told call instead of the
  // event's own time would fail the comparison of stamps.
  const Clock::time_point t = Clock::now() - 5s;
  ExchangeOutcome dial = Opened("ATDT*21*0815#\r", t);
  // The echo, an empty line and the result code. The last answer and the end of the wait share the
  // stamp t + 348 ms, as elapsedMs is counted from the write.
  dial.answers = {{"ATDT*21*0815#", t + 40ms}, {"", t + 41ms}, {"OK", t + 348ms}};
  dial.end = WaitEnd::Ok;
  dial.elapsedMs = 348;
  // Its wait ends after 0 ms, so its sent line and its end line both carry t + 400 ms.
  ExchangeOutcome hangUp = Opened("ATH\r", t + 400ms);
  hangUp.budget = 1000;
  hangUp.end = WaitEnd::Cancel;
  hangUp.elapsedMs = 0;

  // The byte FC is an u umlaut in Latin-1 and must come out as the UTF-8 bytes C3 BC. The literal
  // is split because the hex escape would otherwise take in the "be" that follows.
  journal.FunctionRun(
      "Rufumleitung \xFC"
      "ber Nacht",
      "*21*0815#");
  journal.Next(JournalRole::Dial);
  journal.Told(dial);
  journal.Next(JournalRole::HangUp);
  journal.Told(hangUp);
  journal.Ended(JournalEnd::Closed);

  const std::vector<test::JournalLine> lines = Lines();
  const std::vector<std::string> expected = {
      "FUNKTION \"Rufumleitung \xC3\xBC"
      "ber Nacht\" Befehl \"*21*0815#\"",
      "WAHL > COM1 \"ATDT*21*0815#\\r\"",
      "WAHL < \"ATDT*21*0815#\"",
      "WAHL < \"\"",
      "WAHL < \"OK\"",
      "WAHL Ende OK nach 348 ms von 9000 ms",
      "AUFLEGEN > COM1 \"ATH\\r\"",
      "AUFLEGEN Ende abgebrochen nach 0 ms von 1000 ms",
      "ENDE Fenster geschlossen"};
  ASSERT_EQ(Texts(), expected);
  // Each line carries the time of its event: the write, each answer, the end of the wait.
  const Clock::time_point stamps[] = {t,         t + 40ms,  t + 41ms, t + 348ms,
                                      t + 348ms, t + 400ms, t + 400ms};
  for (std::size_t i = 0; i < std::size(stamps); ++i)
    EXPECT_EQ(lines[i + 1].stamp, JournalTime(stamps[i])) << lines[i + 1].text;
}

TEST_F(JournalTest, EachEndOfTheWaitIsNamedWithItsTimeAndBudget) {
  struct Case {
    WaitEnd end;
    bool watched;
    std::int32_t elapsed;
    const char* line;
  };
  // An elapsed time above the budget, such as 9001 of 9000, is printed as it is and not cut down.
  // watched decides alone whether the remark about unread answers follows.
  const Case cases[] = {
      {WaitEnd::Ok, true, 12, "WAHL Ende OK nach 12 ms von 9000 ms"},
      {WaitEnd::TimeUp, true, 9001, "WAHL Ende Zeit abgelaufen nach 9001 ms von 9000 ms"},
      {WaitEnd::Cancel, true, 300, "WAHL Ende abgebrochen nach 300 ms von 9000 ms"},
      {WaitEnd::ReceiveError, true, 5, "WAHL Ende Lesefehler nach 5 ms von 9000 ms"},
      // A quiet send of batch mode reads no answer.
      {WaitEnd::TimeUp, false, 9002,
       "WAHL Ende Zeit abgelaufen nach 9002 ms von 9000 ms, Antworten nicht gelesen"},
  };
  journal.SetOn(true);
  for (const Case& c : cases) {
    ExchangeOutcome o = Opened("ATDT1\r", Clock::now());
    o.watched = c.watched;
    o.end = c.end;
    o.elapsedMs = c.elapsed;
    journal.Told(o);
  }
  std::vector<std::string> ends;
  // Each outcome here gives a sent line and an end line; the search keeps the end lines, so they
  // match the cases by index.
  for (const std::string& text : Texts())
    if (text.find(" Ende ") != std::string::npos) ends.push_back(text);
  ASSERT_EQ(ends.size(), std::size(cases));
  for (std::size_t i = 0; i < ends.size(); ++i) EXPECT_EQ(ends[i], cases[i].line);
}

// A connection over the network is lost, a device of its own is gone (a pulled adapter).
TEST_F(JournalTest, ALostConnectionOrDeviceIsNamedWithTheDriversReason) {
  struct Case {
    const char* device;  // as the driver's last open names it
    const char* reason;
    const char* line;
  };
  const Case cases[] = {
      {"tcp://192.0.2.7:7000", "the far side closed the connection",
       "WAHL Ende Verbindung verloren nach 350 ms von 9000 ms, Grund \"the far side closed "
       "the connection\", Antworten nicht gelesen"},
      {"/opt/Keller/COM1", "the device hung up",
       "WAHL Ende Ger\xC3\xA4t getrennt nach 350 ms von 9000 ms, Grund \"the device hung up\", "
       "Antworten nicht gelesen"},
  };
  journal.SetOn(true);
  for (const Case& c : cases) {
    ExchangeOutcome o = Opened("ATDT1\r", Clock::now());
    o.device = c.device;
    o.watched = false;
    o.end = WaitEnd::Lost;
    o.elapsedMs = 350;
    o.lossReason = c.reason;
    journal.Told(o);
    // The file grows with every case and is read again as a whole, so the line to check is the
    // last one.
    const std::vector<std::string> texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.line);
  }
}

// A flood of carriage returns is one line with its count; beyond the bound of an
// exchange's lines the journal says how many it left out before the last; the characters
// after the last carriage return are named as what they are.
TEST_F(JournalTest, RowsOfEmptyLinesLinesLeftOutAndAnUnfinishedLineAreOneLineEach) {
  journal.SetOn(true);
  const Clock::time_point t = Clock::now() - 5s;
  ExchangeOutcome o = Opened("AT&FX3\r", t);
  // The third value is how often the line came in a row: 1000000 empty lines become one journal
  // line with that count, while the single empty line at t + 3 ms is written without a count.
  o.answers = {{"", t + 1ms, 1000000}, {"A", t + 2ms}, {"", t + 3ms}, {"B", t + 4ms}};
  // The note on these 41 lines stands directly before the last kept answer, "B", since the gap
  // lies between the earliest lines and the last.
  o.answersLeftOut = 41;
  o.unfinished = "OK";
  o.unfinishedAt = t + 5ms;
  o.end = WaitEnd::TimeUp;
  o.elapsedMs = 9001;
  journal.Next(JournalRole::Init);
  journal.Told(o);
  const std::vector<test::JournalLine> lines = Lines();
  const std::vector<std::string> expected = {
      "INIT > COM1 \"AT&FX3\\r\"",
      "INIT < \"\" (1000000 leere Zeilen)",
      "INIT < \"A\"",
      "INIT < \"\"",
      "INIT < \xE2\x80\xA6 41 weitere Zeilen nicht aufgezeichnet",
      "INIT < \"B\"",
      "INIT < \"OK\" (ohne CR, verworfen)",
      "INIT Ende Zeit abgelaufen nach 9001 ms von 9000 ms"};
  ASSERT_EQ(Texts(), expected);
  // The note on the lines left out has no time of its own and takes that of the answer after it,
  // "B" at t + 4 ms.
  EXPECT_EQ(lines[4].stamp, JournalTime(t + 4ms));
  EXPECT_EQ(lines[6].stamp, JournalTime(t + 5ms));
}

TEST_F(JournalTest, APortThatDidNotOpenIsNamedWithTheLineNotSentAndWhy) {
  // opened is not set in this outcome or its copies, so Told writes a single line with "!" in
  // place of a sent line and an end line.
  ExchangeOutcome base;
  base.line = "ATDT123\r";
  base.port = 1;
  base.device = "/opt/Keller/COM1";
  base.openError = "Hardware not available (locked by another device).";
  struct Case {
    const char* name;
    ExchangeOutcome outcome;
    const char* line;
  };
  ExchangeOutcome denied = base;
  denied.openErrno = EACCES;
  ExchangeOutcome held = base;
  // On Linux EWOULDBLOCK and EAGAIN are the same number, which is why the expected line says
  // EAGAIN.
  held.openErrno = EWOULDBLOCK;
  held.openError = "Device is already open.";
  // The holder's process number and name are added after the system's reason, here as "belegt von
  // Prozess 4711".
  held.holder = LockHolder{4711, "minicom"};
  ExchangeOutcome console = base;
  console.device = "/dev/console";
  // With this flag the line gives "Systemkonsole" as the reason, where the cases above name an
  // errno.
  console.console = true;
  console.openError = "Device identifier is invalid or unsupported.";
  // Starts from an empty outcome and not from base, so it has neither port nor device; the line
  // then says "kein Anschluss (Port 0)".
  ExchangeOutcome noPort;
  noPort.line = "ATH\r";
  noPort.openError = "Device identifier is invalid or unsupported.";
  const Case cases[] = {
      {"denied", denied,
       "INIT ! nicht gesendet \"ATDT123\\r\": COM1 \"/opt/Keller/COM1\" nicht ge\xC3\xB6"
       "ffnet: EACCES (Permission denied); Komponente: \"Hardware not available (locked by "
       "another device).\""},
      {"held", held,
       "INIT ! nicht gesendet \"ATDT123\\r\": COM1 \"/opt/Keller/COM1\" nicht ge\xC3\xB6"
       "ffnet: EAGAIN (Resource temporarily unavailable), belegt von Prozess 4711 \"minicom\"; "
       "Komponente: \"Device is already open.\""},
      {"console", console,
       "INIT ! nicht gesendet \"ATDT123\\r\": COM1 \"/dev/console\" nicht ge\xC3\xB6"
       "ffnet: Systemkonsole; Komponente: \"Device identifier is invalid or unsupported.\""},
      {"no port", noPort,
       "INIT ! nicht gesendet \"ATH\\r\": kein Anschluss (Port 0); Komponente: \"Device "
       "identifier is invalid or unsupported.\""},
  };
  journal.SetOn(true);
  // One call is enough for all four outcomes: the role is not used up by Told.
  journal.Next(JournalRole::Init);
  for (const Case& c : cases) journal.Told(c.outcome);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i], cases[i].line) << cases[i].name;
}

TEST_F(JournalTest, AFailedWriteIsNamedAndTheWaitStillEnds) {
  // 300 digits, to show as well that the journal writes a long command in full.
  ExchangeOutcome o = Opened(std::string(300, '1') + "\r", Clock::now());
  o.writeError = "write larger than transmit buffer size";
  o.end = WaitEnd::TimeUp;
  o.elapsedMs = 9001;
  journal.SetOn(true);
  journal.Told(o);
  const std::vector<std::string> texts = Texts();
  // The sent line, the failure and the end of the wait: a failed write does not do away with the
  // end line.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "WAHL > COM1 \"" + std::string(300, '1') + "\\r\"");
  EXPECT_EQ(texts[1], "WAHL ! Schreibfehler: \"write larger than transmit buffer size\"");
}

TEST_F(JournalTest, WhatTheModemSendsStaysOneLineEachWhateverItHolds) {
  const Clock::time_point t = Clock::now();
  ExchangeOutcome o = Opened("AT\r", t);
  // These answers hold what could break a journal line or act on a terminal: an escape sequence,
  // control bytes, bytes that are not valid UTF-8, quotes, a backslash and line feeds.
  o.answers = {{std::string("\x1B[2J\x07\x01RING\x7F", 11), t},
               {std::string(100, 'X'), t},
               {"\xFF\xFE\x81 \xC3\x28 \"\\", t},
               {std::string("\n\n", 2), t}};
  o.end = WaitEnd::TimeUp;
  journal.SetOn(true);
  journal.Told(o);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 6u);  // the sent line, four answers, the end
  EXPECT_EQ(texts[1], "WAHL < \"\\x1B[2J\\x07\\x01RING\\x7F\"");
  EXPECT_EQ(texts[2], "WAHL < \"" + std::string(100, 'X') + "\"");
  // Bytes are converted one at a time: FF and FE become the UTF-8 for their Latin-1 letters, and
  // C3 28 becomes two characters instead of counting as a broken UTF-8 pair. 81 has no printable
  // character and stays as an escape; the quote and the backslash each get a backslash in front.
  EXPECT_EQ(texts[3], "WAHL < \"\xC3\xBF\xC3\xBE\\x81 \xC3\x83( \\\"\\\\\"");
  // Line feeds inside an answer are written as \n, so an answer of two line feeds still takes one
  // line of the journal.
  EXPECT_EQ(texts[4], "WAHL < \"\\n\\n\"");
}

TEST_F(JournalTest, StartNamesTheInstallationItsProfileAndThePortsDevice) {
  dir.Write("device", "");
  ASSERT_EQ(symlink(dir.Path("device").c_str(), dir.Path("COM1").c_str()), 0);
  // A link whose target is absent; the journal still names the target and adds "(fehlt)".
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM2").c_str()), 0);
  // A link's target can be any text, so an address can be stored in one. It is printed as it
  // stands, without the "(fehlt)" that a missing file gets.
  ASSERT_EQ(symlink("rfc2217://[::1]:7012", dir.Path("COM3").c_str()), 0);
  const std::string folder = dir.Dir() + "/";
  // The search starts before the trailing slash to find the one in front of the last folder. For
  // "/tmp/ab/" it starts at 6 and finds 4, which leaves "ab/"; the next line cuts off the final
  // slash.
  const std::string name = folder.substr(folder.rfind('/', folder.size() - 2) + 1);
  const std::string installation = "Anlage \"" + name.substr(0, name.size() - 1) + "\"";
  journal.SetOn(true);
  journal.Started({folder, "B\xFCro \"Nord\"", 1});
  journal.Started({folder, "", 2});
  journal.Started({folder, "", 0});
  // 257 - 256 = 1, so this line names COM1 and its device just as the first call does.
  journal.Started({folder, "", 257});  // the port number is held in 8 bits
  journal.Started({folder, "", 3});    // bound to a network address
  const std::vector<std::string> expected = {
      "START " + installation + " Name \"B\xC3\xBCro \\\"Nord\\\"\" Port COM1 \"" +
          dir.Path("COM1") + "\" -> \"" + dir.Path("device") + "\"",
      "START " + installation + " Name \"\" Port COM2 \"" + dir.Path("COM2") + "\" -> \"" +
          dir.Path("gone") + "\" (fehlt)",
      "START " + installation + " Name \"\" Port 0 (keiner)",
      "START " + installation + " Name \"\" Port COM1 \"" + dir.Path("COM1") + "\" -> \"" +
          dir.Path("device") + "\"",
      "START " + installation + " Name \"\" Port COM3 \"" + dir.Path("COM3") +
          "\" -> \"rfc2217://[::1]:7012\""};
  EXPECT_EQ(Texts(), expected);
}

TEST_F(JournalTest, ShownOnlyBatchAndTheWaysTheProgramEnds) {
  journal.SetOn(true);
  journal.ShownOnly("Nacht", "*44#");
  journal.BatchShown("123");
  journal.BatchSend("12,3", 1, 6500);
  // Ended is called five times in a row and each call adds its line; the journal does not close
  // itself after the first.
  journal.Ended(JournalEnd::BatchDone);
  // The second argument is the signal's number, which the journal writes as a name.
  journal.Ended(JournalEnd::Signal, SIGTERM);
  journal.Ended(JournalEnd::Signal, SIGHUP);
  journal.Ended(JournalEnd::DisplayLost);
  journal.Ended(JournalEnd::DisplayLostHungUp);
  const std::vector<std::string> expected = {
      "ANZEIGE \"Nacht\" Befehl \"*44#\" nur angezeigt, nicht gesendet",
      "BATCH D Befehl \"123\" nur angezeigt, nicht gesendet",
      "BATCH S Befehl \"12,3\" Port COM1 Wartezeit 6500 ms",
      "ENDE Batch fertig",
      "ENDE Signal SIGTERM",
      "ENDE Signal SIGHUP",
      "ENDE Anzeige verloren",
      "ENDE Anzeige verloren; aufgelegt (ATH sofort gesendet)"};
  EXPECT_EQ(Texts(), expected);
}

TEST_F(JournalTest, SwitchingSaysSoInTheJournalItself) {
  const std::string folder = dir.Dir() + "/";
  // Unlike SetOn, SwitchOn writes a line of its own, with the same details as a START line.
  journal.SwitchOn({folder, "Keller", 0});
  EXPECT_TRUE(journal.On());
  journal.FunctionRun("Nacht", "*44#");
  // The "PROTOKOLL aus" line has to be written before the journal goes off. The FunctionRun after
  // it leaves nothing, which makes three lines in all.
  journal.SwitchOff();
  EXPECT_FALSE(journal.On());
  journal.FunctionRun("Tag", "#44#");
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  // The 14 characters are "PROTOKOLL ein " with its space. The temporary folder's name comes next
  // and differs from run to run, so the rest is checked by a search.
  EXPECT_EQ(texts[0].substr(0, 14), "PROTOKOLL ein ");
  EXPECT_NE(texts[0].find(" Name \"Keller\" Port 0 (keiner)"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "FUNKTION \"Nacht\" Befehl \"*44#\"");
  EXPECT_EQ(texts[2], "PROTOKOLL aus");
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenSaysSoOnceAfterEachSwitchingOn) {
  // A folder under the journal's name makes every append fail, even when the tests run as root,
  // whom permission bits would not stop.
  ASSERT_EQ(mkdir(dir.Path("Protokoll.txt").c_str(), 0700), 0);
  std::vector<std::string> said;
  journal.SetTroubleHandler([&said](const std::string& text) { said.push_back(text); });
  const std::string folder = dir.Dir() + "/";
  journal.SetOn(true);
  journal.Started({folder, "", 1});
  journal.FunctionRun("Nacht", "*44#");
  journal.Told(Opened("ATDT*44#\r", Clock::now()));
  // Three events failed to be written, but the message came once.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            "Protokoll wird nicht geschrieben: " + dir.Path("Protokoll.txt") + " ist ein Ordner");
  journal.SwitchOff();
  // Switching on again allows one more message. SwitchOn's own line and the FunctionRun both fail,
  // yet the total rises from 1 to 2 and not to 3.
  journal.SwitchOn({folder, "", 1});
  journal.FunctionRun("Nacht", "*44#");
  EXPECT_EQ(said.size(), 2u);
}

TEST_F(JournalTest, AHandlerThatThrowsStaysInsideTheJournal) {
  ASSERT_EQ(mkfifo(dir.Path("Protokoll.txt").c_str(), 0600), 0);
  int told = 0;
  journal.SetTroubleHandler([&told](const std::string&) {
    // Counted before the throw, so that a call that ends in the exception is still seen.
    ++told;
    throw std::runtime_error("status line gone");
  });
  journal.SetOn(true);
  EXPECT_NO_THROW(journal.FunctionRun("Nacht", "*44#"));
  EXPECT_NO_THROW(journal.Ended(JournalEnd::Closed));
  // A message whose handler threw counts as given: the second event fails as well but does not
  // call the handler again.
  EXPECT_EQ(told, 1);
}

TEST(JournalTroubleTextTest, NamesTheFileAndTheSystemsReason) {
  struct Case {
    JournalError error;
    const char* text;
  };
  // Obstacles read "wird nicht geschrieben" and carry error number 0, while failures of the system
  // read "kann nicht geschrieben werden" and end with the errno's name. ENOSPC, EFBIG, EROFS and
  // EACCES have German wording; EIO shows the system's own text. The path is just text here and no
  // file is touched.
  const Case cases[] = {
      {{JournalFault::Link, 0},
       "Protokoll wird nicht geschrieben: /a/Protokoll.txt ist ein symbolischer Verweis, dem "
       "das Programm nicht folgt"},
      {{JournalFault::Fifo, 0},
       "Protokoll wird nicht geschrieben: /a/Protokoll.txt ist eine benannte Pipe (FIFO)"},
      {{JournalFault::NotAFile, 0},
       "Protokoll wird nicht geschrieben: /a/Protokoll.txt ist keine gew\xC3\xB6hnliche Datei"},
      {{JournalFault::HardLinks, 0},
       "Protokoll wird nicht geschrieben: /a/Protokoll.txt hat weitere Namen (harte Verweise)"},
      {{JournalFault::System, ENOSPC},
       "Protokoll kann nicht geschrieben werden: /a/Protokoll.txt: kein Platz auf dem "
       "Datentr\xC3\xA4ger (ENOSPC)"},
      {{JournalFault::System, EFBIG},
       "Protokoll kann nicht geschrieben werden: /a/Protokoll.txt: Grenze der "
       "Dateigr\xC3\xB6\xC3\x9F"
       "e erreicht (EFBIG)"},
      {{JournalFault::System, EROFS},
       "Protokoll kann nicht geschrieben werden: /a/Protokoll.txt: Dateisystem nur lesbar "
       "(EROFS)"},
      {{JournalFault::System, EACCES},
       "Protokoll kann nicht geschrieben werden: /a/Protokoll.txt: keine Berechtigung (EACCES)"},
      {{JournalFault::System, EIO},
       "Protokoll kann nicht geschrieben werden: /a/Protokoll.txt: Input/output error (EIO)"},
  };
  for (const Case& c : cases) EXPECT_EQ(JournalTroubleText("/a/Protokoll.txt", c.error), c.text);
}

}  // namespace
}  // namespace zv
