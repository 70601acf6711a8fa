#pragma once
// Whether a user may read and write a device, and what helps when not. The device's own
// group and ACL decide, as the kernel checks them: dialout on Debian, uucp elsewhere, a
// uaccess ACL for the user at the seat on newer systems. Nothing here opens the device.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zv {

// Read and write bits of an entry.
inline constexpr unsigned kRead = 4;
inline constexpr unsigned kWrite = 2;

// The permissions of a file as its mode and access ACL give them.
struct FileFacts {
  uid_t owner = 0;
  gid_t group = 0;
  unsigned ownerBits = 0;  // of the owner, the owning group and the others (4 read, 2 write)
  unsigned groupBits = 0;
  unsigned otherBits = 0;
  std::optional<unsigned> mask;  // an ACL's mask, which bounds the entries below and the group
  std::vector<std::pair<uid_t, unsigned>> users;   // an ACL's named users
  std::vector<std::pair<gid_t, unsigned>> groups;  // an ACL's named groups
};

struct UserFacts {
  uid_t uid = 0;
  std::string name;
  std::vector<gid_t> session;  // the groups of this login (the effective one among them)
  std::vector<gid_t> member;   // the groups the group database gives the user now
};

struct AccessVerdict {
  enum class Remedy {
    None,        // read and write allowed
    JoinGroup,   // a group may; the user is not in it
    LogInAgain,  // the user is in such a group, but not yet in this login
    NoGroup,     // no group may: only the owner or users the ACL names
  };
  Remedy remedy = Remedy::None;
  gid_t group = 0;           // JoinGroup, LogInAgain: the group that may
  std::vector<uid_t> users;  // NoGroup: the owner and the named users that may
};

// What user may do with a file of these facts, by the POSIX ACL check; root may always.
AccessVerdict EvaluateAccess(const FileFacts& file, const UserFacts& user);
// The same check for a process that has no privilege over the file's rights: what
// explains an open that was refused even though the process runs as root.
AccessVerdict EvaluateRights(const FileFacts& file, const UserFacts& user);

// The users the ACL names that may read and write, the mask applied.
std::vector<uid_t> AclReadWriteUsers(const FileFacts& file);

// A user's or a group's name, or its number where the database does not know it.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

// The text that tells it for device, in Windows-1252; empty when access is allowed.
std::string AccessText(const std::string& device, const AccessVerdict& access,
                       const UserFacts& user);

}  // namespace zv
