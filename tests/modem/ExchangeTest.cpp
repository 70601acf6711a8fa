#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LinkedPty.h"
#include "comm/PosixCommDriver.h"
#include "modem/Exchange.h"
#include "modem/ModemLink.h"
#include "support/FakeCommDriver.h"
#include "support/TraceCapture.h"
#include "text/Limits.h"

namespace zv {
namespace {

using Clock = std::chrono::steady_clock;

// "wait ended: <reason> after N ms" with N at least least.
void ExpectWaitEnd(const std::string& line, const std::string& reason, int least) {
  // The match holds iterators into line, so it is valid only as long as the caller's string is.
  std::smatch m;
  // The optional minus sign lets a negative time match too, so that it fails below at the
  // comparison with its value shown. "wait ended: time-out after 101 ms" gives "time-out" and 101.
  ASSERT_TRUE(std::regex_match(line, m, std::regex("wait ended: (.*) after (-?[0-9]+) ms")))
      << line;
  EXPECT_EQ(m[1], reason);
  EXPECT_GE(std::stoi(m[2]), least) << line;
}

// Displays whose response display fails on every answer that is not empty.
const ModemLink::Displays kFailingResponseDisplay = {[](std::string_view) {},
                                                     [](std::string_view t) {
                                                       if (!t.empty())
                                                         throw std::runtime_error("display failed");
                                                     },
                                                     [] { return std::string(); },
                                                     [] { return std::string(); }};

class ExchangeTest : public ::testing::Test {
 protected:
  ExchangeTest()
      : link(driver,
             {[this](std::string_view t) {
                sent = std::string(t);
                log.push_back("sent:" + sent);
              },
              [this](std::string_view t) {
                response = std::string(t);
                log.push_back("response:" + response);
              },
              [this] { return sent; }, [this] { return response; }},
             receiveLine) {}

  // Runs the watched exchange and returns how long it took in milliseconds.
  long Watch(std::string_view line, std::int32_t budget) {
    // The cast drops fractions, so 299.9 ms counts as 299 and a test that asks for 300 needs the
    // full time. The flag is passed as the member itself, so a timer that sets it during the call
    // is noticed.
    const auto start = Clock::now();
    link.SendAndWatch(settings, line, budget, cancel);
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  }

