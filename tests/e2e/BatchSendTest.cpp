// The real program in batch mode against the modem simulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace {

struct LoggedLine {
  int ms;  // time of day in milliseconds
  char direction;
  std::string text;
};

// A folder with a copy of the program, its profile and a COM1 link to modemsim.
class BatchFolder {
 public:
  explicit BatchFolder(const std::string& profile) {
    const QString dir = tmp_.path();
    QFile::copy(QStringLiteral(ZV_BINARY_DIR "/zi-virizadered"), dir + "/zi-virizadered");
    QFile ini(dir + "/Dralvent.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write(profile.data(), static_cast<qint64>(profile.size()));
    ini.close();
    sim_.setProgram(QStringLiteral(ZV_BINARY_DIR "/modemsim"));
    sim_.setArguments({"--link", dir + "/COM1", "--log", dir + "/sim.log", "--pause-ms", "50"});
    sim_.start();
    for (int i = 0; i < 200 && !QFileInfo::exists(dir + "/COM1"); ++i) QThread::msleep(10);
  }
  ~BatchFolder() {
    sim_.terminate();
    if (!sim_.waitForFinished(3000)) sim_.kill();
    sim_.waitForFinished(1000);
  }

  // A port whose link leads nowhere, as a pulled-out adapter leaves it.
  void LinkNowhere(const char* name) const {
    QFile::link(tmp_.path() + "/nowhere", tmp_.path() + "/" + name);
  }

  bool Ready() const { return QFileInfo::exists(tmp_.path() + "/COM1"); }

  // Runs the program headless; the exit code, -1 when it had to be killed.
  int Run(const QStringList& args, std::string* out = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(tmp_.path() + "/zi-virizadered", args);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    if (out != nullptr) *out = p.readAllStandardOutput().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  std::vector<LoggedLine> Log() const {
    QFile f(tmp_.path() + "/sim.log");
    f.open(QIODevice::ReadOnly);
    std::vector<LoggedLine> lines;
    const std::regex line(R"((\d\d):(\d\d):(\d\d)\.(\d\d\d) (.) (.*))");
    for (const QByteArray& raw : f.readAll().split('\n')) {
      std::smatch m;
      const std::string s = raw.toStdString();
      if (!std::regex_match(s, m, line)) continue;
      const int ms = ((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 60 + std::stoi(m[3])) * 1000 +
                     std::stoi(m[4]);
      lines.push_back({ms, m[5].str()[0], m[6]});
    }
    return lines;
  }

  // The lines the modem received.
  std::vector<LoggedLine> Received() const {
    std::vector<LoggedLine> got;
    for (const auto& l : Log())
      if (l.direction == '<') got.push_back(l);
    return got;
  }

 private:
  QTemporaryDir tmp_;
  QProcess sim_;
};

const char* const kProfile =
    "[Allgemein]\r\nCom=1\r\nWaitModemInit=700\r\nWaitStart=300\r\nWaitNumber=100\r\n"
    "WaitComma=400\r\n";

// Gaps are at least the budget, and not much more than the budget plus the time to
// open and close the port.
void ExpectGap(const LoggedLine& from, const LoggedLine& to, int budget) {
  const int gap = to.ms - from.ms;
  std::printf("gap %s -> %s: %d ms (budget %d)\n", from.text.c_str(), to.text.c_str(), gap, budget);
  EXPECT_GE(gap, budget - 5) << from.text << " -> " << to.text;
  EXPECT_LT(gap, budget + 2500) << from.text << " -> " << to.text;
}

TEST(BatchSendTest, SendsInitialisationDialLineAndHangUpWithTheirBudgets) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  EXPECT_EQ(folder.Run({"S", "12", "3"}), 0);
  const auto got = folder.Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "AT&FX3");
  EXPECT_EQ(got[1].text, "ATDT123");
  EXPECT_EQ(got[2].text, "ATH");
  ExpectGap(got[0], got[1], 700);
  ExpectGap(got[1], got[2], 1000 + 300 + 3 * 100);
}

TEST(BatchSendTest, WaitSwitchReplacesTheDialBudget) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  EXPECT_EQ(folder.Run({"-W2", "S", "1,2"}), 0);
  const auto got = folder.Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].text, "ATDT1,2");
  ExpectGap(got[1], got[2], 2000);
}

TEST(BatchSendTest, DisplayCommandSendsNothing) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  std::string out;
  EXPECT_EQ(folder.Run({"D", "*21#"}, &out), 0);
  EXPECT_EQ(out, "Sendebefehl:\n*21#\n");
  QThread::msleep(200);
  EXPECT_TRUE(folder.Received().empty());
}

TEST(BatchSendTest, PortThatCannotBeOpenedSendsNothingAndEndsNormally) {
  BatchFolder folder("[Allgemein]\r\nCom=9\r\nWaitModemInit=5000\r\nWaitStart=5000\r\n");
  ASSERT_TRUE(folder.Ready());
  folder.LinkNowhere("COM9");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(folder.Run({"S", "123"}), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_LT(took.count(), 5000);  // no wait ran
  EXPECT_TRUE(folder.Received().empty());
}

}  // namespace
