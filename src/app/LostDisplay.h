#pragma once
// When the connection to the display breaks, Qt logs it and ends the process at once,
// with no event and no return to the program: xcb with "The X11 connection broke" on
// the main thread, the Wayland plugin with "The Wayland connection broke" (or "...
// experienced a fatal error") from its own event thread while the main thread runs on.
// That message is the only moment left. The hook runs on the main thread, once, and
// ends the process itself: at once when the message came there; else the main thread
// is asked through its event queue while Qt's thread is held for at most kHandOverMs.
#include <functional>

#include "comm/MessageOutput.h"

namespace zv {

class LostDisplayHook {
 public:
  static constexpr int kHandOverMs = 3000;

  LostDisplayHook(messages::MessageOutput& output, std::function<void()> hook);
  ~LostDisplayHook();
  LostDisplayHook(const LostDisplayHook&) = delete;
  LostDisplayHook& operator=(const LostDisplayHook&) = delete;

 private:
  messages::MessageOutput& output_;
};

}  // namespace zv
