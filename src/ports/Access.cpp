/*
 * Works out from a file's mode and ACL facts whether a user may both read and write it, and what
 * would help when not. EvaluateAccess lets root through and hands everyone else to EvaluateRights,
 * whose verdict AccessText turns into a message. The file itself is not touched: its facts come in
 * as arguments, and only the name lookups ask the user and group databases.
 */
#include "ports/Access.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>

#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv {
namespace {

constexpr unsigned kReadWrite = kRead | kWrite;

bool Has(const std::vector<gid_t>& groups, gid_t g) {
  return std::find(groups.begin(), groups.end(), g) != groups.end();
}

// Both bits are needed: 6 and 7 pass, 4 (read only) does not.
bool Allows(unsigned bits) {
  return (bits & kReadWrite) == kReadWrite;
}

}  // namespace

std::string GroupName(gid_t g) {
  const group* entry = getgrgid(g);
  return entry != nullptr ? entry->gr_name : std::to_string(g);
}

std::string UserName(uid_t u) {
  const passwd* entry = getpwuid(u);
  return entry != nullptr ? entry->pw_name : std::to_string(u);
}

std::vector<uid_t> AclReadWriteUsers(const FileFacts& file) {
  // Without a mask the value is 7, which leaves the entries' bits as they are.
  const unsigned mask = file.mask.value_or(kReadWrite | 1);
  std::vector<uid_t> users;
  for (const auto& [u, bits] : file.users)
    if (Allows(bits & mask)) users.push_back(u);
  return users;
}

AccessVerdict EvaluateAccess(const FileFacts& file, const UserFacts& user) {
  if (user.uid == 0) return {};
  return EvaluateRights(file, user);
}

AccessVerdict EvaluateRights(const FileFacts& file, const UserFacts& user) {
  AccessVerdict a;
  const unsigned mask = file.mask.value_or(kReadWrite | 1);
  // The entries that grant, in the order the kernel tries them; the first that matches
  // decides, except that any matching group may grant.
  std::vector<gid_t> granting;
  if (Allows(file.groupBits & mask)) granting.push_back(file.group);
  for (const auto& [g, bits] : file.groups)
    if (Allows(bits & mask)) granting.push_back(g);
  bool decided = false;
  bool allowed = false;
  // The owner's bits decide alone and are not masked: an owner with 0 is refused even when a group
  // of the login grants.
  if (user.uid == file.owner) {
    decided = true;
    allowed = Allows(file.ownerBits);
  }
  for (const auto& [u, bits] : file.users) {
    if (decided || u != user.uid) continue;
    decided = true;
    allowed = Allows(bits & mask);
  }
  // Being in any listed group settles the matter, so the others' bits no longer count. With mode
  // 0606 a member of the owning group is refused, although strangers may read and write.
  if (!decided) {
    bool inAGroup = Has(user.session, file.group);
    for (const auto& entry : file.groups) inAGroup = inAGroup || Has(user.session, entry.first);
    if (inAGroup) {
      decided = true;
      allowed = std::any_of(granting.begin(), granting.end(),
                            [&](gid_t g) { return Has(user.session, g); });
    }
  }
  if (!decided) allowed = Allows(file.otherBits);
  if (allowed) return a;

  // A group the login has already did not help: an entry of the user's own decided.
  granting.erase(std::remove_if(granting.begin(), granting.end(),
                                [&](gid_t g) { return Has(user.session, g); }),
                 granting.end());
  // For mode 0660 and a login outside the owning group, granting holds that group: the remedy is
  // LogInAgain when the group database already lists the user in it, else JoinGroup.
  for (const gid_t g : granting) {
    if (Has(user.member, g)) {
      a.remedy = AccessVerdict::Remedy::LogInAgain;
      a.group = g;
      return a;
    }
  }
  if (!granting.empty()) {
    a.remedy = AccessVerdict::Remedy::JoinGroup;
    a.group = granting.front();
    return a;
  }
  a.remedy = AccessVerdict::Remedy::NoGroup;
  if (Allows(file.ownerBits)) a.users.push_back(file.owner);
  // The owner may also stand among the named users and must not be listed twice.
  for (const auto& [u, bits] : file.users)
    if (Allows(bits & mask) && u != file.owner) a.users.push_back(u);
  return a;
}

std::string AccessText(const std::string& device, const AccessVerdict& access,
                       const UserFacts& user) {
  const std::string path = Utf8ToCp1252(device);
  switch (access.remedy) {
    case AccessVerdict::Remedy::None:
      return {};
    case AccessVerdict::Remedy::JoinGroup: {
      const std::string g = GroupName(access.group);
      return msg::Format(msg::AccessJoinGroup, {path, g, g, Utf8ToCp1252(user.name)});
    }
    case AccessVerdict::Remedy::LogInAgain:
      return msg::Format(msg::AccessLogInAgain, {path, GroupName(access.group)});
    case AccessVerdict::Remedy::NoGroup: {
      std::string users;
      for (const uid_t u : access.users) users += (users.empty() ? "" : ", ") + UserName(u);
      // No entry grants, which leaves root, whom EvaluateAccess lets pass whatever the bits are.
      if (users.empty()) users = UserName(0);
      return msg::Format(msg::AccessNoGroup, {path, Utf8ToCp1252(users)});
    }
  }
  return {};
}

}  // namespace zv
