#pragma once
// The communications driver under the serial port component: its operations, records,
// codes, and the hidden window that receives its notifications.
//
// Principles of operation
// - Notifiers: a driver tells the component what happened by WM_COMMNOTIFY messages
//   posted to the component's NotifyWindow, never by calling it. They are handled when
//   the thread that opened the port runs its event loop (the application's loop, or a
//   nested wait inside an exchange or a Write), so a handler may close or free the
//   component and the driver is not on the stack when it does.
// - Receive: CN_RECEIVE when new bytes wait, at once when RxFullCount are waiting and
//   otherwise after a short receive delay (the driver's to choose). Bytes that nobody
//   reads raise no further notification until more arrive.
// - Transmit and events: CN_TRANSMIT once the transmit queue has run below TxLowCount
//   after a write; CN_EVENT when an event of the mask is recorded in the event word.
// - The watch: whatever a driver has to look at without being told (queues, lines) it
//   looks at without keeping an idle port's event loop busy.
// - Lost state: a device that goes away (end of file, EIO, hang-up) stays lost, sticky:
//   every call on it fails until it is closed; it never turns into "no data yet".
// - Open: a driver that has to wait for its device (a connection over the network) runs
//   the event loop meanwhile, bounded by its own budget, so handlers may run; where that
//   is not allowed (AllowEventLoop) it waits without.
// - Close: lets the bytes already written go out, within a deadline, then releases the
//   device as it was found.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QObject;

namespace zv {

// Speed codes of the DCB's BaudRate field.
inline constexpr std::uint16_t CBR_110 = 0xFF10;
inline constexpr std::uint16_t CBR_300 = 0xFF11;
inline constexpr std::uint16_t CBR_600 = 0xFF12;
inline constexpr std::uint16_t CBR_1200 = 0xFF13;
inline constexpr std::uint16_t CBR_2400 = 0xFF14;
inline constexpr std::uint16_t CBR_4800 = 0xFF15;
inline constexpr std::uint16_t CBR_9600 = 0xFF16;
inline constexpr std::uint16_t CBR_14400 = 0xFF17;
inline constexpr std::uint16_t CBR_19200 = 0xFF18;
inline constexpr std::uint16_t CBR_38400 = 0xFF1B;
inline constexpr std::uint16_t CBR_56000 = 0xFF1F;
inline constexpr std::uint16_t CBR_128000 = 0xFF23;
inline constexpr std::uint16_t CBR_256000 = 0xFF27;

// The bit rate of a speed code; a value below the codes is a bit rate itself, as 57600
// fits. 0 for a code of no rate.
std::uint32_t BitsPerSecond(std::uint16_t code);
// The speed code of a bit rate: its code, the rate itself where it fits below the codes,
// else 0.
std::uint16_t SpeedCode(std::uint32_t bitsPerSecond);

inline constexpr std::uint8_t NOPARITY = 0;
inline constexpr std::uint8_t ODDPARITY = 1;
inline constexpr std::uint8_t EVENPARITY = 2;
inline constexpr std::uint8_t MARKPARITY = 3;
inline constexpr std::uint8_t SPACEPARITY = 4;

inline constexpr std::uint8_t ONESTOPBIT = 0;
inline constexpr std::uint8_t ONE5STOPBITS = 1;
inline constexpr std::uint8_t TWOSTOPBITS = 2;

// Bits of the DCB's flag word.
inline constexpr std::uint16_t fBinary = 0x0001;
inline constexpr std::uint16_t fRtsDisable = 0x0002;
inline constexpr std::uint16_t fParity = 0x0004;
inline constexpr std::uint16_t fOutxCtsFlow = 0x0008;
inline constexpr std::uint16_t fOutxDsrFlow = 0x0010;
inline constexpr std::uint16_t fDtrDisable = 0x0080;
inline constexpr std::uint16_t fOutX = 0x0100;
inline constexpr std::uint16_t fInX = 0x0200;
inline constexpr std::uint16_t fPeChar = 0x0400;
inline constexpr std::uint16_t fNull = 0x0800;
inline constexpr std::uint16_t fChEvt = 0x1000;
inline constexpr std::uint16_t fDtrflow = 0x2000;
inline constexpr std::uint16_t fRtsflow = 0x4000;

// Bits of the event mask and the event word.
inline constexpr std::uint16_t EV_RXCHAR = 0x0001;
inline constexpr std::uint16_t EV_RXFLAG = 0x0002;
inline constexpr std::uint16_t EV_TXEMPTY = 0x0004;
inline constexpr std::uint16_t EV_CTS = 0x0008;
inline constexpr std::uint16_t EV_DSR = 0x0010;
inline constexpr std::uint16_t EV_RLSD = 0x0020;
inline constexpr std::uint16_t EV_BREAK = 0x0040;
inline constexpr std::uint16_t EV_ERR = 0x0080;
inline constexpr std::uint16_t EV_RING = 0x0100;
inline constexpr std::uint16_t EV_PERR = 0x0200;
inline constexpr std::uint16_t EV_CTSS = 0x0400;
inline constexpr std::uint16_t EV_RLSDS = 0x1000;

// Bits of the error word.
inline constexpr std::uint16_t CE_RXOVER = 0x0001;
inline constexpr std::uint16_t CE_OVERRUN = 0x0002;
inline constexpr std::uint16_t CE_RXPARITY = 0x0004;
inline constexpr std::uint16_t CE_FRAME = 0x0008;
inline constexpr std::uint16_t CE_BREAK = 0x0010;
inline constexpr std::uint16_t CE_CTSTO = 0x0020;
inline constexpr std::uint16_t CE_DSRTO = 0x0040;
inline constexpr std::uint16_t CE_RLSDTO = 0x0080;
inline constexpr std::uint16_t CE_TXFULL = 0x0100;
inline constexpr std::uint16_t CE_PTO = 0x0200;
inline constexpr std::uint16_t CE_IOE = 0x0400;
inline constexpr std::uint16_t CE_DNS = 0x0800;
inline constexpr std::uint16_t CE_OOP = 0x1000;
inline constexpr std::uint16_t CE_MODE = 0x8000;

// Results of a failed OpenComm.
inline constexpr std::int16_t IE_BADID = -1;
inline constexpr std::int16_t IE_OPEN = -2;
inline constexpr std::int16_t IE_NOPEN = -3;
inline constexpr std::int16_t IE_MEMORY = -4;
inline constexpr std::int16_t IE_DEFAULT = -5;
inline constexpr std::int16_t IE_HARDWARE = -10;
inline constexpr std::int16_t IE_BYTESIZE = -11;
inline constexpr std::int16_t IE_BAUDRATE = -12;

inline constexpr std::uint32_t WM_COMMNOTIFY = 0x0044;
inline constexpr std::uint16_t CN_RECEIVE = 0x0001;
inline constexpr std::uint16_t CN_TRANSMIT = 0x0002;
inline constexpr std::uint16_t CN_EVENT = 0x0004;

namespace commtext {
// Why a driver refuses to open the system console, under the code of a device that does
// not exist.
inline constexpr const char* SystemConsole =
    "Device is the system console; it is not used for modem lines.";
// Why an open device went away when it only ended (a hang-up), with no error of its own.
inline constexpr const char* DeviceHungUp = "the device hung up";
}  // namespace commtext

// Device configuration.
struct DCB {
  std::int16_t Id = 0;
  std::uint16_t BaudRate = CBR_9600;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = NOPARITY;
  std::uint8_t StopBits = ONESTOPBIT;
  std::uint16_t Flags = fBinary;
};

// Device status.
struct COMSTAT {
  std::uint16_t cbInQue = 0;   // bytes waiting in the receive queue
  std::uint16_t cbOutQue = 0;  // bytes waiting in the transmit queue
};

// The hidden window that receives the driver's notifications. Its procedure runs on the
// thread that owns it, from the Qt event loop for posted messages.
class NotifyWindow {
 public:
  using Procedure = std::function<std::intptr_t(std::uint32_t message, std::uintptr_t wParam,
                                                std::intptr_t lParam)>;

