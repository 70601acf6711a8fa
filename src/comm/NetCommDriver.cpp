#include "comm/NetCommDriver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "comm/LineTrace.h"
#include "comm/PortQueues.h"
#include "comm/PosixCommDriver.h"
#include "comm/Telnet.h"
#include "comm/Wait.h"
#include "ports/PortAddress.h"

namespace zv {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kCloseDrain = 2s;
// A server that allows one connection at a time refuses the next with a few words and a
// close this soon after the connect. A raw stream has no handshake to wait for, so a raw
// connection is on probation meanwhile (Port::proving); a Telnet open waits for the
// server's first words at most this long.
constexpr auto kRefusalWithin = 200ms;
// A server may still be closing a connection of ours this long after we closed it, and
// refuse the next one as a port in use; it is asked again after a pause.
constexpr auto kOwnCloseLingers = 3s;
constexpr std::int32_t kReaskPauseMs = 50;
// How long after its answer to a request a Telnet server is given to pass on to its
// device what came before the request, unless the device is heard from first.
constexpr auto kPassingOn = 20ms;
// How long an open without the event loop blocks in one poll before it looks at its
// budget again.
constexpr int kPollSlice = 5;
// Bytes waiting to be sent beyond what the socket holds: while there are that many, the
// far side's bytes are not read, so that its requests cannot pile up answers it does not
// take. A far side that takes none of them for as long as a close gives it is gone.
constexpr std::size_t kUnsentMost = 4096;
constexpr auto kUnreadMost = kCloseDrain;

// What a server says when it refuses a connection because its port is taken.
bool SaysInUse(std::string_view text) {
  return text.find("in use") != std::string_view::npos;
}

// The far side's words, printable, for a refusal text.
std::string Words(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A name lookup on a thread of its own, since getaddrinfo cannot be bounded; it wakes
// the event loop through an eventfd when it is done. Whoever gives up first leaves it.
struct Lookup {
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> done{false};
  int error = 0;
  std::vector<sockaddr_storage> found;  // written before done
  std::vector<socklen_t> lengths;
  ~Lookup() {
    if (wake >= 0) ::close(wake);
  }
};

std::shared_ptr<Lookup> StartLookup(const std::string& host, std::uint16_t port) {
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host, service = std::to_string(port)] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    lookup->error = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
      sockaddr_storage s{};
      std::memcpy(&s, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof s));
      lookup->found.push_back(s);
      lookup->lengths.push_back(a->ai_addrlen);
    }
    if (list != nullptr) freeaddrinfo(list);
    lookup->done.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(lookup->wake, &one, sizeof one);
  }).detach();
  return lookup;
}

std::string SystemText(int error) {
  char buf[256];
  return strerror_r(error, buf, sizeof buf);
}

}  // namespace

struct NetCommDriver::Port final : PortQueues {
  int fd = -1;
  std::string name;  // the address text
  std::optional<telnet::Client> telnet;
  bool heard = false;            // the far side has sent something
  bool heardSinceWrite = false;  // data has come from the device since the last write
  std::string lossReason;

  // A raw connection is not known to be taken until it has proved itself: by bytes from
  // the far side that cannot be a refusal's words, or by lasting kRefusalWithin. Until
  // then what arrives is held back from the reader, and what is written is kept as well
  // as sent: a refusal that comes right after a close of our own is a server still
  // closing that connection, and a new one gets the kept bytes, which the refused one
  // never passed to the device. Any other refusal is the open's, told by refusalCode.
  bool proving = false;
  std::string kept;
  std::string pending;  // received while proving
  sockaddr_storage peer{};
  socklen_t peerLength = 0;
  Clock::time_point provingUntil{};   // the end of the probation
  Clock::time_point askAgainUntil{};  // a refusal before this is asked again
  bool askAgain = false;              // refused, to be asked again after a pause
  QTimer proof;                       // the end of the probation, or of that pause
  std::int16_t refusalCode = 0;       // a refusal told after the open returned
  std::string refusal;

  // The line settings: asked for, and in effect as the far side last answered.
  DCB asked;
  DCB inEffect;
  unsigned answered = 0;  // bit per COM port command answered since the open
  QTimer unread;          // runs while bytes wait that the far side does not take

