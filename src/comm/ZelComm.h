#pragma once
// TZelComm: one serial port, opened by its number, over a communications driver. It never
// raises; a failing operation leaves an English text for TakeLastError.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "comm/CommDriver.h"
#include "text/Text.h"

class QObject;

namespace zv {

enum TBaudRate : std::uint8_t {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br128000,
  br256000
};
enum TParityBits : std::uint8_t { pbNone, pbOdd, pbEven, pbMark, pbSpace };
enum TDataBits : std::uint8_t { dbFour, dbFive, dbSix, dbSeven, dbEight };
enum TStopBits : std::uint8_t { sbOne, sbOnePointFive, sbTwo };
enum TFlowControl : std::uint8_t { fcNone, fcRTSCTS, fcXONXOFF };
enum TCommEvent : std::uint8_t {
  ceBreak,
  ceCts,
  ceCtss,
  ceDsr,
  ceErr,
  cePErr,
  ceRing,
  ceRlsd,
  ceRlsds,
  ceRxChar,
  ceRxFlag,
  ceTxEmpty
};

// The driver values of the enumerations, indexed by ordinal.
std::uint16_t BaudRateCode(TBaudRate rate);
std::uint8_t ParityCode(TParityBits parity);
std::uint8_t ByteSizeCode(TDataBits bits);
std::uint8_t StopBitsCode(TStopBits bits);
std::uint16_t FlowControlFlags(TFlowControl flow);  // of fOutxCtsFlow, fOutX, fInX, fRtsflow
std::uint16_t EventMaskBit(TCommEvent event);

// A set of TCommEvent as a 16-bit word: bit n stands for the element of ordinal n.
class TCommEvents {
 public:
  constexpr TCommEvents() = default;
  constexpr TCommEvents(std::initializer_list<TCommEvent> events) {
    for (TCommEvent e : events) Include(e);
  }
  constexpr std::uint16_t Word() const { return word_; }
  constexpr bool Contains(TCommEvent e) const { return (word_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return word_ == 0; }
  constexpr TCommEvents& Include(TCommEvent e) {
    word_ = static_cast<std::uint16_t>(word_ | Bit(e));
    return *this;
  }
  constexpr TCommEvents& Exclude(TCommEvent e) {
    word_ = static_cast<std::uint16_t>(word_ & ~Bit(e));
    return *this;
  }
  friend constexpr bool operator==(TCommEvents a, TCommEvents b) { return a.word_ == b.word_; }

 private:
  static constexpr std::uint16_t Bit(TCommEvent e) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(e));
  }
  std::uint16_t word_ = 0;
};

// The driver's event mask of a set: the OR of its elements' mask bits.
std::uint16_t EventMask(TCommEvents events);

class TZelComm;
using TNotifyCommEventEvent = std::function<void(TZelComm& Sender, TCommEvents CommEvent)>;
using TNotifyReceiveEvent = std::function<void(TZelComm& Sender, std::uint16_t Count)>;
using TNotifyTransmitLowEvent = std::function<void(TZelComm& Sender, std::uint16_t Count)>;

namespace commtext {
inline constexpr const char* WriteTooLarge = "write larger than transmit buffer size";
inline constexpr const char* TransmitTimeout = "Timeout waiting for room in the transmit queue.";
}  // namespace commtext

// RxBufSize and TxBufSize of a component, and of the hang-up that opens the port itself.
inline constexpr std::uint16_t kDefaultBufSize = 2048;

class TZelComm {
 public:
  // An owner, when given, frees the component when it is destroyed first; such a
  // component must then be made with new.
  explicit TZelComm(CommDriver& driver, QObject* owner = nullptr);
  ~TZelComm();
  TZelComm(const TZelComm&) = delete;
  TZelComm& operator=(const TZelComm&) = delete;