  FakeCommDriver driver;
  TSettings settings;
  // Keeps an unfinished answer line from one exchange to the next; it lives outside the link.
  BoundedText<limits::ReceiveLine> receiveLine;
  // These two starting texts differ from the empty text, so a test can tell a display that was
  // never touched from one that was cleared.
  std::string sent = " ";
  std::string response = "Keine Antwort";
  // The calls of both displays in one list, which shows their order relative to each other.
  std::vector<std::string> log;
  // Stays set until a test clears it, and would end the wait of the next exchange as well.
  bool cancel = false;
  // Declared last because members are built in this order: the link needs the driver and the
  // buffer to exist first, and it is destroyed before them.
  ModemLink link;
};

TEST_F(ExchangeTest, OkEndsTheWaitAndTheEchoIsShownFirst) {
  driver.answer = [](std::string_view line) { return std::string(line) + "\r\nOK\r\n"; };
  const long ms = Watch("AT&FX3\r", 5000);
  EXPECT_LT(ms, 2500);  // well before the budget
  EXPECT_EQ(sent, "AT&FX3\r");
  EXPECT_EQ(response, "OK");
  // The fake sends AT&FX3 CR CR LF OK CR LF. The first "response:" is the clearing before any
  // answer; the second is the empty line between the two CRs.
  const std::vector<std::string> expected = {"sent:AT&FX3\r", "response:", "response:AT&FX3",
                                             "response:", "response:OK"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(driver.written, "AT&FX3\r");
  EXPECT_EQ(driver.openCount, 0);  // closed again
}

// Each answer is a complete line but differs from OK in case, by a space or by more letters, so
// the whole budget of 300 ms has to pass.
TEST_F(ExchangeTest, AnswersThatAreNotExactlyOkDoNotEndTheWait) {
  for (const char* answer : {"ok", "OK ", " OK", "OKAY"}) {
    driver.answer = [answer](std::string_view) { return std::string(answer) + "\r"; };
    const long ms = Watch("AT\r", 300);
    EXPECT_GE(ms, 300) << answer;
    EXPECT_NE(response, "OK") << answer;
  }
}

// OK and RING arrive together, and by the time the handler looks, RING is the last complete line.
// The OK before it is passed over and the wait runs to its end.
TEST_F(ExchangeTest, OnlyTheLastCompleteLineOfANotificationCounts) {
  driver.answer = [](std::string_view) { return std::string("OK\r\nRING\r\n"); };
  const long ms = Watch("AT\r", 300);
  EXPECT_GE(ms, 300);
  EXPECT_EQ(response, "RING");
}

// Of 150 characters the buffer takes 100. The CR then empties it, so the 50 cut off do not turn up
// at the start of the next line.
TEST_F(ExchangeTest, LongAnswerLineIsShownCutTo100) {
  driver.answer = [](std::string_view) { return std::string(150, 'x') + "\r"; };
  Watch("AT\r", 100);
  EXPECT_EQ(response, std::string(100, 'x'));
  EXPECT_TRUE(receiveLine.empty());
}

// The characters after the last carriage return go with their exchange: told as what
// they are, never the start of the next exchange's first line, whose wait they would end
// with an "OK" that this exchange never received.
TEST_F(ExchangeTest, AnUnfinishedLineEndsWithItsExchange) {
  std::vector<ExchangeOutcome> told;
  link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  driver.answer = [](std::string_view) { return std::string("\r\nOK"); };
  Watch("AT&FX3\r", 50);
  EXPECT_TRUE(receiveLine.empty());
  EXPECT_EQ(response, "");
  driver.answer = [](std::string_view) { return std::string("\r\n"); };
  const long ms = Watch("ATDT1\r", 300);
  EXPECT_GE(ms, 300);
  EXPECT_EQ(response, "");
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].unfinished, "OK");
  EXPECT_LE(told[0].written, told[0].unfinishedAt);
  EXPECT_EQ(told[1].end, WaitEnd::TimeUp);
  ASSERT_EQ(told[1].answers.size(), 1u);
  EXPECT_EQ(told[1].answers[0].text, "");
  EXPECT_EQ(told[1].unfinished, "");
}

// A far side that floods the line with carriage returns: each row of empty lines is shown
// once and kept once with its count, and an exchange keeps its first lines and its last.
TEST_F(ExchangeTest, EmptyLinesAndFloodsOfLinesCostNoMoreThanTheBound) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> shown;  // after the cleared display
    std::vector<std::pair<std::string, std::size_t>> kept;
    std::size_t leftOut;
  };
  std::string lines;
  for (std::size_t i = 0; i < limits::AnswerLines + 5; ++i) lines += std::to_string(i) + "\r";
  const std::string crs(20000, '\r');  // one notification of the fake driver
  const Case cases[] = {
      {"OnlyCRs", crs, {""}, {{"", crs.size()}}, 0},
      {"RowsBetweenLines",
       "\r\n\r\nA\r\r\r\nOK\r",
       {"", "A", "", "OK"},
       {{"", 2}, {"A", 1}, {"", 2}, {"OK", 1}},
       0},
      {"CRsAfterOk", "OK" + crs, {"OK", ""}, {{"OK", 1}, {"", crs.size() - 1}}, 0},
      {"ManyLines", lines + crs, {}, {}, 6},
  };
  std::vector<ExchangeOutcome> told;
  link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    log.clear();
    driver.answer = [&c](std::string_view) { return c.answer; };
    Watch("AT\r", 100);
    ASSERT_EQ(told.size(), 1u);
    const ExchangeOutcome& o = told[0];
    EXPECT_EQ(o.answersLeftOut, c.leftOut);
    if (c.leftOut == 0) {
      std::vector<std::string> shown;
      for (std::size_t i = 2; i < log.size(); ++i) shown.push_back(log[i].substr(9));
      EXPECT_EQ(shown, c.shown);
      std::vector<std::pair<std::string, std::size_t>> kept;
      for (const AnswerLine& a : o.answers) kept.emplace_back(a.text, a.times);
      EXPECT_EQ(kept, c.kept);
      continue;
    }
    // The first lines, then the last: the row of CRs after the last numbered one.
    ASSERT_EQ(o.answers.size(), limits::AnswerLines);
    EXPECT_EQ(o.answers[0].text, "0");
    EXPECT_EQ(o.answers[limits::AnswerLines - 2].text, std::to_string(limits::AnswerLines - 2));
    EXPECT_EQ(o.answers.back().text, "");
    EXPECT_EQ(o.answers.back().times, crs.size());
    EXPECT_EQ(response, "");
  }
}

