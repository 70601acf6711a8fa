// The real program in batch mode against a modem behind the serial port server
// (ser2net), its port bound to the server's address, through both of its accepters.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <string>
#include <vector>

#include "support/ModemSim.h"
#include "support/Ser2net.h"

namespace {

using namespace std::chrono_literals;

// Each test binds COM1 to a network address, runs the program as a separate process and compares
// its exit code, its standard error and the lines that reached the modem simulator. NetworkFolder
// holds the program, the simulator and the ser2net in front of it. Its Ready() comes first where
// the modem is used, then Bind(), then Run(), or Start() and Finish() where something must happen
// during the run. The exit code is 0 even when nothing could be sent, so the failure cases are
// told apart by their messages.
const char* const kProfile =
    "[Allgemein]\r\nCom=1\r\nWaitModemInit=700\r\nWaitStart=300\r\nWaitNumber=100\r\n"
    "WaitComma=400\r\n";

// A folder with a copy of the program and its profile; modemsim behind ser2net.
class NetworkFolder {
 public:
  // Path("") yields the folder with a trailing slash. The server is given the simulator's link
  // "modem" as its device, so the simulator is built before it.
  NetworkFolder()
      : sim_(Path(""), {"--pause-ms", "50"}, "modem"), server_(Path(""), Path("modem")) {
    QFile::copy(QStringLiteral(ZV_BINARY_DIR "/zi-virizadered"), tmp_.path() + "/zi-virizadered");
    // The destructor of ini closes the file at the end of the constructor, so the profile is on
    // disk before a test can start the program.
    QFile ini(tmp_.path() + "/Dralvent.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write(kProfile);
  }

  bool Ready() const { return sim_.Ready() && server_.Ready(); }
  std::string Path(const std::string& name) const { return tmp_.path().toStdString() + "/" + name; }
  const zv::test::Ser2net& Server() const { return server_; }
  zv::test::Ser2net& Server() { return server_; }
  const zv::test::ModemSim& Sim() const { return sim_; }

  // Binds COM1 as the installation keeps it: a link whose target is the address.
  void Bind(const std::string& address) const {
    // A failed assertion leaves only this function, not the calling test. A second call for the
    // same folder would fail, because symlink() does not replace an existing COM1.
    ASSERT_EQ(symlink(address.c_str(), Path("COM1").c_str()), 0);
  }

  // Returns without waiting for the program's end, so the caller keeps p alive and passes it to
  // Finish().
  void Start(QProcess& p, const QStringList& args) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(tmp_.path() + "/zi-virizadered", args);
  }

  // Runs the program to its end; its exit code, -1 when it had to be killed.
  int Finish(QProcess& p, std::string& err) const {
    // On a time-out err keeps its old content. The second wait lets the killed process end before
    // p is destroyed.
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    err = p.readAllStandardError().toStdString();
    // A crash gives -1 as well, since exitCode() means something only after a normal exit. Here
    // err has already been filled.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  int Run(const QStringList& args, std::string& err) const {
    QProcess p;
    Start(p, args);
    return Finish(p, err);
  }

 private:
  // The order of these members matters: both others take paths inside tmp_ when they are built.
  // Destruction runs backwards, so the server goes first, then the simulator, then the folder.
  QTemporaryDir tmp_;
  zv::test::ModemSim sim_;
  zv::test::Ser2net server_;
};

// A plain connection to a port, as another technician's program holds it.
class Connection {
 public:
  // SOCK_CLOEXEC keeps the program started later from inheriting this connection. If socket()
  // fails, connect() fails on -1 too and Connected() is false.
  explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool Connected() const { return connected_; }

