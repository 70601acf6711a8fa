/*
 * Collects what decides whether a user may open a device, without opening it. One stat call
 * supplies owner, group and mode; the helpers then look up names, compare the group with the
 * process's and the user's memberships, and decode the access list. A failed lookup gives an empty
 * name, false or an empty list rather than an error.
 */
#include "core/DeviceAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zv {
namespace {

std::string UserName(uid_t uid) {
  const passwd* p = getpwuid(uid);
  return p != nullptr ? std::string(p->pw_name) : std::string();
}

bool ProcessHasGroup(gid_t gid) {
  // Checked apart because POSIX leaves open whether getgroups includes the effective group.
  if (getegid() == gid) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The user's groups as the group database lists them, as a new login would get them.
bool UserListedInGroup(gid_t gid) {
  // The record lies in static storage that a later lookup may overwrite, so name and group are
  // copied out first. A user just added to the group is found here although the running process
  // still lacks it.
  const passwd* p = getpwuid(getuid());
  if (p == nullptr) return false;
  const std::string name = p->pw_name;
  const gid_t primary = p->pw_gid;
  if (primary == gid) return true;
  int n = 32;
  std::vector<gid_t> groups;
  for (int tries = 0; tries < 4; ++tries) {
    groups.resize(static_cast<std::size_t>(n));
    // When the array is too small the call fails and puts the needed count in n, so the next try
    // has room; on success n is the number found.
    if (getgrouplist(name.c_str(), primary, groups.data(), &n) >= 0) {
      groups.resize(static_cast<std::size_t>(n));
      return std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
  }
  return false;
}

// The named users of a POSIX access list that may read and write, from its extended
// attribute: a version word, then entries of tag, permissions and id; the mask entry
// limits the named ones.
std::vector<std::string> AclUsers(const std::string& device) {
  char buffer[4096];
  const ssize_t size = getxattr(device.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  constexpr std::uint32_t kVersion = 2;
  constexpr std::uint16_t kUser = 0x02, kMask = 0x10;
  constexpr std::uint16_t kReadWrite = 0x4 | 0x2;
  // Also covers the -1 of getxattr, for a device without a list or one larger than the buffer.
  if (size < 4) return {};
  std::uint32_t version = 0;
  std::memcpy(&version, buffer, 4);
  if (version != kVersion) return {};
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  std::vector<Entry> entries;
  // Each entry takes 8 bytes after the 4-byte version: 44 bytes hold five entries, and an
  // incomplete last one is ignored.
  for (ssize_t at = 4; at + 8 <= size; at += 8) {
    Entry e{};
    std::memcpy(&e.tag, buffer + at, 2);
    std::memcpy(&e.perm, buffer + at + 2, 2);
    std::memcpy(&e.id, buffer + at + 4, 4);
    entries.push_back(e);
  }
  // Without a mask entry nothing is limited. The mask is found in a pass of its own because it can
  // follow the users it limits.
  std::uint16_t mask = 0x7;
  for (const Entry& e : entries)
    if (e.tag == kMask) mask = e.perm;
  std::vector<std::string> users;
  for (const Entry& e : entries) {
    // Both bits must survive the mask: permissions 6 under mask 4 leave 4, so that user is left
    // out.
    if (e.tag != kUser || (e.perm & mask & kReadWrite) != kReadWrite) continue;
    const std::string name = UserName(e.id);
    users.push_back(name.empty() ? std::to_string(e.id) : name);
  }
  return users;
}

}  // namespace

DeviceAccess ReadDeviceAccess(const std::string& device) {
  DeviceAccess a;
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return a;
  a.known = true;
  a.owner = st.st_uid;
  a.group = st.st_gid;
  a.ownerName = UserName(st.st_uid);
  if (const group* g = getgrgid(st.st_gid)) a.groupName = g->gr_name;
  a.mode = st.st_mode & 07777;
  a.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  a.inGroupNow = ProcessHasGroup(st.st_gid);
  a.inGroupListed = UserListedInGroup(st.st_gid);
  a.aclUsers = AclUsers(device);
  return a;
}

}  // namespace zv