  Port() {
    unread.setSingleShot(true);
    QObject::connect(&unread, &QTimer::timeout, &unread,
                     [this] { Lose("the far side takes nothing of what is sent"); });
    proof.setSingleShot(true);
    QObject::connect(&proof, &QTimer::timeout, &proof, [this] {
      if (askAgain) {
        AskAgain();
      } else if (proving && !lost) {
        Proved();
      }
    });
  }

  ~Port() {
    readable.reset();
    writable.reset();
    if (fd >= 0) ::close(fd);
  }

  // What the socket has not sent yet, and what waits behind it. No descriptor wakes us
  // when the far side has taken the bytes, so the looks come later and later.
  int OutQueue() override {
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) != 0) n = 0;
    return n + static_cast<int>(unsent.size());
  }

  // Lost, and no longer to be asked again: every call fails from now on.
  bool Down() const { return lost && !askAgain; }

  void Lose(std::string reason) {
    if (lost) return;
    GoDown(std::move(reason));
  }

  void GoDown(std::string reason) {
    lost = true;
    proof.stop();
    lossReason = std::move(reason);
    readable->setEnabled(false);
    writable->setEnabled(false);
    receiveGather.stop();
    transmitLook.stop();
    unread.stop();
    ZV_TRACE(trace::Lost, trace::Escaped(name).c_str(), lossReason.c_str());
    Record(EV_ERR);
  }

  void Answer(const telnet::ComPortAnswer& a) {
    if (a.command >= 32) return;
    answered |= 1u << a.command;
    telnet::TakeAnswer(a, inEffect);
  }

  ssize_t ReadDevice(char* buffer, std::size_t room) override { return Receive(buffer, room); }

  // A Telnet server's answers are small writes behind one another, and the server leaves
  // Nagle's algorithm on: each waits until we have acknowledged the one before, which the
  // kernel would delay by some 40 ms. Quick acknowledgement is not kept by the socket, so
  // it is asked for again after every read.
  ssize_t Receive(char* buffer, std::size_t room) const {
    const ssize_t r = ::recv(fd, buffer, room, 0);
    if (telnet) QuickAck();
    return r;
  }
  void QuickAck() const {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
  }
  ssize_t WriteDevice(std::string_view bytes) override {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Gone(int error) override {
    if (!proving || !Refused(error))
      Lose(error == 0 ? "the far side closed the connection" : SystemText(error));
  }

  // What a far side that closed at once said, and what that makes of the connection: a
  // port in use (IE_OPEN) or one the server cannot give (IE_HARDWARE).
  static std::int16_t Refusal(const std::string& where, std::string_view said, std::string& text) {
    const std::string words = Words(said);
    const bool inUse = SaysInUse(words);
    text = inUse ? std::string("Device is already open. ") : std::string();
    text += where + " closed the connection" +
            (words.empty() ? std::string(".") : ": \"" + words + "\"");
    return inUse ? IE_OPEN : IE_HARDWARE;
  }

  // The far side ended the connection on probation (error 0: at its end). With words
  // (which may still wait behind a reset that our bytes caused) it refused it, and
  // whether that is asked again is decided here; so did a reset without words, which
  // threw away what we sent unread. An end without words, or after the device was heard,
  // is a connection lost like any other (false): what was sent may have reached it.
  bool Refused(int error) {
    for (char buf[4096];;) {
      const ssize_t r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (r <= 0 && !(r < 0 && errno == EINTR)) break;
      if (r > 0) pending.append(buf, static_cast<std::size_t>(r));
    }
    if (PendingProves() || (pending.empty() && error == 0)) {
      Proved();
      return false;
    }
    lost = true;
    readable->setEnabled(false);
    writable->setEnabled(false);
    std::string text;
    const std::int16_t code = Refusal(name, pending, text);
    if (code == IE_OPEN && Clock::now() < askAgainUntil) {
      ZV_TRACE(trace::Lost, trace::Escaped(name).c_str(), text.c_str());
      askAgain = true;
      proof.start(kReaskPauseMs);
      return true;
    }
    proving = false;
    refusalCode = code;
    refusal = text;
    GoDown(text);
    return true;
  }

  // A new connection to the same far side, with the bytes kept sent over it; in place
  // of the refused one, under the same descriptor, so that the notifiers watch it.
  void AskAgain() {
    askAgain = false;
    proof.stop();
    const int s = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool connected =
        s >= 0 && (::connect(s, reinterpret_cast<const sockaddr*>(&peer), peerLength) == 0 ||
                   errno == EINPROGRESS);
    if (connected) {
      pollfd p{s, POLLOUT, 0};
      int error = 0;
      socklen_t len = sizeof error;
      connected = poll(&p, 1, MsUntil(askAgainUntil)) == 1 &&
                  getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    if (!connected || ::dup2(s, fd) < 0) {
      if (s >= 0) ::close(s);
      std::string text;
      refusalCode = Refusal(name, pending, text);
      refusal = text;
      proving = false;
      GoDown(text);
      return;
    }
    ::close(s);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ZV_TRACE(trace::Open, trace::Escaped(name).c_str());
    lost = false;
    pending.clear();
    unsent = kept;
    Probation();
    Flush();
    if (!lost) Rearm();
  }

  void Probation() {
    proving = true;
    provingUntil = Clock::now() + kRefusalWithin;
    proof.start(kRefusalWithin);
  }

  // Bytes from the far side that no refusal begins with: the device's echo of what was
  // written, or a control character (a modem's answers begin with CR LF).
  bool PendingProves() const {
    if (pending.empty()) return false;
    const auto first = static_cast<unsigned char>(pending.front());
    if (first < 0x20 || first >= 0x7F) return true;
    const std::size_t n = std::min(pending.size(), kept.size());
    return n > 0 && pending.compare(0, n, kept, 0, n) == 0;
  }

  // The connection is taken: what it received goes to the reader.
  void Proved() {
    proving = false;
    kept.clear();
    proof.stop();
    if (pending.empty()) return;
    ZV_TRACE(trace::Received, trace::Quoted(pending).c_str());
    received.append(pending);
    pending.clear();
    Arrived();
  }

  void Taken(bool more) override {
    if (proving) {
      if (!lost && PendingProves()) Proved();
      return;
    }
    PortQueues::Taken(more);
  }

  // Telnet's commands are taken out and answered here.
  void Keep(std::string_view bytes) override {
    heard = true;
    if (proving) {
      pending.append(bytes);
      return;
    }
    if (!telnet) {
      received.append(bytes);
      return;
    }
    std::vector<telnet::ComPortAnswer> answers;
    std::string replies;
    const std::size_t before = received.size();
    telnet->Receive(bytes, received, answers, replies);
    if (received.size() > before) heardSinceWrite = true;
    for (const auto& a : answers) Answer(a);
    if (!replies.empty()) Send(replies);
  }

  bool Room() const override { return PortQueues::Room() && unsent.size() < kUnsentMost; }

  // Bytes as they go over, behind what waits already.
  void Send(std::string_view bytes) {
    unsent.append(bytes);
    Flush();
  }

  // What waits goes out as far as the socket takes it; the far side has kUnreadMost to
  // take some of the rest.
  void Flush() {
    const std::size_t before = unsent.size();
    FlushUnsent();
    if (lost) return;
    if (unsent.empty()) {
      unread.stop();
    } else if (unsent.size() < before || !unread.isActive()) {
      unread.start(kUnreadMost);
    }
  }

  // Sends the settings that differ from those asked for last; all of them after the
  // client's opening at an open.
  void Ask(const DCB& dcb, bool all) {
    if (!telnet) {
      asked = inEffect = dcb;
      return;
    }
    std::string requests = all ? telnet->Opening() : std::string();
    requests += telnet::LineRequests(dcb, all ? nullptr : &asked);
    asked = dcb;
    inEffect.Flags = telnet::FlagsInEffect(dcb.Flags, inEffect.Flags);
    if (!requests.empty()) Send(requests);
  }

  // Lets the bytes already written go out, shuts our side and reads what the far side
  // still sends until it closes too, within the deadline. A raw connection still on
  // probation is proved or refused here too; one asked again gets the kept bytes, and is
  // drained in turn.
  void Drain() {
    const auto deadline = Clock::now() + kCloseDrain;
    for (;;) {
      if (askAgain) {
        proof.stop();
        poll(nullptr, 0, kReaskPauseMs);
        AskAgain();
      }
      SendAll(deadline);
      if (telnet && !lost) AwaitPassedOn(deadline);
      if (proving && !lost) AwaitProof(std::min(deadline, provingUntil));
      if (askAgain) continue;
      if (lost) return;
      shutdown(fd, SHUT_WR);
      while (Readable(deadline)) {
        char buf[4096];
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r > 0 && proving) {
          pending.append(buf, static_cast<std::size_t>(r));
          if (PendingProves()) Proved();
        }
        if (r > 0 || (r < 0 && (errno == EINTR || errno == EAGAIN))) continue;
        // Our own end of the stream is answered by the server's: only words or a reset
        // before it are a refusal.
        if (proving) Refused(r < 0 ? errno : 0);
        break;
      }
      if (!askAgain) return;
    }
  }

  // A raw connection on probation at its close: the server may not have opened its
  // device yet and would drop the line with the connection. The device's echo, or the
  // end of the probation, says that it is there; a refusal says that it is not.
  void AwaitProof(Clock::time_point until) {
    while (proving && !lost) {
      if (!Readable(until)) {
        Proved();
        return;
      }
      char buf[4096];
      const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r <= 0) {
        Gone(r == 0 ? 0 : errno);
        return;
      }
      pending.append(buf, static_cast<std::size_t>(r));
      if (PendingProves()) Proved();
    }
  }

  static int MsUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
  }

  // Whether the far side has sent something before the deadline. A signal that comes
  // meanwhile does not end the wait: the close is what lets the last line arrive.
  bool Readable(Clock::time_point deadline) const {
    for (int left; (left = MsUntil(deadline)) > 0;) {
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, left);
      if (ready > 0) return true;
      if (ready == 0 || errno != EINTR) return false;
    }
    return false;
  }

  void SendAll(Clock::time_point deadline) {
    while (!lost && !unsent.empty() && MsUntil(deadline) > 0) {
      FlushUnsent();
      if (unsent.empty()) break;
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, std::min(MsUntil(deadline), 10));
    }
  }

  // ser2net drops what it has read over Telnet but not yet passed to its device when the
  // connection ends right behind it, and at its close it throws away what its device has
  // not sent yet, which it cannot tell of every device (a pseudo-terminal says nothing).
  // So the close waits for the answer to a request that changes nothing (the speed in
  // effect, asked for), which the server gives once it has taken the data before it,
  // and then for a moment more, unless the device has been heard from since the last
  // write: then it has taken that line.
  void AwaitPassedOn(Clock::time_point deadline) {
    Send(telnet::ComPortRequest(telnet::SET_BAUDRATE, telnet::Value32(0)));
    SendAll(deadline);
    bool took = false;
    for (auto until = deadline;;) {
      if (lost || (took && heardSinceWrite) || !Readable(until)) return;
      char buf[4096];
      const ssize_t r = Receive(buf, sizeof buf);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r <= 0) return;
      std::string data;
      std::vector<telnet::ComPortAnswer> answers;
      std::string replies;
      telnet->Receive(std::string_view(buf, static_cast<std::size_t>(r)), data, answers, replies);
      for (const auto& a : answers) {
        if (a.command != telnet::SET_BAUDRATE || took) continue;
        took = true;
        until = std::min(deadline, Clock::now() + kPassingOn);
      }
      if (!data.empty()) heardSinceWrite = true;
    }
  }
};

