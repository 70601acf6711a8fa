/*
 * Lets a caller wait in a loop while Qt goes on serving events. Pass arms a one-shot timer for the
 * rest of the budget, and its expiry is the event that ends an otherwise idle wait.
 */
#include "comm/Wait.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <climits>

namespace zv {

std::uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

EventWait::EventWait(std::int32_t budget) : budget_(budget), start_(TickCount()) {
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
}

std::int32_t EventWait::Elapsed() const {
  return static_cast<std::int32_t>(TickCount() - start_);
}

bool EventWait::TimeUp() const {
  return Elapsed() > budget_;
}

void EventWait::Pass(std::chrono::milliseconds most) {
  if (first_) {
    first_ = false;
    QCoreApplication::processEvents();
    return;
  }
  // The added 1 matches TimeUp's strict comparison: with a budget of 100 and 40 elapsed it blocks
  // for 61 ms, to 101, where TimeUp turns true.
  const std::int64_t remaining = static_cast<std::int64_t>(budget_) - Elapsed() + 1;
  if (remaining <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  const std::int64_t block = std::min<std::int64_t>(remaining, most.count());
  wake_.start(static_cast<int>(std::min<std::int64_t>(block, INT_MAX)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace zv
