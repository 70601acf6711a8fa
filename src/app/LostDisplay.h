#pragma once
// When the X connection breaks, Qt's xcb platform logs "The X11 connection broke" and
// ends the process at once (exit code 1): no event, no return to the program. Its log
// message is the only moment left, and the hook given here runs in it, once.
#include <functional>

namespace zv {

class LostDisplayHook {
 public:
  explicit LostDisplayHook(std::function<void()> hook);
  ~LostDisplayHook();  // Qt's previous message handler again
  LostDisplayHook(const LostDisplayHook&) = delete;
  LostDisplayHook& operator=(const LostDisplayHook&) = delete;
};

}  // namespace zv