NetCommDriver::NetCommDriver(const bool& cancelRequested, std::chrono::milliseconds connectBudget,
                             std::size_t ids)
    : cancelRequested_(cancelRequested), connectBudget_(connectBudget), ids_(ids) {}

NetCommDriver::~NetCommDriver() {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    if (ports_[i]) CloseComm(static_cast<std::int16_t>(i));
  }
}

NetCommDriver::Port* NetCommDriver::Find(std::int16_t id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= ports_.size()) return nullptr;
  return ports_[static_cast<std::size_t>(id)].get();
}

// One open's budget and the cancel that may end it. The event loop runs while it waits,
// unless that is not allowed: then it polls the descriptor it waits on and does the
// notifier's work itself.
class NetCommDriver::Attempt {
 public:
  enum class Waited { Done, TimeUp, Cancelled };

  // What a wait without the event loop polls, and what it does when that is ready.
  struct Watch {
    int fd = -1;  // none: a pause
    short events = POLLIN;
    std::function<void()> ready;
  };

  Attempt(const bool& cancelRequested, bool cancellable, std::chrono::milliseconds budget,
          std::string where, bool eventLoop)
      : cancelRequested_(cancelRequested),
        cancelledBefore_(cancelRequested || !cancellable),
        budget_(budget),
        wait_(static_cast<std::int32_t>(budget.count())),
        where_(std::move(where)),
        eventLoop_(eventLoop) {}

