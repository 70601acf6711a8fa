/*
 * Moves bytes between a device and two in-memory queues, and turns what happens there into window
 * messages and event bits. Incoming bytes pass from Take through the driver's Keep into the hold,
 * and Read copies them out; outgoing bytes wait in unsent until FlushUnsent hands them over. Two
 * single-shot timers carry what cannot be told at once: a gathered receive report and the next
 * look at the transmit queue. Once a driver's Gone has set lost, reads fail, and taking, flushing
 * and looking stop.
 */
#include "comm/PortQueues.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "comm/LineTrace.h"

namespace zv {

PortQueues::PortQueues() {
  for (QTimer* t : {&receiveGather, &transmitLook}) {
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);
  }
  QObject::connect(&receiveGather, &QTimer::timeout, &receiveGather, [this] { ReportReceived(); });
  QObject::connect(&transmitLook, &QTimer::timeout, &transmitLook,
                   [this] { LookAtTransmitQueue(); });
}

void PortQueues::Post(std::uint16_t code) {
  if (window != nullptr) window->Post(WM_COMMNOTIFY, static_cast<std::uintptr_t>(id), code);
}

// Events outside the mask are dropped, not kept for a later mask.
void PortQueues::Record(std::uint16_t events) {
  events &= mask;
  if (events == 0) return;
  eventWord |= events;
  Post(CN_EVENT);
}

void PortQueues::Rearm() {
  if (!lost) readable->setEnabled(Room());
}

void PortQueues::ReportReceived() {
  lastReport = std::chrono::steady_clock::now();
  if (InQueue() > 0) Post(CN_RECEIVE);
}

void PortQueues::Arrived() {
  Record(EV_RXCHAR);
  const auto since = std::chrono::steady_clock::now() - lastReport;
  if (Held() >= rxFullCount || since >= kReceiveGather) {
    receiveGather.stop();
    ReportReceived();
  } else if (!receiveGather.isActive()) {
    // Rounded up, so the timer cannot fire early: 300 us after a report, the 700 us left become 1
    // ms, where truncation would give 0.
    receiveGather.start(std::chrono::ceil<std::chrono::milliseconds>(kReceiveGather - since));
  }
}

int PortQueues::Read(void* buffer, std::uint16_t count) {
  if (lost) return -1;
  if (count == 0) return 0;
  if (Held() < count) Take();
  // Take may have found the device gone; bytes still held are not handed out then.
  if (lost) return -1;
  const std::size_t n = std::min<std::size_t>(count, Held());
  std::memcpy(buffer, received.data() + receivedAt, n);
  receivedAt += n;
  if (receivedAt == received.size()) {
    received.clear();
    receivedAt = 0;
  }
  Rearm();
  return static_cast<int>(n);
}

void PortQueues::Take() {
  // The room below is counted from received.size(), so the part already read must go first. With
  // 16384 bytes stored and 16000 read, room would otherwise be 0, and a zero-length read could
  // pass for the end of the device.
  if (receivedAt > 0) {
    received.erase(0, receivedAt);
    receivedAt = 0;
  }
  const std::size_t before = received.size();
  for (std::size_t read = 0; !lost && read < kReadPerTurn && Room();) {
    char buf[4096];
    const std::size_t room =
        std::min({sizeof buf, kReceiveHold - received.size(), kReadPerTurn - read});
    const ssize_t r = ReadDevice(buf, room);
    if (r > 0) {
      read += static_cast<std::size_t>(r);
      Keep(std::string_view(buf, static_cast<std::size_t>(r)));
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      Gone(r == 0 ? 0 : errno);
    }
  }
  const bool more = received.size() > before;
  if (more)
    ZV_TRACE(trace::Received, trace::Quoted(std::string_view(received).substr(before)).c_str());
  Taken(more);
}

void PortQueues::FlushUnsent() {
  while (!lost && !unsent.empty()) {
    const ssize_t w = WriteDevice(unsent);
    if (w > 0) {
      unsent.erase(0, static_cast<std::size_t>(w));
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      Gone(w == 0 ? 0 : errno);
      return;
    }
  }
  if (lost) return;
  if (writable) writable->setEnabled(!unsent.empty());
  if (unsent.empty()) LookAtTransmitQueue();
}

void PortQueues::WatchTransmit() {
  txWatch = true;
  // While unsent holds bytes no timer is needed: FlushUnsent looks once the last is taken.
  txEmptyWatch = true;
  transmitPause = std::chrono::milliseconds(1);
  // Looked at from the event loop, so that what it finds is told after this write.
  if (unsent.empty()) transmitLook.start(std::chrono::milliseconds(0));
}

void PortQueues::LookAtTransmitQueue() {
  if (lost || (!txWatch && !txEmptyWatch)) return;
  const int out = OutQueue();
  if (txWatch && out < txLowCount) {
    txWatch = false;
    Post(CN_TRANSMIT);
  }
  if (txEmptyWatch && out == 0) {
    txEmptyWatch = false;
    Record(EV_TXEMPTY);
  }
  if ((!txWatch && !txEmptyWatch) || !unsent.empty()) return;
  // A driver that expects 115 ms of draining is looked at after 115 ms; the pause, doubling from 1
  // ms, takes over once it is longer.
  transmitLook.start(std::max(DrainTime(out), transmitPause));
  transmitPause = std::min(transmitPause * 2, kTransmitLookMost);
}

int PortQueues::Enable(PortQueues* port, NotifyWindow* to, std::uint16_t rxFull,
                       std::uint16_t txLow) {
  if (port == nullptr) return -1;
  port->window = to;
  port->rxFullCount = rxFull;
  port->txLowCount = txLow;
  return 0;
}

std::uint16_t PortQueues::TakeEvents(std::uint16_t clear) {
  // The caller gets the word as it was before clearing; clear 0 only peeks.
  const std::uint16_t word = eventWord;
  eventWord = static_cast<std::uint16_t>(eventWord & ~clear);
  return word;
}

}  // namespace zv
