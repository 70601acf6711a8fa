/*
 * Drives AtomicFile through Open, Write and Commit in a real temporary folder, then compares the
 * folder's names and the target's bytes. It covers a target with one link and a target with a
 * second hard link, and leaving the scope without Commit stands for an abandoned write.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "profile/AtomicFile.h"
#include "support/TempDir.h"

namespace zv {
namespace {

TEST(AtomicFileTest, TemporaryFileHasNoNameBeforeTheCommit) {
  test::TempDir dir;
  // O_TMPFILE takes a folder instead of a file name and fails on file systems that lack it. The
  // check of the names before the commit rests on that support, so the test is skipped there.
  const int probe = open(dir.Dir().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system here has no unnamed files";
  close(probe);
  dir.Write("Dralvent.INI", "old");
  {
    AtomicFile file(dir.Path("Dralvent.INI"));
    ASSERT_EQ(file.Open(), 0);
    ASSERT_EQ(file.Write("new"), 0);
    // A process killed now leaves nothing behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Dralvent.INI"});
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Dralvent.INI"});
  EXPECT_EQ(dir.Read("Dralvent.INI"), "new");
}

// With a second hard link the file is written in place, which must wait for the commit
// as well.
class AtomicFileUncommittedTest : public ::testing::TestWithParam<bool> {};

TEST_P(AtomicFileUncommittedTest, WithoutCommitTheTargetStaysAndNothingIsLeft) {
  const bool hardLinked = GetParam();
  test::TempDir dir;
  dir.Write("Dralvent.INI", "old");
  if (hardLinked) {
    ASSERT_EQ(link(dir.Path("Dralvent.INI").c_str(), dir.Path("zweit.INI").c_str()), 0);
  }
  const auto names = dir.Names();
  {
    AtomicFile file(dir.Path("Dralvent.INI"));
    ASSERT_EQ(file.Open(), 0);
    ASSERT_EQ(file.Write("half"), 0);
  }
  EXPECT_EQ(dir.Names(), names);
  EXPECT_EQ(dir.Read("Dralvent.INI"), "old");
}

INSTANTIATE_TEST_SUITE_P(Links, AtomicFileUncommittedTest, ::testing::Bool(), [](const auto& p) {
  return std::string(p.param ? "HardLinked" : "OneLink");
});

TEST(AtomicFileTest, InPlaceCommitShortensALongerFile) {
  test::TempDir dir;
  dir.Write("Dralvent.INI", std::string(10000, 'o'));
  // The second name makes the commit write into the existing 10000 bytes. Without shortening, the
  // 5 bytes of "new" and "er" would be followed by 9995 old ones.
  ASSERT_EQ(link(dir.Path("Dralvent.INI").c_str(), dir.Path("zweit.INI").c_str()), 0);
  AtomicFile file(dir.Path("Dralvent.INI"));
  ASSERT_EQ(file.Open(), 0);
  ASSERT_EQ(file.Write("new"), 0);
  ASSERT_EQ(file.Write("er"), 0);
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(dir.Read("zweit.INI"), "newer");
}

}  // namespace
}  // namespace zv
