// The modem terminal's logic: the input checks, what counts as a dial and a hang-up, the
// history's lines in text and hex, the answer lines split from what the modem sends, the
// recall list, and the session over the scripted driver: the bytes written, the hang-up
// at its release, the port held against runs, the journal's lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "comm/CommDriver.h"
#include "journal/Journal.h"
#include "modem/Terminal.h"
#include "support/FakeCommDriver.h"
#include "support/JournalLines.h"
#include "support/TempDir.h"
#include "text/Errors.h"

namespace zv {
namespace {

using Clock = std::chrono::system_clock;

// The length counts the line without the CR that Send appends: a line of 255 characters is
// accepted and goes out as 256 bytes.
struct RefusalCase {
  std::size_t length;
  bool refused;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Refusal gives an empty optional for a line that may go, so the text is compared only when there
// is one. It names the actual length: 256 gives "Die Zeile hat 256 Zeichen".
TEST_P(RefusalTest, LinesBeyond255CharactersAreRefusedWithTheirLength) {
  const auto refusal = terminal::Refusal(std::string(GetParam().length, 'A'));
  EXPECT_EQ(refusal.has_value(), GetParam().refused);
  if (refusal) {
    EXPECT_EQ(*refusal, "Nicht gesendet: Die Zeile hat " + std::to_string(GetParam().length) +
                            " Zeichen, erlaubt sind 255.");
  }
}

// 255 and 256 pin both sides of the limit. An empty line is not refused either, so a bare CR may
// be sent.
INSTANTIATE_TEST_SUITE_P(Lengths, RefusalTest,
                         ::testing::Values(RefusalCase{0, false}, RefusalCase{1, false},
                                           RefusalCase{255, false}, RefusalCase{256, true},
                                           RefusalCase{1000, true}));

// Both flags are checked for each line, so a dial must also not count as a hang-up, and the other
// way round.
struct CommandCase {
  const char* line;
  bool dials;
  bool hangsUp;
};

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, DialsAndHangUpsAreToldAsTheModemReadsThem) {
  EXPECT_EQ(terminal::Dials(GetParam().line), GetParam().dials) << GetParam().line;
  EXPECT_EQ(terminal::HangsUp(GetParam().line), GetParam().hangsUp) << GetParam().line;
}

// Case, blanks and a trailing CR make no difference. A D further along still dials, as in ATX3DT1,
// but the D in AT&D2 belongs to the & command and does not. Without the leading AT nothing counts,
// and ATH1 is no hang-up, while ATH and ATH0 are.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandTest,
    ::testing::Values(CommandCase{"ATDT123\r", true, false}, CommandCase{"atd 0815", true, false},
                      CommandCase{"ATX3DT1", true, false}, CommandCase{"ATD", true, false},
                      CommandCase{"AT&D2", false, false}, CommandCase{"ATI", false, false},
                      CommandCase{"AT&V", false, false}, CommandCase{"ATZ", false, false},
                      CommandCase{"DT123", false, false}, CommandCase{"", false, false},
                      CommandCase{"ATH", false, true}, CommandCase{"ath0\r", false, true},
                      CommandCase{"AT H", false, true}, CommandCase{"ATH1", false, false}));

// One entry and its two renderings, both given without the time because the test puts that in
// front.
struct ShownCase {
  TerminalEntry::Way way;
  std::string bytes;
  const char* text;  // after the time
  const char* hex;
};

class ShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTest, LinesShowTheirTimeAndTheirBytesEscapedOrInHex) {
  // The time point ends in 042 milliseconds, which proves that the fraction is padded to three
  // digits. Hours, minutes and seconds are matched only by shape, so the test holds in whichever
  // time zone it runs.
  const auto at = Clock::time_point(std::chrono::milliseconds(1'700'000'000'042));
  const TerminalEntry entry{GetParam().way, GetParam().bytes, at};
  const std::string time = terminal::TimeOfDay(at);
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d:\d\d\.042)"))) << time;
  EXPECT_EQ(entry.Shown(false), time + " " + GetParam().text);
  EXPECT_EQ(entry.Shown(true), time + " " + GetParam().hex);
}

