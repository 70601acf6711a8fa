/*
 * Collects from the system what the access check needs: a file's owner, mode and ACL, and the
 * process's user with its groups. ReadFileFacts fills everything from the mode first and then lets
 * ReadAcl refine it, so that a file without a readable ACL still has usable facts. CheckAccess
 * passes these facts to EvaluateAccess.
 */
#include "ports/Permissions.h"

#include <acl/libacl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "ports/SharedLibrary.h"
#include "text/Messages.h"

namespace zv {
namespace {

// The functions of libacl that are used, taken from it when a device's ACL is first read.
// clang-format off
#define ZV_ACL_FUNCTIONS(F)                                                   \
  F(acl_get_file) F(acl_get_entry) F(acl_get_tag_type) F(acl_get_permset)     \
  F(acl_get_perm) F(acl_get_qualifier) F(acl_free)
// clang-format on

struct Acl {
// One list makes both the slots and the lookups, so the two cannot drift apart. decltype only
// takes the type from the header and calls nothing, so this needs no linking against libacl.
#define ZV_SLOT(name) decltype(&::name) name = nullptr;
  ZV_ACL_FUNCTIONS(ZV_SLOT)
#undef ZV_SLOT
};

// libacl's functions; nullptr when it cannot be loaded, which is said once on standard
// error: the mode alone is read then.
const Acl* LoadAcl() {
  return LoadOnce<Acl>("libacl.so.1", msg::WithoutAcl, [](SharedLibrary& library, Acl& t) {
#define ZV_TAKE(name) library.Take(#name, t.name);
    ZV_ACL_FUNCTIONS(ZV_TAKE)
#undef ZV_TAKE
  });
}

// A permission set that cannot be read counts as no rights, and only an answer of 1 sets a bit,
// since -1 means an error.
unsigned Bits(const Acl& a, acl_entry_t entry) {
  acl_permset_t permissions = nullptr;
  if (a.acl_get_permset(entry, &permissions) != 0) return 0;
  unsigned bits = 0;
  if (a.acl_get_perm(permissions, ACL_READ) == 1) bits |= kRead;
  if (a.acl_get_perm(permissions, ACL_WRITE) == 1) bits |= kWrite;
  return bits;
}

// The access ACL's entries beyond the mode, where the file has one.
void ReadAcl(const std::string& path, FileFacts& f) {
  const Acl* loaded = LoadAcl();
  if (loaded == nullptr) return;
  const Acl& a = *loaded;
  const acl_t acl = a.acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return;
  acl_entry_t entry = nullptr;
  // acl_get_entry gives 1 for an entry, 0 at the end and -1 on an error; the last two both end the
  // loop.
  for (int which = ACL_FIRST_ENTRY; a.acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    if (a.acl_get_tag_type(entry, &tag) != 0) continue;
    if (tag == ACL_MASK) {
      f.mask = Bits(a, entry);
    } else if (tag == ACL_GROUP_OBJ) {
      // With a mask present, the mode's group bits show the mask and not the owning group's own
      // entry, so they are replaced here. An entry of 0 under a mask of 6 appears as 6 in the
      // mode.
      f.groupBits = Bits(a, entry);
    } else if (tag == ACL_USER || tag == ACL_GROUP) {
      void* qualifier = a.acl_get_qualifier(entry);
      if (qualifier == nullptr) continue;
      if (tag == ACL_USER)
        f.users.emplace_back(*static_cast<uid_t*>(qualifier), Bits(a, entry));
      else
        f.groups.emplace_back(*static_cast<gid_t*>(qualifier), Bits(a, entry));
      // The qualifier is a copy owned by the caller and is freed apart from the ACL.
      a.acl_free(qualifier);
    }
  }
  a.acl_free(acl);
}

}  // namespace

std::optional<FileFacts> ReadFileFacts(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileFacts f;
  f.owner = st.st_uid;
  f.group = st.st_gid;
  // Mode 0660 gives 6, 6 and 0.
  f.ownerBits = (st.st_mode >> 6) & 7;
  f.groupBits = (st.st_mode >> 3) & 7;
  f.otherBits = st.st_mode & 7;
  ReadAcl(path, f);
  return f;
}

UserFacts CurrentUser() {
  UserFacts u;
  // The effective ids are taken because an open is checked against them, not against the real
  // ones.
  u.uid = geteuid();
  const gid_t primary = getegid();
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    u.session.resize(static_cast<std::size_t>(count));
    const int n = getgroups(count, u.session.data());
    u.session.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  // getgroups need not include the effective group, so it is added; a duplicate does no harm to
  // the membership tests.
  u.session.push_back(primary);
  // Stands in where the databases give no answer: member then equals session, and no LogInAgain
  // can result.
  u.member = u.session;
  const passwd* entry = getpwuid(u.uid);
  if (entry == nullptr) return u;
  u.name = entry->pw_name;
  int n = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  // When 32 places are too few, the call fails and sets n to the number needed, so the second try
  // has room.
  if (getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &n) < 0) {
    groups.resize(static_cast<std::size_t>(n));
    if (getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &n) < 0) return u;
  }
  groups.resize(static_cast<std::size_t>(n));
  u.member = groups;
  return u;
}

std::optional<AccessVerdict> CheckAccess(const std::string& path, const UserFacts& user) {
  const std::optional<FileFacts> facts = ReadFileFacts(path);
  if (!facts) return std::nullopt;
  return EvaluateAccess(*facts, user);
}

}  // namespace zv