  explicit NotifyWindow(Procedure procedure);
  ~NotifyWindow();
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  // Runs the procedure at once.
  std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  // Queues the message; it is dropped when the window is released before it is handled.
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

 private:
  Procedure procedure_;
  std::unique_ptr<QObject> queue_;
};

// The default handling of a message the window does not know: nothing, result 0.
std::intptr_t DefWindowProc(NotifyWindow& window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);

// What the last OpenComm tried, for messages that say why a port did not open.
struct OpenAttempt {
  std::string device;    // the device file opened or tried; empty when the name had none
  int error = 0;         // the system's error number of a failed open, 0 when it had none
  bool console = false;  // refused as the system console
};

// How many device ids a driver may give out at the most: every id of zero or more that a
// signed 16-bit number holds.
inline constexpr std::size_t kDeviceIds = 0x8000;

// The operations of the communications driver. Device ids are zero or more; a failed
// OpenComm gives one of the IE_ codes or another negative code.
class CommDriver {
 public:
  virtual ~CommDriver() = default;

  virtual std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                                std::uint16_t outQueue) = 0;
  virtual int CloseComm(std::int16_t id) = 0;
  // Fills the DCB with the device's configuration, its Id included.
  virtual int GetCommState(std::int16_t id, DCB& dcb) = 0;
  // Applies the configuration to the device named by the DCB's Id.
  virtual int SetCommState(const DCB& dcb) = 0;
  // Returns the error word and clears it; fills the queue counts.
  virtual std::uint16_t GetCommError(std::int16_t id, COMSTAT& stat) = 0;
  // Negative when an error occurred.
  virtual int ReadComm(std::int16_t id, void* buffer, std::uint16_t count) = 0;
  virtual int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) = 0;
  virtual int SetCommEventMask(std::int16_t id, std::uint16_t mask) = 0;
  // Returns the event word and clears the bits given.
  virtual std::uint16_t GetCommEventMask(std::int16_t id, std::uint16_t clear) = 0;
  // Notifications go to the window from then on (none when it is null).
  virtual int EnableCommNotification(std::int16_t id, NotifyWindow* window,
                                     std::uint16_t rxFullCount, std::uint16_t txLowCount) = 0;
  // Why the last OpenComm failed, where its code alone would mislead; empty otherwise.
  virtual std::string OpenRefusal() const { return {}; }
  // Whether an open may run the event loop while it waits; an end that leaves no time for
  // events (the display is gone) forbids it. A driver that never waits ignores it.
  virtual void AllowEventLoop(bool) {}
  // Whether a cancel that comes while an open waits ends it; the hang-up's open is tried to
  // its end. A driver that never waits ignores it.
  virtual void AllowCancel(bool) {}
  // Why an open port's device or connection went away; empty while it has not, and where
  // the driver does not say.
  virtual std::string LossReason(std::int16_t) const { return {}; }
  // The device and the error of the last OpenComm; nothing known by default.
  virtual OpenAttempt LastOpen() const { return {}; }
  // A connection whose far side refused it only after OpenComm had returned (it says so
  // as the exchange goes on): once that port is closed, the code OpenComm would have
  // returned, with its text in OpenRefusal; 0 otherwise. Until the next OpenComm.
  virtual std::int16_t RefusedAfterOpen() const { return 0; }
};

}  // namespace zv