// A negative budget must neither wait forever nor turn into a huge unsigned time. The 200 ms leave
// room for a slow machine.
TEST_F(ExchangeTest, BudgetOfZeroOrLessRunsOnePass) {
  for (std::int32_t budget : {0, -1, -500}) {
    // An empty function: the driver takes the line and answers nothing.
    driver.answer = nullptr;
    const long ms = Watch("AT\r", budget);
    EXPECT_LT(ms, 200) << budget;
  }
}

// The bound is half the budget, far from both the timer's 50 ms and a wait that ran out.
TEST_F(ExchangeTest, CancelEndsTheWait) {
  QTimer::singleShot(50, [this] { cancel = true; });
  const long ms = Watch("AT\r", 5000);
  EXPECT_LT(ms, 2500);
}

// A negative open result is a failure. Neither display may be touched before the port is open, so
// both keep their starting texts.
TEST_F(ExchangeTest, PortThatCannotBeOpenedChangesNothing) {
  driver.openResult = -2;
  const long ms = Watch("AT\r", 5000);
  EXPECT_LT(ms, 200);
  EXPECT_EQ(sent, " ");
  EXPECT_EQ(response, "Keine Antwort");
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(driver.written.empty());
}

// A far side that refuses the connection only once the line is on its way (a raw network
// port): the port did not open after all, and the displays show what they showed before.
TEST_F(ExchangeTest, APortRefusedAfterItsOpenLeavesTheDisplaysAsTheyWereAndIsToldNotOpened) {
  std::vector<ExchangeOutcome> told;
  link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  sent = "ATE0\r";
  response = "OK";
  driver.lastOpen = {"tcp://127.0.0.1:2000", 0, false};
  driver.refusedAfterOpen = IE_OPEN;
  driver.openRefusal = "Device is already open. tcp://127.0.0.1:2000 closed the connection";
  Watch("ATDT1\r", 0);
  EXPECT_EQ(log,
            (std::vector<std::string>{"sent:ATDT1\r", "response:", "sent:ATE0\r", "response:OK"}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0].opened);
  EXPECT_EQ(told[0].end, WaitEnd::NotOpened);
  EXPECT_EQ(told[0].openError, driver.openRefusal);
  EXPECT_EQ(told[0].device, "tcp://127.0.0.1:2000");
  EXPECT_EQ(told[0].line, "ATDT1\r");
}

// A failed write does not end the wait: the 50 ms still pass, and the error text stands where an
// answer would.
TEST_F(ExchangeTest, FailedWriteShowsTheComponentsErrorText) {
  const long ms = Watch(std::string(2049, 'A'), 50);  // larger than the transmit queue
  EXPECT_GE(ms, 50);
  EXPECT_EQ(response, "write larger than transmit buffer size");
  EXPECT_TRUE(driver.written.empty());
}

TEST_F(ExchangeTest, ErrorInTheReceiveHandlerEndsTheWaitAndReachesTheCaller) {
  driver.answer = [](std::string_view) { return std::string("RING\r"); };
  // Shares the driver and the receive buffer with link but has its own displays and its own list
  // of listeners.
  ModemLink failing(driver, kFailingResponseDisplay, receiveLine);
  const auto start = Clock::now();
  EXPECT_THROW(failing.SendAndWatch(settings, "AT\r", 5000, cancel), std::runtime_error);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            2500);
  EXPECT_EQ(driver.openCount, 0);  // the port was closed on the way out
}

TEST_F(ExchangeTest, PortNumberIsHeldInEightBits) {
  // 258 is 256 + 2. The 15 characters compared below reach past the colon to the comma, so COM25
  // would not pass for COM2.
  settings.Com = 258;  // low 8 bits: 2
  Watch("AT\r", 0);
  ASSERT_FALSE(driver.calls.empty());
  EXPECT_EQ(driver.calls.front().substr(0, 15), "OpenComm(COM2:,");
}