// As text, the closing CR and the line ends before an answer are left out; in hex each byte stays.
// Control bytes become \t or \x1B, and a backslash is doubled so that it can't be taken for an
// escape. Bytes above 7F are read as Windows-1252: FC is ü and 80 is €, while 81 has no character
// there and stays \x81.
INSTANTIATE_TEST_SUITE_P(
    Entries, ShownTest,
    ::testing::Values(
        ShownCase{TerminalEntry::Way::Sent, "ATI\r", "Sende: ATI", "Sende: 41 54 49 0D"},
        ShownCase{TerminalEntry::Way::Received, "\r\n\nOK\r", "Antwort: OK",
                  "Antwort: 0D 0A 0A 4F 4B 0D"},
        ShownCase{TerminalEntry::Way::Sent, "A\tB\x1B[2J\x7F\r", "Sende: A\\tB\\x1B[2J\\x7F",
                  "Sende: 41 09 42 1B 5B 32 4A 7F 0D"},
        ShownCase{TerminalEntry::Way::Received, "B\xFCro \\ \x81\x80\r",
                  "Antwort: Büro \\\\ \\x81€", "Antwort: 42 FC 72 6F 20 5C 20 81 80 0D"}));

// The chunks go to one splitter in this order; pending is what it still holds after the last of
// them.
struct SplitCase {
  std::vector<std::string> chunks;
  std::vector<std::string> entries;  // their bytes
  std::string pending;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, AnswerLinesEndAtTheirCrWithTheEmptyOnesBeforeThem) {
  // One splitter serves all chunks of a case, since an answer line may arrive in pieces and its
  // start has to be kept between calls.
  AnswerSplitter split;
  std::vector<std::string> got;
  for (const std::string& chunk : GetParam().chunks)
    for (const TerminalEntry& e : split.Take(chunk, Clock::now())) {
      EXPECT_EQ(e.way, TerminalEntry::Way::Received);
      got.push_back(e.bytes);
    }
  EXPECT_EQ(got, GetParam().entries);
  EXPECT_EQ(split.Pending(), GetParam().pending);
}

// A CR ends an entry only once a byte other than CR or LF has come. In the first case "ATI\r" is
// complete, the next CR and LF open "\r\nmodemsim\r", and the last LF waits for more. Without a
// line end an entry is cut at 255 bytes: 300 x give 255 and leave 45, 600 CRs give two entries and
// leave 90. A zero byte is dropped; its case passes the length 4 because the string would
// otherwise end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Answers, SplitTest,
    ::testing::Values(
        SplitCase{
            {"ATI\r\r\nmodemsim\r\n\r\nOK\r\n"}, {"ATI\r", "\r\nmodemsim\r", "\n\r\nOK\r"}, "\n"},
        SplitCase{{"O", "K", "\r"}, {"OK\r"}, ""}, SplitCase{{"\r\r\r\n"}, {}, "\r\r\r\n"},
        SplitCase{{std::string(300, 'x')}, {std::string(255, 'x')}, std::string(45, 'x')},
        SplitCase{{std::string(600, '\r')},
                  {std::string(255, '\r'), std::string(255, '\r')},
                  std::string(90, '\r')},
        SplitCase{{std::string("O\0K\r", 4)}, {"OK\r"}, ""}));

