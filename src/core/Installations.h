#pragma once
// The installations of the package's command: one folder per PBX,
// $XDG_DATA_HOME/zi-virizadered/NAME (else ~/.local/share/zi-virizadered/NAME). The launcher
// makes them by this rule, and the program finds by the same rule whether its own folder is
// one of them, and which: a command that a message suggests (binding a port, say) must reach
// the installation the program runs for, and the program's command line has no room for
// its name. The folder decides, not a variable the launcher passes on: a program started
// through its link in the folder directly is the same installation, and nothing inherited
// from another start can name the wrong one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// What a start without --anlage runs.
inline constexpr std::string_view kDefaultInstallation = "Standard";
// The folder of all installations below the data home; the command's name too.
inline constexpr std::string_view kInstallationsFolder = "zi-virizadered";
// The link to the shipped profiles in each installation, where the first start's file dialog
// opens.
inline constexpr std::string_view kShippedProfiles = "Profile";

// $HOME where it is an absolute path, else the user's home from the password database;
// none without either. Without "." and ".." and a separator at the end.
std::optional<std::filesystem::path> UserHome();

// $XDG_DATA_HOME where it is an absolute path, else home/.local/share; none without
// either. Without "." and ".." and a separator at the end.
std::optional<std::filesystem::path> DataHome(const std::optional<std::filesystem::path>& home);

// The name of the installation whose folder programDir (ending with "/" or not) is, for the
// launcher of this user and environment; none for any other folder.
std::optional<std::string> InstallationOf(std::string_view programDir);

// The launcher's command for the installation name, in UTF-8 and in the shell's words:
// "zi-virizadered --anlage NAME", NAME quoted where the shell needs it.
std::string LauncherCommand(std::string_view installation);

// The command, in UTF-8, that binds port n of the program in programDir to a device that the
// user fills in: the launcher's --anschluss for one of its installations, else a link
// written by hand in that folder.
std::string BindCommand(std::string_view programDir, int port);

}  // namespace zv
