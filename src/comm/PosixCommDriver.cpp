#include "comm/PosixCommDriver.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "comm/LineTrace.h"
#include "comm/PortQueues.h"
#include "ports/PortDevice.h"

namespace zv {

namespace {

using namespace std::chrono_literals;

// How often modem lines are looked at while line events are asked for: Linux wakes no
// descriptor when CTS, DSR, CD or RI change.
constexpr auto kLineWatchInterval = 40ms;
// How long a close lets the bytes already written go out.
constexpr auto kCloseDrain = 2s;

struct TtySpeed {
  std::uint32_t bitsPerSecond;
  speed_t speed;
};

// Bit rates a Linux tty knows of those the speed codes give; 14400, 56000, 128000 and
// 256000 it does not. 57600 has no code: a DCB gives it, as any rate below the codes, as
// such.
constexpr TtySpeed kTtySpeeds[] = {{110, B110},     {300, B300},    {600, B600},   {1200, B1200},
                                   {2400, B2400},   {4800, B4800},  {9600, B9600}, {19200, B19200},
                                   {38400, B38400}, {57600, B57600}};

// The line's output speed; a speed not in the table, or none known, counts as 115200.
int LineBitsPerSecond(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) == 0) {
    for (const TtySpeed& s : kTtySpeeds) {
      if (s.speed == cfgetospeed(&tio)) return static_cast<int>(s.bitsPerSecond);
    }
  }
  return 115200;
}

bool SpeedOf(std::uint16_t code, speed_t& speed) {
  const std::uint32_t bitsPerSecond = BitsPerSecond(code);
  for (const TtySpeed& s : kTtySpeeds) {
    if (s.bitsPerSecond == bitsPerSecond) {
      speed = s.speed;
      return true;
    }
  }
  return false;
}

std::uint16_t CodeOf(speed_t speed) {
  for (const TtySpeed& s : kTtySpeeds) {
    if (s.speed == speed) return SpeedCode(s.bitsPerSecond);
  }
  return 0;
}

int Clamp16(int n) {
  return std::clamp(n, 0, 0xFFFF);
}

std::string SystemText(int error) {
  char buf[256];
  return strerror_r(error, buf, sizeof buf);
}

}  // namespace

struct PosixCommDriver::Port final : PortQueues {
  int fd = -1;
  std::string path;
  std::uint16_t flags = fBinary;  // flag word bits that termios does not hold
  termios found{};                // the line settings at open, put back at close

  bool countersKnown = false;
  serial_icounter_struct errorBase{};  // line errors already given by GetCommError
  serial_icounter_struct eventBase{};  // line errors already recorded as events
  bool linesKnown = false;
  int lines = 0;

  QTimer lineWatch;
  std::string lossReason;  // why the device went away, once it has