// The outcome of each ending: what was written, each answer line in order with a time
// that does not go back, how the wait ended and after how long.
TEST_F(ExchangeTest, EachExchangeTellsItsListenersWhatHappened) {
  std::vector<ExchangeOutcome> told;
  // The outcome is copied, because the reference is good only during the call.
  link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  settings.Com = 3;
  // What the fake reports about its latest open: the device, the errno and a flag. The exchange
  // passes the device and the errno on in its outcome.
  driver.lastOpen = {"/dev/ttyUSB2", 0, false};
  driver.answer = [](std::string_view line) { return std::string(line) + "\r\nOK\r\n"; };
  Watch("AT&FX3\r", 5000);
  driver.answer = [](std::string_view) { return std::string("NO DIALTONE\r"); };
  Watch("ATDT1\r", 150);
  QTimer::singleShot(50, [this] { cancel = true; });
  Watch("ATDT2\r", 5000);
  // The next exchange is to end because its port does not open, not because of a flag left over
  // from this one.
  cancel = false;
  driver.openResult = IE_OPEN;
  driver.lastOpen = {"/dev/ttyUSB2", EWOULDBLOCK, false};
  Watch("ATDT3\r", 5000);

  ASSERT_EQ(told.size(), 4u);
  const ExchangeOutcome& ok = told[0];
  EXPECT_TRUE(ok.watched);
  EXPECT_TRUE(ok.opened);
  EXPECT_EQ(ok.port, 3);
  EXPECT_EQ(ok.device, "/dev/ttyUSB2");
  EXPECT_EQ(ok.line, "AT&FX3\r");
  EXPECT_EQ(ok.end, WaitEnd::Ok);
  EXPECT_EQ(ok.budget, 5000);
  EXPECT_LT(ok.elapsedMs, 2500);
  ASSERT_EQ(ok.answers.size(), 3u);  // the echo, the empty line between CR and LF, OK
  EXPECT_EQ(ok.answers[0].text, "AT&FX3");
  EXPECT_EQ(ok.answers[2].text, "OK");
  EXPECT_LE(ok.written, ok.answers[0].at);
  EXPECT_LE(ok.answers[0].at, ok.answers[2].at);

  EXPECT_EQ(told[1].end, WaitEnd::TimeUp);
  // The wait ends once the elapsed time has passed the budget, so a budget of 150 gives at least
  // 151.
  EXPECT_GT(told[1].elapsedMs, 150);
  ASSERT_EQ(told[1].answers.size(), 1u);
  EXPECT_EQ(told[1].answers[0].text, "NO DIALTONE");
  EXPECT_EQ(told[2].end, WaitEnd::Cancel);
  // The timer was started before the exchange opened its port, so the wait itself can last less
  // than 50 ms.
  EXPECT_GE(told[2].elapsedMs, 25);
  EXPECT_LT(told[2].elapsedMs, 2500);

  const ExchangeOutcome& shut = told[3];
  EXPECT_FALSE(shut.opened);
  EXPECT_EQ(shut.end, WaitEnd::NotOpened);
  EXPECT_EQ(shut.openErrno, EWOULDBLOCK);
  EXPECT_EQ(shut.openError, "Device is already open.");
  // The line is told although it was never sent, so that a listener can name what was lost.
  EXPECT_EQ(shut.line, "ATDT3\r");
  EXPECT_TRUE(shut.answers.empty());
}

TEST_F(ExchangeTest, PortZeroTellsNoDeviceOfAnEarlierOpen) {
  std::vector<ExchangeOutcome> told;
  link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  // Stands for the details an earlier open left in the driver. Port 0 opens nothing, so the
  // outcome must show an empty device and errno 0 instead.
  driver.lastOpen = {"/dev/ttyS0", EACCES, false};
  settings.Com = 256;  // 0 in eight bits
  Watch("AT\r", 5000);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].port, 0);
  EXPECT_EQ(told[0].device, "");
  EXPECT_EQ(told[0].openErrno, 0);
}

