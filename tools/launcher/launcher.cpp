// zi-virizadered, the installed package's command: starts one of the user's installations.
// An installation is a folder $XDG_DATA_HOME/zi-virizadered/NAME/ holding a symbolic link
// to the real program; exec'ing that link makes the folder the program's directory, so its
// Dralvent.INI and COMn links live there while the program itself stays where the package
// put it. The launcher's own options (LauncherOptions.h) pick the installation, bind its
// ports to devices (PortBindings.h) or answer help and version; every other parameter goes
// to the program unchanged, in its order.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/InstallationFolder.h"
#include "launcher/LauncherMessage.h"
#include "launcher/LauncherOptions.h"
#include "launcher/PortBindings.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace {

namespace fs = std::filesystem;
using zv::launcher::LauncherCall;

// The folder of this launcher's real file, which the paths fixed at build time start from.
fs::path LauncherFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) zv::launcher::Fail(zv::msg::LauncherNoProgram, {"/proc/self/exe"}, error.value());
  return self.parent_path();
}

// Help and version go to standard output; a write that fails is an error like any other.
int Answer(const std::string& text) {
  const std::string out = zv::Cp1252ToUtf8(text);
  return std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const LauncherCall call =
      zv::launcher::ReadLauncherOptions(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (call.action) {
    case LauncherCall::Action::Usage:
      return Answer(zv::msg::LauncherUsage);
    case LauncherCall::Action::Version:
      return Answer(zv::msg::Format(zv::msg::LauncherVersion, ZV_VERSION) + "\n");
    case LauncherCall::Action::Refuse:
      zv::launcher::Fail(call.refusal, call.subjects, 0, call.example);
    case LauncherCall::Action::Start:
      break;
  }

  const fs::path launcherFolder = LauncherFolder();
  const fs::path program = (launcherFolder / ZV_PROGRAM_FROM_LAUNCHER).lexically_normal();
  if (access(program.c_str(), X_OK) != 0) {
    const int error = errno;
    zv::launcher::Fail(zv::msg::LauncherNoProgram, {program.string()}, error);
  }

  const zv::launcher::InstallationPlace place = zv::launcher::FindInstallation(call.installation);
  zv::launcher::CheckOwnership(place);
  zv::launcher::MakeFolders(place.folder);
  zv::launcher::RemoveLeftovers(place.folder);
  const fs::path link = place.folder / zv::launcher::kProgramLinkName;
  zv::launcher::EnsureProgramLink(link, program);
  const fs::path profiles = (launcherFolder / ZV_PROFILES_FROM_LAUNCHER).lexically_normal();
  if (access(profiles.c_str(), R_OK | X_OK) == 0)
    zv::launcher::EnsureProfilesLink(place.folder / zv::launcher::kProfilesLinkName, profiles);
  // Binding alone never opens a window: the program starts only for parameters of its own.
  if (!call.bindings.empty()) {
    zv::launcher::BindPorts(place.folder.string(), call.bindings);
    if (call.programArguments.empty()) return 0;
  }

  // The program becomes this process: its signals and its exit code are the caller's.
  std::string linkPath = link.string();
  std::vector<char*> arguments{linkPath.data()};
  std::vector<std::string> programArguments = call.programArguments;
  for (std::string& argument : programArguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  execv(linkPath.c_str(), arguments.data());
  zv::launcher::Fail(zv::msg::LauncherNoStart, {linkPath}, errno);
}
