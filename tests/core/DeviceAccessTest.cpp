// Who may open a device, read from the device: its group and mode, whether the process
// and its user belong to the group, and the users of its access list.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OtherUser.h"
#include "core/DeviceAccess.h"
#include "support/TempDir.h"

namespace zv {
namespace {

class DeviceAccessTest : public ::testing::Test {
 protected:
  // A file of owner root, the group and the mode given.
  std::string Device(const std::string& name, gid_t gid, mode_t mode) {
    const std::string path = dir.Write(name, "");
    EXPECT_EQ(chown(path.c_str(), 0, gid), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  test::TempDir dir;
};

TEST_F(DeviceAccessTest, ReadsOwnerGroupAndMode) {
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr || geteuid() != 0) GTEST_SKIP() << "needs root and the group dialout";
  struct Case {
    mode_t mode;
    bool groupMayUse;
  };
  for (const Case c : {Case{0660, true}, Case{0640, false}, Case{0620, false}, Case{0600, false}}) {
    SCOPED_TRACE(c.mode);
    const DeviceAccess a = ReadDeviceAccess(Device("tty", dialout->gr_gid, c.mode));
    ASSERT_TRUE(a.known);
    EXPECT_EQ(a.owner, 0u);
    EXPECT_EQ(a.ownerName, "root");
    EXPECT_EQ(a.group, dialout->gr_gid);
    EXPECT_EQ(a.groupName, "dialout");
    EXPECT_EQ(a.mode, c.mode);
    EXPECT_EQ(a.groupMayUse, c.groupMayUse);
  }
  EXPECT_FALSE(ReadDeviceAccess(dir.Path("missing")).known);
}

// The user nobody, whose login group is nogroup and who is in no other: a device of
// nogroup is theirs now and after a new login, one of dialout neither.
TEST_F(DeviceAccessTest, TellsWhetherTheProcessAndItsUserAreInTheGroup) {
  const auto nobody = test::Nobody();
  const group* dialout = getgrnam("dialout");
  if (!nobody || dialout == nullptr) GTEST_SKIP() << "needs root, nobody and dialout";
  ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0);  // nobody may look at the devices
  const std::string own = Device("own", nobody->gid, 0660);
  const std::string other = Device("other", dialout->gr_gid, 0660);
  const auto seen = test::RunAs(*nobody, [&] {
    std::string out;
    for (const std::string& path : {own, other}) {
      const DeviceAccess a = ReadDeviceAccess(path);
      if (!a.known) return std::string("unknown");
      out += std::string(a.inGroupNow ? "now " : "- ") + (a.inGroupListed ? "listed;" : "-;");
    }
    return out;
  });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, "now listed;- -;");
}

// An access list as the kernel stores it: a version word, then tag, permissions, id.
std::string Acl(const std::vector<std::uint16_t>& tags, const std::vector<std::uint16_t>& perms,
                const std::vector<std::uint32_t>& ids) {
  std::string value(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(value.data(), &version, 4);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    char entry[8];
    std::memcpy(entry, &tags[i], 2);
    std::memcpy(entry + 2, &perms[i], 2);
    std::memcpy(entry + 4, &ids[i], 4);
    value.append(entry, 8);
  }
  return value;
}

TEST_F(DeviceAccessTest, NamesTheUsersItsAccessListLetsReadAndWrite) {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  const std::uint32_t none = 0xFFFFFFFF;
  const std::uint32_t uid = nobody->pw_uid;
  const std::uint32_t unknown = 4000321;
  struct Case {
    std::uint16_t namedPerm;
    std::uint16_t mask;
    std::vector<std::string> users;
  };
  const Case cases[] = {
      {6, 6, {"nobody", std::to_string(unknown)}},
      {4, 6, {}},  // read only
      {6, 4, {}},  // the mask takes the write right away
  };
  const std::string path = dir.Write("tty", "");
  for (const Case& c : cases) {
    const std::string acl =
        Acl({0x01, 0x02, 0x02, 0x04, 0x10, 0x20}, {6, c.namedPerm, c.namedPerm, 6, c.mask, 0},
            {none, uid, unknown, none, none, none});
    if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      if (errno == ENOTSUP || errno == EOPNOTSUPP) GTEST_SKIP() << "no access lists here";
      FAIL() << std::strerror(errno);
    }
    EXPECT_EQ(ReadDeviceAccess(path).aclUsers, c.users);
  }
  EXPECT_TRUE(ReadDeviceAccess(dir.Write("plain", "")).aclUsers.empty());
}

}  // namespace
}  // namespace zv
