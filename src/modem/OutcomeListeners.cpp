/*
 * Passes an outcome to the listeners in turn and keeps what one of them throws from the others and
 * from the caller.
 */
#include "modem/OutcomeListeners.h"

#include <exception>

#include "comm/LineTrace.h"

namespace zv {

void OutcomeListeners::Add(Listener listener) {
  entries_.push_back({std::move(listener), false});
}

void OutcomeListeners::Tell(const ExchangeOutcome& outcome) noexcept {
  for (Entry& e : entries_) {
    if (e.failed) continue;
    try {
      e.listen(outcome);
    } catch (const std::exception& error) {
      // The entry is only marked, since erasing it would invalidate the iterators of the running
      // loop.
      e.failed = true;
      qCWarning(zvLine, "an outcome listener failed and is no longer told: %s", error.what());
    } catch (...) {
      e.failed = true;
      qCWarning(zvLine, "an outcome listener failed and is no longer told");
    }
  }
}

}  // namespace zv
