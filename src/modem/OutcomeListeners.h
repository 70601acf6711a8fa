#pragma once
// Those who hear of each exchange's outcome: the status line, the journal, batch mode's
// standard error.
#include <functional>
#include <vector>

#include "core/Outcome.h"

namespace zv {

// Those told of every outcome, in the order they were added. A listener that throws is
// reported once on the line trace and not told again; the exchange goes on either way.
class OutcomeListeners {
 public:
  using Listener = std::function<void(const ExchangeOutcome&)>;
  void Add(Listener listener);
  void Tell(const ExchangeOutcome& outcome) noexcept;

 private:
  struct Entry {
    Listener listen;
    bool failed = false;
  };
  std::vector<Entry> entries_;
};

}  // namespace zv
