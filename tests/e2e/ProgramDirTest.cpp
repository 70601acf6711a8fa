// The real program finds its folder by the path it was started by: a symbolic link's
// folder is an installation, folder names are bytes, and the working directory is
// never taken instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Program.h"
#include "support/LongDir.h"

namespace zv {
namespace {

const std::string kProfile = "[Allgemein]\r\nName=Demo\r\nCom=2\r\n";
// Read by mistake, it asks for the port, which without a display ends in an error.
const std::string kDecoy = "[Allgemein]\r\nName=Falsch\r\nCom=0\r\n";
const std::string kShown = "Sendebefehl:\n12\n";

// The working directory holds a decoy profile; the program must never read it.
class ProgramDirE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd.Write("Dralvent.INI", kDecoy); }
  void TearDown() override {
    EXPECT_EQ(cwd.Names(), std::vector<std::string>{"Dralvent.INI"});
    EXPECT_EQ(cwd.Read("Dralvent.INI"), kDecoy);
  }

  test::RunResult Start(test::Launch launch) const {
    launch.cwd = cwd.Dir();
    launch.args = {"D", "12"};
    return test::RunProcess(launch, std::chrono::seconds(20));
  }

  test::TempDir cwd;
};

TEST_F(ProgramDirE2eTest, ASymbolicLinksFolderIsTheInstallation) {
  const test::ProgramCopy real;
  real.Dir().Write("Dralvent.INI", kDecoy);
  const test::TempDir linkDir;
  linkDir.Write("Dralvent.INI", kProfile);
  ASSERT_EQ(symlink(real.Program().c_str(), linkDir.Path("zi-virizadered").c_str()), 0);

  for (const std::string& argv0 : {linkDir.Path("zi-virizadered"), std::string("zv-link")}) {
    test::Launch launch;
    launch.argv0 = argv0;
    // Without a "/" it is found on PATH, as a shell finds it.
    if (argv0 == "zv-link") {
      ASSERT_EQ(symlink(real.Program().c_str(), linkDir.Path("zv-link").c_str()), 0);
      launch.execPath = linkDir.Path("zv-link");
      launch.env = {{"PATH", "/nonexistent:" + linkDir.Dir() + ":" + real.Dir().Dir()}};
    }
    const test::RunResult r = Start(launch);
    EXPECT_EQ(r.exitCode, 0) << argv0 << "\n" << r.err;
    EXPECT_EQ(r.out, kShown) << argv0;
  }
  EXPECT_EQ(real.Files(), std::vector<std::string>{"Dralvent.INI"});
  EXPECT_EQ(real.Dir().Read("Dralvent.INI"), kDecoy);
}

TEST_F(ProgramDirE2eTest, AFolderNameInLatin1) {
  const test::TempDir base;
  const std::string folder = base.Path("B\xFCro");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::filesystem::copy_file(std::string(ZV_BINARY_DIR) + "/zi-virizadered",
                             folder + "/zi-virizadered");
  base.Write("B\xFCro/Dralvent.INI", kProfile);
  test::Launch launch;
  launch.argv0 = folder + "/zi-virizadered";
  const test::RunResult r = Start(launch);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kShown);
}

TEST_F(ProgramDirE2eTest, AFolderLongerThanPathMaxIsNeverTheWorkingDirectory) {
  // The working directory's profile would be read without a fault.
  cwd.Write("Dralvent.INI", kProfile);
  const test::TempDir base;
  const test::LongDir deep(base.Dir());
  std::ifstream in(std::string(ZV_BINARY_DIR) + "/zi-virizadered", std::ios::binary);
  deep.Write("zi-virizadered",
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
             0755);
  // The program file lies deeper than PATH_MAX and its name is on no PATH entry: the
  // kernel names no such file (/proc/self/exe cannot be read), so no folder is found.
  test::Launch launch;
  launch.execDir = deep.Fd();
  launch.execPath = "zi-virizadered";
  launch.argv0 = "zi-virizadered";
  launch.env = {{"PATH", "/nonexistent"}};
  const test::RunResult r = Start(launch);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Anwendungsfehler: Programmverzeichnis nicht gefunden"), std::string::npos)
      << r.err;
  cwd.Write("Dralvent.INI", kDecoy);  // what TearDown expects
}

}  // namespace
}  // namespace zv
