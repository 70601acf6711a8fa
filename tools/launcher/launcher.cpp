// zi-virizadered, the installed package's command: starts one of the user's installations.
// An installation is a folder $XDG_DATA_HOME/zi-virizadered/NAME/ holding a symbolic link
// to the real program; exec'ing that link makes the folder the program's directory, so its
// Dralvent.INI and COMn links live there while the program itself stays where the package
// put it. The launcher's own options (LauncherOptions.h) pick the installation or answer
// help and version; every other parameter goes to the program unchanged, in its order.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "launcher/LauncherMessage.h"
#include "launcher/LauncherOptions.h"

namespace {

using zv::launcher::Fail;
using zv::launcher::LauncherCall;

constexpr std::string_view kProgramName = "zi-virizadered";
// The shipped profiles, linked into a new installation so that the first start's file
// dialog, which opens in the installation folder, finds them. A user who removes the
// link keeps it removed.
constexpr std::string_view kProfilesLinkName = "Profile";

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// $XDG_DATA_HOME, else ~/.local/share; a relative value does not count, as XDG says.
std::string DataHome() {
  if (auto xdg = AbsoluteEnv("XDG_DATA_HOME")) return *xdg;
  std::optional<std::string> home = AbsoluteEnv("HOME");
  if (!home) {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir[0] == '/')
      home = pw->pw_dir;
  }
  if (!home) Fail(zv::msg::LauncherNoHome);
  return *home + "/.local/share";
}

// Creates the folder and its missing parents, private to the user as XDG asks.
void MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      Fail(zv::msg::LauncherNoFolder, {partial.string()}, errno);
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    Fail(zv::msg::LauncherNoFolder, {folder.string()}, ENOTDIR);
}

// The folder of this launcher's real file, which the paths fixed at build time start from.
std::filesystem::path LauncherFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) Fail(zv::msg::LauncherNoProgram, {"/proc/self/exe"}, error.value());
  return self.parent_path();
}

// Makes link a symbolic link to target: creates it, or re-points a link that leads
// elsewhere (an older package location). Anything else at that name is the user's own
// (a copy of the program, a folder) and stays.
void EnsureLink(const std::filesystem::path& link, const std::filesystem::path& target) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return;
    std::error_code error;
    if (std::filesystem::read_symlink(link, error) == target && !error) return;
  } else if (errno != ENOENT) {
    Fail(zv::msg::LauncherNoLink, {link.string()}, errno);
  }
  // A new link under a temporary name, renamed over the old: never a moment without one.
  const std::string temporary = link.string() + ".neu-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0)
    Fail(zv::msg::LauncherNoLink, {link.string()}, errno);
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    Fail(zv::msg::LauncherNoLink, {link.string()}, error);
  }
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
      Fail(call.refusal, call.subjects);
    case LauncherCall::Action::Start:
      break;
  }

  const std::filesystem::path launcherFolder = LauncherFolder();
  const std::filesystem::path program =
      (launcherFolder / ZV_PROGRAM_FROM_LAUNCHER).lexically_normal();
  if (access(program.c_str(), X_OK) != 0) {
    const int error = errno;
    Fail(zv::msg::LauncherNoProgram, {program.string()}, error);
  }

  const std::filesystem::path folder =
      std::filesystem::path(DataHome()) / kProgramName / call.installation;
  struct stat st {};
  const bool isNew = stat(folder.c_str(), &st) != 0;
  MakeFolders(folder);
  const std::filesystem::path link = folder / kProgramName;
  EnsureLink(link, program);
  const std::filesystem::path profiles =
      (launcherFolder / ZV_PROFILES_FROM_LAUNCHER).lexically_normal();
  const std::filesystem::path profilesLink = folder / kProfilesLinkName;
  std::error_code noLink;
  if ((isNew || std::filesystem::is_symlink(profilesLink, noLink)) &&
      access(profiles.c_str(), R_OK | X_OK) == 0)
    EnsureLink(profilesLink, profiles);

  // The program becomes this process: its signals and its exit code are the caller's.
  std::string linkPath = link.string();
  std::vector<char*> arguments{linkPath.data()};
  std::vector<std::string> programArguments = call.programArguments;
  for (std::string& argument : programArguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  execv(linkPath.c_str(), arguments.data());
  Fail(zv::msg::LauncherNoStart, {linkPath}, errno);
}
