#pragma once
// The folder of one installation, made or mended on every start so that it always holds
// what a first start makes: the folder itself (private to the user), the link to the
// program and, unless the user put something of their own there, the link "Profile" to
// the shipped profiles. Anything that fails ends the launcher with a message
// (LauncherMessage.h); nothing is ever made in a folder that belongs to someone else.
#include <filesystem>
#include <string_view>

#include "core/Installations.h"

namespace zv::launcher {

// The names in an installation folder that the launcher makes. The program's link is
// named as the program.
inline constexpr std::string_view kProgramLinkName = "zi-virizadered";
// The shipped profiles, linked into an installation so that the first start's file
// dialog, which opens in the installation folder, finds them.
inline constexpr std::string_view kProfilesLinkName = kShippedProfiles;

// $XDG_DATA_HOME/zi-virizadered/name, else ~/.local/share/zi-virizadered/name, and the
// folder that must be the user's own for it: the home, or $XDG_DATA_HOME where that lies
// outside the home.
struct InstallationPlace {
  std::filesystem::path folder;
  std::filesystem::path own;
  bool ownIsHome = false;
};
InstallationPlace FindInstallation(const std::filesystem::path& name);

// Refuses a place where a folder on the way belongs to another user (a start as root
// that kept the user's HOME, "sudo -E"), before anything is made.
void CheckOwnership(const InstallationPlace& place);

// Makes the folder and its missing parents (mode 0700); an existing name on the way that
// is no folder (a dangling or looping link, a file) is reported as what it is.
void MakeFolders(const std::filesystem::path& folder);

// Removes what an ended start left behind: links "NAME.neu-PID" (of the program link, the
// Profile link and the port links COMn) of processes that no longer run, and of this
// process's number (an earlier process that had it).
void RemoveLeftovers(const std::filesystem::path& folder);

// link leads to program: made when missing, re-pointed when it leads elsewhere (an
// older package location); a file of the user's own in its place stays.
void EnsureProgramLink(const std::filesystem::path& link, const std::filesystem::path& program);

// link leads to the shipped profiles when it was missing or dangling; a working link of
// the user's own (to their own profiles) and a folder of theirs stay.
void EnsureProfilesLink(const std::filesystem::path& link, const std::filesystem::path& profiles);

}  // namespace zv::launcher