// Of 25 added lines the first five fall out, leaving AT6 to AT25, and Up walks them from the
// newest to the oldest.
TEST(RecallListTest, UpAndDownBringBackTheLast20TypedLines) {
  RecallList recall;
  for (int i = 1; i <= 25; ++i) recall.Add("AT" + std::to_string(i));
  EXPECT_EQ(recall.Size(), 20u);
  std::vector<std::string> up;
  // Up takes the text now in the input, and only the one from the first call is kept: "halb" comes
  // back at the end of the way down, "?" never does. At the oldest line Up gives nothing, which
  // ends the loop.
  for (auto line = recall.Up("halb"); line; line = recall.Up("?")) up.push_back(*line);
  ASSERT_EQ(up.size(), 20u);
  EXPECT_EQ(up.front(), "AT25");
  EXPECT_EQ(up.back(), "AT6");
  std::vector<std::string> down;
  // The Up that found nothing left the position on AT6, so the first Down gives AT7. AT7 to AT25
  // are 19 lines, and the typed text makes the twentieth.
  for (auto line = recall.Down(); line; line = recall.Down()) down.push_back(*line);
  ASSERT_EQ(down.size(), 20u);
  EXPECT_EQ(down[0], "AT7");
  EXPECT_EQ(down[18], "AT25");
  EXPECT_EQ(down[19], "halb");  // what was being typed before the first Up
}

// Up on an empty list gives nothing, and so does Down when no Up came before it. Had the second
// ATI been kept, the third Up at the end would return it.
TEST(RecallListTest, ALineTypedTwiceInARowIsKeptOnceAndDownFirstGivesNothing) {
  RecallList recall;
  EXPECT_FALSE(recall.Up("x"));
  recall.Add("ATI");
  recall.Add("ATI");
  recall.Add("AT&V");
  EXPECT_FALSE(recall.Down());
  EXPECT_EQ(recall.Up(""), "AT&V");
  EXPECT_EQ(recall.Up(""), "ATI");
  EXPECT_FALSE(recall.Up(""));
}

TEST(TerminalHistoryTest, KeepsTheLatestLinesWithinItsBound) {
  TerminalHistory history;
  for (std::size_t i = 0; i < limits::TerminalHistory + 5; ++i)
    history.Add({TerminalEntry::Way::Sent, std::to_string(i) + "\r", Clock::now()});
  ASSERT_EQ(history.Entries().size(), limits::TerminalHistory);
  EXPECT_EQ(history.Entries().front().Text(), "5");
}

// Runs the pending events, the receive notifications among them.
void Pump() {
  // More than one pass, since handling an event may post another one that a later pass has to
  // deliver.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A terminal over the scripted driver with a journal in a temporary directory. The port starts
// closed and the journal is not switched on here, so a test can prepare both before it calls Open.
class ModemTerminalTest : public ::testing::Test {
 protected:
  // The driver answers with an echo and OK. The line it is handed still has its CR, so "ATI\r"
  // brings back "ATI\r\r\nOK\r\n".
  ModemTerminalTest() : journal(dir.Dir() + "/") {
    settings.Com = 1;
    driver.answer = [](std::string_view line) { return std::string(line) + "\r\nOK\r\n"; };
  }

  bool Open() { return terminal.Open(settings, PortPlace{dir.Dir(), settings.Com, nullptr}); }

  // The journal's texts after their time stamps, each of this process.
  std::vector<std::string> Journalled() const {
    // A journal file that does not exist counts as empty, so the caller gets no texts instead of a
    // failure.
    std::vector<std::string> texts;
    for (const test::JournalLine& l : test::JournalLines(dir.Read("Protokoll.txt").value_or(""))) {
      EXPECT_EQ(l.pid, getpid());
      texts.push_back(l.text);
    }
    return texts;
  }

  // The order of these members matters: the journal is built from dir, and the terminal comes last
  // so that it is destroyed first, while the driver, the journal and the vectors its hooks write
  // to still exist.
  test::TempDir dir;
  FakeCommDriver driver;
  TSettings settings;
  Journal journal;
  std::vector<std::string> said;
  std::vector<std::string> added;
  ModemTerminal terminal{driver, &journal,
                         TerminalHooks{[this](const TerminalEntry& e) { added.push_back(e.bytes); },
                                       [this](const std::string& s) { said.push_back(s); }}};
};

// Send returns the refusal, so a false result means the line was accepted. The sent line, its echo
// and the OK make three entries; the LF after the OK stays in the splitter and makes none.
TEST_F(ModemTerminalTest, EnterSendsTheLineWithACrAndTheAnswersJoinTheHistory) {
  ASSERT_TRUE(Open());
  EXPECT_TRUE(terminal.Holding());
  EXPECT_FALSE(terminal.Send("ATI"));
  // The answer reaches the history through the event loop, so it has to run before the entries are
  // checked.
  Pump();
  EXPECT_EQ(driver.written, "ATI\r");
  EXPECT_EQ(added, (std::vector<std::string>{"ATI\r", "ATI\r", "\r\nOK\r"}));
  ASSERT_EQ(terminal.History().Entries().size(), 3u);
  EXPECT_EQ(terminal.History().Entries()[0].way, TerminalEntry::Way::Sent);
  EXPECT_EQ(terminal.History().Entries()[2].Text(), "OK");
}

// The refused line leaves neither bytes nor an entry, and the port stays usable: the 255
// characters sent next go out with their CR.
TEST_F(ModemTerminalTest, ALineTooLongIsRefusedAndNothingIsSent) {
  ASSERT_TRUE(Open());
  const auto refusal = terminal.Send(std::string(256, 'A'));
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("256"), std::string::npos);
  EXPECT_EQ(driver.written, "");
  EXPECT_TRUE(terminal.History().Entries().empty());
  EXPECT_FALSE(terminal.Send(std::string(255, 'A')));
  EXPECT_EQ(driver.written, std::string(255, 'A') + "\r");
}