// A listener that fails is dropped after its first failure; the others and the exchange
// go on as if nothing had happened.
TEST_F(ExchangeTest, AFailingListenerStopsNeitherTheExchangeNorTheOthers) {
  int failing = 0;
  int others = 0;
  link.Listeners().Add([&](const ExchangeOutcome&) {
    ++failing;
    throw std::runtime_error("journal full");
  });
  link.Listeners().Add([&](const ExchangeOutcome&) { ++others; });
  driver.answer = [](std::string_view) { return std::string("OK\r"); };
  Watch("AT\r", 5000);
  Watch("AT\r", 5000);
  // Two exchanges ran: the listener that throws was called in the first only, the other one in
  // both.
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(others, 2);
  EXPECT_EQ(driver.written, "AT\rAT\r");
  EXPECT_EQ(response, "OK");
}

// The receive handler's error still tells what was sent and how the wait ended.
TEST_F(ExchangeTest, AnExchangeEndedByAnErrorIsToldToo) {
  driver.answer = [](std::string_view) { return std::string("RING\r"); };
  ModemLink failing(driver, kFailingResponseDisplay, receiveLine);
  std::vector<ExchangeOutcome> told;
  failing.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  EXPECT_THROW(failing.SendAndWatch(settings, "AT\r", 5000, cancel), std::runtime_error);
  // The listeners are told before the exception leaves SendAndWatch, so the outcome is already
  // here.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].end, WaitEnd::ReceiveError);
}

TEST_F(ExchangeTest, TraceShowsWhyEachWaitEnded) {
  // Switches the trace on and collects its lines. Each of the four sends below adds one line, in
  // the order of the sends.
  test::TraceCapture trace(true);
  driver.answer = [](std::string_view line) { return std::string(line) + "\r\nOK\r\n"; };
  Watch("AT\r", 5000);
  QTimer::singleShot(50, [this] { cancel = true; });
  driver.answer = nullptr;
  Watch("AT\r", 5000);
  cancel = false;
  Watch("AT\r", 100);
  const bool quietCancel = false;
  SendQuiet(driver, settings, "ATH\r", 100, quietCancel);
  const auto& lines = test::TraceCapture::Lines();
  ASSERT_EQ(lines.size(), 4u);
  ExpectWaitEnd(lines[0], "OK", 0);
  ExpectWaitEnd(lines[1], "cancel", 25);  // the timer starts a moment before the wait
  // A budget of 100 is over only when more than 100 ms have passed, hence 101.
  ExpectWaitEnd(lines[2], "time-out", 101);
  ExpectWaitEnd(lines[3], "time-out", 101);
}

// The hang-up's single pass is traced as the hang-up, a cancelled exchange as a cancel,
// also right after a hang-up.
TEST_F(ExchangeTest, TraceTellsTheHangUpFromACancel) {
  test::TraceCapture trace(true);
  // Set before anything is sent. Each line is still written, as the driver's text below shows; the
  // flag cuts short the wait, not the write.
  cancel = true;
  link.HangUp(settings, cancel);
  Watch("ATDT1\r", 5000);
  link.HangUp(settings, cancel);
  EXPECT_EQ(driver.written, "ATH\rATDT1\rATH\r");
  const auto& lines = test::TraceCapture::Lines();
  ASSERT_EQ(lines.size(), 3u);
  ExpectWaitEnd(lines[0], "hang-up", 0);
  ExpectWaitEnd(lines[1], "cancel", 0);
  ExpectWaitEnd(lines[2], "hang-up", 0);
}

TEST_F(ExchangeTest, TraceShowsAPortThatDidNotOpenWatchedOrQuiet) {
  driver.openResult = -1;
  settings.Com = 3;
  const std::pair<const char*, std::function<void()>> sends[] = {
      {"watched", [this] { Watch("AT\r", 5000); }},
      {"quiet", [this] { SendQuiet(driver, settings, "ATH\r", 5000, cancel); }},
  };
  for (const auto& [name, send] : sends) {
    SCOPED_TRACE(name);
    // A new capture for each way of sending, so that the comparison sees just the one line of this
    // send.
    test::TraceCapture trace(true);
    send();
    EXPECT_EQ(
        test::TraceCapture::Lines(),
        std::vector<std::string>{"open COM3: failed: Device identifier is invalid or unsupported"});
  }
}

