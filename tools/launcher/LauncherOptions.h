#pragma once
// The launcher's own options, read from the whole command line up to a "--": the
// installation ("--anlage NAME" or "--anlage=NAME"), the devices to bind to its ports
// ("--anschluss N=DEVICE" or "--anschluss=N=DEVICE", as often as needed), help and version. Every
// other parameter goes to the program, in its order. A parameter that looks like a launcher option
// ("--something") but is none is refused, so that a mistyped option can never let the program run
// on the wrong installation; after "--" the program gets it.
#include <string>
#include <string_view>
#include <vector>

#include "core/Installations.h"
#include "ports/PortLink.h"

namespace zv::launcher {

struct LauncherCall {
  enum class Action { Start, Usage, Version, Refuse };
  Action action = Action::Start;
  std::string installation{kDefaultInstallation};
  std::vector<std::string> programArguments;
  // Each --anschluss in its order, as given: its number not yet read.
  std::vector<BindRequest> bindings;
  // With Refuse: the message (Windows-1252, with "%s" for the subjects) and its
  // subjects, the user's parameters (views into them) as they were given.
  const char* refusal = nullptr;
  std::vector<std::string_view> subjects;
  // With Refuse, for a message that shows how the option is written: the command for the
  // installation named anywhere on the line, in UTF-8; it fills the last "%s".
  std::string example;
};

// params: the parameters after the launcher's own name.
LauncherCall ReadLauncherOptions(const std::vector<std::string_view>& params);

// A name that stays one folder inside the installations folder.
bool IsSafeInstallationName(std::string_view name);

}  // namespace zv::launcher
