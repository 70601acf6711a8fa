#include "launcher/InstallationFolder.h"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Installations.h"
#include "launcher/LauncherMessage.h"
#include "ports/PortLink.h"
#include "text/IntParse.h"
#include "text/Messages.h"

namespace zv::launcher {
namespace {

namespace fs = std::filesystem;

// The links that the launcher makes, and so the only names of its temporary links.
constexpr std::string_view kOwnLinks[] = {kProgramLinkName, kProfilesLinkName};

// Strictly below folder.
bool IsWithin(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::string UserName(uid_t uid) {
  if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

// Reports why an existing name on the way to a folder is no folder.
[[noreturn]] void FailNoFolder(const fs::path& path, int statError) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (statError == ELOOP) Fail(msg::LauncherLoopingLink, {path.string()}, ELOOP);
    if (statError == ENOENT) {
      std::error_code error;
      const fs::path target = fs::read_symlink(path, error);
      Fail(msg::LauncherDanglingLink, {path.string(), target.string()});
    }
  }
  if (statError == 0) Fail(msg::LauncherNotAFolder, {path.string()});
  Fail(msg::LauncherNoFolder, {path.string()}, statError);
}

// Written as the program's port links are: never a moment without one.
void PlaceLink(const fs::path& link, const fs::path& target) {
  if (const int error = WriteLink(link.string(), target.string()))
    Fail(msg::LauncherNoLink, {link.string()}, error);
}

// The link's lstat, false when there is nothing at that name.
bool LinkStatus(const fs::path& link, struct stat& st) {
  if (lstat(link.c_str(), &st) == 0) return true;
  if (errno != ENOENT) Fail(msg::LauncherNoLink, {link.string()}, errno);
  return false;
}

// The length of the port link's name that name starts with ("COM12"), 0 for none: the
// program and --anschluss write those (core/PortLink.h) the same way.
std::size_t PortLinkName(std::string_view name) {
  if (!name.starts_with("COM")) return 0;
  std::size_t end = 3;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  return end > 3 ? end : 0;
}

// The process of a temporary link's name: "zi-virizadered.neu-4711" gives 4711.
std::optional<long> TemporaryLinksProcess(std::string_view name) {
  std::vector<std::string_view> owners(std::begin(kOwnLinks), std::end(kOwnLinks));
  if (const std::size_t port = PortLinkName(name)) owners.push_back(name.substr(0, port));
  for (const std::string_view own : owners) {
    if (!name.starts_with(own) || !name.substr(own.size()).starts_with(kTemporaryLinkMark))
      continue;
    const auto pid = ReadDigits(name.substr(own.size() + kTemporaryLinkMark.size()), 10);
    if (!pid) return std::nullopt;
    return static_cast<long>(*pid);
  }
  return std::nullopt;
}

bool IsRunning(long pid) {
  // 0 and numbers beyond pid_t are no process (kill would read them as groups).
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

InstallationPlace FindInstallation(const fs::path& name) {
  const std::optional<fs::path> home = UserHome();
  const std::optional<fs::path> data = DataHome(home);
  if (!data) Fail(msg::LauncherNoHome);
  const bool inHome = home && (*data == *home || IsWithin(*data, *home));
  return {*data / kInstallationsFolder / name, inHome ? *home : *data, inHome};
}

void CheckOwnership(const InstallationPlace& place) {
  const uid_t me = geteuid();
  // From the installation folder up to the user's own folder; past it (when that is
  // still to be made) only up to the folder that it would be made in.
  for (fs::path p = place.folder;; p = p.parent_path()) {
    struct stat st {};
    const bool exists = stat(p.c_str(), &st) == 0;
    const bool below = IsWithin(p, place.own);
    // A shared folder such as /tmp (sticky, writable by all) is no one's in particular.
    const bool shared =
        !below && p != place.own && (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    // A home is made by whoever makes users, never here.
    if (!exists && p == place.own && place.ownIsHome)
      Fail(msg::LauncherNoHomeFolder, {p.string()}, errno);
    if (exists && st.st_uid != me && !shared)
      Fail(msg::LauncherOthersFolder, {p.string(), UserName(st.st_uid), UserName(me)});
    if ((exists && !below) || p == p.parent_path()) return;
  }
}

void MakeFolders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) Fail(msg::LauncherNoFolder, {partial.string()}, errno);
    struct stat st {};
    if (stat(partial.c_str(), &st) != 0) FailNoFolder(partial, errno);
    if (!S_ISDIR(st.st_mode)) FailNoFolder(partial, 0);
  }
}

void RemoveLeftovers(const fs::path& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  while (const dirent* entry = readdir(dir.get())) {
    // This process has made none yet: one of its number is an ended process's.
    const std::optional<long> pid = TemporaryLinksProcess(entry->d_name);
    if (!pid || (*pid != getpid() && IsRunning(*pid))) continue;
    struct stat st {};
    const fs::path leftover = folder / entry->d_name;
    if (lstat(leftover.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(leftover.c_str());
  }
}

void EnsureProgramLink(const fs::path& link, const fs::path& program) {
  struct stat st {};
  if (LinkStatus(link, st)) {
    if (!S_ISLNK(st.st_mode)) return;
    std::error_code error;
    if (fs::read_symlink(link, error) == program && !error) return;
  }
  PlaceLink(link, program);
}

void EnsureProfilesLink(const fs::path& link, const fs::path& profiles) {
  struct stat st {};
  if (LinkStatus(link, st)) {
    struct stat target {};
    if (!S_ISLNK(st.st_mode) || stat(link.c_str(), &target) == 0) return;
  }
  PlaceLink(link, profiles);
}

}  // namespace zv::launcher
