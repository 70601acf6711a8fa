// The real program in batch mode against the modem simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <string>
#include <vector>

#include "support/ModemSim.h"
#include "support/SentTimes.h"

namespace {

using zv::test::SimLine;

// A folder with a copy of the program, its profile and a COM1 link to modemsim.
class BatchFolder {
 public:
  // folder: where in the temporary folder the program lies, "" for the folder itself;
  // options: modemsim's.
  explicit BatchFolder(const std::string& profile, const std::string& port = "COM1",
                       const QString& folder = {},
                       const std::vector<std::string>& options = {"--pause-ms", "50"})
      : dir_(MadeFolder(tmp_.path(), folder)), sim_(dir_.toStdString(), options, port) {
    const QString dir = dir_;
    QFile::copy(QStringLiteral(ZV_BINARY_DIR "/zi-virizadered"), dir + "/zi-virizadered");
    QFile ini(dir + "/Dralvent.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write(profile.data(), static_cast<qint64>(profile.size()));
    ini.close();
  }

  // A port whose link leads nowhere, as a pulled-out adapter leaves it.
  void LinkNowhere(const char* name) const { QFile::link(dir_ + "/nowhere", dir_ + "/" + name); }

  bool Ready() const { return sim_.Ready(); }
  std::string Path(const char* name) const { return (dir_ + "/" + name).toStdString(); }
  // A path in the temporary folder, above the program's folder where that lies deeper.
  QString Top(const char* name) const { return tmp_.path() + "/" + name; }

  // Starts the program headless. vars: variables set for the program besides.
  void Start(QProcess& p, const QStringList& args,
             const std::vector<std::pair<QString, QString>>& vars = {}) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [name, value] : vars) env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(dir_ + "/zi-virizadered", args);
  }

  // Runs the program headless; the exit code, -1 when it had to be killed.
  int Run(const QStringList& args, std::string* out = nullptr, std::string* err = nullptr,
          const std::vector<std::pair<QString, QString>>& vars = {}) {
    QProcess p;
    Start(p, args, vars);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    if (out != nullptr) *out = p.readAllStandardOutput().toStdString();
    if (err != nullptr) *err = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // The lines the modem received; at least n of them when they come within 2 s.
  std::vector<SimLine> Received(std::size_t n = 0,
                                std::chrono::milliseconds most = std::chrono::seconds(2)) const {
    return sim_.AwaitReceived(n, most);
  }

 private:
  static QString MadeFolder(const QString& top, const QString& folder) {
    if (folder.isEmpty()) return top;
    QDir().mkpath(top + "/" + folder);
    return top + "/" + folder;
  }

  QTemporaryDir tmp_;
  QString dir_;
  zv::test::ModemSim sim_;
};

const char* const kProfile =
    "[Allgemein]\r\nCom=1\r\nWaitModemInit=700\r\nWaitStart=300\r\nWaitNumber=300\r\n"
    "WaitComma=400\r\n";

// The lines the program wrote, from its trace in err, and what the modem received: each
// write at least the budget after the one before, and each line received not much later
// than the budget plus the time to open and close the port.
void ExpectGap(const std::string& err, const std::vector<SimLine>& got, std::size_t to,
               int budget) {
  const std::vector<zv::test::SentLine> sent = zv::test::SentLines(err);
  ASSERT_GT(sent.size(), to) << err;
  const int written = sent[to].ms - sent[to - 1].ms;
  const int received = got[to].ms - got[to - 1].ms;
  std::printf("gap %s -> %s: written %d ms, received %d ms (budget %d)\n", got[to - 1].text.c_str(),
              got[to].text.c_str(), written, received, budget);
  EXPECT_GE(written, budget) << sent[to - 1].line << " -> " << sent[to].line;
  EXPECT_LT(received, budget + 2500) << got[to - 1].text << " -> " << got[to].text;
}

// The variables that trace when each line is written.
std::vector<std::pair<QString, QString>> TracedVars() {
  std::vector<std::pair<QString, QString>> vars;
  for (const auto& [name, value] : zv::test::kSentTimesEnv)
    vars.emplace_back(QString::fromStdString(name), QString::fromStdString(value));
  return vars;
}

TEST(BatchSendTest, SendsInitialisationDialLineAndHangUpWithTheirBudgets) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  std::string err;
  EXPECT_EQ(folder.Run({"S", "12", "3"}, nullptr, &err, TracedVars()), 0);
  const auto got = folder.Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "AT&FX3");
  EXPECT_EQ(got[1].text, "ATDT123");
  EXPECT_EQ(got[2].text, "ATH");
  ExpectGap(err, got, 1, 700);
  ExpectGap(err, got, 2, 1000 + 300 + 3 * 300);
}

