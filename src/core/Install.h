#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/Dialogs.h"
#include "profile/Settings.h"

namespace zv {

// True when anything stands at path (a folder too, which the profile reader then refuses
// with a message); a dangling link is nothing.
bool FileExists(const std::string& path);

// Copies the file source to target byte for byte, in blocks of 4096 bytes, and gives
// target the modification time of source. 0 on success, otherwise the errno of the step
// that failed; a failed copy leaves target as it was.
std::uint16_t CopyProfile(const std::string& source, const std::string& target);

// Lets the user choose a profile, starting in dir, and copies it to target, after asking
// whether to overwrite a file that is there. True when a profile was copied.
bool InstallProfile(UserDialogs& dialogs, const std::string& dir, const std::string& target);

// How a profile is installed without the file dialog, for a start that has no display: one
// line in UTF-8 with the command that copies a .TK file to profilePath, from the shipped
// profiles where programDir holds them (kShippedProfiles, which the package's command links
// into each installation).
std::string InstallWithoutWindow(const std::string& programDir, const std::string& profilePath);

// Asks for the modem's port while settings.Com is 0; every number read is stored in
// settings.Com and handed to writeCom. When writeCom fails, its message goes to
// showFailure and the number still serves this run.
void AskForPort(UserDialogs& dialogs, TSettings& settings,
                const std::function<void(std::int16_t)>& writeCom,
                const std::function<void(std::string_view)>& showFailure);

}  // namespace zv