  int InQueue() override {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) n = 0;
    return n + static_cast<int>(Held());
  }
  int OutQueue() override {
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) != 0) n = 0;
    return n + static_cast<int>(unsent.size());
  }

  // error: the system's error number, 0 for an end of file (a hang-up). A terminal that
  // was hung up reads an end of file or fails with EIO, whichever the kernel had ready
  // first: both are the same event.
  void Lose(int error) {
    if (lost) return;
    lost = true;
    lossReason = error == 0 || error == EIO ? commtext::DeviceHungUp : SystemText(error);
    ZV_TRACE(trace::Lost, trace::Escaped(path).c_str(), lossReason.c_str());
    // Only switched off: this may run inside one of their own signals.
    readable->setEnabled(false);
    writable->setEnabled(false);
    receiveGather.stop();
    transmitLook.stop();
    lineWatch.stop();
    Record(EV_ERR);
  }

  ssize_t ReadDevice(char* buffer, std::size_t room) override { return ::read(fd, buffer, room); }
  ssize_t WriteDevice(std::string_view bytes) override {
    return ::write(fd, bytes.data(), bytes.size());
  }
  // End of file or an I/O error means the device is gone.
  void Gone(int error) override { Lose(error); }
  void Taken(bool more) override {
    if (lost) return;
    Record(LineErrorEvents());
    if (more) Arrived();
  }

  void OnReadable() {
    Take();
    Rearm();
  }

  // At the line's speed, at most 11 bits a byte: start, 8 data, parity, stop.
  std::chrono::milliseconds DrainTime(int out) override {
    return std::chrono::milliseconds(1 + out * 11 * 1000 / LineBitsPerSecond(fd));
  }

  void WatchLines() {
    if (!linesKnown) return;
    int now = 0;
    if (ioctl(fd, TIOCMGET, &now) != 0) {
      linesKnown = false;
      lineWatch.stop();
      return;
    }
    const int changed = now ^ lines;
    lines = now;
    std::uint16_t events = 0;
    if (changed & TIOCM_CTS) events |= EV_CTS;
    if (changed & TIOCM_DSR) events |= EV_DSR;
    if (changed & TIOCM_CD) events |= EV_RLSD;
    if ((changed & TIOCM_RI) && (now & TIOCM_RI)) events |= EV_RING;
    Record(events);
  }

  // The modem lines are watched only while their events are asked for on a device that has
  // them.
  void SetMask(std::uint16_t newMask) {
    mask = newMask;
    const bool watchLines =
        !lost && linesKnown && (mask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING)) != 0;
    if (watchLines && !lineWatch.isActive()) {
      ioctl(fd, TIOCMGET, &lines);
      lineWatch.start(kLineWatchInterval);
    } else if (!watchLines) {
      lineWatch.stop();
    }
  }

  // Line errors (frame, overrun, parity, break) since they were last recorded; they come
  // with received bytes, and are looked at then and when the event word is asked for.
  std::uint16_t LineErrorEvents() {
    if (!countersKnown) return 0;
    serial_icounter_struct now{};
    if (ioctl(fd, TIOCGICOUNT, &now) != 0) {
      countersKnown = false;
      return 0;
    }
    std::uint16_t events = 0;
    if (now.frame != eventBase.frame || now.overrun != eventBase.overrun ||
        now.parity != eventBase.parity || now.buf_overrun != eventBase.buf_overrun)
      events |= EV_ERR;
    if (now.brk != eventBase.brk) events |= EV_BREAK;
    eventBase = now;
    return events;
  }

  // Lets the bytes already written go out, within a deadline; the kernel's own drain on
  // close could otherwise hold the program for half a minute.
  void Drain() {
    const auto deadline = std::chrono::steady_clock::now() + kCloseDrain;
    while (!lost && !unsent.empty() && std::chrono::steady_clock::now() < deadline) {
      FlushUnsent();
      if (unsent.empty()) break;
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    }
    while (!lost && std::chrono::steady_clock::now() < deadline) {
      int queued = 0;
      if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0) break;
      std::this_thread::sleep_for(2ms);
    }
  }
};

PosixCommDriver::PosixCommDriver(std::string programDir, std::string consolesFile, std::size_t ids)
    : programDir_(std::move(programDir)), consolesFile_(std::move(consolesFile)), ids_(ids) {}

PosixCommDriver::~PosixCommDriver() {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    if (ports_[i]) CloseComm(static_cast<std::int16_t>(i));
  }
}

int PosixCommDriver::PortNumber(std::string_view name) {
  if (name.size() < 5 || name.substr(0, 3) != "COM" || name.back() != ':') return 0;
  const std::string_view digits = name.substr(3, name.size() - 4);
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || n > 9999) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string PosixCommDriver::DevicePath(std::string_view name) const {
  const int n = PortNumber(name);
  if (n < 1) return {};
  return FindPortDevice(programDir_, n).path;
}

std::int16_t PosixCommDriver::OpenFailureCode(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTTY:
      return IE_BADID;
    case EBUSY:
    case EWOULDBLOCK:
      return IE_OPEN;
    case ENOMEM:
      return IE_MEMORY;
    case EACCES:
    case EPERM:
      return IE_HARDWARE;
    default:
      return static_cast<std::int16_t>(-(1000 + std::min(error, 30000)));
  }
}

PosixCommDriver::Port* PosixCommDriver::Find(std::int16_t id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= ports_.size()) return nullptr;
  return ports_[static_cast<std::size_t>(id)].get();
}

bool PosixCommDriver::IsConsole(dev_t device) const {
  return IsSystemConsole(device, consolesFile_);
}