  // Published properties, in their published order.
  float Version() const { return version_; }
  std::uint8_t Port() const { return port_; }
  void SetPort(std::uint8_t value) { port_ = value; }
  TBaudRate BaudRate() const { return baudRate_; }
  void SetBaudRate(TBaudRate value);
  TParityBits ParityBits() const { return parityBits_; }
  void SetParityBits(TParityBits value);
  TDataBits DataBits() const { return dataBits_; }
  void SetDataBits(TDataBits value);
  TStopBits StopBits() const { return stopBits_; }
  void SetStopBits(TStopBits value);
  TFlowControl FlowControl() const { return flowControl_; }
  void SetFlowControl(TFlowControl value);
  std::uint16_t TxBufSize() const { return txBufSize_; }
  void SetTxBufSize(std::uint16_t value) { txBufSize_ = value; }
  std::uint16_t RxBufSize() const { return rxBufSize_; }
  void SetRxBufSize(std::uint16_t value) { rxBufSize_ = value; }
  std::uint16_t RxFullCount() const { return rxFullCount_; }
  void SetRxFullCount(std::uint16_t value);
  std::uint16_t TxLowCount() const { return txLowCount_; }
  void SetTxLowCount(std::uint16_t value);
  TCommEvents Events() const { return events_; }
  void SetEvents(TCommEvents value);
  const TNotifyCommEventEvent& OnCommEvent() const { return onCommEvent_; }
  void SetOnCommEvent(TNotifyCommEventEvent handler) { onCommEvent_ = std::move(handler); }
  const TNotifyReceiveEvent& OnReceive() const { return onReceive_; }
  void SetOnReceive(TNotifyReceiveEvent handler) { onReceive_ = std::move(handler); }
  const TNotifyTransmitLowEvent& OnTransmitLow() const { return onTransmitLow_; }
  void SetOnTransmitLow(TNotifyTransmitLowEvent handler) { onTransmitLow_ = std::move(handler); }

  // A driver may run pending events while it opens (a port over the network connects).
  bool Open();
  void Close();
  // Runs pending events while it waits for room in the transmit queue, at least once:
  // handlers may run; may return after one released this object.
  void Write(const void* buffer, std::uint16_t count);
  // Writes without waiting for room and without running events: for a hang-up when no
  // event may be handled any more (the display is gone).
  void WriteAtOnce(const void* buffer, std::uint16_t count);
  void Read(void* buffer, std::uint16_t count);
  std::string TakeLastError();
  // Why the open port's device or connection went away, as the driver says; empty while
  // it has not.
  std::string LossReason() const { return IsOpen() ? driver_.LossReason(commId_) : std::string(); }

  // The notification window's procedure.
  std::intptr_t NotifyWndProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

  static std::string OpenErrorText(std::int16_t code);

  // How long Write waits while the transmit queue makes no room (10 s unless changed).
  void SetTransmitWaitLimit(std::chrono::milliseconds limit) { transmitWaitLimit_ = limit; }

 private:
  bool IsOpen() const { return commId_ >= 0; }
  std::string CommErrorText();
  template <class Change>
  void ChangeState(Change change);
  void ApplyBaudRate();
  void ApplyParityBits();
  void ApplyDataBits();
  void ApplyStopBits();
  void ApplyFlowControl();
  void ApplyNotification();
  void ReportEvents();
  void ReportReceive();
  void ReportTransmitLow();

  CommDriver& driver_;
  float version_ = 1.0f;
  std::uint8_t port_ = 2;
  TBaudRate baudRate_ = br9600;
  TParityBits parityBits_ = pbNone;
  TDataBits dataBits_ = dbEight;
  TStopBits stopBits_ = sbOne;
  TFlowControl flowControl_ = fcNone;
  std::uint16_t rxBufSize_ = kDefaultBufSize;
  std::uint16_t txBufSize_ = kDefaultBufSize;
  std::uint16_t rxFullCount_ = 512;
  std::uint16_t txLowCount_ = 512;
  TCommEvents events_;
  TNotifyCommEventEvent onCommEvent_;
  TNotifyReceiveEvent onReceive_;
  TNotifyTransmitLowEvent onTransmitLow_;
  std::unique_ptr<NotifyWindow> notifyWindow_;
  std::int16_t commId_ = -1;
  Text lastError_;

  std::chrono::milliseconds transmitWaitLimit_{10000};
  // Lets a wait inside Write notice that a handler freed the component.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<QObject> ownerLink_;
};

}  // namespace zv
