#include "comm/PortQueues.h"

#include <algorithm>
#include <cstring>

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

void PortQueues::Record(std::uint16_t events) {
  events &= mask;
  if (events == 0) return;
  eventWord |= events;
  Post(CN_EVENT);
}

void PortQueues::Rearm() {
  if (!lost) readable->setEnabled(Held() < kReceiveHold);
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
    receiveGather.start(std::chrono::ceil<std::chrono::milliseconds>(kReceiveGather - since));
  }
}

int PortQueues::Read(void* buffer, std::uint16_t count) {
  if (lost) return -1;
  if (count == 0) return 0;
  if (Held() < count) Take();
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

void PortQueues::WatchTransmit() {
  txWatch = true;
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
  transmitLook.start(std::max(DrainTime(out), transmitPause));
  transmitPause = std::min(transmitPause * 2, kTransmitLookMost);
}

void PortQueues::Enable(NotifyWindow* to, std::uint16_t rxFull, std::uint16_t txLow) {
  window = to;
  rxFullCount = rxFull;
  txLowCount = txLow;
}

std::uint16_t PortQueues::TakeEvents(std::uint16_t clear) {
  const std::uint16_t word = eventWord;
  eventWord = static_cast<std::uint16_t>(eventWord & ~clear);
  return word;
}

}  // namespace zv
