#pragma once
// The nested wait: the one way this program waits, in the exchanges with the modem and
// in TZelComm::Write's wait for room.
#include <QTimer>
#include <chrono>
#include <cstdint>

namespace zv {

// The system's millisecond counter, wrapping in 32 bits.
std::uint32_t TickCount();

// A wait of a budget in milliseconds, pass by pass. Each pass handles the
// application's pending events; after the first it blocks until the next event or
// the deadline, whichever comes first, so a wait costs next to no CPU.
class EventWait {
 public:
  explicit EventWait(std::int32_t budget);
  // Handlers may run; may return after one released the object that waits. A later pass
  // blocks at most `most`, for what changes without an event to wake the loop.
  void Pass(std::chrono::milliseconds most = std::chrono::milliseconds::max());
  // Counts the budget from now on.
  void Restart() { start_ = TickCount(); }
  // True when the time since the start (wrapping 32-bit difference) exceeds the budget.
  bool TimeUp() const;
  // Milliseconds since the start, wrapping like the tick count.
  std::int32_t Elapsed() const;

 private:
  std::int32_t budget_;
  std::uint32_t start_;
  bool first_ = true;
  QTimer wake_;
};

}  // namespace zv