std::int16_t PosixCommDriver::OpenComm(std::string_view name, std::uint16_t, std::uint16_t) {
  openRefusal_.clear();
  lastOpen_ = OpenAttempt{};
  const std::string path = DevicePath(name);
  if (path.empty()) return IE_BADID;
  lastOpen_.device = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && IsConsole(st.st_rdev)) {
    openRefusal_ = commtext::SystemConsole;
    lastOpen_.console = true;
    return IE_BADID;
  }
  std::size_t slot = 0;
  while (slot < ports_.size() && ports_[slot]) ++slot;
  if (slot >= ids_) return IE_MEMORY;
  // The error number goes with the code: the code alone cannot tell a missing permission
  // from a busy line.
  auto failed = [this](int error) {
    lastOpen_.error = error;
    return OpenFailureCode(error);
  };
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  auto fail = [fd](std::int16_t code) {
    ::close(fd);
    return code;
  };
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(failed(errno));
  termios found{};
  if (tcgetattr(fd, &found) != 0) return fail(failed(errno));
  termios tio = found;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // With VMIN 1 a read without bytes fails with EAGAIN, so 0 bytes means end of file.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    lastOpen_.error = errno;
    tcsetattr(fd, TCSANOW, &found);
    return fail(IE_DEFAULT);
  }
  ioctl(fd, TIOCEXCL);
  // Only what came while the port was closed goes: what the last open wrote may still be on
  // its way to the peer, which a flush of the output side would throw away.
  tcflush(fd, TCIFLUSH);

  if (slot == ports_.size()) ports_.emplace_back();
  auto port = std::make_unique<Port>();
  Port* p = port.get();
  p->id = static_cast<std::int16_t>(slot);
  p->fd = fd;
  p->path = path;
  p->found = found;
  p->countersKnown = ioctl(fd, TIOCGICOUNT, &p->errorBase) == 0;
  p->eventBase = p->errorBase;
  p->linesKnown = ioctl(fd, TIOCMGET, &p->lines) == 0;
  p->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(p->readable.get(), &QSocketNotifier::activated, p->readable.get(),
                   [p] { p->OnReadable(); });
  p->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  p->writable->setEnabled(false);
  QObject::connect(p->writable.get(), &QSocketNotifier::activated, p->writable.get(),
                   [p] { p->FlushUnsent(); });
  QObject::connect(&p->lineWatch, &QTimer::timeout, &p->lineWatch, [p] { p->WatchLines(); });
  ports_[slot] = std::move(port);
  ZV_TRACE(trace::Open, trace::Escaped(path).c_str());
  return static_cast<std::int16_t>(slot);
}

int PosixCommDriver::CloseComm(std::int16_t id) {
  Port* p = Find(id);
  if (p == nullptr) return -1;
  p->receiveGather.stop();
  p->transmitLook.stop();
  p->lineWatch.stop();
  // The component may already have released its window; nothing is reported from here on.
  p->window = nullptr;
  p->Drain();
  // Notifiers go before their descriptor; the exclusive flag would outlive this close
  // while another descriptor keeps the terminal open.
  p->readable.reset();
  p->writable.reset();
  // Handed back as it was found: the next program may open it, with the settings it had.
  ioctl(p->fd, TIOCNXCL);
  tcsetattr(p->fd, TCSANOW, &p->found);
  ::close(p->fd);
  ZV_TRACE(trace::Close, trace::Escaped(p->path).c_str());
  ports_[static_cast<std::size_t>(id)].reset();
  return 0;
}

