#pragma once
// The facts that decide who may open a device: its mode and access ACL, and the user's
// groups, in this login and in the group database.
#include <optional>
#include <string>

#include "ports/Access.h"

namespace zv {

// Nothing when the file cannot be examined (it is gone).
std::optional<FileFacts> ReadFileFacts(const std::string& path);

// The user this process runs as.
UserFacts CurrentUser();

// What the user may do with the device and what helps; nothing when it cannot be told.
std::optional<AccessVerdict> CheckAccess(const std::string& path, const UserFacts& user);

}  // namespace zv
