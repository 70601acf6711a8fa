/*
 * Drives a TZelComm against a fake driver and checks which driver calls it makes and in what
 * order, what error text it leaves and what it reports to its handlers. A test scripts the fake
 * through fields such as openResult, outQueues, errorWords and eventWord, acts on the component,
 * then compares fake.calls with arguments or CallNames() without them. The record grows until
 * ClearCalls, so a check covers just the calls since the last clearing. Notifications reach the
 * component through the fake's Deliver and PostNotification or straight through NotifyWndProc.
 * Parameterized suites run one body over a table of cases, and the lifetime tests at the end build
 * their own component because its destruction is what they check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "comm/Wait.h"
#include "comm/ZelComm.h"
#include "ports/ComPort.h"
#include "support/CaseName.h"
#include "support/FakeCommDriver.h"

namespace zv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ZelCommTest : public ::testing::Test {
 protected:
  // Opens the component on the fake and forgets the calls of the open.
  void OpenIt() {
    // ASSERT_TRUE returns from this helper only, so the calling test runs on after a failed open.
    ASSERT_TRUE(comm.Open());
    fake.ClearCalls();
  }
  // Scripts the next write to fail with this word as the cause. The failure flag stays set until a
  // test clears it, while the two words serve one write: its look at the queue takes the first,
  // the query after the failed WriteComm the second.
  void Fail(std::uint16_t word) {
    fake.failWrite = true;
    fake.errorWords = {0, word};  // the first goes to the wait for room
  }
  // The component takes a 16-bit count, so n must not exceed 65535 or the cast would cut it.
  void WriteBytes(std::size_t n) {
    const std::string bytes(n, 'x');
    comm.Write(bytes.data(), static_cast<std::uint16_t>(n));
  }

  // Declared before the component because members are destroyed in reverse order: the component's
  // destructor calls CloseComm on the fake, which must still exist then.
  FakeCommDriver fake;
  TZelComm comm{fake};
};

TEST_F(ZelCommTest, StartsClosedWithItsDefaultsAndNoDriverCall) {
  EXPECT_FLOAT_EQ(comm.Version(), 1.0f);
  EXPECT_EQ(comm.Port(), 2);
  EXPECT_EQ(comm.BaudRate(), br9600);
  EXPECT_EQ(comm.ParityBits(), pbNone);
  EXPECT_EQ(comm.DataBits(), dbEight);
  EXPECT_EQ(comm.StopBits(), sbOne);
  EXPECT_EQ(comm.FlowControl(), fcNone);
  EXPECT_EQ(comm.RxBufSize(), 2048);
  EXPECT_EQ(comm.TxBufSize(), 2048);
  EXPECT_EQ(comm.RxFullCount(), 512);
  EXPECT_EQ(comm.TxLowCount(), 512);
  EXPECT_TRUE(comm.Events().Empty());
  EXPECT_FALSE(comm.OnCommEvent());
  EXPECT_FALSE(comm.OnReceive());
  EXPECT_FALSE(comm.OnTransmitLow());
  EXPECT_EQ(comm.TakeLastError(), "");
  EXPECT_THAT(fake.calls, IsEmpty());
}

// Open makes one GetCommState and SetCommState pair for each of the five line settings, then sets
// the event mask and enables notifications last. The handle 3 returned by OpenComm must appear in
// each later call.
TEST_F(ZelCommTest, OpenConfiguresInItsOrder) {
  fake.openResult = 3;
  // The device starts with flags 0x2101. The first four pairs carry them over unchanged, and the
  // fifth, for flow control none, clears fOutX (0x0100) and leaves 0x2001, so fDtrflow survives.
  fake.state.Flags = fBinary | fOutX | fDtrflow;
  // While closed this is stored only. Open later sends it as 0009, which is EV_RXCHAR 0x0001 with
  // EV_CTS 0x0008.
  comm.SetEvents({ceRxChar, ceCts});
  EXPECT_THAT(fake.calls, IsEmpty());
  ASSERT_TRUE(comm.Open());
  EXPECT_THAT(fake.calls, ElementsAre("OpenComm(COM2:,2048,2048)", "GetCommState(3)",
                                      "SetCommState(3,FF16,0,8,0,2101)", "GetCommState(3)",
                                      "SetCommState(3,FF16,0,8,0,2101)", "GetCommState(3)",
                                      "SetCommState(3,FF16,0,8,0,2101)", "GetCommState(3)",
                                      "SetCommState(3,FF16,0,8,0,2101)", "GetCommState(3)",
                                      "SetCommState(3,FF16,0,8,0,2001)", "SetCommEventMask(3,0009)",
                                      "EnableCommNotification(3,512,512)"));
  EXPECT_NE(fake.window, nullptr);
  EXPECT_EQ(comm.TakeLastError(), "");
}

// Setters on a closed component keep their values without a driver call, and Open applies them
// all. The queue sizes travel in OpenComm itself, the two thresholds in the closing
// EnableCommNotification, receive before transmit.
TEST_F(ZelCommTest, OpenPassesQueueSizesAndAppliesSettingsWrittenWhileClosed) {
  comm.SetRxBufSize(100);
  comm.SetTxBufSize(200);
  comm.SetBaudRate(br19200);
  comm.SetParityBits(pbEven);
  comm.SetDataBits(dbSeven);
  comm.SetStopBits(sbTwo);
  comm.SetFlowControl(fcRTSCTS);
  comm.SetRxFullCount(1);
  comm.SetTxLowCount(7);
  EXPECT_THAT(fake.calls, IsEmpty());
  ASSERT_TRUE(comm.Open());
  EXPECT_EQ(fake.calls.front(), "OpenComm(COM2:,100,200)");
  EXPECT_EQ(fake.calls.back(), "EnableCommNotification(0,1,7)");
  EXPECT_EQ(fake.state.BaudRate, CBR_19200);
  EXPECT_EQ(fake.state.Parity, EVENPARITY);
  EXPECT_EQ(fake.state.ByteSize, 7);
  EXPECT_EQ(fake.state.StopBits, TWOSTOPBITS);
  EXPECT_EQ(fake.state.Flags, fBinary | fOutxCtsFlow | fRtsflow);
}

struct PortCase {
  std::uint8_t port;
  const char* open;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it in failure messages. The port
// is widened to int because a stream prints a std::uint8_t as a character.
void PrintTo(const PortCase& c, std::ostream* os) {
  *os << "port " << int{c.port};
}

// Joins the fixture with the parameter interface, so a TEST_P body has both the fake and
// GetParam(). Each case gets a fresh fixture.
class PortNameTest : public ZelCommTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortNameTest, NamesTheDeviceWithoutLeadingZeros) {
  comm.SetPort(GetParam().port);
  ASSERT_TRUE(comm.Open());
  EXPECT_EQ(fake.calls.front(), GetParam().open);
}

// The lambda makes the last part of the test name, which must be unique within the suite and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ports, PortNameTest,
                         ::testing::Values(PortCase{1, "OpenComm(COM1:,2048,2048)"},
                                           PortCase{12, "OpenComm(COM12:,2048,2048)"},
                                           PortCase{100, "OpenComm(COM100:,2048,2048)"},
                                           PortCase{255, "OpenComm(COM255:,2048,2048)"}),
                         [](const auto& p) { return "COM" + std::to_string(p.param.port); });

// Open refuses port 0 before it does anything else, even before closing a port that is already
// open.
TEST_F(ZelCommTest, PortZeroChangesNothingAtAll) {
  comm.SetPort(0);
  EXPECT_FALSE(comm.Open());
  EXPECT_THAT(fake.calls, IsEmpty());

  comm.SetPort(2);
  OpenIt();
  // Leaves an error text behind first, so that the end of the test can tell that the refused Open
  // neither replaced nor emptied it.
  Fail(CE_FRAME);
  WriteBytes(1);
  fake.ClearCalls();
  comm.SetPort(0);
  EXPECT_FALSE(comm.Open());
  EXPECT_THAT(fake.calls, IsEmpty());
  // Here openCount is the number of devices open now, not of opens made: the refused call left the
  // earlier port open.
  EXPECT_EQ(fake.openCount, 1);
  EXPECT_EQ(comm.TakeLastError(), "Hardware detected a framing error.");
}

// The old device must be closed before the new one is opened, and the close uses the handle of the
// old one. After one close and two opens the count of open devices is 1.
TEST_F(ZelCommTest, OpenOnAnOpenPortClosesItFirst) {
  OpenIt();
  comm.SetPort(5);
  ASSERT_TRUE(comm.Open());
  ASSERT_GE(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0], "CloseComm(0)");
  EXPECT_EQ(fake.calls[1], "OpenComm(COM5:,2048,2048)");
  EXPECT_EQ(fake.openCount, 1);
}

struct OpenFailureCase {
  std::int16_t code;
  const char* text;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
  *os << "code " << c.code;
}

class OpenFailureTest : public ZelCommTest,
                        public ::testing::WithParamInterface<OpenFailureCase> {};

// A negative result from OpenComm is a failure; 0 is a valid handle, as the other tests use it.
// After a failure no configuration call may follow, since there is no device to configure.
TEST_P(OpenFailureTest, LeavesItsTextAndCountsAsClosed) {
  fake.openResult = GetParam().code;
  EXPECT_FALSE(comm.Open());
  EXPECT_THAT(fake.CallNames(), ElementsAre("OpenComm"));
  EXPECT_EQ(TZelComm::OpenErrorText(GetParam().code), GetParam().text);

  // Each of these would call the driver on an open port. Together they show that the negative
  // result was not kept as a handle, and that none of them disturbs the text of the failed open.
  fake.ClearCalls();
  char buffer[4] = {};
  comm.Write("AT\r", 3);
  comm.Read(buffer, 1);
  comm.SetBaudRate(br300);
  comm.SetEvents({ceRing});
  comm.SetRxFullCount(3);
  comm.SetOnReceive([](TZelComm&, std::uint16_t) { ADD_FAILURE() << "reported while closed"; });
  comm.NotifyWndProc(WM_COMMNOTIFY, 0, CN_RECEIVE);
  comm.Close();
  EXPECT_THAT(fake.calls, IsEmpty());
  EXPECT_EQ(comm.TakeLastError(), GetParam().text);
}

// Codes with no text of their own, such as -6 and -13, give "Open error" and the signed number.
// The last case is the lowest value a 16-bit code can hold.
INSTANTIATE_TEST_SUITE_P(
    Codes, OpenFailureTest,
    ::testing::Values(OpenFailureCase{-1, "Device identifier is invalid or unsupported"},
                      OpenFailureCase{-2, "Device is already open."},
                      OpenFailureCase{-3, "Device is not open."},
                      OpenFailureCase{-4, "Cannot allocate queues."},
                      OpenFailureCase{-5, "Default parameters are in error."},
                      OpenFailureCase{-6, "Open error -6"}, OpenFailureCase{-7, "Open error -7"},
                      OpenFailureCase{-9, "Open error -9"},
                      OpenFailureCase{-10, "Hardware not available (locked by another device)."},
                      OpenFailureCase{-11, "Specified byte size is invalid."},
                      OpenFailureCase{-12, "Device baud rate is unsupported."},
                      OpenFailureCase{-13, "Open error -13"},
                      OpenFailureCase{-1013, "Open error -1013"},
                      OpenFailureCase{-32768, "Open error -32768"}),
    [](const auto& p) { return "Code" + test::CaseName(p.param.code); });

// The first device is closed before the second open is tried, so a failure there does not bring it
// back. The later Close must find nothing to close, or the same handle would be closed twice.
TEST_F(ZelCommTest, AFailedReopenEndsClosed) {
  OpenIt();
  fake.openResult = -2;
  EXPECT_FALSE(comm.Open());
  EXPECT_THAT(fake.CallNames(), ElementsAre("CloseComm", "OpenComm"));
  EXPECT_EQ(fake.openCount, 0);
  fake.ClearCalls();
  comm.Close();
  EXPECT_THAT(fake.calls, IsEmpty());
}

TEST_F(ZelCommTest, ANeverOpenedComponentIgnoresWriteReadAndClose) {
  char buffer[2] = {};
  comm.Write("x", 1);
  comm.Read(buffer, 1);
  comm.Close();
  EXPECT_THAT(fake.calls, IsEmpty());
  EXPECT_EQ(comm.TakeLastError(), "");
}

// The size limit is inclusive: 16 bytes into a queue of 16 pass. A write makes one look at the
// queue with GetCommError, sends, and finally clears the event word with mask FFFF.
TEST_F(ZelCommTest, WriteOfExactlyTheTransmitQueueSizeProceeds) {
  comm.SetTxBufSize(16);
  OpenIt();
  WriteBytes(16);
  EXPECT_THAT(fake.calls,
              ElementsAre("GetCommError(0)", "WriteComm(0,16)", "GetCommEventMask(0,FFFF)"));
  EXPECT_EQ(fake.written, std::string(16, 'x'));
  EXPECT_EQ(comm.TakeLastError(), "");
}

// One byte over the queue size could never fit, so the write is refused before the first driver
// call instead of waiting for room that cannot come.
TEST_F(ZelCommTest, WriteOfOneByteMoreSendsNothing) {
  comm.SetTxBufSize(16);
  OpenIt();
  WriteBytes(17);
  EXPECT_THAT(fake.calls, IsEmpty());
  EXPECT_EQ(comm.TakeLastError(), "write larger than transmit buffer size");
}

// Each look at the queue takes the next scripted length. The free room has to be computed signed:
// 100 - 150 is -50, but in unsigned 16-bit arithmetic it would be 65486 and pass for plenty of
// room.
TEST_F(ZelCommTest, WriteWaitsForRoomInTheTransmitQueue) {
  comm.SetTxBufSize(100);
  OpenIt();
  // Free is 100 - 150 (negative), 100 - 95, then 100 - 60: room for 40 at the third pass.
  fake.outQueues = {150, 95, 60};
  WriteBytes(40);
  EXPECT_THAT(fake.CallNames(), ElementsAre("GetCommError", "GetCommError", "GetCommError",
                                            "WriteComm", "GetCommEventMask"));
  EXPECT_EQ(comm.TakeLastError(), "");
}

// Of the three GetCommError calls, one is the write's own look at the queue and two frame the
// receive report. That the handler ran before WriteBytes returned shows that the write handles
// messages even when it need not wait.
TEST_F(ZelCommTest, WriteProcessesPendingMessagesEvenWithRoom) {
  OpenIt();
  std::vector<std::string> order;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { order.push_back("receive"); });
  fake.PostNotification(CN_RECEIVE);
  WriteBytes(3);
  order.push_back(fake.CallNames().back());
  EXPECT_THAT(fake.CallNames(), ElementsAre("GetCommError", "GetCommError", "GetCommError",
                                            "WriteComm", "GetCommEventMask"));
  EXPECT_THAT(order, ElementsAre("receive", "GetCommEventMask"));
}

TEST_F(ZelCommTest, WriteGivesUpWhenTheQueueMakesNoRoom) {
  comm.SetTransmitWaitLimit(std::chrono::milliseconds(30));
  OpenIt();
  // 2048 bytes waiting in a queue of the default size 2048 leave no room even for a single byte.
  fake.outQueues = {2048};
  WriteBytes(1);
  EXPECT_TRUE(fake.written.empty());
  // How many looks fit into the limit depends on the machine, so only the kind of call is checked,
  // not the count. No WriteComm and no clearing of the event word may follow a timeout.
  for (const std::string& name : fake.CallNames()) EXPECT_EQ(name, "GetCommError");
  EXPECT_EQ(comm.TakeLastError(), "Timeout waiting for room in the transmit queue.");
}

// The limit counts time without progress, not the whole wait. With 80 of 100 bytes waiting only 20
// are free, and a write of 60 fits once 40 are left, which is the last of the 41 scripted lengths.
TEST_F(ZelCommTest, WriteKeepsWaitingWhileTheQueueDrains) {
  // Longer than a loaded machine may hold up one pass, shorter than the passes together.
  comm.SetTransmitWaitLimit(std::chrono::milliseconds(100));
  comm.SetTxBufSize(100);
  OpenIt();
  // Each pass looks again only after 5 ms, so the 41 passes outlast the limit twice; every
  // pass finds one byte fewer waiting, which is progress.
  for (std::uint16_t q = 80; q >= 40; --q) fake.outQueues.push_back(q);
  WriteBytes(60);
  EXPECT_EQ(fake.written.size(), 60u);
  EXPECT_EQ(comm.TakeLastError(), "");
}

// The write handles messages while it waits, so a handler may close the port under it. It has to
// check for that afterwards, or it would call WriteComm on a closed handle.
TEST_F(ZelCommTest, AHandlerThatClosesDuringTheWaitStopsTheWrite) {
  OpenIt();
  comm.SetOnReceive([](TZelComm& sender, std::uint16_t) { sender.Close(); });
  fake.PostNotification(CN_RECEIVE);
  WriteBytes(3);
  EXPECT_TRUE(fake.written.empty());
  EXPECT_EQ(fake.openCount, 0);
}

struct ErrorWordCase {
  std::uint16_t word;
  const char* text;
};

void PrintTo(const ErrorWordCase& c, std::ostream* os) {
  *os << "word " << c.word;
}

class CommErrorTest : public ZelCommTest, public ::testing::WithParamInterface<ErrorWordCase> {};

// A failed WriteComm is followed by a second GetCommError, whose word picks the text, and the
// event word is cleared as after a successful write.
TEST_P(CommErrorTest, AFailedWriteTakesTheTextOfTheExactWord) {
  OpenIt();
  fake.failWrite = true;
  fake.errorWords = {0x0000, GetParam().word};  // the wait's word is discarded
  WriteBytes(2);
  EXPECT_THAT(fake.CallNames(),
              ElementsAre("GetCommError", "WriteComm", "GetCommError", "GetCommEventMask"));
  EXPECT_EQ(comm.TakeLastError(), GetParam().text);
}

// A read does not wait for room, so there is no earlier GetCommError and the first scripted word
// is already the cause.
TEST_P(CommErrorTest, AFailedReadTakesTheTextOfTheExactWord) {
  OpenIt();
  fake.failRead = true;
  fake.errorWords = {GetParam().word};
  char buffer[1];
  comm.Read(buffer, 1);
  EXPECT_THAT(fake.calls,
              ElementsAre("ReadComm(0,1)", "GetCommError(0)", "GetCommEventMask(0,FFFF)"));
  EXPECT_EQ(comm.TakeLastError(), GetParam().text);
}

// The word is compared whole, not bit by bit: 0x0003 holds both the overflow and the overrun bit,
// yet gives "General error 3". Words without a text are printed as unsigned decimals, so 0x8001
// becomes 32769 and not a negative number.
INSTANTIATE_TEST_SUITE_P(
    Words, CommErrorTest,
    ::testing::Values(
        ErrorWordCase{0x0001, "Receive buffer overflow."},
        ErrorWordCase{0x0002, "Character was overwritten before it could be retrieved."},
        ErrorWordCase{0x0004, "Hardware detected a parity error."},
        ErrorWordCase{0x0008, "Hardware detected a framing error."},
        ErrorWordCase{0x0010, "Hardware detected a break condition."},
        ErrorWordCase{0x0020, "CTS (clear-to-send) timeout."},
        ErrorWordCase{0x0040, "DSR (data-set-ready) timeout."},
        ErrorWordCase{0x0080, "RLSD (receive-line-signal-detect) timeout."},
        ErrorWordCase{0x0100, "Transmit buffer overflow."},
        ErrorWordCase{0x0200, "Timeout during communication with parallel device."},
        ErrorWordCase{0x0400, "I/O error during communication with parallel device."},
        ErrorWordCase{0x0800, "Parallel device was not selected."},
        ErrorWordCase{0x1000, "Parallel device is out of paper."},
        ErrorWordCase{0x8000, "Requested mode is not supported"},
        ErrorWordCase{0x0000, "General error 0"}, ErrorWordCase{0x0003, "General error 3"},
        ErrorWordCase{0x2000, "General error 8192"}, ErrorWordCase{0x4000, "General error 16384"},
        ErrorWordCase{0x8001, "General error 32769"}, ErrorWordCase{0xFFFF, "General error 65535"}),
    [](const auto& p) { return "Word" + test::HexName(p.param.word); });

// A successful write or read leaves an earlier text in place, so a caller may check once after
// several operations. Taking the text empties it, and a later failure replaces it, so only the
// latest is kept.
TEST_F(ZelCommTest, TakeLastErrorEmptiesItAndSuccessKeepsAnEarlierText) {
  OpenIt();
  Fail(CE_BREAK);
  WriteBytes(1);
  fake.failWrite = false;
  WriteBytes(1);
  char buffer[1];
  fake.received = "a";
  comm.Read(buffer, 1);
  EXPECT_EQ(comm.TakeLastError(), "Hardware detected a break condition.");
  EXPECT_EQ(comm.TakeLastError(), "");

  Fail(CE_BREAK);
  WriteBytes(1);
  Fail(CE_TXFULL);
  WriteBytes(1);
  EXPECT_EQ(comm.TakeLastError(), "Transmit buffer overflow.");
}

TEST_F(ZelCommTest, ReadMovesTheBytesAndClearsTheEventWord) {
  OpenIt();
  fake.received = "OK\r\n";
  char buffer[3] = {};
  comm.Read(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "OK");
  EXPECT_EQ(fake.received, "\r\n");
  EXPECT_THAT(fake.calls, ElementsAre("ReadComm(0,2)", "GetCommEventMask(0,FFFF)"));
}

struct NotifyCase {
  std::intptr_t lParam;
  const char* handler;  // the handler called, or "" for none
};

void PrintTo(const NotifyCase& c, std::ostream* os) {
  *os << "lParam " << c.lParam;
}

class NotifyCodeTest : public ZelCommTest, public ::testing::WithParamInterface<NotifyCase> {};

// Only the low 16 bits of lParam select the handler, and they must equal a code: 0x70001 has the
// low word 1 and reports a receive, while 3 is no match although it holds the bits of 1 and 2.
// wParam is 0xFFFF here to show that it has no influence.
TEST_P(NotifyCodeTest, ComparesTheLowWordForEquality) {
  OpenIt();
  std::vector<std::string> called;
  comm.SetEvents({ceRxChar});
  comm.SetOnCommEvent([&](TZelComm&, TCommEvents) { called.push_back("event"); });
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { called.push_back("receive"); });
  comm.SetOnTransmitLow([&](TZelComm&, std::uint16_t) { called.push_back("transmit"); });
  // Setting the events on an open port has already called the driver, and this must not count
  // against the codes that should cause no call.
  fake.ClearCalls();
  EXPECT_EQ(comm.NotifyWndProc(WM_COMMNOTIFY, 0xFFFF, GetParam().lParam), 0);
  if (*GetParam().handler == '\0') {
    EXPECT_THAT(called, IsEmpty());
    EXPECT_THAT(fake.calls, IsEmpty());
  } else {
    EXPECT_THAT(called, ElementsAre(GetParam().handler));
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, NotifyCodeTest,
                         ::testing::Values(NotifyCase{1, "receive"}, NotifyCase{2, "transmit"},
                                           NotifyCase{4, "event"}, NotifyCase{0x70001, "receive"},
                                           NotifyCase{0x10004, "event"}, NotifyCase{0, ""},
                                           NotifyCase{3, ""}, NotifyCase{5, ""}, NotifyCase{6, ""},
                                           NotifyCase{7, ""}, NotifyCase{8, ""},
                                           NotifyCase{0x10000, ""}),
                         [](const auto& p) { return "LParam" + test::HexName(p.param.lParam, 1); });

// The message number is checked before lParam, so a receive code inside another message reports
// nothing.
TEST_F(ZelCommTest, OtherMessagesGoToTheDefaultProcedure) {
  OpenIt();
  int called = 0;
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { ++called; });
  EXPECT_EQ(comm.NotifyWndProc(0x0045, 0, CN_RECEIVE), 0);
  EXPECT_EQ(called, 0);
  EXPECT_THAT(fake.calls, IsEmpty());
}

struct EventSetCase {
  TCommEvents enabled;
  std::uint16_t word;
  TCommEvents reported;
};

void PrintTo(const EventSetCase& c, std::ostream* os) {
  *os << "enabled " << c.enabled.Word() << " word " << c.word;
}

class EventSetTest : public ZelCommTest, public ::testing::WithParamInterface<EventSetCase> {};

// The handler gets the intersection of the enabled events and the driver's word. It is called even
// when that is empty: with only ceRxChar enabled, a word of EV_CTS reports an empty set.
TEST_P(EventSetTest, ReportsTheEnabledEventsOfTheWord) {
  comm.SetEvents(GetParam().enabled);
  OpenIt();
  std::vector<TCommEvents> reported;
  comm.SetOnCommEvent([&](TZelComm& sender, TCommEvents events) {
    EXPECT_EQ(&sender, &comm);
    reported.push_back(events);
  });
  fake.eventWord = GetParam().word;
  fake.Deliver(CN_EVENT);
  // One call with mask FFFF both fetches and clears the whole word, including the bits of events
  // that are not enabled.
  EXPECT_THAT(fake.calls, ElementsAre("GetCommEventMask(0,FFFF)"));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Word(), GetParam().reported.Word());
  EXPECT_EQ(fake.eventWord, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, EventSetTest,
    ::testing::Values(
        EventSetCase{{ceRxChar}, EV_RXCHAR | EV_CTS, {ceRxChar}},
        EventSetCase{{ceRxChar}, EV_CTS, {}}, EventSetCase{{}, 0xFFFF, {}},
        EventSetCase{{ceBreak, ceRing, ceTxEmpty}, 0xFFFF, {ceBreak, ceRing, ceTxEmpty}},
        EventSetCase{{ceCtss, ceRlsds, cePErr}, EV_CTSS | EV_RLSDS, {ceCtss, ceRlsds}},
        EventSetCase{
            {ceDsr, ceErr, ceRlsd, ceRxFlag}, EV_ERR | EV_RXFLAG | 0x0800, {ceErr, ceRxFlag}}),
    [](const auto& p) {
      return "Enabled" + test::HexName(p.param.enabled.Word()) + "Word" +
             test::HexName(p.param.word);
    });

// A set stores an event at the position of its enumerator, while the driver has bits of its own,
// so the two words must not be mixed: ceCts is 0x0002 in a set and 0x0008 in the driver's mask.
TEST_F(ZelCommTest, EachEventHasItsMaskBit) {
  const std::uint16_t bits[] = {EV_BREAK, EV_CTS,  EV_CTSS,  EV_DSR,    EV_ERR,    EV_PERR,
                                EV_RING,  EV_RLSD, EV_RLSDS, EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};
  // Written as plain numbers beside the named constants, so a wrong constant cannot agree with
  // itself and pass.
  const std::uint16_t values[] = {0x0040, 0x0008, 0x0400, 0x0010, 0x0080, 0x0200,
                                  0x0100, 0x0020, 0x1000, 0x0001, 0x0002, 0x0004};
  std::uint16_t all = 0;
  for (int i = 0; i < 12; ++i) {
    const auto e = static_cast<TCommEvent>(i);
    EXPECT_EQ(EventMaskBit(e), bits[i]);
    EXPECT_EQ(EventMaskBit(e), values[i]);
    EXPECT_EQ(TCommEvents({e}).Word(), static_cast<std::uint16_t>(1u << i));
    EXPECT_EQ(EventMask({e}), values[i]);
    all = static_cast<std::uint16_t>(all | values[i]);
  }
  TCommEvents every;
  for (int i = 0; i < 12; ++i) every.Include(static_cast<TCommEvent>(i));
  EXPECT_EQ(every.Word(), 0x0FFF);
  // The driver's bits together are 0x17FF, not 0x0FFF: no event uses 0x0800, and ceRlsds lies
  // above it at 0x1000.
  EXPECT_EQ(EventMask(every), all);
  EXPECT_EQ(every.Exclude(ceCts).Contains(ceCts), false);
}

// A report needs both an open port and a handler for its kind. Without them the component must not
// query the driver either, because reading the event word clears it and the events would be lost.
TEST_F(ZelCommTest, ReportsNeedAnOpenPortAndAHandler) {
  fake.eventWord = EV_RXCHAR;
  comm.SetEvents({ceRxChar});
  comm.NotifyWndProc(WM_COMMNOTIFY, 0, CN_EVENT);  // closed, with no handler either
  OpenIt();
  for (std::uint16_t code : {CN_EVENT, CN_RECEIVE, CN_TRANSMIT}) fake.Deliver(code);
  EXPECT_THAT(fake.calls, IsEmpty());
  EXPECT_EQ(fake.eventWord, EV_RXCHAR);

  int called = 0;
  comm.SetOnCommEvent([&](TZelComm&, TCommEvents) { ++called; });
  comm.SetOnReceive([&](TZelComm&, std::uint16_t) { ++called; });
  comm.SetOnTransmitLow([&](TZelComm&, std::uint16_t) { ++called; });
  comm.Close();
  fake.ClearCalls();
  for (std::uint16_t code : {CN_EVENT, CN_RECEIVE, CN_TRANSMIT})
    comm.NotifyWndProc(WM_COMMNOTIFY, 0, code);
  EXPECT_EQ(called, 0);
  EXPECT_THAT(fake.calls, IsEmpty());
}

TEST_F(ZelCommTest, ReceiveReportsTheBytesWaitingAtThatMoment) {
  OpenIt();
  fake.received = "\r\nOK\r\n";
  std::string got;
  std::vector<std::uint16_t> counts;
  comm.SetOnReceive([&](TZelComm& sender, std::uint16_t count) {
    counts.push_back(count);
    for (std::uint16_t i = 0; i < count; ++i) {
      char c;
      sender.Read(&c, 1);
      got += c;
    }
  });
  fake.Deliver(CN_RECEIVE);
  EXPECT_THAT(counts, ElementsAre(6));
  EXPECT_EQ(got, "\r\nOK\r\n");
  // Reading one byte costs two calls, ReadComm and the clearing of the event word, so six bytes
  // make twelve. The report adds one GetCommError before the handler for the count and one after
  // it.
  ASSERT_EQ(fake.calls.size(), 2u + 6u * 2u);
  EXPECT_EQ(fake.calls.front(), "GetCommError(0)");
  EXPECT_EQ(fake.calls.back(), "GetCommError(0)");
}

// The count comes from the transmit queue length, and unlike a receive report there is no second
// GetCommError after the handler.
TEST_F(ZelCommTest, TransmitLowReportsTheBytesWaitingToGo) {
  OpenIt();
  fake.outQueues = {37};
  std::vector<std::uint16_t> counts;
  comm.SetOnTransmitLow([&](TZelComm&, std::uint16_t count) { counts.push_back(count); });
  fake.Deliver(CN_TRANSMIT);
  EXPECT_THAT(counts, ElementsAre(37));
  EXPECT_THAT(fake.calls, ElementsAre("GetCommError(0)"));
}

// Each line setting reads the device's state, changes its own field and writes the whole back, so
// earlier changes show up in later calls. The port, the queue sizes and the handler cause no call.
TEST_F(ZelCommTest, LineSettingWritesReachAnOpenDevice) {
  fake.openResult = 1;
  OpenIt();
  comm.SetBaudRate(br38400);
  comm.SetParityBits(pbMark);
  comm.SetDataBits(dbFour);
  comm.SetStopBits(sbOnePointFive);
  comm.SetPort(4);
  comm.SetRxBufSize(10);
  comm.SetTxBufSize(10);
  comm.SetOnReceive([](TZelComm&, std::uint16_t) {});
  EXPECT_THAT(fake.calls, ElementsAre("GetCommState(1)", "SetCommState(1,FF1B,0,8,0,0001)",
                                      "GetCommState(1)", "SetCommState(1,FF1B,3,8,0,0001)",
                                      "GetCommState(1)", "SetCommState(1,FF1B,3,4,0,0001)",
                                      "GetCommState(1)", "SetCommState(1,FF1B,3,4,1,0001)"));
  fake.ClearCalls();
  comm.SetRxFullCount(1);
  comm.SetTxLowCount(2);
  comm.SetEvents({ceRing, ceDsr});
  // Both thresholds go out together each time, so changing one repeats the other's current value,
  // first the default 512. The event mask 0110 is EV_RING 0x0100 with EV_DSR 0x0010.
  EXPECT_THAT(fake.calls, ElementsAre("EnableCommNotification(1,1,512)",
                                      "EnableCommNotification(1,1,2)", "SetCommEventMask(1,0110)"));
}

// The loops cast an index to the enumeration, so the order of the enumerators is part of what is
// checked. The baud codes have gaps, as from 0xFF18 to 0xFF1B, and cannot be computed from the
// index.
TEST_F(ZelCommTest, EveryEnumerationHasItsDriverValue) {
  const std::uint16_t rates[] = {0xFF10, 0xFF11, 0xFF12, 0xFF13, 0xFF14, 0xFF15, 0xFF16,
                                 0xFF17, 0xFF18, 0xFF1B, 0xFF1F, 0xFF23, 0xFF27};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(BaudRateCode(static_cast<TBaudRate>(i)), rates[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ParityCode(static_cast<TParityBits>(i)), i);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ByteSizeCode(static_cast<TDataBits>(i)), 4 + i);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StopBitsCode(static_cast<TStopBits>(i)), i);
  EXPECT_EQ(FlowControlFlags(fcNone), 0);
  EXPECT_EQ(FlowControlFlags(fcRTSCTS), 0x0008 | 0x4000);
  EXPECT_EQ(FlowControlFlags(fcXONXOFF), 0x0100 | 0x0200);
}

struct FlowCase {
  TFlowControl from;
  TFlowControl to;
  std::uint16_t before;  // the device's flag word before the change
  std::uint16_t after;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << int{c.from} << " to " << int{c.to} << " on " << c.before;
}

// Indexed by the enumerator's value, so the names must stay in the order of TFlowControl.
std::string FlowName(TFlowControl flow) {
  static constexpr const char* kNames[] = {"None", "RTSCTS", "XONXOFF"};
  return kNames[flow];
}

class FlowControlTest : public ZelCommTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowControlTest, ChangesOnlyTheFourFlowFlags) {
  comm.SetFlowControl(GetParam().from);
  OpenIt();
  // Overwrites what the open left, so the change starts from exactly this word, which need not
  // match the flow control set before.
  fake.state.Flags = GetParam().before;
  comm.SetFlowControl(GetParam().to);
  EXPECT_EQ(fake.state.Flags, GetParam().after);
  EXPECT_THAT(fake.CallNames(), ElementsAre("GetCommState", "SetCommState"));
}

// The four flags together are 0x4308, so clearing them in 0xFFFF gives 0xBCF7. From 0x2395 to
// RTS/CTS, clearing 0x0300 gives 0x2095 and setting 0x4008 gives 0x609D; the other bits stay.
INSTANTIATE_TEST_SUITE_P(Changes, FlowControlTest,
                         ::testing::Values(FlowCase{fcRTSCTS, fcXONXOFF, 0x4009, 0x0301},
                                           FlowCase{fcRTSCTS, fcNone, 0x4009, 0x0001},
                                           FlowCase{fcXONXOFF, fcNone, 0xFFFF, 0xBCF7},
                                           FlowCase{fcNone, fcRTSCTS, 0xBCF7, 0xFCFF},
                                           FlowCase{fcXONXOFF, fcRTSCTS, 0x2395, 0x609D},
                                           FlowCase{fcNone, fcXONXOFF, 0x0000, 0x0300}),
                         [](const auto& p) {
                           return FlowName(p.param.from) + "To" + FlowName(p.param.to) + "On" +
                                  test::HexName(p.param.before);
                         });

// Choosing a parity changes the Parity field only; fParity, which was not set before, must not
// appear in the flags.
TEST_F(ZelCommTest, ParityWriteLeavesParityCheckingAlone) {
  OpenIt();
  fake.state.Flags = fBinary;
  comm.SetParityBits(pbOdd);
  EXPECT_EQ(fake.state.Flags, fBinary);
  EXPECT_EQ(fake.state.Parity, ODDPARITY);
}

// Neither the second Close nor the destructor may close again, because the handle is no longer the
// component's after the first.
TEST(ZelCommLifetimeTest, CloseThenDestroyClosesOnce) {
  FakeCommDriver fake;
  {
    TZelComm comm(fake);
    ASSERT_TRUE(comm.Open());
    comm.Close();
    comm.Close();
  }
  EXPECT_EQ(fake.CallNames().back(), "CloseComm");
  int closes = 0;
  for (const std::string& n : fake.CallNames()) closes += n == "CloseComm";
  EXPECT_EQ(closes, 1);
}

TEST(ZelCommLifetimeTest, DestroyingAnOpenComponentClosesItAfterReleasingItsWindow) {
  FakeCommDriver fake;
  int received = 0;
  {
    TZelComm comm(fake);
    comm.SetOnReceive([&](TZelComm&, std::uint16_t) { ++received; });
    ASSERT_TRUE(comm.Open());
    // No events run between this post and the end of the block, so the message is still queued
    // when the component is destroyed.
    fake.PostNotification(CN_RECEIVE);
    fake.ClearCalls();
  }
  EXPECT_THAT(fake.calls, ElementsAre("CloseComm(0)"));
  // The message posted to the released window is dropped.
  QCoreApplication::processEvents();
  EXPECT_EQ(received, 0);
}

// A QObject parent deletes its children, so the component must be on the heap and the test must
// not delete it itself. Its destructor still closes the port.
TEST(ZelCommLifetimeTest, AnOwnerDestroyedFirstDestroysTheComponent) {
  FakeCommDriver fake;
  auto owner = std::make_unique<QObject>();
  auto* comm = new TZelComm(fake, owner.get());
  ASSERT_TRUE(comm->Open());
  fake.ClearCalls();
  owner.reset();
  EXPECT_THAT(fake.calls, ElementsAre("CloseComm(0)"));
}

// A child that is deleted first removes itself from its parent, so the owner does not delete it
// again at the end of the test. The component was never opened, so its destruction makes no driver
// call.
TEST(ZelCommLifetimeTest, AComponentFreedBeforeItsOwnerLeavesTheOwnerAlone) {
  FakeCommDriver fake;
  QObject owner;
  delete new TZelComm(fake, &owner);
  EXPECT_THAT(fake.calls, IsEmpty());
}

TEST(EventWaitTest, TimeUpOnlyAfterTheBudget) {
  EventWait wait(100);
  EXPECT_FALSE(wait.TimeUp());
  int passes = 0;
  while (!wait.TimeUp()) {
    wait.Pass();
    ++passes;
  }
  // Each pass blocks until the deadline when nothing happens: a handful of passes, not
  // thousands of spins.
  EXPECT_LT(passes, 20);
}

}  // namespace
}  // namespace zv