  const std::string& Where() const { return where_; }
  bool TimeUp() const { return wait_.TimeUp(); }

  // Until done holds, the budget (or the shorter wait given) is spent, or a cancel came:
  // a request that stood before the open began (the hang-up after a cancel) is none, and
  // so is every request while cancels are not allowed.
  Waited Await(const std::function<bool()>& done, const Watch& watch,
               EventWait* shorter = nullptr) {
    EventWait& w = shorter != nullptr ? *shorter : wait_;
    // A cancel that came during an earlier step: a pass would wait for the next event.
    if (cancelRequested_ && !cancelledBefore_) return Waited::Cancelled;
    for (;;) {
      if (eventLoop_) {
        w.Pass();
      } else {
        pollfd p{watch.fd, watch.events, 0};
        if (poll(&p, 1, kPollSlice) > 0 && watch.ready) watch.ready();
      }
      if (done()) return Waited::Done;
      if (cancelRequested_ && !cancelledBefore_) return Waited::Cancelled;
      if (w.TimeUp() || wait_.TimeUp()) return Waited::TimeUp;
    }
  }

  // The refusal of a wait that did not end by itself, and its code.
  std::int16_t NotWaited(Waited how, const char* what, std::string& refusal) const {
    refusal = how == Waited::Cancelled ? "Connection to " + where_ + " cancelled."
                                       : std::string(what) + " " + where_ + " within " +
                                             std::to_string(budget_.count()) + " ms.";
    return how == Waited::Cancelled ? IE_DEFAULT : IE_HARDWARE;
  }

