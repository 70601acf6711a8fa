// The real program in batch mode on an active profile that is there but cannot be read,
// as the user nobody where root would read it all the same; modemsim's log says what was
// sent. A readable profile, run the same way, shows that the log would see a send.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Program.h"
#include "support/ModemSim.h"
#include "support/SystemText.h"

namespace zv {
namespace {

const std::string kProfile =
    "[Allgemein]\r\nCom=1\r\nModemInit=ATZ\r\nWaitModemInit=100\r\nWaitStart=0\r\n"
    "WaitNumber=0\r\n";

struct UnreadableStart {
  const char* name;
  void (*make)(const std::string& path);
  bool asNobody;
  std::string reason;  // UTF-8; empty: the profile reads
};

void PrintTo(const UnreadableStart& c, std::ostream* os) {
  *os << c.name;
}

void Readable(const std::string& path) {
  std::ofstream(path, std::ios::binary) << kProfile;
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

class UnreadableStartTest : public ::testing::TestWithParam<UnreadableStart> {};

TEST_P(UnreadableStartTest, BatchSendSaysWhyAndSendsNothing) {
  const UnreadableStart& c = GetParam();
  const passwd* nobody = getpwnam("nobody");
  if (c.asNobody && (geteuid() != 0 || nobody == nullptr))
    GTEST_SKIP() << "needs root and the user nobody";
  test::ProgramCopy program;
  const std::string& dir = program.Dir().Dir();
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  test::ModemSim sim(dir, {});
  ASSERT_TRUE(sim.Ready());
  const std::string profile = dir + "/Dralvent.INI";
  c.make(profile);

  test::Launch launch;
  launch.cwd = dir;
  launch.args = {"S", "123"};
  // Qt wants a private runtime folder of the user.
  const std::string run = dir + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  launch.env = {{"XDG_RUNTIME_DIR", run}};
  if (c.asNobody) {
    ASSERT_EQ(chown(run.c_str(), nobody->pw_uid, 0), 0);
    // The terminal is root's: nobody may open it, as a member of dialout may a modem.
    ASSERT_EQ(chown(std::filesystem::canonical(sim.Link()).c_str(), nobody->pw_uid, 0), 0);
    // The suppressions must be where nobody can read them.
    std::filesystem::copy_file(ZV_SOURCE_DIR "/tests/lsan.supp", dir + "/lsan.supp");
    launch.argv0 = "/usr/bin/setpriv";
    launch.args.insert(launch.args.begin(),
                       {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program.Program()});
    launch.env.push_back({"LSAN_OPTIONS", "suppressions=" + dir + "/lsan.supp"});
  } else {
    launch.argv0 = program.Program();
  }
  const test::RunResult r = test::RunProcess(launch, std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut) << r.err;
  const std::vector<std::string> received = test::Texts(sim.Received());
  if (c.reason.empty()) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(received, (std::vector<std::string>{"ATZ", "ATDT123", "ATH"}));
  } else {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Profil " + profile + " kann nicht gelesen werden: " + c.reason + "\n");
    EXPECT_EQ(received, std::vector<std::string>{});
  }
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, UnreadableStartTest,
    ::testing::Values(
        UnreadableStart{"ReadableAsNobody", Readable, true, ""},
        UnreadableStart{"NoPermission",
                        [](const std::string& p) {
                          Readable(p);
                          ASSERT_EQ(chmod(p.c_str(), 0), 0);
                        },
                        true, test::ProgramReason(EACCES)},
        UnreadableStart{"Folder",
                        [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, false,
                        test::ProgramReason(EISDIR)},
        UnreadableStart{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                        false, "eine benannte Pipe (FIFO), keine Datei"},
        UnreadableStart{
            "ReadFails",
            [](const std::string& p) { ASSERT_EQ(symlink("/proc/self/mem", p.c_str()), 0); }, false,
            test::ProgramReason(EIO)}),
    [](const ::testing::TestParamInfo<UnreadableStart>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv
