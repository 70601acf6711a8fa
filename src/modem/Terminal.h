#pragma once
// The modem terminal: lines typed by hand, sent to the modem of the profile's port with a
// CR, and the modem's answers as they come, in a history with their times. It holds the
// port from its open until its release, opened as every exchange opens it (the lock, 9600
// bit/s, 8N1); a run of the window is refused meanwhile, and a release after a dial
// command hangs up first, as the end of every run does. Without widgets: the dialog
// (ui/Terminal.h) only shows what this says.
//
// Texts that come out are UTF-8, for the widgets and the screen reader: the modem's and
// the typed bytes are Windows-1252, shown with their control bytes escaped.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Outcome.h"
#include "modem/StatusText.h"
#include "ports/PortLink.h"
#include "profile/Settings.h"
#include "text/Limits.h"

namespace zv {

class CommDriver;
class Journal;
class TZelComm;

namespace terminal {

// Why a typed line (Windows-1252, without its CR) is not sent: a Windows-1252 message, or
// nothing when it may go.
std::optional<std::string> Refusal(std::string_view typed);
// Whether a line dials (the modem goes off hook): a D among its commands after "AT", not
// the option &D; case and blanks as the modem reads them.
bool Dials(std::string_view line);
// Whether a line is the hang-up "ATH" or "ATH0" alone.
bool HangsUp(std::string_view line);
// The bytes as two hex digits each, with a blank between: "41 54 0D".
std::string Hex(std::string_view bytes);
// A Windows-1252 text as UTF-8, its control bytes, DEL, the five bytes Windows-1252 leaves
// undefined and the backslash escaped (\r, \n, \t, \xNN, \\), so that nothing moves a
// line and every byte shows.
std::string Escaped(std::string_view cp1252);
// "10:15:02.120": the local time of day with milliseconds.
std::string TimeOfDay(std::chrono::system_clock::time_point at);

}  // namespace terminal

// One line of the history: a line sent with its CR, or the bytes received up to and with
// the CR that ended an answer line, the line feeds and empty lines before it included.
struct TerminalEntry {
  enum class Way : std::uint8_t { Sent, Received };
  Way way = Way::Sent;
  std::string bytes;
  std::chrono::system_clock::time_point at;  // when it was written, or its CR arrived
  // The line as text: without the line end, and for an answer without its line feeds.
  std::string Text() const;
  // The history's line: "10:15:02.120 Sende: ATI", the bytes in hex where asked.
  std::string Shown(bool hex) const;
};

// The history, bounded: beyond limits::TerminalHistory entries the oldest go.
class TerminalHistory {
 public:
  void Add(TerminalEntry entry);
  const std::deque<TerminalEntry>& Entries() const { return entries_; }
  // Every line, as the view shows them.
  std::vector<std::string> Shown(bool hex) const;

 private:
  std::deque<TerminalEntry> entries_;
};

// The typed lines brought back by Up and Down, the latest limits::TerminalRecall of them,
// the same line twice in a row once. Down past the latest gives back what was being typed.
class RecallList {
 public:
  void Add(std::string_view line);
  // The line before the one shown, or nothing at the oldest; typing is what the input held.
  std::optional<std::string> Up(std::string_view typing);
  std::optional<std::string> Down();
  std::size_t Size() const { return lines_.size(); }

 private:
  std::deque<std::string> lines_;
  std::size_t at_ = 0;  // the line shown; lines_.size() while none is
  std::string typing_;
};

// Splits what the modem sends into answer lines, ended by CR: empty ones and line feeds go
// with the next line, and a line that grows beyond limits::TerminalLine bytes without a CR
// is an entry of its own, so that a far side that floods costs a bounded line.
class AnswerSplitter {
 public:
  // The entries completed by the bytes.
  std::vector<TerminalEntry> Take(std::string_view bytes, std::chrono::system_clock::time_point at);
  // What came after the last CR: no line yet.
  const std::string& Pending() const { return pending_; }
  std::string PendingText() const;
  void Clear() { pending_.clear(); }

 private:
  std::string pending_;
};

// What the terminal tells its dialog.
struct TerminalHooks {
  std::function<void(const TerminalEntry&)> added;  // a new entry of the history
  std::function<void(const std::string&)> said;     // a message about the port, UTF-8
};

class ModemTerminal {
 public:
  // journal: where its lines go while switched on; may be null.
  ModemTerminal(CommDriver& driver, Journal* journal, TerminalHooks hooks);
  // Releases the port.
  ~ModemTerminal();
  ModemTerminal(const ModemTerminal&) = delete;
  ModemTerminal& operator=(const ModemTerminal&) = delete;

  // Opens the port settings.Com as every exchange opens it and holds it; a port that does
  // not open is said with the status line's reason and remedy (place). True when held.
  bool Open(const TSettings& settings, const PortPlace& place);
  bool Holding() const { return comm_ != nullptr; }
  std::uint8_t Port() const { return port_; }
  // Sends the typed line (Windows-1252) with a CR: nothing when it went, else why not
  // (Windows-1252), nothing sent then. Handlers may run while it writes; a release asked
  // for meanwhile happens once the write is done.
  std::optional<std::string> Send(std::string_view typed);
  // Hangs up first when the last dial command was not hung up since, then closes the
  // port; the terminal then holds nothing.
  void Release();
  // The release at an end of the program that never comes back here (a signal, a lost
  // display): as Release, also while a line waits for room, which then never goes; with
  // atOnce the hang-up line is written at once without the event loop, and the hooks are
  // told nothing more (the display is gone). True when a hang-up line was written.
  bool ReleaseAtEnd(bool atOnce);
  // From now on tells neither the journal nor the hooks: for an end in which they may be
  // gone already (the window that owns them is being destroyed). The port is still
  // released, with its hang-up.
  void Detach();
  // Whether a dial command was sent and no hang-up since.
  bool Dialled() const { return dialled_; }

  const TerminalHistory& History() const { return history_; }

  // Whether a terminal holds a port now: the window's runs are refused meanwhile, and a
  // binding of that port to another device (ports/PortLink.h).
  static bool AnyHolding();
  // Raises the run's refusal while a terminal holds a port.
  static void RefuseRunWhileHolding();

 private:
  void Receive(TZelComm& comm, std::uint16_t count);
  void Add(TerminalEntry entry);
  // False when the write failed.
  bool Write(std::string_view line, bool atOnce = false);
  bool Close(bool atOnce);
  void CheckLost();

  CommDriver& driver_;
  Journal* journal_;
  TerminalHooks hooks_;
  std::unique_ptr<TZelComm> comm_;
  std::uint8_t port_ = 0;
  std::optional<PortHold> hold_;  // while held: the port is not bound anew
  ExchangeOutcome opened_;        // the open of the port held, or the refusal that undid it
  PortPlace place_;               // where the port held is, for what a refusal says
  TerminalHistory history_;
  AnswerSplitter answers_;
  bool dialled_ = false;
  bool writing_ = false;
  bool releaseAsked_ = false;
  std::size_t journalled_ = 0;  // answer lines journalled since the last line sent
  std::size_t leftOut_ = 0;     // and those left out beyond limits::AnswerLines
};

}  // namespace zv