 private:
  const bool& cancelRequested_;
  const bool cancelledBefore_;
  std::chrono::milliseconds budget_;
  EventWait wait_;
  std::string where_;
  bool eventLoop_;
};

std::int16_t NetCommDriver::Resolve(const PortAddress& address, Attempt& attempt,
                                    std::vector<sockaddr_storage>& found,
                                    std::vector<socklen_t>& lengths) {
  const auto lookup = StartLookup(address.host, address.port);
  {
    QSocketNotifier woken(lookup->wake, QSocketNotifier::Read);
    const auto looked = attempt.Await([&] { return lookup->done.load(std::memory_order_acquire); },
                                      {lookup->wake, POLLIN, {}});
    if (looked != Attempt::Waited::Done)
      return attempt.NotWaited(looked, "No address for", openRefusal_);
  }
  if (lookup->error != 0 || lookup->found.empty()) {
    openRefusal_ = "Host not found: " + address.host + " (" + gai_strerror(lookup->error) + ")";
    return IE_BADID;
  }
  found = lookup->found;
  lengths = lookup->lengths;
  return 0;
}

std::int16_t NetCommDriver::Connect(const std::vector<sockaddr_storage>& found,
                                    const std::vector<socklen_t>& lengths, Attempt& attempt,
                                    int& fd) {
  int lastError = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto* sa = reinterpret_cast<const sockaddr*>(&found[i]);
    const int s = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
      lastError = errno;
      continue;
    }
    if (::connect(s, sa, lengths[i]) != 0 && errno != EINPROGRESS) {
      lastError = errno;
      ::close(s);
      continue;
    }
    int error = 0;
    auto reached = Attempt::Waited::Done;
    {
      // Gone before its descriptor may be closed.
      QSocketNotifier connected(s, QSocketNotifier::Write);
      reached = attempt.Await(
          [&] {
            pollfd out{s, POLLOUT, 0};
            if (poll(&out, 1, 0) <= 0) return false;
            socklen_t len = sizeof error;
            getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len);
            return true;
          },
          {s, POLLOUT, {}});
    }
    if (reached != Attempt::Waited::Done) {
      ::close(s);
      return attempt.NotWaited(reached, "No connection to", openRefusal_);
    }
    if (error == 0) {
      const int on = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      fd = s;
      return 0;
    }
    lastError = error;
    ::close(s);
  }
  if (lastError == ECONNREFUSED) {
    openRefusal_ = "Connection refused by " + attempt.Where() + ": nothing listens there.";
    return IE_HARDWARE;
  }
  openRefusal_ = "No connection to " + attempt.Where() + ": " + SystemText(lastError);
  return PosixCommDriver::OpenFailureCode(lastError);
}

