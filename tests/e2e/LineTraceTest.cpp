// The line trace of the real program in batch mode against the modem simulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <regex>
#include <string>
#include <vector>

#include "Program.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"

namespace {

const char* const kProfile =
    "[Allgemein]\r\nCom=1\r\nWaitModemInit=300\r\nWaitStart=100\r\nWaitNumber=50\r\n";

// A folder with a copy of the program, its profile and a COM1 link to modemsim.
class TraceFolder {
 public:
  TraceFolder() : sim_(tmp_.path().toStdString(), {"--pause-ms", "50"}) {
    QFile::copy(QStringLiteral(ZV_BINARY_DIR "/zi-virizadered"), Path("zi-virizadered"));
    QFile ini(Path("Dralvent.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write(kProfile);
    ini.close();
    QDir().mkpath(Path("run"));
    QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QString Path(const QString& name) const { return tmp_.path() + "/" + name; }
  bool Ready() const { return sim_.Ready(); }

  // Batch S with the rules given; what the program wrote to standard error.
  std::string RunS(const QString& rules, const QString& pattern = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", Path("run"));
    env.remove("QT_LOGGING_RULES");
    env.remove("QT_MESSAGE_PATTERN");
    if (!rules.isEmpty()) env.insert("QT_LOGGING_RULES", rules);
    if (!pattern.isEmpty()) env.insert("QT_MESSAGE_PATTERN", pattern);
    p.setProcessEnvironment(env);
    p.start(Path("zi-virizadered"), {"S", "12"});
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
    }
    return p.readAllStandardError().toStdString();
  }

 private:
  QTemporaryDir tmp_;
  zv::test::ModemSim sim_;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// One exchange of the trace from line i on: open, sent, what came back in one or more
// blocks, the end of the wait after at least budget ms, close.
void ExpectExchange(const std::vector<std::string>& lines, std::size_t& i, const std::string& port,
                    const std::string& sent, const std::string& answerStart, int budget) {
  ASSERT_LT(i + 3, lines.size());
  EXPECT_EQ(lines[i++], "zv.line: open " + port);
  EXPECT_EQ(lines[i++], "zv.line: sent \"" + sent + "\"");
  std::string received;
  const std::regex block("zv\\.line: received \"(.*)\"");
  for (std::smatch m; i < lines.size() && std::regex_match(lines[i], m, block); ++i)
    received += m[1];
  EXPECT_EQ(received.substr(0, answerStart.size()), answerStart) << received;
  ASSERT_LT(i + 1, lines.size());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[i], m,
                               std::regex("zv\\.line: wait ended: time-out after ([0-9]+) ms")))
      << lines[i];
  EXPECT_GT(std::stoi(m[1]), budget);
  ++i;
  EXPECT_EQ(lines[i++], "zv.line: close " + port);
}

TEST(LineTraceTest, BatchSendShowsTheExchangeLineByLine) {
  TraceFolder folder;
  ASSERT_TRUE(folder.Ready());
  const std::string port = folder.Path("COM1").toStdString();
  const std::vector<std::string> lines = SplitLines(folder.RunS("zv.line=true"));
  std::size_t i = 0;
  ExpectExchange(lines, i, port, R"(AT&FX3\r)", R"(AT&FX3\r\r\nOK\r\n)", 300);
  ExpectExchange(lines, i, port, R"(ATDT12\r)", R"(ATDT12\r)", 1000 + 100 + 2 * 50);
  ExpectExchange(lines, i, port, R"(ATH\r)", R"(ATH\r\r\nOK\r\n)", 1000);
  EXPECT_EQ(i, lines.size());
}

TEST(LineTraceTest, MessagePatternAddsTimeStamps) {
  TraceFolder folder;
  ASSERT_TRUE(folder.Ready());
  const std::vector<std::string> lines =
      SplitLines(folder.RunS("zv.line=true", "%{time hh:mm:ss.zzz} %{category}: %{message}"));
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines)
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
                                                  "zv\\.line: .*")))
        << line;
}

TEST(LineTraceTest, OffByDefault) {
  TraceFolder folder;
  ASSERT_TRUE(folder.Ready());
  EXPECT_EQ(folder.RunS({}), "");
}

// The folder's path bytes show as the line's bytes do: a terminal sequence cannot reach
// the terminal, and a byte that is no UTF-8 names no other path.
TEST(LineTraceTest, PathBytesAreEscapedAsLineBytes) {
  const zv::test::TempDir base;
  const std::string odd = "\x1B[31mB\xFCro";
  const std::string dir = base.Path(odd);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::filesystem::copy_file(ZV_BINARY_DIR "/zi-virizadered", dir + "/zi-virizadered");
  base.Write(odd + "/Dralvent.INI", kProfile);
  const zv::test::ModemSim sim(dir, {"--pause-ms", "0"});
  ASSERT_TRUE(sim.Ready());
  zv::test::Launch launch;
  launch.argv0 = dir + "/zi-virizadered";
  launch.args = {"S", "12"};
  launch.env = {{"QT_LOGGING_RULES", "zv.line=true"}};
  const zv::test::RunResult r = zv::test::RunProcess(launch, std::chrono::seconds(20));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string shown = base.Dir() + R"(/\x1B[31mB\xFCro/COM1)";
  const std::vector<std::string> lines = SplitLines(r.err);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "zv.line: open " + shown), 3) << r.err;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "zv.line: close " + shown), 3) << r.err;
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
}

}  // namespace