// Switching the trace off must not change the exchange itself, so the answer is checked too.
TEST_F(ExchangeTest, TraceOffWritesNothing) {
  test::TraceCapture trace(false);
  driver.answer = [](std::string_view line) { return std::string(line) + "\r\nOK\r\n"; };
  Watch("AT\r", 5000);
  EXPECT_EQ(response, "OK");
  EXPECT_TRUE(test::TraceCapture::Lines().empty());
}

// The fake line, gone away while lost is set.
class LosingDriver : public FakeCommDriver {
 public:
  bool lost = false;
  std::string LossReason(std::int16_t) const override { return lost ? "gone" : std::string(); }
};

// When several ends hold in the same pass, a wait ends on the first of its tests that
// holds: the watched wait tests a failed receive, "OK", a lost line, the budget and a
// cancel, in this order; the quiet wait the same from the lost line on.
TEST(WaitOrderTest, EachWaitEndsOnItsFirstTestThatHolds) {
  struct Case {
    const char* name;
    bool failingDisplay;  // the response display fails on the answer
    bool answerOk;        // the modem answers "OK" at once
    bool lost;
    bool timeUp;  // a budget below zero is spent at the first test
    bool cancel;
    WaitEnd watched;
    WaitEnd quiet;
  };
  const Case cases[] = {
      {"All", true, true, true, true, true, WaitEnd::ReceiveError, WaitEnd::Lost},
      {"OkLostTimeUpCancel", false, true, true, true, true, WaitEnd::Ok, WaitEnd::Lost},
      {"OkTimeUpCancel", false, true, false, true, true, WaitEnd::Ok, WaitEnd::TimeUp},
      {"OkCancel", false, true, false, false, true, WaitEnd::Ok, WaitEnd::Cancel},
      {"LostTimeUpCancel", false, false, true, true, true, WaitEnd::Lost, WaitEnd::Lost},
      {"TimeUpCancel", false, false, false, true, true, WaitEnd::TimeUp, WaitEnd::TimeUp},
      {"Cancel", false, false, false, false, true, WaitEnd::Cancel, WaitEnd::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LosingDriver driver;
    driver.lost = c.lost;
    if (c.answerOk) driver.answer = [](std::string_view) { return std::string("OK\r"); };
    const TSettings settings;
    const std::int32_t budget = c.timeUp ? -1 : 5000;
    std::string response;
    BoundedText<limits::ReceiveLine> receiveLine;
    ModemLink link(driver,
                   {[](std::string_view) {},
                    [&](std::string_view t) {
                      response = std::string(t);
                      if (c.failingDisplay && !t.empty())
                        throw std::runtime_error("display failed");
                    },
                    [] { return std::string(); }, [&] { return response; }},
                   receiveLine);
    std::vector<ExchangeOutcome> told;
    link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
    if (c.failingDisplay) {
      EXPECT_THROW(link.SendAndWatch(settings, "AT\r", budget, c.cancel), std::runtime_error);
    } else {
      link.SendAndWatch(settings, "AT\r", budget, c.cancel);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].end, c.watched);
    EXPECT_EQ(SendQuiet(driver, settings, "AT\r", budget, c.cancel).end, c.quiet);
  }
}

TEST(SendQuietTest, WritesAndWaitsItsWholeBudgetReadingNothing) {
  FakeCommDriver driver;
  // This answer would end a watched exchange at once. The quiet send must leave it unread and run
  // its full 300 ms.
  driver.answer = [](std::string_view) { return std::string("OK\r"); };
  TSettings settings;
  const bool cancel = false;
  const auto start = Clock::now();
  const ExchangeOutcome outcome = SendQuiet(driver, settings, "ATH\r", 300, cancel);
  EXPECT_TRUE(outcome.opened);
  EXPECT_EQ(outcome.end, WaitEnd::TimeUp);
  EXPECT_GT(outcome.elapsedMs, 300);
  EXPECT_EQ(outcome.line, "ATH\r");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(ms.count(), 300);
  EXPECT_EQ(driver.written, "ATH\r");
  for (const std::string& name : driver.CallNames()) EXPECT_NE(name, "ReadComm");
  EXPECT_EQ(driver.openCount, 0);
}

// With no line sent there is nothing to wait for, so the budget of 5000 ms must not be spent.
TEST(SendQuietTest, PortThatCannotBeOpenedSkipsTheWait) {
  FakeCommDriver driver;
  driver.openResult = -1;
  TSettings settings;
  const bool cancel = false;
  const auto start = Clock::now();
  const ExchangeOutcome outcome = SendQuiet(driver, settings, "ATH\r", 5000, cancel);
  EXPECT_FALSE(outcome.opened);
  EXPECT_EQ(outcome.end, WaitEnd::NotOpened);
  EXPECT_EQ(outcome.openError, "Device identifier is invalid or unsupported");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            200);
  EXPECT_TRUE(driver.written.empty());
}

// Batch S with waits of zero or less opens, writes and closes three times in a row; a
// modem that reads only after the next open must still get every line.
TEST(SendQuietTest, LinesWrittenJustBeforeAReopenAllArrive) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The driver gets the folder and port number 1 and so opens this COM1, which leads to the
  // pseudo-terminal.
  LinkedPty pty(dir.path().toStdString() + "/COM1");
  ASSERT_TRUE(pty.Ready()) << pty.Error();
  PosixCommDriver driver(dir.path().toStdString());
  TSettings settings;
  settings.Com = 1;
  const bool cancel = false;
  std::string expected;
  // Each round sends 7 + 8 + 4 = 19 bytes. Nothing reads the master until all 300 sends are done,
  // so 1900 bytes have to survive the closing and reopening.
  for (int round = 0; round < 100; ++round) {
    for (const auto& [line, budget] :
         {std::pair<std::string, std::int32_t>{"AT&FX3\r", -1}, {"ATDT123\r", 0}, {"ATH\r", -1}}) {
      SendQuiet(driver, settings, line, budget, cancel);
      expected += line;
    }
  }
  std::string got;
  char buf[4096];
  // Ends when read returns 0 or less, which relies on the master not blocking once it is empty.
  for (ssize_t n; (n = ::read(pty.Master(), buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, expected);
}

// The real driver; it notes the line settings in force when the hang-up line is written.
class LineSettingsDriver : public PosixCommDriver {
 public:
  LineSettingsDriver(const std::string& dir, int slave) : PosixCommDriver(dir), slave_(slave) {}
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override {
    // Terminal settings belong to the device, not to a descriptor, so the slave shows what the
    // driver set through its own. They are read before the bytes go out; the flag stays false if
    // no hang-up line came or the query failed.
    if (std::string_view(static_cast<const char*>(buffer), count) == "ATH\r")
      hangUpSettings = tcgetattr(slave_, &seen) == 0;
    return PosixCommDriver::WriteComm(id, buffer, count);
  }
  bool hangUpSettings = false;
  termios seen{};

 private:
  // Borrowed from the pseudo-terminal, which must outlive the driver; this class does not close
  // it.
  int slave_;
};

class HangUpNowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.Ready()) << pty.Error();
    settings.Com = 1;
  }

  // What the modem's side has received.
  std::string Received() const {
    // Reading takes the bytes away, so a second call returns just what came since the first.
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(pty.Master(), buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<std::size_t>(n));
    return got;
  }

  QTemporaryDir dir;
  LinkedPty pty{dir.path().toStdString() + "/COM1"};
  LineSettingsDriver driver{dir.path().toStdString(), pty.Slave()};
  TSettings settings;
  BoundedText<limits::ReceiveLine> receiveLine;
  ModemLink link{driver,
                 {[](std::string_view) {}, [](std::string_view) {}, [] { return std::string(); },
                  [] { return std::string(); }},
                 receiveLine};
};