struct ReleaseCase {
  std::vector<std::string> lines;
  bool hangsUp;
};

class ReleaseTest : public ModemTerminalTest, public ::testing::WithParamInterface<ReleaseCase> {};

// The written bytes are compared as a whole, so a hang-up that is missing, doubled or sent before
// a line shows up. An openCount of 0 proves that the port was closed again.
TEST_P(ReleaseTest, ReleaseHangsUpAfterADialAndOnlyThen) {
  ASSERT_TRUE(Open());
  std::string expected;
  for (const std::string& line : GetParam().lines) {
    EXPECT_FALSE(terminal.Send(line));
    expected += line + "\r";
  }
  EXPECT_EQ(terminal.Dialled(), GetParam().hangsUp);
  terminal.Release();
  if (GetParam().hangsUp) expected += "ATH\r";
  EXPECT_EQ(driver.written, expected);
  EXPECT_FALSE(terminal.Holding());
  EXPECT_EQ(driver.openCount, 0);
}

// A dial stays in force through other commands such as ATI. A typed ATH ends it, so that the
// release adds no second one, and a later ATD2 sets it again.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ReleaseTest,
    ::testing::Values(ReleaseCase{{}, false}, ReleaseCase{{"ATI", "AT&V"}, false},
                      ReleaseCase{{"ATDT0815"}, true}, ReleaseCase{{"atd 1", "ATI"}, true},
                      ReleaseCase{{"ATDT1", "ATH"}, false},
                      ReleaseCase{{"ATDT1", "ATH", "ATD2"}, true}, ReleaseCase{{"AT&D2"}, false}));

struct EndCase {
  std::vector<std::string> lines;
  bool atOnce;  // a lost display; else a signal
  bool hangsUp;
};

class ReleaseAtEndTest : public ModemTerminalTest, public ::testing::WithParamInterface<EndCase> {};