std::int16_t NetCommDriver::Handshake(Port& port, Attempt& attempt) {
  Port* p = &port;
  // A server that refuses says so in words and closes at once. It speaks first on
  // Telnet, and what we sent before its words were read would reset the connection and
  // lose them; a raw stream says nothing, and is proved as it goes (Port::proving).
  const Attempt::Watch received{p->fd, POLLIN, [p] { p->Take(); }};
  if (p->telnet) {
    EventWait settle(static_cast<std::int32_t>(kRefusalWithin.count()));
    attempt.Await([p] { return p->lost || p->heard; }, received, &settle);
    if (!p->lost && p->Held() > 0) attempt.Await([p] { return p->lost; }, received, &settle);
  }
  // The component's settings, on the far side at every open: 9600 8N1, no flow control.
  auto how = Attempt::Waited::Done;
  if (!p->lost) p->Ask(DCB{}, true);
  if (!p->lost && p->telnet) {
    constexpr unsigned all = (1u << telnet::SET_BAUDRATE) | (1u << telnet::SET_DATASIZE) |
                             (1u << telnet::SET_PARITY) | (1u << telnet::SET_STOPSIZE) |
                             (1u << telnet::SET_CONTROL);
    how = attempt.Await([p] { return p->lost || (p->answered & all) == all; }, received);
  }
  if (p->lost)
    return Port::Refusal(attempt.Where(), std::string_view(p->received).substr(p->receivedAt),
                         openRefusal_);
  if (how != Attempt::Waited::Done)
    return attempt.NotWaited(how, "No answer to the line settings from", openRefusal_);
  return 0;
}

std::unique_ptr<NetCommDriver::Port> NetCommDriver::MakePort(int fd, const PortAddress& address) {
  auto port = std::make_unique<Port>();
  Port* p = port.get();
  p->fd = fd;
  p->name = address.Text();
  if (address.kind == PortAddress::Kind::Rfc2217) {
    p->telnet.emplace();
    p->QuickAck();
  }
  p->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(p->readable.get(), &QSocketNotifier::activated, p->readable.get(), [p] {
    p->Take();
    p->Rearm();
  });
  p->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  p->writable->setEnabled(false);
  QObject::connect(p->writable.get(), &QSocketNotifier::activated, p->writable.get(), [p] {
    p->Flush();
    p->Rearm();
  });
  return port;
}

std::int16_t NetCommDriver::OpenComm(std::string_view name, std::uint16_t, std::uint16_t) {
  openRefusal_.clear();
  refusedLate_ = 0;
  lastOpen_ = OpenAttempt{};
  const auto address = ParsePortAddress(name);
  if (!address) {
    openRefusal_ = "Not a network address: " + trace::Quoted(name);
    return IE_BADID;
  }
  lastOpen_.device = address->Text();
  std::size_t slot = 0;
  while (slot < ports_.size() && ports_[slot]) ++slot;
  if (slot >= ids_) return IE_MEMORY;

  Attempt attempt(cancelRequested_, cancel_, connectBudget_, address->Text(), eventLoop_);
  std::vector<sockaddr_storage> found;
  std::vector<socklen_t> lengths;
  if (const std::int16_t code = Resolve(*address, attempt, found, lengths); code < 0) return code;
  for (;;) {
    int fd = -1;
    if (const std::int16_t code = Connect(found, lengths, attempt, fd); code < 0) return code;
    auto port = MakePort(fd, *address);
    const std::int16_t code = Handshake(*port, attempt);
    const auto closed = closedAt_.find(attempt.Where());
    if (code == 0 && !port->telnet) {
      port->peerLength = sizeof port->peer;
      getpeername(port->fd, reinterpret_cast<sockaddr*>(&port->peer), &port->peerLength);
      if (closed != closedAt_.end()) port->askAgainUntil = closed->second + kOwnCloseLingers;
      port->Probation();
    }
    if (code == 0) {
      port->id = static_cast<std::int16_t>(slot);
      if (slot == ports_.size()) ports_.emplace_back();
      ports_[slot] = std::move(port);
      ZV_TRACE(trace::Open, trace::Escaped(attempt.Where()).c_str());
      return static_cast<std::int16_t>(slot);
    }
    // The server may still be closing the connection we closed a moment ago (each line
    // has a connection of its own): then it is asked again, within the budget.
    if (code != IE_OPEN || closed == closedAt_.end() ||
        Clock::now() - closed->second > kOwnCloseLingers)
      return code;
    port.reset();
    EventWait pause(kReaskPauseMs);
    const auto paused = attempt.Await([] { return false; }, {}, &pause);
    if (paused == Attempt::Waited::Cancelled || attempt.TimeUp()) return code;
  }
}

