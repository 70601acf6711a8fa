/*
 * Runs one COM port through a CommDriver for the rest of the program. Setters store a value and,
 * while the port is open, pass it on at once; Open applies the stored values to a newly opened
 * port. Driver notifications reach NotifyWndProc through notifyWindow_ and become calls of the
 * three handlers. Handlers, and the event loop inside Write, may close the port or destroy the
 * object, so code that goes on afterwards checks alive_ first. Failures leave their text in
 * lastError_ until TakeLastError fetches it.
 */
#include "comm/ZelComm.h"

#include <QObject>
#include <array>
#include <cstdint>

#include "comm/Wait.h"
#include "ports/ComPort.h"

namespace zv {

namespace {

// Indexed by the value of TBaudRate, so the order here must match that type; at() throws for a
// value past the end.
constexpr std::array<std::uint16_t, 13> kBaudRateCodes = {
    CBR_110,   CBR_300,   CBR_600,   CBR_1200,  CBR_2400,   CBR_4800,  CBR_9600,
    CBR_14400, CBR_19200, CBR_38400, CBR_56000, CBR_128000, CBR_256000};

// Position i belongs to the TCommEvent of value i; EventMask and ReportEvents both depend on this
// order.
constexpr std::array<std::uint16_t, 12> kEventBits = {EV_BREAK, EV_CTS,    EV_CTSS,   EV_DSR,
                                                      EV_ERR,   EV_PERR,   EV_RING,   EV_RLSD,
                                                      EV_RLSDS, EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};

constexpr std::uint16_t kFlowFlags = fOutxCtsFlow | fOutX | fInX | fRtsflow;

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText kOpenErrors[] = {
    {IE_BADID, "Device identifier is invalid or unsupported"},
    {IE_OPEN, "Device is already open."},
    {IE_NOPEN, "Device is not open."},
    {IE_MEMORY, "Cannot allocate queues."},
    {IE_DEFAULT, "Default parameters are in error."},
    {IE_HARDWARE, "Hardware not available (locked by another device)."},
    {IE_BYTESIZE, "Specified byte size is invalid."},
    {IE_BAUDRATE, "Device baud rate is unsupported."},
};

// CommErrorText compares the whole error word with these codes, so a word with several bits set
// gets the general text with its number.
constexpr CodeText kCommErrors[] = {
    {CE_RXOVER, "Receive buffer overflow."},
    {CE_OVERRUN, "Character was overwritten before it could be retrieved."},
    {CE_RXPARITY, "Hardware detected a parity error."},
    {CE_FRAME, "Hardware detected a framing error."},
    {CE_BREAK, "Hardware detected a break condition."},
    {CE_CTSTO, "CTS (clear-to-send) timeout."},
    {CE_DSRTO, "DSR (data-set-ready) timeout."},
    {CE_RLSDTO, "RLSD (receive-line-signal-detect) timeout."},
    {CE_TXFULL, "Transmit buffer overflow."},
    {CE_PTO, "Timeout during communication with parallel device."},
    {CE_IOE, "I/O error during communication with parallel device."},
    {CE_DNS, "Parallel device was not selected."},
    {CE_OOP, "Parallel device is out of paper."},
    {CE_MODE, "Requested mode is not supported"},
};

// How often Write looks again at a transmit queue without room: it drains with no event
// to wake the loop.
constexpr std::chrono::milliseconds kRoomLook{5};

}  // namespace

std::uint16_t BaudRateCode(TBaudRate rate) {
  return kBaudRateCodes.at(rate);
}
std::uint8_t ParityCode(TParityBits parity) {
  return static_cast<std::uint8_t>(parity);
}
std::uint8_t ByteSizeCode(TDataBits bits) {
  // The enumerator's value is added to 4, so value 4 means 8 data bits.
  return static_cast<std::uint8_t>(4 + bits);
}
std::uint8_t StopBitsCode(TStopBits bits) {
  return static_cast<std::uint8_t>(bits);
}

std::uint16_t FlowControlFlags(TFlowControl flow) {
  switch (flow) {
    case fcRTSCTS:
      return fOutxCtsFlow | fRtsflow;
    case fcXONXOFF:
      return fOutX | fInX;
    case fcNone:
      break;
  }
  return 0;
}

std::uint16_t EventMaskBit(TCommEvent event) {
  return kEventBits.at(event);
}

std::uint16_t EventMask(TCommEvents events) {
  std::uint16_t mask = 0;
  for (std::size_t i = 0; i < kEventBits.size(); ++i) {
    if (events.Contains(static_cast<TCommEvent>(i)))
      mask = static_cast<std::uint16_t>(mask | kEventBits[i]);
  }
  return mask;
}

TZelComm::TZelComm(CommDriver& driver, QObject* owner) : driver_(driver) {
  notifyWindow_ = std::make_unique<NotifyWindow>(
      [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        return NotifyWndProc(message, wParam, lParam);
      });
  if (owner != nullptr) {
    // The connection lives as long as ownerLink_: if this object goes first, the owner's end no
    // longer deletes it. With an owner given, the object must have been created with new.
    ownerLink_ = std::make_unique<QObject>();
    QObject::connect(owner, &QObject::destroyed, ownerLink_.get(), [this] { delete this; });
  }
}

TZelComm::~TZelComm() {
  *alive_ = false;
  // The window's callback captures this, so the window goes before the port is closed and the
  // other members are destroyed.
  notifyWindow_.reset();
  if (IsOpen()) driver_.CloseComm(commId_);
}

void TZelComm::SetBaudRate(TBaudRate value) {
  baudRate_ = value;
  if (IsOpen()) ApplyBaudRate();
}

void TZelComm::SetParityBits(TParityBits value) {
  parityBits_ = value;
  if (IsOpen()) ApplyParityBits();
}

void TZelComm::SetDataBits(TDataBits value) {
  dataBits_ = value;
  if (IsOpen()) ApplyDataBits();
}

void TZelComm::SetStopBits(TStopBits value) {
  stopBits_ = value;
  if (IsOpen()) ApplyStopBits();
}

void TZelComm::SetFlowControl(TFlowControl value) {
  flowControl_ = value;
  if (IsOpen()) ApplyFlowControl();
}

void TZelComm::SetRxFullCount(std::uint16_t value) {
  rxFullCount_ = value;
  if (IsOpen()) ApplyNotification();
}

void TZelComm::SetTxLowCount(std::uint16_t value) {
  txLowCount_ = value;
  if (IsOpen()) ApplyNotification();
}

void TZelComm::SetEvents(TCommEvents value) {
  events_ = value;
  if (IsOpen()) driver_.SetCommEventMask(commId_, EventMask(events_));
}

// One setting written while open: the device's configuration read, changed and written back.
template <class Change>
void TZelComm::ChangeState(Change change) {
  DCB dcb;
  // Reading first keeps the fields that change does not touch, and fills in the id by which
  // SetCommState finds the port.
  driver_.GetCommState(commId_, dcb);
  change(dcb);
  driver_.SetCommState(dcb);
}

void TZelComm::ApplyBaudRate() {
  ChangeState([this](DCB& dcb) { dcb.BaudRate = BaudRateCode(baudRate_); });
}

void TZelComm::ApplyParityBits() {
  ChangeState([this](DCB& dcb) { dcb.Parity = ParityCode(parityBits_); });
}

void TZelComm::ApplyDataBits() {
  ChangeState([this](DCB& dcb) { dcb.ByteSize = ByteSizeCode(dataBits_); });
}

void TZelComm::ApplyStopBits() {
  ChangeState([this](DCB& dcb) { dcb.StopBits = StopBitsCode(stopBits_); });
}

void TZelComm::ApplyFlowControl() {
  ChangeState([this](DCB& dcb) {
    // Both kinds of flow control are cleared before the new one is set; otherwise a switch from
    // RTS/CTS to XON/XOFF would leave both on.
    dcb.Flags =
        static_cast<std::uint16_t>((dcb.Flags & ~kFlowFlags) | FlowControlFlags(flowControl_));
  });
}

void TZelComm::ApplyNotification() {
  driver_.EnableCommNotification(commId_, notifyWindow_.get(), rxFullCount_, txLowCount_);
}

bool TZelComm::Open() {
  // Port 0 means none chosen: this fails without an error text and leaves a port that is already
  // open alone.
  if (port_ == 0) return false;
  Close();
  commId_ = driver_.OpenComm(PortName(port_), rxBufSize_, txBufSize_);
  if (commId_ < 0) {
    const std::string refusal = driver_.OpenRefusal();
    // The driver's own reason is preferred; the text for the code is used only when there is none.
    lastError_ = refusal.empty() ? OpenErrorText(commId_) : refusal;
    return false;
  }
  ApplyBaudRate();
  ApplyParityBits();
  ApplyDataBits();
  ApplyStopBits();
  ApplyFlowControl();
  driver_.SetCommEventMask(commId_, EventMask(events_));
  // Comes last, so that notifications are asked for once the line settings and the event mask are
  // in place.
  ApplyNotification();
  return true;
}

void TZelComm::Close() {
  if (!IsOpen()) return;
  driver_.CloseComm(commId_);
  commId_ = -1;
}

void TZelComm::Write(const void* buffer, std::uint16_t count) {
  if (!IsOpen()) return;
  // More than the whole buffer could never fit, so waiting for room would be pointless.
  if (count > txBufSize_) {
    lastError_ = commtext::WriteTooLarge;
    return;
  }
  // A copy of the shared flag outlives the object, so it can still be read after a handler has
  // destroyed it.
  const std::shared_ptr<bool> alive = alive_;
  // A queue that drains, however slowly, is not stuck: the limit counts from the last
  // time it held fewer bytes than before.
  EventWait wait(
      static_cast<std::int32_t>(std::min<std::int64_t>(transmitWaitLimit_.count(), INT32_MAX)));
  int leastQueued = -1;
  for (;;) {
    COMSTAT stat;
    driver_.GetCommError(commId_, stat);
    // For example, with a buffer of 1024, 1000 bytes queued and 100 to write, 24 are free and the
    // loop waits; at 900 queued, 124 are free and the write goes ahead.
    const int free = static_cast<int>(txBufSize_) - static_cast<int>(stat.cbOutQue);
    // Only a new low restarts the limit: for queue lengths 1000, 900, 950, 900 it restarts at the
    // first two.
    if (leastQueued < 0 || stat.cbOutQue < leastQueued) {
      leastQueued = stat.cbOutQue;
      wait.Restart();
    }
    wait.Pass(kRoomLook);
    // The flag must be tested first, as IsOpen() would read a destroyed object.
    if (!*alive || !IsOpen()) return;
    // Tested before the time limit, so that room found on a late pass is still used.
    if (free >= count) break;
    if (wait.TimeUp()) {
      lastError_ = commtext::TransmitTimeout;
      return;
    }
  }
  if (driver_.WriteComm(commId_, buffer, count) < 0) lastError_ = CommErrorText();
  // Asks for all event bits to be cleared and drops the word, so events up to here are not left
  // for ReportEvents.
  driver_.GetCommEventMask(commId_, 0xFFFF);
}

// Unlike Write, makes no wait for room and no size check; whether the bytes fit is left to the
// driver.
void TZelComm::WriteAtOnce(const void* buffer, std::uint16_t count) {
  if (!IsOpen()) return;
  if (driver_.WriteComm(commId_, buffer, count) < 0) lastError_ = CommErrorText();
}

// The number of bytes read is not returned, so the caller should ask for no more than the count
// its receive handler was given.
void TZelComm::Read(void* buffer, std::uint16_t count) {
  if (!IsOpen()) return;
  if (driver_.ReadComm(commId_, buffer, count) < 0) lastError_ = CommErrorText();
  driver_.GetCommEventMask(commId_, 0xFFFF);
}

std::string TZelComm::TakeLastError() {
  std::string text = lastError_.str();
  lastError_.clear();
  return text;
}

std::string TZelComm::OpenErrorText(std::int16_t code) {
  for (const CodeText& e : kOpenErrors) {
    if (e.code == code) return e.text;
  }
  return "Open error " + std::to_string(code);
}

std::string TZelComm::CommErrorText() {
  COMSTAT stat;
  const std::uint16_t word = driver_.GetCommError(commId_, stat);
  for (const CodeText& e : kCommErrors) {
    if (e.code == word) return e.text;
  }
  return "General error " + std::to_string(word);
}

std::intptr_t TZelComm::NotifyWndProc(std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
  // Other messages get the default handling; for this one the low 16 bits of lParam hold the
  // notification code.
  if (message != WM_COMMNOTIFY) return DefWindowProc(*notifyWindow_, message, wParam, lParam);
  switch (static_cast<std::uint16_t>(lParam & 0xFFFF)) {
    case CN_EVENT:
      ReportEvents();
      break;
    case CN_RECEIVE:
      ReportReceive();
      break;
    case CN_TRANSMIT:
      ReportTransmitLow();
      break;
    default:
      break;
  }
  return 0;
}

void TZelComm::ReportEvents() {
  // Without a handler the event word is not read, so its bits stay uncleared.
  if (!IsOpen() || !onCommEvent_) return;
  const std::uint16_t word = driver_.GetCommEventMask(commId_, 0xFFFF);
  TCommEvents occurred;
  for (std::size_t i = 0; i < kEventBits.size(); ++i) {
    const auto e = static_cast<TCommEvent>(i);
    // Events that were not asked for are filtered out; the handler is called even if none remain.
    if (events_.Contains(e) && (word & kEventBits[i]) != 0) occurred.Include(e);
  }
  onCommEvent_(*this, occurred);
}

void TZelComm::ReportReceive() {
  if (!IsOpen() || !onReceive_) return;
  COMSTAT stat;
  driver_.GetCommError(commId_, stat);
  const std::shared_ptr<bool> alive = alive_;
  onReceive_(*this, stat.cbInQue);
  // The handler may have closed the port or destroyed this object, and the call below needs both.
  if (!*alive || !IsOpen()) return;
  driver_.GetCommError(commId_, stat);
}

void TZelComm::ReportTransmitLow() {
  if (!IsOpen() || !onTransmitLow_) return;
  COMSTAT stat;
  driver_.GetCommError(commId_, stat);
  // Must stay the last statement, since the handler may destroy the object and nothing is checked
  // afterwards.
  onTransmitLow_(*this, stat.cbOutQue);
}

}  // namespace zv