// At an end of the program the port is released as at a close, the hang-up after a dial
// first; after a lost display without the event loop and without telling the dialog.
TEST_P(ReleaseAtEndTest, TheEndHangsUpAfterADialAndOnlyThen) {
  const EndCase c = GetParam();
  journal.SetOn(true);
  ASSERT_TRUE(Open());
  std::string expected;
  for (const std::string& line : c.lines) {
    EXPECT_FALSE(terminal.Send(line));
    expected += line + "\r";
  }
  // The answers to the sent lines are taken in first, so that an entry added after toldBefore is
  // counted can only come from the release.
  Pump();
  const std::size_t toldBefore = added.size();
  // Forgets the calls made so far but not the written bytes, which is why expected still begins
  // with the sent lines.
  driver.ClearCalls();
  EXPECT_EQ(terminal.ReleaseAtEnd(c.atOnce), c.hangsUp);
  if (c.hangsUp) expected += "ATH\r";
  EXPECT_EQ(driver.written, expected);
  EXPECT_FALSE(terminal.Holding());
  EXPECT_FALSE(ModemTerminal::AnyHolding());
  EXPECT_EQ(driver.openCount, 0);
  const std::vector<std::string> calls = driver.CallNames();
  // GetCommError is how the wait for room in the output queue shows among the driver's calls. It
  // may appear only when an ATH is sent after a signal.
  const bool loopless = std::find(calls.begin(), calls.end(), "GetCommError") == calls.end();
  EXPECT_EQ(loopless, c.atOnce || !c.hangsUp);  // no wait for room after a lost display
  // The hook is told of the ATH after a signal; after a lost display it hears nothing, although
  // the ATH is written and journalled all the same.
  EXPECT_EQ(added.size() > toldBefore, c.hangsUp && !c.atOnce);
  const std::vector<std::string> journalled = Journalled();
  ASSERT_GE(journalled.size(), 2u);
  EXPECT_EQ(journalled.back(), "TERMINAL geschlossen");
  // The ATH stands right before the closing line or not at all: with only "ATI" sent, the answer's
  // line is in that place.
  EXPECT_EQ(journalled[journalled.size() - 2] == "TERMINAL > COM1 \"ATH\\r\"", c.hangsUp);
  EXPECT_FALSE(terminal.ReleaseAtEnd(c.atOnce));  // nothing held any more
}

INSTANTIATE_TEST_SUITE_P(Ends, ReleaseAtEndTest,
                         ::testing::Values(EndCase{{"ATDT1"}, false, true},
                                           EndCase{{"ATDT1"}, true, true},
                                           EndCase{{"ATI"}, false, false},
                                           EndCase{{"ATI"}, true, false},
                                           EndCase{{"ATDT1", "ATH"}, false, false}));

// A signal while a line waits for room: that line never goes, the hang-up does.
TEST_F(ModemTerminalTest, AnEndWhileALineWaitsForRoomStillHangsUp) {
  ASSERT_TRUE(Open());
  EXPECT_FALSE(terminal.Send("ATDT1"));
  // With the queue reported as full, the next Send has to wait, and it runs the event loop
  // meanwhile; that is how the timer below gets its turn inside the call.
  driver.outQueues = {std::numeric_limits<std::uint16_t>::max()};  // full for good
  bool hungUp = false;
  QTimer::singleShot(50, [&] {
    // The queue has to empty before the release, because the hang-up after a signal waits for room
    // as well.
    driver.outQueues = {0};
    hungUp = terminal.ReleaseAtEnd(false);
  });
  // Returns no refusal even though the line was never written: the release came during its wait,
  // and only the hang-up follows the dial.
  EXPECT_FALSE(terminal.Send("ATI"));
  EXPECT_TRUE(hungUp);
  EXPECT_EQ(driver.written, "ATDT1\rATH\r");
  EXPECT_FALSE(terminal.Holding());
  EXPECT_EQ(driver.openCount, 0);
}

