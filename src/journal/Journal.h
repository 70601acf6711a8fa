#pragma once
// The journal of an installation: what was sent to its PBX and what the modem answered,
// as lines appended to Protokoll.txt in the program folder (docs/journal.md). It listens
// to the exchanges' outcomes and to what the window and batch mode tell it, and never
// feeds anything back: none of its operations throws, and a journal that cannot be
// written leaves every run as it would be without it, said once.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Outcome.h"
#include "journal/JournalFile.h"

namespace zv {

// What the exchanges that follow are for.
enum class JournalRole : std::uint8_t { Init, Dial, HangUp };

// How the program ended.
// DisplayLostHungUp: the run in progress wrote its hang-up line at once, without an
// exchange the journal could tell.
enum class JournalEnd : std::uint8_t { Closed, BatchDone, Signal, DisplayLost, DisplayLostHungUp };

// The installation, as the journal names it when it starts.
struct JournalPlace {
  std::string programDir;  // ends with "/"
  std::string name;        // the profile's Name, Windows-1252
  std::int16_t com = 0;    // the profile's Com
};

class Journal {
 public:
  // The journal of the installation in programDir (ending with "/"), switched off.
  explicit Journal(const std::string& programDir);

  const std::string& Path() const { return file_.Path(); }
  bool On() const { return on_; }

  // Told, once after each switching on, why a line could not be written: a UTF-8 text
  // that names the file.
  void SetTroubleHandler(std::function<void(const std::string&)> handler) {
    trouble_ = std::move(handler);
  }

  // As the profile says at start: no line of its own; Started follows.
  void SetOn(bool on) noexcept;
  // Switched from the window: the first line, or the last one, says so.
  void SwitchOn(const JournalPlace& place) noexcept;
  void SwitchOff() noexcept;

  void Started(const JournalPlace& place) noexcept;
  // The role of the outcomes told after it.
  void Next(JournalRole role) noexcept { role_ = role; }
  void FunctionRun(std::string_view name, std::string_view command) noexcept;
  void ShownOnly(std::string_view name, std::string_view command) noexcept;
  void BatchShown(std::string_view command) noexcept;
  void BatchSend(std::string_view command, std::int16_t com, std::int32_t wait) noexcept;
  void Told(const ExchangeOutcome& outcome) noexcept;
  // signal: the one that ended the program, for JournalEnd::Signal.
  void Ended(JournalEnd end, int signal = 0) noexcept;

  // The modem terminal's lines, tagged TERMINAL: whether its port opened (the outcome of
  // its open), each line as written and each answer line as it came, the answers it left
  // out, and its end with what came after the last carriage return.
  void TerminalOpened(const ExchangeOutcome& open) noexcept;
  void TerminalSent(std::uint8_t port, std::string_view line,
                    std::chrono::system_clock::time_point at, std::string_view writeError) noexcept;
  void TerminalReceived(std::string_view text, std::chrono::system_clock::time_point at) noexcept;
  void TerminalLeftOut(std::size_t count) noexcept;
  void TerminalClosed(std::string_view unfinished) noexcept;

 private:
  using Clock = std::chrono::system_clock;
  struct Line {
    Clock::time_point at;
    std::string text;  // the tag and what follows it
  };
  // Writes the lines, each with its time stamp and the process, while the journal is on.
  void Write(const std::vector<Line>& lines) noexcept;
  std::string PlaceText(const JournalPlace& place) const;

  JournalFile file_;
  pid_t pid_;
  bool on_ = false;
  bool reported_ = false;
  JournalRole role_ = JournalRole::Dial;
  std::function<void(const std::string&)> trouble_;
};

// What the status line or standard error says when the journal at path cannot be
// written: UTF-8.
std::string JournalTroubleText(const std::string& path, const JournalError& error);

}  // namespace zv