// COM1 bound anew to another modem while a run dials: the run hangs up on the modem it
// dialled, and the other hears nothing.
TEST(BatchSendTest, ABindingDuringTheRunLeavesItsHangUpOnTheDeviceDialled) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  QTemporaryDir otherDir;
  const zv::test::ModemSim other(otherDir.path().toStdString(), {});
  ASSERT_TRUE(other.Ready());
  const std::string otherTerminal =
      QFile::symLinkTarget(QString::fromStdString(other.Link())).toStdString();
  QProcess p;
  folder.Start(p, {"-W3", "S", "4711"});
  // While the run goes on: its start may take long on a loaded machine.
  ASSERT_EQ(folder.Received(2, std::chrono::seconds(30)).size(), 2u);
  const std::string com1 = folder.Path("COM1");
  ASSERT_EQ(unlink(com1.c_str()), 0);
  ASSERT_EQ(symlink(otherTerminal.c_str(), com1.c_str()), 0);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const auto got = folder.Received(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].text, "ATDT4711");
  EXPECT_EQ(got[2].text, "ATH");
  QThread::msleep(200);
  EXPECT_TRUE(other.Received().empty()) << other.Received().front().text;
}

// Nothing is drawn in batch S: while it sends, it holds no font file and none of
// fontconfig's open.
TEST(BatchSendTest, HoldsNoFontWhileItSends) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  QProcess p;
  folder.Start(p, {"-W2", "S", "4711"});
  ASSERT_EQ(folder.Received(2, std::chrono::seconds(30)).size(), 2u);
  QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const std::string mapped = maps.readAll().toStdString();
  ASSERT_NE(mapped.find("libQt6Gui"), std::string::npos) << mapped;
  for (const char* files : {"/fonts/", "/fontconfig/"})
    EXPECT_EQ(mapped.find(files), std::string::npos) << files << " in\n" << mapped;
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(folder.Received(3).size(), 3u);
}

TEST(BatchSendTest, WaitSwitchReplacesTheDialBudget) {
  BatchFolder folder(kProfile);
  ASSERT_TRUE(folder.Ready());
  std::string err;
  EXPECT_EQ(folder.Run({"-W2", "S", "1,2"}, nullptr, &err, TracedVars()), 0);
  const auto got = folder.Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].text, "ATDT1,2");
  ExpectGap(err, got, 2, 2000);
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
  std::string err;
  EXPECT_EQ(folder.Run({"S", "123"}, nullptr, &err), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_LT(took.count(), 5000);  // no wait ran
  EXPECT_TRUE(folder.Received().empty());
  // One line for a script: the device and the reason, however many lines were not sent.
  const std::string line = "Nichts gesendet: " + folder.Path("COM9") +
                           " kann nicht ge\xC3\xB6"
                           "ffnet werden (Device identifier";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find("Nichts gesendet"), err.rfind("Nichts gesendet")) << err;
  // Batch mode never asks for a device: it names the command that binds one, for a folder
  // that is no installation of the package's command a link of its own.
  EXPECT_NE(err.find("COM9 hat kein Ger\xC3\xA4t (" + folder.Path("COM9") +
                     " zeigt ins Leere); binden Sie eines mit: ln -sfn GER\xC3\x84T " +
                     folder.Path("COM9") + "\n"),
            std::string::npos)
      << err;
}

// In one of the package command's installations the command names that installation, since
// without --anlage it would bind the installation Standard.
TEST(BatchSendTest, APortWithoutADeviceNamesTheInstallationInTheCommand) {
  struct Place {
    QString folder;
    QString dataHome;  // relative to the temporary folder
    std::string command;
  };
  const Place places[] = {
      {"data/zi-virizadered/Leer", "data",
       "zi-virizadered --anlage Leer --anschluss 3=GER\xC3\x84T"},
      {"data/zi-virizadered/Mein B\xC3\xBCro", "data",
       "zi-virizadered --anlage 'Mein B\xC3\xBCro' --anschluss 3=GER\xC3\x84T"},
      {"data/zi-virizadered/-alt", "data",
       "zi-virizadered --anlage=-alt --anschluss 3=GER\xC3\x84T"},
      // The data home by a link leads to the same folder.
      {"data/zi-virizadered/Leer", "link",
       "zi-virizadered --anlage Leer --anschluss 3=GER\xC3\x84T"},
      // A folder of that name elsewhere is no installation.
      {"other/zi-virizadered/Leer", "data", "ln -sfn GER\xC3\x84T "},
  };
  for (const Place& place : places) {
    BatchFolder folder("[Allgemein]\r\nCom=3\r\nWaitModemInit=5000\r\nWaitStart=5000\r\n", "COM1",
                       place.folder);
    ASSERT_TRUE(folder.Ready());
    folder.LinkNowhere("COM3");
    QDir().mkpath(folder.Top("data"));
    QFile::link(folder.Top("data"), folder.Top("link"));
    std::string err;
    EXPECT_EQ(folder.Run({"S", "123"}, nullptr, &err,
                         {{"XDG_DATA_HOME", folder.Top("") + place.dataHome}}),
              0);
    EXPECT_NE(err.find("); binden Sie eines mit: " + place.command), std::string::npos)
        << place.folder.toStdString() << ": " << err;
    EXPECT_TRUE(folder.Received().empty());
  }
}