TEST_F(ModemTerminalTest, RunsAreRefusedWhileThePortIsHeld) {
  // AnyHolding is asked without a terminal object, so it speaks for the whole process, and a port
  // still held from an earlier test would fail here.
  EXPECT_FALSE(ModemTerminal::AnyHolding());
  EXPECT_NO_THROW(ModemTerminal::RefuseRunWhileHolding());
  ASSERT_TRUE(Open());
  EXPECT_TRUE(ModemTerminal::AnyHolding());
  try {
    ModemTerminal::RefuseRunWhileHolding();
    // Reached only if the call above did not throw; without it a missing refusal would pass
    // unnoticed.
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Modem-Terminal belegt den Anschluss"), std::string::npos);
  }
  terminal.Release();
  EXPECT_FALSE(ModemTerminal::AnyHolding());
  EXPECT_NO_THROW(ModemTerminal::RefuseRunWhileHolding());
}

TEST_F(ModemTerminalTest, APortThatDoesNotOpenIsSaidWithItsReasonAndHoldsNothing) {
  driver.openResult = -2;  // IE_OPEN: held by another
  EXPECT_FALSE(Open());
  EXPECT_FALSE(terminal.Holding());
  EXPECT_FALSE(ModemTerminal::AnyHolding());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("lässt sich nicht öffnen"), std::string::npos) << said[0];
  // The literal is split after \xF6 because the f that follows is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(terminal.Send("ATI"), std::string("Nicht gesendet: Der Anschluss ist nicht ge\xF6"
                                              "ffnet."));
  EXPECT_EQ(driver.written, "");
}

TEST_F(ModemTerminalTest, WithTheJournalOnItsLinesCarryTheirOwnTag) {
  journal.SetOn(true);
  driver.lastOpen.device = "/dev/ttyUSB0";
  ASSERT_TRUE(Open());
  EXPECT_FALSE(terminal.Send("ATDT1"));
  Pump();
  // Without an answer to the ATH, nothing arrives during the release that would complete or follow
  // the "hal" below.
  driver.answer = nullptr;
  driver.received = "hal";
  // These bytes were put in the driver by hand and not as an answer to a line, so the test posts
  // the notification itself.
  driver.PostNotification(CN_RECEIVE);
  Pump();
  terminal.Release();
  // The unfinished "hal" is recorded only at the release, after the hang-up and before the closing
  // line. Received lines are written without their line ends, sent ones with the CR escaped.
  EXPECT_EQ(Journalled(), (std::vector<std::string>{
                              "TERMINAL geöffnet COM1 \"/dev/ttyUSB0\"",
                              "TERMINAL > COM1 \"ATDT1\\r\"",
                              "TERMINAL < \"ATDT1\"",
                              "TERMINAL < \"OK\"",
                              "TERMINAL > COM1 \"ATH\\r\"",
                              "TERMINAL < \"hal\" (ohne CR, verworfen)",
                              "TERMINAL geschlossen",
                          }));
}

TEST_F(ModemTerminalTest, AFloodOfAnswerLinesIsJournalledWithinItsBound) {
  journal.SetOn(true);
  ASSERT_TRUE(Open());
  driver.answer = [](std::string_view) {
    std::string flood;
    for (std::size_t i = 0; i < limits::AnswerLines + 10; ++i) flood += "x\r";
    return flood;
  };
  EXPECT_FALSE(terminal.Send("ATI"));
  // Stops as soon as the history is full. The limit of 50 rounds turns a history that never fills
  // into a failed check below instead of an endless loop.
  for (int i = 0; i < 50 && terminal.History().Entries().size() < limits::TerminalHistory; ++i)
    Pump();
  terminal.Release();
  const std::vector<std::string> lines = Journalled();
  // The opening and the sent line, the answer lines up to the bound, then the note on the 10 left
  // out and the closing line.
  ASSERT_EQ(lines.size(), 1 + 1 + limits::AnswerLines + 2);
  EXPECT_EQ(lines[lines.size() - 2], "TERMINAL < … 10 weitere Zeilen nicht aufgezeichnet");
  EXPECT_EQ(terminal.History().Entries().size(), limits::TerminalHistory);
}

}  // namespace
}  // namespace zv