// Whatever another program left on the line (2400 bit/s, 7E2, RTS/CTS and XON/XOFF
// here), the hang-up goes out at 9600 bit/s, 8N1, without flow control.
TEST_F(HangUpNowTest, SetsTheLineAsEveryExchangeDoes) {
  termios left{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &left), 0);
  cfsetspeed(&left, B2400);
  // The size bits are cleared first because CSIZE is a field of several bits: on Linux CS8
  // contains the bit of CS7, so adding CS7 alone would leave eight bits.
  left.c_cflag = (left.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  left.c_iflag |= IXON | IXOFF;
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &left), 0);
  link.HangUpNow(settings);
  EXPECT_EQ(Received(), "ATH\r");
  ASSERT_TRUE(driver.hangUpSettings);
  const termios& seen = driver.seen;
  EXPECT_EQ(cfgetospeed(&seen), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&seen), static_cast<speed_t>(B9600));
  EXPECT_EQ(seen.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // All three bits clear means no parity, one stop bit and no RTS/CTS.
  EXPECT_EQ(seen.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(seen.c_iflag & (IXON | IXOFF), 0u);
}

// A device that goes away during the wait (a pulled adapter; here the terminal's other
// side closes) ends it at once, with the driver's reason: nothing can come any more.
TEST_F(HangUpNowTest, ADeviceThatGoesAwayEndsTheWaitAtOnce) {
  std::vector<ExchangeOutcome> told;
  link.Listeners().Add([&](const ExchangeOutcome& o) { told.push_back(o); });
  const bool cancel = false;
  QTimer::singleShot(100, [&] { pty.CloseMaster(); });
  const auto start = Clock::now();
  link.SendAndWatch(settings, "ATDT1\r", 20000, cancel);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(ms, 10000);  // a hang guard: it ends within milliseconds of the close
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].end, WaitEnd::Lost);
  // A terminal whose other side closed reads as ended, as a pulled adapter does.
  EXPECT_EQ(told[0].lossReason, commtext::DeviceHungUp);
  EXPECT_LT(told[0].elapsedMs, 10000);
}

// A display lost during a watched exchange leaves no time for its end: the exchange is
// told as cancelled, with its line and its answers so far, before the hang-up line goes.
TEST_F(HangUpNowTest, TheWatchedExchangeInProgressIsToldBeforeTheHangUp) {
  std::vector<ExchangeOutcome> told;
  std::string receivedAtTell;
  link.Listeners().Add([&](const ExchangeOutcome& o) {
    told.push_back(o);
    receivedAtTell = Received();
  });
  bool cancel = false;
  std::size_t toldAtHangUp = 0;
  QTimer::singleShot(0, [&] { ASSERT_EQ(::write(pty.Master(), "NO\r", 3), 3); });
  QTimer::singleShot(100, [&] {
    cancel = true;
    EXPECT_TRUE(link.HangUpNow(settings));
    toldAtHangUp = told.size();
  });
  link.SendAndWatch(settings, "ATDT1\r", 5000, cancel);
  EXPECT_EQ(toldAtHangUp, 1u);
  ASSERT_EQ(told.size(), 1u);  // and not again when its wait ends
  EXPECT_EQ(receivedAtTell, "ATDT1\r");
  EXPECT_EQ(Received(), "ATH\r");
  const ExchangeOutcome& o = told[0];
  EXPECT_TRUE(o.opened);
  EXPECT_EQ(o.line, "ATDT1\r");
  EXPECT_EQ(o.end, WaitEnd::Cancel);
  ASSERT_EQ(o.answers.size(), 1u);
  EXPECT_EQ(o.answers[0].text, "NO");
  EXPECT_GE(o.elapsedMs, 50);
}

// During an exchange its port is closed first, so that the hang-up's own open succeeds.
TEST_F(HangUpNowTest, ClosesThePortOfTheExchangeInProgressWatchedOrQuiet) {
  bool cancel = false;
  const std::pair<const char*, std::function<void()>> exchanges[] = {
      {"watched", [&] { link.SendAndWatch(settings, "ATDT1\r", 5000, cancel); }},
      {"quiet", [&] { SendQuiet(driver, settings, "ATDT1\r", 5000, cancel); }},
  };
  for (const auto& [name, exchange] : exchanges) {
    SCOPED_TRACE(name);
    cancel = false;
    driver.hangUpSettings = false;
    // Fires inside the wait of the exchange. HangUpNow sends its line first; the flag then ends
    // the exchange, which would otherwise go on with its 5000 ms.
    QTimer::singleShot(50, [&] {
      link.HangUpNow(settings);
      cancel = true;
    });
    exchange();
    EXPECT_EQ(Received(), "ATDT1\rATH\r");
    EXPECT_TRUE(driver.hangUpSettings);
  }
}

}  // namespace
}  // namespace zv