// A device that goes away during the initialisation's wait (the simulator closes its
// terminal, as a pulled adapter does) ends that wait at once, and the run says so.
TEST(BatchSendTest, ADeviceThatGoesAwayEndsTheWaitAtOnceAndSaysSo) {
  BatchFolder folder("[Allgemein]\r\nCom=1\r\nWaitModemInit=20000\r\n", "COM1", {},
                     {"--silent", "--hangup-after", "1"});
  ASSERT_TRUE(folder.Ready());
  const auto start = std::chrono::steady_clock::now();
  std::string err;
  EXPECT_EQ(folder.Run({"S", "123"}, nullptr, &err), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::printf("device gone in batch S: %lld ms (initialisation budget 20000 ms)\n",
              static_cast<long long>(took.count()));
  EXPECT_LT(took.count(), 20000);
  EXPECT_NE(err.find(folder.Path("COM1") +
                     ": Ger\xC3\xA4t w\xC3\xA4hrend des Wartens getrennt (the device hung up)\n"),
            std::string::npos)
      << err;
}

// Without a link the built-in port counts only where it is there with a UART behind it.
TEST(BatchSendTest, APortWithoutALinkOrBuiltInPortNamesTheOption) {
  struct stat st {};
  if (stat("/dev/ttyS98", &st) == 0) GTEST_SKIP() << "this machine has /dev/ttyS98";
  BatchFolder folder("[Allgemein]\r\nCom=99\r\nWaitModemInit=5000\r\nWaitStart=5000\r\n");
  ASSERT_TRUE(folder.Ready());
  std::string err;
  EXPECT_EQ(folder.Run({"S", "123"}, nullptr, &err), 0);
  EXPECT_NE(err.find("COM99 hat kein Ger\xC3\xA4t (kein Verweis, und /dev/ttyS98 gibt es nicht); "
                     "binden Sie eines mit: ln -sfn GER\xC3\x84T " +
                     folder.Path("COM99") + "\n"),
            std::string::npos)
      << err;
  EXPECT_TRUE(folder.Received().empty());
}

// Ports above the four of old work through their link; the number keeps its low 8 bits.
TEST(BatchSendTest, AnyPortUpTo255SendsThroughItsLink) {
  for (const auto& [com, port] : {std::pair{"5", "COM5"}, {"255", "COM255"}, {"261", "COM5"}}) {
    BatchFolder folder(std::string("[Allgemein]\r\nCom=") + com +
                           "\r\nWaitModemInit=0\r\nWaitStart=-1000\r\nWaitNumber=0\r\n",
                       port);
    ASSERT_TRUE(folder.Ready()) << port;
    std::string err;
    EXPECT_EQ(folder.Run({"S", "1"}, nullptr, &err), 0) << err;
    EXPECT_EQ(zv::test::Texts(folder.Received(3)),
              (std::vector<std::string>{"AT&FX3", "ATDT1", "ATH"}))
        << com;
    EXPECT_EQ(err.find("Nichts gesendet"), std::string::npos) << err;
  }
}

TEST(BatchSendTest, ComThatNamesNoPortSendsNothingAndSaysWhy) {
  BatchFolder folder("[Allgemein]\r\nCom=256\r\n");
  ASSERT_TRUE(folder.Ready());
  std::string err;
  EXPECT_EQ(folder.Run({"S", "123"}, nullptr, &err), 0);
  EXPECT_TRUE(folder.Received().empty());
  const std::string line = "Nichts gesendet: Com=256 nennt keine Schnittstelle (1 bis 255)\n";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find("Nichts gesendet"), err.rfind("Nichts gesendet")) << err;
}

}  // namespace
