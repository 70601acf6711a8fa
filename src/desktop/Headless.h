#pragma once
// Running without a display: batch mode needs no window, everything else does.
#include <QString>
#include <QtGlobal>

#include "core/Dialogs.h"

namespace zv {

// Raised where a dialog would be needed but no display exists. Deliberately no
// std::exception, so that no error display tries to show it.
struct NoDisplay {};

// Before the application object exists: unless the user chose a platform, Qt tries the
// display and falls back to the offscreen platform when none can be opened, instead of
// aborting; without DISPLAY and WAYLAND_DISPLAY it takes offscreen at once. With
// offscreen the program needs no display and never touches one; where it chose offscreen
// itself it reads no fonts either, since nothing is drawn.
void ChoosePlatform(bool offscreen);

// Qt's report of a platform it tried and gave up for the next one ("Could not load the
// Qt platform plugin "xcb" ... even though it was found"): it reads as a broken
// installation where the display is only absent, and the program says so itself.
bool IsPlatformFallbackNoise(const QMessageLogContext& context, const QString& message);

// Qt's report that XDG_RUNTIME_DIR is not set (a start from cron, su or ssh): Qt looks for
// a Wayland socket there while it picks the platform, takes a folder in /tmp instead, and
// the program keeps nothing there. Said before anything of the program's own, it would hide
// what the program says.
bool IsRuntimeFolderNoise(const QString& message);

// After the application object exists: true when no window can be seen (Qt's offscreen
// or minimal platform).
bool IsHeadless();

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