 private:
  int fd_;
  bool connected_ = false;
};

struct Accepter {
  const char* name;
  bool telnet;
};

class NetworkBatchTest : public ::testing::TestWithParam<Accepter> {
 protected:
  std::string Address() const {
    return GetParam().telnet ? folder.Server().TelnetAddress() : folder.Server().TcpAddress();
  }
  // Follows the same flag as Address(), so a test occupies the very accepter to which COM1 is
  // bound.
  int Port() const {
    return GetParam().telnet ? folder.Server().TelnetPort() : folder.Server().TcpPort();
  }
  NetworkFolder folder;
};

const Accepter kAccepters[] = {{"tcp", false}, {"rfc2217", true}};
INSTANTIATE_TEST_SUITE_P(Accepters, NetworkBatchTest, ::testing::ValuesIn(kAccepters),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(NetworkBatchTest, SendsInitialisationDialLineAndHangUpOverTheNetwork) {
  ASSERT_TRUE(folder.Ready());
  folder.Bind(Address());
  std::string err;
  EXPECT_EQ(folder.Run({"S", "12", "3"}, err), 0);
  EXPECT_EQ(err.find("Nichts gesendet"), std::string::npos) << err;
  EXPECT_EQ(zv::test::Texts(folder.Sim().AwaitReceived(3, 2s)),
            (std::vector<std::string>{"AT&FX3", "ATDT123", "ATH"}));
}

TEST_P(NetworkBatchTest, APortInUseByAnotherConnectionSendsNothingAndSaysSo) {
  ASSERT_TRUE(folder.Ready());
  folder.Bind(Address());
  // Has to be a named object: it holds the port until the test ends, and a temporary would free it
  // before the program runs.
  const Connection other(Port());
  ASSERT_TRUE(other.Connected());
  std::string err;
  EXPECT_EQ(folder.Run({"S", "12"}, err), 0);
  // The literal is split after \xB6 because the "ff" that follows would otherwise be read as more
  // hex digits of the escape.
  const std::string line = "Nichts gesendet: " + Address() +
                           " kann nicht ge\xC3\xB6"
                           "ffnet werden (Device is already open.";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // Gives bytes sent by mistake time to reach the simulator before its list is found empty.
  QThread::msleep(100);
  EXPECT_TRUE(folder.Sim().Received().empty());
}

TEST_P(NetworkBatchTest, AServerStoppedDuringTheWaitEndsItAndTheRunSaysWhy) {
  ASSERT_TRUE(folder.Ready());
  folder.Bind(Address());
  QProcess p;
  folder.Start(p, {"-W3", "S", "12"});
  // Seeing the dial line at the modem places the stop in the second wait, not in the
  // initialisation.
  const auto got = folder.Sim().AwaitReceived(2, 10s);
  ASSERT_EQ(zv::test::Texts(got), (std::vector<std::string>{"AT&FX3", "ATDT12"}));
  folder.Server().Stop();
  std::string err;
  EXPECT_EQ(folder.Finish(p, err), 0);
  // The wait ends with the connection, and the hang-up's open says why it failed (the
  // server may still be going, or be gone).
  const std::size_t lost = err.find("Verbindung zu " + Address() + " verloren (");
  ASSERT_NE(lost, std::string::npos) << err;
  // Searching from the first message on also checks the order: connection lost, then hang-up not
  // sent.
  EXPECT_NE(
      err.find("Nichts gesendet: " + Address() + " kann nicht ge\xC3\xB6" + "ffnet werden (", lost),
      std::string::npos)
      << err;
  // Still two lines, so no ATH reached the modem.
  EXPECT_EQ(folder.Sim().Received().size(), 2u);
}

TEST(NetworkBatchNowhereTest, APortWhereNothingListensSendsNothingAndSaysWhy) {
  NetworkFolder folder;
  // The folder's own server and modem play no part here, so Ready() is not asked. The port comes
  // from FreePort() and nothing is started on it.
  const std::string address = "tcp://127.0.0.1:" + std::to_string(zv::test::FreePort());
  folder.Bind(address);
  std::string err;
  EXPECT_EQ(folder.Run({"S", "12"}, err), 0);
  EXPECT_NE(err.find("Nichts gesendet: " + address + " kann nicht ge\xC3\xB6" +
                     "ffnet werden (Connection refused by " + address),
            std::string::npos)
      << err;
}

}  // namespace
