/*
 * Turns what the program reports into tagged text lines and hands them to a JournalFile. The
 * operations that report something return at once while the journal is off; otherwise they build
 * their text inside Safely and pass it to Write, which adds time and process number. Told is the
 * exception in needing context: it tags an exchange with the role last set by Next. A failed write
 * leaves the journal switched on, so later lines are tried again, but only the first failure
 * reaches the trouble handler until the journal is switched off and on.
 */
#include "journal/Journal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Protocol.h"
#include "journal/JournalText.h"
#include "ports/ComPort.h"
#include "ports/PortDevice.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv {
namespace {

// The journal's words, as docs/journal.md lists them: scripts grep for them.
namespace word {
constexpr const char* Start = "START";
constexpr const char* Switched = "PROTOKOLL";
constexpr const char* Init = "INIT";
constexpr const char* Function = "FUNKTION";
constexpr const char* Shown = "ANZEIGE";
constexpr const char* Dial = "WAHL";
constexpr const char* HangUp = "AUFLEGEN";
constexpr const char* Batch = "BATCH";
constexpr const char* End = "ENDE";
constexpr const char* Terminal = "TERMINAL";
// These three follow the tag and tell the direction of a line, or that something failed.
constexpr const char* Sent = ">";
constexpr const char* Received = "<";
constexpr const char* Failed = "!";
}  // namespace word

// Dial leaves the switch instead of returning, so the function has a result for every value, and
// without a default the compiler can point out a role added later.
const char* TagOf(JournalRole role) {
  switch (role) {
    case JournalRole::Init:
      return word::Init;
    case JournalRole::HangUp:
      return word::HangUp;
    case JournalRole::Dial:
      break;
  }
  return word::Dial;
}

// strerrorname_np returns null for a number it does not know: 2 gives "ENOENT", 9999 gives "errno
// 9999". JournalTroubleText uses it too.
std::string ErrorName(int error) {
  const char* name = strerrorname_np(error);
  return name != nullptr ? name : "errno " + std::to_string(error);
}

// "ENOENT (No such file or directory)": the system's own words, which a search finds.
std::string SystemError(int error) {
  // Unlike strerror, this text is not translated, so it reads the same under every locale.
  const char* description = strerrordesc_np(error);
  return ErrorName(error) + (description != nullptr ? std::string(" (") + description + ")" : "");
}

// The last folder of the path: "/opt/Keller/" gives "Keller". The loop stops at one character, so
// "/" stays as it is and gives an empty name.
std::string InstallationName(const std::string& programDir) {
  std::string dir = programDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const auto slash = dir.rfind('/');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

// "COM1 "/opt/Keller/COM1" -> "/dev/ttyUSB0"", or what keeps it from leading to a device.
std::string DeviceText(const std::string& programDir, std::int16_t com) {
  // The order of the checks matters. A network address is taken before anything is said about a
  // device file, and a dangling link before the plain missing device, because only the link has a
  // target to name. A path that resolves to itself is written once, without an arrow.
  const std::uint8_t port = PortOf(com);
  if (port == 0) return "0 (keiner)";
  const PortDevice device = FindPortDevice(programDir, port);
  std::string text = PortLabel(port) + " " + JournalQuotedPath(device.path);
  if (device.address) return text + " -> " + JournalQuoted(device.address->Text());
  if (device.dangling) return text + " -> " + JournalQuotedPath(device.target) + " (fehlt)";
  if (device.resolved.empty()) return text + " (fehlt)";
  if (device.resolved != device.path) text += " -> " + JournalQuotedPath(device.resolved);
  return text;
}

// Why the port of an outcome did not open, with all the outcome knows.
std::string NotOpenedText(const ExchangeOutcome& o) {
  // Built from left to right: the port, the reason, the process holding it, the component's own
  // message. Each part is added only if the outcome has it, so the text may be no more than the
  // port and "nicht geöffnet".
  std::string text;
  if (o.port == 0) {
    text = "kein Anschluss (Port 0)";
  } else {
    text = PortLabel(o.port);
    if (!o.device.empty()) text += " " + JournalQuotedPath(o.device);
    text += " nicht geöffnet";
  }
  // The console is named in place of an errno, even when the outcome holds both.
  if (o.console) {
    text += ": Systemkonsole";
  } else if (o.openErrno != 0) {
    text += ": " + SystemError(o.openErrno);
  }
  if (o.holder) {
    text += ", belegt von Prozess " + std::to_string(o.holder->pid);
    if (!o.holder->name.empty()) text += " " + JournalQuotedPath(o.holder->name);
  }
  if (!o.openError.empty()) text += "; Komponente: " + JournalQuoted(o.openError);
  return text;
}

// Told asks for this only after it has dealt with a port that did not open, so the text for
// NotOpened stands for an opened port on which no wait took place.
const char* EndText(const ExchangeOutcome& o) {
  switch (o.end) {
    case WaitEnd::Ok:
      return "OK";
    case WaitEnd::TimeUp:
      return "Zeit abgelaufen";
    case WaitEnd::Cancel:
      return "abgebrochen";
    case WaitEnd::ReceiveError:
      return "Lesefehler";
    case WaitEnd::Lost:
      return OverNetwork(o) ? "Verbindung verloren" : "Gerät getrennt";
    case WaitEnd::NotOpened:
      break;
  }
  return "nicht gewartet";
}

std::string Tagged(const char* tag, std::string_view text) {
  std::string line = tag;
  line += ' ';
  line += text;
  return line;
}

// Runs body; whatever it raises stays here.
template <typename Body>
void Safely(Body&& body) noexcept {
  // The callers are noexcept, so an exception leaving them, such as a failed allocation while a
  // text is built, would end the program. Here it costs no more than the lines being written.
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

// The file name is joined on without a separator, so programDir has to bring its final slash.
// Nothing is opened yet; the first Append does that.
Journal::Journal(const std::string& programDir)
    : file_(programDir + protocol::JournalFileName), pid_(getpid()) {}

void Journal::SetOn(bool on) noexcept {
  // Only a real change from off to on allows a new trouble report; a repeated SetOn(true) does
  // not.
  if (on && !on_) reported_ = false;
  on_ = on;
  if (!on_) file_.Close();
}

void Journal::SwitchOn(const JournalPlace& place) noexcept {
  if (on_) return;
  // Switched on first, because Write drops its lines while the journal is off. SwitchOff needs the
  // reverse order for the same reason: its line is written before SetOn closes the file.
  SetOn(true);
  Safely([&] { Write({{Clock::now(), Tagged(word::Switched, "ein " + PlaceText(place))}}); });
}

void Journal::SwitchOff() noexcept {
  if (!on_) return;
  Safely([&] { Write({{Clock::now(), Tagged(word::Switched, "aus")}}); });
  SetOn(false);
}

void Journal::Started(const JournalPlace& place) noexcept {
  if (!on_) return;
  Safely([&] { Write({{Clock::now(), Tagged(word::Start, PlaceText(place))}}); });
}

void Journal::FunctionRun(std::string_view name, std::string_view command) noexcept {
  if (!on_) return;
  Safely([&] {
    Write({{Clock::now(),
            Tagged(word::Function, JournalQuoted(name) + " Befehl " + JournalQuoted(command))}});
  });
}

void Journal::ShownOnly(std::string_view name, std::string_view command) noexcept {
  if (!on_) return;
  Safely([&] {
    Write({{Clock::now(),
            Tagged(word::Shown, JournalQuoted(name) + " Befehl " + JournalQuoted(command) +
                                    " nur angezeigt, nicht gesendet")}});
  });
}

void Journal::BatchShown(std::string_view command) noexcept {
  if (!on_) return;
  Safely([&] {
    Write({{Clock::now(), Tagged(word::Batch, "D Befehl " + JournalQuoted(command) +
                                                  " nur angezeigt, nicht gesendet")}});
  });
}

void Journal::BatchSend(std::string_view command, std::int16_t com, std::int32_t wait) noexcept {
  if (!on_) return;
  Safely([&] {
    // The profile's port number goes through PortOf first, as in DeviceText, so both lines name
    // the same port for the same profile.
    Write({{Clock::now(), Tagged(word::Batch, "S Befehl " + JournalQuoted(command) + " Port " +
                                                  PortLabel(PortOf(com)) + " Wartezeit " +
                                                  std::to_string(wait) + " ms")}});
  });
}

// Writes one finished exchange as a group: the line sent, a write error if there was one, the
// answers, an unfinished rest and the end. The stamps come from the outcome and not from the
// moment of telling, so they show when things happened on the line.
void Journal::Told(const ExchangeOutcome& o) noexcept {
  if (!on_) return;
  Safely([&] {
    const char* tag = TagOf(role_);
    std::vector<Line> lines;
    // Nothing was sent or awaited, so this one line is the whole record. It takes the present
    // time, as no moment of writing exists.
    if (!o.opened) {
      lines.push_back(
          {Clock::now(), Tagged(tag, std::string(word::Failed) + " nicht gesendet " +
                                         JournalQuoted(o.line) + ": " + NotOpenedText(o))});
      Write(lines);
      return;
    }
    lines.push_back({o.written, Tagged(tag, std::string(word::Sent) + " " + PortLabel(o.port) +
                                                " " + JournalQuoted(o.line))});
    if (!o.writeError.empty())
      lines.push_back({o.written, Tagged(tag, std::string(word::Failed) + " Schreibfehler: " +
                                                  JournalQuoted(o.writeError))});
    const auto received = [&](Clock::time_point at, const std::string& text) {
      lines.push_back({at, Tagged(tag, std::string(word::Received) + " " + text)});
    };
    for (std::size_t i = 0; i < o.answers.size(); ++i) {
      const AnswerLine& answer = o.answers[i];
      // The gap is marked just before the last answer kept. With 5 answers kept and 3 left out,
      // four are written, then "… 3 weitere Zeilen", then the fifth.
      if (o.answersLeftOut > 0 && i + 1 == o.answers.size())
        received(answer.at,
                 "… " + std::to_string(o.answersLeftOut) + " weitere Zeilen nicht aufgezeichnet");
      std::string text = JournalQuoted(answer.text);
      // One entry can stand for a run of empty lines: times 4 adds "(4 leere Zeilen)", while times
      // 1 adds nothing.
      if (answer.times > 1) text += " (" + std::to_string(answer.times) + " leere Zeilen)";
      received(answer.at, text);
    }
    if (!o.unfinished.empty())
      received(o.unfinishedAt, JournalQuoted(o.unfinished) + " (ohne CR, verworfen)");
    std::string end = "Ende ";
    end += EndText(o);
    end += " nach " + std::to_string(o.elapsedMs) + " ms von " + std::to_string(o.budget) + " ms";
    if (o.end == WaitEnd::Lost) end += ", Grund " + JournalQuoted(o.lossReason);
    if (!o.watched) end += ", Antworten nicht gelesen";
    // The end is reckoned from the time of writing: sent at 10:00:00 with 1500 ms elapsed, it is
    // stamped 10:00:01.5, however late Told is called.
    lines.push_back({o.written + std::chrono::milliseconds(o.elapsedMs), Tagged(tag, end)});
    Write(lines);
  });
}

// signal is read only in the Signal case; the other ends ignore it.
void Journal::Ended(JournalEnd end, int signal) noexcept {
  if (!on_) return;
  Safely([&] {
    std::string text;
    switch (end) {
      case JournalEnd::Closed:
        text = "Fenster geschlossen";
        break;
      case JournalEnd::BatchDone:
        text = "Batch fertig";
        break;
      case JournalEnd::DisplayLost:
        text = "Anzeige verloren";
        break;
      case JournalEnd::DisplayLostHungUp:
        text = "Anzeige verloren; aufgelegt (ATH sofort gesendet)";
        break;
      case JournalEnd::Signal: {
        // sigabbrev_np leaves out the "SIG" and returns null for a number without a name: 15 gives
        // "Signal SIGTERM", while a real-time signal such as 40 gives "Signal 40".
        const char* name = sigabbrev_np(signal);
        text = "Signal " + (name != nullptr ? std::string("SIG") + name : std::to_string(signal));
        break;
      }
    }
    Write({{Clock::now(), Tagged(word::End, text)}});
  });
}

void Journal::TerminalOpened(const ExchangeOutcome& o) noexcept {
  if (!on_) return;
  Safely([&] {
    // A failure uses the same NotOpenedText as Told, so both name a reason in the same words.
    const std::string text =
        o.opened ? "geöffnet " + PortLabel(o.port) + " " + JournalQuotedPath(o.device)
                 : std::string(word::Failed) + " " + NotOpenedText(o);
    Write({{Clock::now(), Tagged(word::Terminal, text)}});
  });
}

void Journal::TerminalSent(std::uint8_t port, std::string_view line, Clock::time_point at,
                           std::string_view writeError) noexcept {
  if (!on_) return;
  Safely([&] {
    // The line is recorded even if its write failed; the error then follows as a second line with
    // the same stamp.
    std::vector<Line> lines{
        {at, Tagged(word::Terminal,
                    std::string(word::Sent) + " " + PortLabel(port) + " " + JournalQuoted(line))}};
    if (!writeError.empty())
      lines.push_back({at, Tagged(word::Terminal, std::string(word::Failed) + " Schreibfehler: " +
                                                      JournalQuoted(writeError))});
    Write(lines);
  });
}

void Journal::TerminalReceived(std::string_view text, Clock::time_point at) noexcept {
  if (!on_) return;
  Safely([&] {
    Write({{at, Tagged(word::Terminal, std::string(word::Received) + " " + JournalQuoted(text))}});
  });
}

void Journal::TerminalLeftOut(std::size_t count) noexcept {
  // A count of zero writes nothing, so the caller need not check whether anything was left out.
  if (!on_ || count == 0) return;
  Safely([&] {
    Write({{Clock::now(),
            Tagged(word::Terminal, std::string(word::Received) + " … " + std::to_string(count) +
                                       " weitere Zeilen nicht aufgezeichnet")}});
  });
}

void Journal::TerminalClosed(std::string_view unfinished) noexcept {
  if (!on_) return;
  Safely([&] {
    std::vector<Line> lines;
    // The rest goes before "geschlossen", which therefore ends the terminal's record.
    if (!unfinished.empty())
      lines.push_back({Clock::now(), Tagged(word::Terminal, std::string(word::Received) + " " +
                                                                JournalQuoted(unfinished) +
                                                                " (ohne CR, verworfen)")});
    lines.push_back({Clock::now(), Tagged(word::Terminal, "geschlossen")});
    Write(lines);
  });
}

// Shared by Started and SwitchOn, so both describe the installation alike. The device is looked up
// at each call, so the line shows where the port's link leads at that moment.
std::string Journal::PlaceText(const JournalPlace& place) const {
  return "Anlage " + JournalQuotedPath(InstallationName(place.programDir)) + " Name " +
         JournalQuoted(place.name) + " Port " + DeviceText(place.programDir, place.com);
}

// The one way to the file for every line. It checks on_ again itself, and its own Safely also
// holds back what the trouble handler raises.
void Journal::Write(const std::vector<Line>& lines) noexcept {
  if (!on_) return;
  Safely([&] {
    std::vector<std::string> stamped;
    stamped.reserve(lines.size());
    // With process 4711 a line reads as its time, " [4711] ", then the tag and text. The number
    // tells apart programs appending to the same file.
    const std::string process = " [" + std::to_string(pid_) + "] ";
    for (const Line& line : lines) stamped.push_back(JournalTime(line.at) + process + line.text);
    const JournalError error = file_.Append(stamped);
    if (!error.Failed() || reported_) return;
    // Set before the handler runs, so a handler that throws or causes another journal line does
    // not bring a second report.
    reported_ = true;
    if (trouble_) trouble_(JournalTroubleText(file_.Path(), error));
  });
}

std::string JournalTroubleText(const std::string& path, const JournalError& error) {
  // The message is converted before the path is put in, so the path's own bytes stay unchanged.
  const auto say = [&path](const char* text) { return msg::Format(Cp1252ToUtf8(text), path); };
  switch (error.fault) {
    case JournalFault::Link:
      return say(msg::JournalIsLink);
    case JournalFault::Folder:
      return say(msg::JournalIsFolder);
    case JournalFault::Fifo:
      return say(msg::JournalIsFifo);
    case JournalFault::NotAFile:
      return say(msg::JournalIsNoFile);
    case JournalFault::HardLinks:
      return say(msg::JournalHasLinks);
    // These two have no message of their own and go on to the errno below.
    case JournalFault::None:
    case JournalFault::System:
      break;
  }
  std::string reason;
  // Frequent causes get the program's own wording; the rest fall back on the system's description.
  switch (error.error) {
    case ENOSPC:
      reason = Cp1252ToUtf8(msg::DiskFull);
      break;
    case EDQUOT:
      reason = Cp1252ToUtf8(msg::QuotaExceeded);
      break;
    case EFBIG:
      reason = Cp1252ToUtf8(msg::FileTooLarge);
      break;
    case EROFS:
      reason = Cp1252ToUtf8(msg::ReadOnlyFileSystem);
      break;
    case EACCES:
    case EPERM:
      reason = Cp1252ToUtf8(msg::NoPermission);
      break;
    case ENOENT:
    case ENOTDIR:
      reason = Cp1252ToUtf8(msg::FolderMissing);
      break;
    default: {
      const char* description = strerrordesc_np(error.error);
      reason = description != nullptr ? description : "";
    }
  }
  // The errno's name always follows, for a search. Without a description the blank is dropped too,
  // so 9999 gives just "(errno 9999)".
  reason += (reason.empty() ? "" : " ") + std::string("(") + ErrorName(error.error) + ")";
  return msg::Format(Cp1252ToUtf8(msg::JournalFailed), {path, reason});
}

}  // namespace zv
