// The program directory from argv[0], PATH and the running program file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/ProgramDir.h"
#include "profile/AtomicFile.h"
#include "support/LongDir.h"
#include "support/TempDir.h"

namespace zv {
namespace {

// The real program file in real/, a symbolic link to it in link/, a copy in copy/,
// and selfExe, a link to the real file as /proc/self/exe is.
class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"real", "link", "copy", "plain", "B\xFCro"})
      ASSERT_EQ(mkdir(tmp.Path(d).c_str(), 0755), 0);
    tmp.Write("real/prog", "program");
    chmod(tmp.Path("real/prog").c_str(), 0755);
    tmp.Write("copy/prog", "program");
    chmod(tmp.Path("copy/prog").c_str(), 0755);
    tmp.Write("plain/prog", "not executable");
    ASSERT_EQ(symlink(tmp.Path("real/prog").c_str(), tmp.Path("link/prog").c_str()), 0);
    ASSERT_EQ(symlink(tmp.Path("real/prog").c_str(), tmp.Path("B\xFCro/prog").c_str()), 0);
    ASSERT_EQ(symlink(tmp.Path("real/prog").c_str(), tmp.Path("self").c_str()), 0);
  }

  std::optional<std::string> Find(const std::string& argv0, std::optional<std::string> path,
                                  std::optional<std::string> cwd = std::nullopt) const {
    ProgramStart start;
    start.argv0 = argv0;
    start.workingDir = cwd ? cwd : std::optional<std::string>(tmp.Dir());
    start.path = std::move(path);
    start.selfExe = tmp.Path("self");
    return FindProgramDir(start);
  }

  test::TempDir tmp;
};

TEST_F(ProgramDirTest, IsTheFolderOfThePathStartedByWithoutResolvingLinks) {
  const std::string t = tmp.Dir();
  struct Case {
    std::string argv0;
    std::optional<std::string> path;
    std::string dir;
  };
  const Case cases[] = {
      {t + "/link/prog", std::nullopt, t + "/link/"},
      {"link/prog", std::nullopt, t + "/link/"},
      {"./link/prog", std::nullopt, t + "/link/"},
      {t + "/B\xFCro/prog", std::nullopt, t + "/B\xFCro/"},  // any bytes
      {t + "/real/prog", std::nullopt, t + "/real/"},
      // A copy is another program file: the running file's folder.
      {t + "/copy/prog", std::nullopt, t + "/real/"},
      {t + "/link/missing", std::nullopt, t + "/real/"},
      // Without a "/" the first executable regular file on PATH.
      {"prog", "/nonexistent:" + t + "/plain:" + t + "/link:" + t + "/real", t + "/link/"},
      {"prog", t + "/link/", t + "/link/"},
      {"prog", "link", t + "/link/"},  // a relative entry, from the working directory
      {"prog", "/nonexistent", t + "/real/"},
      {"prog", std::nullopt, t + "/real/"},
      // The first match is a copy: not this program, so the running file's folder.
      {"prog", t + "/copy:" + t + "/link", t + "/real/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.argv0, c.path), c.dir) << c.argv0;
}

TEST_F(ProgramDirTest, AnEmptyPathEntryIsTheWorkingDirectory) {
  EXPECT_EQ(Find("prog", "/nonexistent::", tmp.Path("link")), tmp.Path("link") + "/");
}

TEST_F(ProgramDirTest, WithoutTheWorkingDirectoryARelativeStartIsNotGuessed) {
  ProgramStart start;
  start.argv0 = "link/prog";
  start.selfExe = tmp.Path("self");
  EXPECT_EQ(FindProgramDir(start), tmp.Path("real") + "/");
}

TEST_F(ProgramDirTest, NoFolderAtAllIsNone) {
  ProgramStart start;
  start.argv0 = "prog";
  start.workingDir = tmp.Dir();
  start.selfExe = tmp.Path("nothing-here");
  EXPECT_EQ(FindProgramDir(start), std::nullopt);
}

TEST_F(ProgramDirTest, APathLongerThanPathMaxIsKeptWhole) {
  const test::LongDir deep(tmp.Dir());
  ASSERT_GT(deep.Path().size(), static_cast<std::size_t>(PATH_MAX));
  ASSERT_EQ(symlinkat(tmp.Path("real/prog").c_str(), deep.Fd(), "prog"), 0);
  EXPECT_EQ(Find(deep.Path() + "/prog", std::nullopt), deep.Path() + "/");
  EXPECT_EQ(Find("prog", "/nonexistent:" + deep.Path()), deep.Path() + "/");
}

TEST_F(ProgramDirTest, StartWorkingDirReadsAFolderLongerThanPathMax) {
  const test::LongDir deep(tmp.Dir());
  const UniqueFd back(open(".", O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(back.Valid());
  ASSERT_EQ(fchdir(deep.Fd()), 0);
  const std::optional<std::string> cwd = StartWorkingDir();
  ASSERT_EQ(fchdir(back.Get()), 0);
  EXPECT_EQ(cwd, deep.Path());
}

}  // namespace
}  // namespace zv
