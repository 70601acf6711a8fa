/*
 * Finds out which installation a program folder is and words the shell commands that reach it.
 * InstallationOf takes the data home from UserHome and DataHome, and BindCommand uses its answer
 * to choose between the launcher and a link made by hand. Nothing is kept between calls, so each
 * one reads the environment afresh.
 */
#include "core/Installations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "text/ByteEscape.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// An empty value counts as unset: its first character is the terminator, not "/".
std::optional<fs::path> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// Without "." and ".." and without a separator at the end, so that walking up with
// parent_path passes every folder once.
fs::path Clean(const fs::path& path) {
  fs::path clean = path.lexically_normal();
  // "/a/b/" normalizes to itself with an empty file name, and parent_path then drops the
  // separator; the root has to keep its own.
  if (!clean.has_filename() && clean != clean.root_path()) clean = clean.parent_path();
  return clean;
}

}  // namespace

std::optional<fs::path> UserHome() {
  std::optional<fs::path> home = AbsoluteEnv("HOME");
  if (!home) {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir[0] == '/')
      home = fs::path(pw->pw_dir);
  }
  if (home) home = Clean(*home);
  return home;
}

std::optional<fs::path> DataHome(const std::optional<fs::path>& home) {
  if (const std::optional<fs::path> data = AbsoluteEnv("XDG_DATA_HOME")) return Clean(*data);
  if (home) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<std::string> InstallationOf(std::string_view programDir) {
  const fs::path folder = Clean(fs::path(programDir));
  const std::optional<fs::path> data = DataHome(UserHome());
  if (!data || !folder.has_filename()) return std::nullopt;
  const fs::path named = *data / kInstallationsFolder / folder.filename();
  // The same folder by another path (a link on the way) is the same installation.
  std::error_code error;
  // The error_code overload answers false instead of throwing when either folder is missing, so
  // the result is then no installation.
  if (named != folder && !fs::equivalent(named, folder, error)) return std::nullopt;
  return folder.filename().string();
}

std::string LauncherCommand(std::string_view installation) {
  // "--anlage -alt" would read as a forgotten name.
  const std::string word = ShellWord(installation);
  return Cp1252ToUtf8(installation.starts_with('-') ? msg::LauncherCommandJoined
                                                    : msg::LauncherCommand) +
         word;
}

std::string BindCommand(std::string_view programDir, int port) {
  const std::string n = std::to_string(port);
  if (const std::optional<std::string> name = InstallationOf(programDir))
    return LauncherCommand(*name) + Cp1252ToUtf8(msg::Format(msg::BindByLauncher, n));
  std::string link(programDir);
  if (!link.empty() && link.back() != '/') link += '/';
  link += "COM" + n;
  // The text is converted before the link goes in: the path's bytes must stay as they are, and
  // converting afterwards would encode a UTF-8 path twice.
  return msg::Format(Cp1252ToUtf8(msg::BindByLink), ShellWord(link));
}

}  // namespace zv