int NetCommDriver::CloseComm(std::int16_t id) {
  Port* p = Find(id);
  if (p == nullptr) return -1;
  p->receiveGather.stop();
  p->transmitLook.stop();
  p->unread.stop();
  p->window = nullptr;
  p->readable->setEnabled(false);
  p->writable->setEnabled(false);
  p->Drain();
  ZV_TRACE(trace::Close, trace::Escaped(p->name).c_str());
  // A connection refused was never the server's to close.
  if (p->refusalCode < 0) {
    refusedLate_ = p->refusalCode;
    openRefusal_ = p->refusal;
  } else {
    closedAt_[p->name] = Clock::now();
  }
  ports_[static_cast<std::size_t>(id)].reset();
  return 0;
}

int NetCommDriver::GetCommState(std::int16_t id, DCB& dcb) {
  dcb.Id = id;
  Port* p = Find(id);
  if (p == nullptr || p->lost) return -1;
  const DCB& s = p->inEffect;
  dcb.BaudRate = s.BaudRate;
  dcb.ByteSize = s.ByteSize;
  dcb.Parity = s.Parity;
  dcb.StopBits = s.StopBits;
  dcb.Flags = s.Flags;
  return 0;
}

int NetCommDriver::SetCommState(const DCB& dcb) {
  Port* p = Find(dcb.Id);
  if (p == nullptr || p->lost) return -1;
  p->Ask(dcb, false);
  return p->lost ? -1 : 0;
}

std::uint16_t NetCommDriver::GetCommError(std::int16_t id, COMSTAT& stat) {
  stat = COMSTAT{};
  Port* p = Find(id);
  if (p == nullptr) return CE_MODE;
  if (p->Down()) return CE_IOE;
  stat.cbInQue = static_cast<std::uint16_t>(std::min<std::size_t>(p->Held(), 0xFFFF));
  stat.cbOutQue = static_cast<std::uint16_t>(std::clamp(p->OutQueue(), 0, 0xFFFF));
  return 0;
}

int NetCommDriver::ReadComm(std::int16_t id, void* buffer, std::uint16_t count) {
  Port* p = Find(id);
  return p == nullptr ? -1 : p->Read(buffer, count);
}

int NetCommDriver::WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) {
  Port* p = Find(id);
  if (p == nullptr || p->Down()) return -1;
  const std::string_view data(static_cast<const char*>(buffer), count);
  p->heardSinceWrite = false;
  if (p->proving) p->kept.append(data);
  p->Send(p->telnet ? p->telnet->Escape(data) : std::string(data));
  if (p->Down()) return -1;
  ZV_TRACE(trace::Sent, trace::Quoted(data).c_str());
  p->WatchTransmit();
  return count;
}

int NetCommDriver::SetCommEventMask(std::int16_t id, std::uint16_t mask) {
  Port* p = Find(id);
  if (p == nullptr) return -1;
  p->mask = mask;
  return 0;
}

std::uint16_t NetCommDriver::GetCommEventMask(std::int16_t id, std::uint16_t clear) {
  Port* p = Find(id);
  if (p == nullptr) return 0;
  return p->TakeEvents(clear);
}

int NetCommDriver::EnableCommNotification(std::int16_t id, NotifyWindow* window,
                                          std::uint16_t rxFullCount, std::uint16_t txLowCount) {
  return PortQueues::Enable(Find(id), window, rxFullCount, txLowCount);
}

std::string NetCommDriver::LossReason(std::int16_t id) const {
  const Port* p = Find(id);
  return p == nullptr ? std::string() : p->lossReason;
}

}  // namespace zv
