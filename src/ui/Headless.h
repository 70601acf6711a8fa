#pragma once
// Running without a display: batch mode needs no window, everything else does.
#include "core/Dialogs.h"

namespace zv {

// Raised where a dialog would be needed but no display exists. Deliberately no
// std::exception, so that no error display tries to show it.
struct NoDisplay {};

// True when no window could be seen: no display to open, or one of Qt's invisible
// platforms (offscreen, minimal). Call before the application object exists; without a
// display it selects the offscreen platform so that Qt starts all the same.
bool PrepareHeadless();

class HeadlessDialogs : public UserDialogs {
 public:
  std::string InputBox(std::string_view, std::string_view, std::string_view) override {
    throw NoDisplay{};
  }
  std::string ChooseAlternative(std::string_view, const TStringList&) override {
    throw NoDisplay{};
  }
  bool Confirm(std::string_view) override { throw NoDisplay{}; }
  void Inform(std::string_view) override { throw NoDisplay{}; }
  std::optional<std::string> ChooseProfileFile(const std::string&) override { throw NoDisplay{}; }
};

}  // namespace zv