int PosixCommDriver::GetCommState(std::int16_t id, DCB& dcb) {
  // The Id names this device even when its state cannot be read, so that a following
  // SetCommState never reaches another port.
  dcb.Id = id;
  Port* p = Find(id);
  if (p == nullptr) return -1;
  termios tio{};
  if (p->lost || tcgetattr(p->fd, &tio) != 0) return -1;
  dcb.BaudRate = CodeOf(cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      dcb.ByteSize = 5;
      break;
    case CS6:
      dcb.ByteSize = 6;
      break;
    case CS7:
      dcb.ByteSize = 7;
      break;
    default:
      dcb.ByteSize = 8;
      break;
  }
  if ((tio.c_cflag & PARENB) == 0) {
    dcb.Parity = NOPARITY;
  } else if (tio.c_cflag & CMSPAR) {
    dcb.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    dcb.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  dcb.StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  std::uint16_t flags = p->flags & ~(fParity | fOutxCtsFlow | fRtsflow | fOutX | fInX);
  if (tio.c_iflag & INPCK) flags |= fParity;
  // termios has one flag for both directions; report the ones last asked for.
  const std::uint16_t rtsCts = p->flags & (fOutxCtsFlow | fRtsflow);
  if (tio.c_cflag & CRTSCTS) flags |= rtsCts != 0 ? rtsCts : (fOutxCtsFlow | fRtsflow);
  if (tio.c_iflag & IXON) flags |= fOutX;
  if (tio.c_iflag & IXOFF) flags |= fInX;
  dcb.Flags = flags;
  return 0;
}

int PosixCommDriver::SetCommState(const DCB& dcb) {
  Port* p = Find(dcb.Id);
  if (p == nullptr) return -1;
  termios tio{};
  if (p->lost || tcgetattr(p->fd, &tio) != 0) return -1;
  speed_t speed = B0;
  if (SpeedOf(dcb.BaudRate, speed)) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  if (dcb.ByteSize >= 5 && dcb.ByteSize <= 8) {
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | sizes[dcb.ByteSize - 5];
  }
  const tcflag_t parityBits = PARENB | PARODD | CMSPAR;
  switch (dcb.Parity) {
    case NOPARITY:
      tio.c_cflag &= ~parityBits;
      break;
    case ODDPARITY:
      tio.c_cflag = (tio.c_cflag & ~parityBits) | PARENB | PARODD;
      break;
    case EVENPARITY:
      tio.c_cflag = (tio.c_cflag & ~parityBits) | PARENB;
      break;
    case MARKPARITY:
      tio.c_cflag = (tio.c_cflag & ~parityBits) | PARENB | PARODD | CMSPAR;
      break;
    case SPACEPARITY:
      tio.c_cflag = (tio.c_cflag & ~parityBits) | PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (dcb.StopBits == ONESTOPBIT) tio.c_cflag &= ~CSTOPB;
  if (dcb.StopBits == TWOSTOPBITS) tio.c_cflag |= CSTOPB;
  if (dcb.Flags & fParity) {
    tio.c_iflag |= INPCK;
  } else {
    tio.c_iflag &= ~INPCK;
  }
  if (dcb.Flags & (fOutxCtsFlow | fRtsflow)) {
    tio.c_cflag |= CRTSCTS;
  } else {
    tio.c_cflag &= ~CRTSCTS;
  }
  if (dcb.Flags & fOutX) {
    tio.c_iflag |= IXON;
  } else {
    tio.c_iflag &= ~IXON;
  }
  if (dcb.Flags & fInX) {
    tio.c_iflag |= IXOFF;
  } else {
    tio.c_iflag &= ~IXOFF;
  }
  p->flags = dcb.Flags;
  return tcsetattr(p->fd, TCSANOW, &tio) == 0 ? 0 : -1;
}

std::uint16_t PosixCommDriver::GetCommError(std::int16_t id, COMSTAT& stat) {
  stat = COMSTAT{};
  Port* p = Find(id);
  if (p == nullptr) return CE_MODE;
  if (p->lost) return CE_IOE;
  int in = 0;
  if (ioctl(p->fd, FIONREAD, &in) != 0) {
    p->Lose(errno);
    return CE_IOE;
  }
  stat.cbInQue = static_cast<std::uint16_t>(Clamp16(in + static_cast<int>(p->Held())));
  stat.cbOutQue = static_cast<std::uint16_t>(Clamp16(p->OutQueue()));
  if (!p->countersKnown) return 0;
  serial_icounter_struct now{};
  if (ioctl(p->fd, TIOCGICOUNT, &now) != 0) return 0;
  std::uint16_t word = 0;
  if (now.buf_overrun != p->errorBase.buf_overrun) word |= CE_RXOVER;
  if (now.overrun != p->errorBase.overrun) word |= CE_OVERRUN;
  if (now.parity != p->errorBase.parity) word |= CE_RXPARITY;
  if (now.frame != p->errorBase.frame) word |= CE_FRAME;
  if (now.brk != p->errorBase.brk) word |= CE_BREAK;
  p->errorBase = now;
  return word;
}

int PosixCommDriver::ReadComm(std::int16_t id, void* buffer, std::uint16_t count) {
  Port* p = Find(id);
  return p == nullptr ? -1 : p->Read(buffer, count);
}

int PosixCommDriver::WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) {
  Port* p = Find(id);
  if (p == nullptr || p->lost) return -1;
  p->unsent.append(static_cast<const char*>(buffer), count);
  p->FlushUnsent();
  if (p->lost) return -1;
  ZV_TRACE(trace::Sent, trace::Quoted({static_cast<const char*>(buffer), count}).c_str());
  p->WatchTransmit();
  return count;
}

int PosixCommDriver::SetCommEventMask(std::int16_t id, std::uint16_t mask) {
  Port* p = Find(id);
  if (p == nullptr) return -1;
  p->SetMask(mask);
  return 0;
}

std::uint16_t PosixCommDriver::GetCommEventMask(std::int16_t id, std::uint16_t clear) {
  Port* p = Find(id);
  if (p == nullptr) return 0;
  if (!p->lost) p->eventWord |= static_cast<std::uint16_t>(p->LineErrorEvents() & p->mask);
  return p->TakeEvents(clear);
}

std::string PosixCommDriver::LossReason(std::int16_t id) const {
  const Port* p = Find(id);
  return p == nullptr ? std::string() : p->lossReason;
}

int PosixCommDriver::EnableCommNotification(std::int16_t id, NotifyWindow* window,
                                            std::uint16_t rxFullCount, std::uint16_t txLowCount) {
  return PortQueues::Enable(Find(id), window, rxFullCount, txLowCount);
}

}  // namespace zv
