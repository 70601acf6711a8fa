// A device's permissions as the chooser reads them: mode, owning group and ACL, for the
// user the process runs as.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/OtherUser.h"
#include "ports/Permissions.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using Remedy = AccessVerdict::Remedy;

class PermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chmod(dir.Dir().c_str(), 0755), 0); }
  // A file of root with the mode and, when given, the ACL in its text form.
  std::string File(const std::string& name, mode_t mode, gid_t group, const char* acl = nullptr) {
    const std::string path = dir.Write(name, "");
    EXPECT_EQ(chown(path.c_str(), 0, group), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    if (acl != nullptr) {
      const acl_t entries = acl_from_text(acl);
      EXPECT_NE(entries, nullptr);
      EXPECT_EQ(acl_set_file(path.c_str(), ACL_TYPE_ACCESS, entries), 0) << path;
      acl_free(entries);
    }
    return path;
  }
  test::TempDir dir;
};

TEST_F(PermissionsTest, ReadsModeAndAcl) {
  const auto nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root to give files away";
  const std::string plain = File("plain", 0640, nobody->gid);
  const std::string acl =
      File("acl", 0600, 0, "u::rw-,u:nobody:rw-,g::r--,g:nogroup:-w-,m::rw-,o::---");
  const auto p = ReadFileFacts(plain);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->owner, 0u);
  EXPECT_EQ(p->group, nobody->gid);
  EXPECT_EQ(p->ownerBits, 6u);
  EXPECT_EQ(p->groupBits, 4u);
  EXPECT_EQ(p->otherBits, 0u);
  EXPECT_FALSE(p->mask.has_value());
  const auto a = ReadFileFacts(acl);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->groupBits, 4u);
  EXPECT_EQ(a->mask, 6u);
  EXPECT_EQ(a->users, (std::vector<std::pair<uid_t, unsigned>>{{nobody->uid, 6u}}));
  EXPECT_EQ(a->groups, (std::vector<std::pair<gid_t, unsigned>>{{nobody->gid, 2u}}));
  EXPECT_EQ(ReadFileFacts(dir.Path("gone")), std::nullopt);
}

// The named users that may read and write, by name or, unknown to the database, by number;
// the mask bounds them.
TEST_F(PermissionsTest, NamesTheUsersTheAclLetsReadAndWrite) {
  const auto nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root to give files away";
  struct Case {
    const char* acl;
    std::vector<uid_t> users;
  };
  const Case cases[] = {
      {"u::rw-,u:nobody:rw-,u:4000321:rw-,g::rw-,m::rw-,o::---", {nobody->uid, 4000321}},
      {"u::rw-,u:nobody:r--,u:4000321:rw-,g::rw-,m::rw-,o::---", {4000321}},
      {"u::rw-,u:nobody:rw-,u:4000321:rw-,g::rw-,m::r--,o::---", {}},
  };
  for (const Case& c : cases) {
    const auto facts = ReadFileFacts(File("acl", 0660, 0, c.acl));
    ASSERT_TRUE(facts.has_value()) << c.acl;
    EXPECT_EQ(AclReadWriteUsers(*facts), c.users) << c.acl;
  }
  const auto plain = ReadFileFacts(File("plain", 0660, 0));
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(AclReadWriteUsers(*plain).empty());
  EXPECT_EQ(UserName(4000321), "4000321");
  EXPECT_EQ(UserName(nobody->uid), "nobody");
}

// As the user nobody, without supplementary groups: the group of a device it may not
// open is named; an ACL that names it lets it in.
TEST_F(PermissionsTest, TellsWhatTheUserMayDo) {
  const auto nobody = test::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root to run as nobody";
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
  const gid_t dialoutId = dialout->gr_gid;
  const std::string forGroup = File("group", 0660, dialoutId);
  const std::string forSeat =
      File("seat", 0660, dialoutId, "u::rw-,u:nobody:rw-,g::rw-,m::rw-,o::---");
  const std::string ownGroup = File("own", 0660, nobody->gid);
  const auto result = test::RunAs(*nobody, [&] {
    const UserFacts me = CurrentUser();
    std::string out = me.name + ";";
    for (const std::string& path : {forGroup, forSeat, ownGroup, dir.Path("gone")}) {
      const auto a = CheckAccess(path, me);
      out +=
          !a ? "-" : std::to_string(static_cast<int>(a->remedy)) + "/" + std::to_string(a->group);
      out += ";";
    }
    return out;
  });
  ASSERT_TRUE(result.has_value());
  const auto code = [](Remedy r, gid_t g) {
    return std::to_string(static_cast<int>(r)) + "/" + std::to_string(g) + ";";
  };
  EXPECT_EQ(*result, "nobody;" + code(Remedy::JoinGroup, dialoutId) + code(Remedy::None, 0) +
                         code(Remedy::None, 0) + "-;");
}

// The user nobody, whose login group is nogroup and who is in no other: that group is in
// this login and in the database, dialout in neither.
TEST_F(PermissionsTest, TellsTheGroupsOfTheLoginAndOfTheDatabase) {
  const auto nobody = test::Nobody();
  const group* dialout = getgrnam("dialout");
  if (!nobody || dialout == nullptr) GTEST_SKIP() << "needs root, nobody and dialout";
  const gid_t dialoutId = dialout->gr_gid;
  const auto seen = test::RunAs(*nobody, [&] {
    const UserFacts me = CurrentUser();
    const auto has = [](const std::vector<gid_t>& groups, gid_t g) {
      return std::find(groups.begin(), groups.end(), g) != groups.end() ? "+" : "-";
    };
    return std::string(has(me.session, nobody->gid)) + has(me.member, nobody->gid) +
           has(me.session, dialoutId) + has(me.member, dialoutId);
  });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, "++--");
}

TEST(CurrentUser, HasTheProcesssIdentity) {
  const UserFacts me = CurrentUser();
  EXPECT_EQ(me.uid, geteuid());
  EXPECT_NE(std::find(me.session.begin(), me.session.end(), getegid()), me.session.end());
  EXPECT_FALSE(me.member.empty());
}

}  // namespace
}  // namespace zv
