#include "modem/Terminal.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <exception>

#include "comm/CommDriver.h"
#include "comm/ZelComm.h"
#include "core/Protocol.h"
#include "journal/Journal.h"
#include "modem/Exchange.h"
#include "text/ByteEscape.h"
#include "text/Cp1252.h"
#include "text/Errors.h"
#include "text/Messages.h"

namespace zv {
namespace {

using Clock = std::chrono::system_clock;

// Terminals that hold a port now.
int holding = 0;

bool Undefined(unsigned char c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// The line as the modem reads it: capitals, no blanks, no line end.
std::string Command(std::string_view line) {
  std::string command;
  for (const char c : line) {
    if (c == ' ' || c == protocol::CR || c == protocol::LF) continue;
    command += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return command;
}

std::string Utf8(std::string_view cp1252) {
  return Cp1252ToUtf8(cp1252);
}

}  // namespace

namespace terminal {

std::optional<std::string> Refusal(std::string_view typed) {
  if (typed.size() <= limits::TerminalLine) return std::nullopt;
  return msg::Format(msg::TerminalTooLong,
                     {std::to_string(typed.size()), std::to_string(limits::TerminalLine)});
}

bool Dials(std::string_view line) {
  const std::string command = Command(line);
  if (command.size() < 2 || command.compare(0, 2, "AT") != 0) return false;
  for (std::size_t i = 2; i < command.size(); ++i) {
    if (command[i] == 'D' && command[i - 1] != '&' && command[i - 1] != '\\') return true;
  }
  return false;
}

bool HangsUp(std::string_view line) {
  const std::string command = Command(line);
  return command == "ATH" || command == "ATH0";
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

std::string Escaped(std::string_view cp1252) {
  std::string out;
  for (const char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    const std::string_view one(&c, 1);
    // A character stays, in UTF-8, the quote too; the rest as every diagnostic escapes it.
    const bool character = (b >= 0x20 && b < 0x7F && c != '\\') || (b >= 0x80 && !Undefined(b));
    out += character ? Utf8(one) : EscapeBytes(one);
  }
  return out;
}

std::string TimeOfDay(Clock::time_point at) {
  const std::time_t t = Clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));
  return text;
}

}  // namespace terminal

std::string TerminalEntry::Text() const {
  std::string text;
  for (const char c : bytes) {
    // An answer's line feeds and the empty lines before it are no part of its text.
    if (way == Way::Received && (c == protocol::LF || (c == protocol::CR && text.empty())))
      continue;
    text += c;
  }
  if (!text.empty() && text.back() == protocol::CR) text.pop_back();
  return text;
}

std::string TerminalEntry::Shown(bool hex) const {
  return terminal::TimeOfDay(at) + " " +
         Utf8(way == Way::Sent ? msg::TerminalSentMark : msg::TerminalReceivedMark) +
         (hex ? terminal::Hex(bytes) : terminal::Escaped(Text()));
}

void TerminalHistory::Add(TerminalEntry entry) {
  entries_.push_back(std::move(entry));
  while (entries_.size() > limits::TerminalHistory) entries_.pop_front();
}

std::vector<std::string> TerminalHistory::Shown(bool hex) const {
  std::vector<std::string> lines;
  lines.reserve(entries_.size());
  for (const TerminalEntry& e : entries_) lines.push_back(e.Shown(hex));
  return lines;
}

void RecallList::Add(std::string_view line) {
  if (lines_.empty() || lines_.back() != line) lines_.emplace_back(line);
  while (lines_.size() > limits::TerminalRecall) lines_.pop_front();
  at_ = lines_.size();
  typing_.clear();
}

std::optional<std::string> RecallList::Up(std::string_view typing) {
  if (at_ == 0) return std::nullopt;
  if (at_ == lines_.size()) typing_ = typing;
  return lines_[--at_];
}

std::optional<std::string> RecallList::Down() {
  if (at_ >= lines_.size()) return std::nullopt;
  return ++at_ == lines_.size() ? typing_ : lines_[at_];
}

std::vector<TerminalEntry> AnswerSplitter::Take(std::string_view bytes, Clock::time_point at) {
  std::vector<TerminalEntry> done;
  const auto complete = [&] {
    done.push_back({TerminalEntry::Way::Received, pending_, at});
    pending_.clear();
  };
  for (const char c : bytes) {
    // A read that delivered fewer bytes than were waiting leaves NULs, which are no answer.
    if (c == '\0') continue;
    pending_ += c;
    if (c == protocol::CR) {
      // An empty line goes with the next one: its bytes stay, it adds no line of its own.
      TerminalEntry probe{TerminalEntry::Way::Received, pending_, at};
      if (!probe.Text().empty()) complete();
    }
    if (pending_.size() >= limits::TerminalLine) complete();
  }
  return done;
}

std::string AnswerSplitter::PendingText() const {
  return TerminalEntry{TerminalEntry::Way::Received, pending_, {}}.Text();
}

ModemTerminal::ModemTerminal(CommDriver& driver, Journal* journal, TerminalHooks hooks)
    : driver_(driver), journal_(journal), hooks_(std::move(hooks)) {}

ModemTerminal::~ModemTerminal() {
  try {
    releaseAsked_ = false;
    writing_ = false;
    Release();
  } catch (...) {
    // A hook's failure stays here; the port is closed with the component either way.
  }
  if (comm_ != nullptr) --holding;
}

void ModemTerminal::Detach() {
  journal_ = nullptr;
  hooks_ = {};
}

bool ModemTerminal::AnyHolding() {
  return holding > 0;
}

void ModemTerminal::RefuseRunWhileHolding() {
  if (AnyHolding()) throw Exception(msg::RunRefusedByTerminal);
}

bool ModemTerminal::Open(const TSettings& settings, const PortPlace& place) {
  if (comm_ != nullptr) return true;
  ExchangeOutcome outcome;
  outcome.watched = true;
  comm_ = exchange::OpenPort(
      driver_, settings,
      [this](TZelComm& sender, std::uint16_t count) {
        // Called from the event loop, which no exception may cross.
        try {
          Receive(sender, count);
        } catch (...) {
        }
      },
      outcome);
  port_ = outcome.port;
  if (journal_ != nullptr) journal_->TerminalOpened(outcome);
  if (comm_ == nullptr) {
    if (hooks_.said) hooks_.said(NotOpenedText(outcome, place));
    return false;
  }
  opened_ = outcome;
  place_ = place;
  ++holding;
  hold_.emplace(port_);
  if (hooks_.said)
    hooks_.said(msg::Format(Utf8(msg::TerminalOpened), PortAndDevice(port_, outcome.device)));
  return true;
}

std::optional<std::string> ModemTerminal::Send(std::string_view typed) {
  if (const auto refusal = terminal::Refusal(typed)) return refusal;
  if (comm_ == nullptr) return std::string(msg::TerminalNotHeld);
  if (writing_) return std::string(msg::TerminalStillSending);
  std::string line(typed);
  line += protocol::CR;
  Write(line);
  if (comm_ == nullptr) return std::nullopt;  // the port went away meanwhile
  if (terminal::Dials(line)) dialled_ = true;
  if (terminal::HangsUp(line)) dialled_ = false;
  if (releaseAsked_) Release();
  return std::nullopt;
}

bool ModemTerminal::Write(std::string_view line, bool atOnce) {
  writing_ = true;
  if (atOnce) {
    // No event may be handled: what would deliver them is gone.
    const exchange::NoEventLoop without(driver_);
    comm_->WriteAtOnce(line.data(), static_cast<std::uint16_t>(line.size()));
  } else {
    comm_->Write(line.data(), static_cast<std::uint16_t>(line.size()));
  }
  writing_ = false;
  if (comm_ == nullptr) return false;  // released at an end while it waited for room
  const std::string error = comm_->TakeLastError();
  TerminalEntry entry{TerminalEntry::Way::Sent, std::string(line), Clock::now()};
  if (journal_ != nullptr) {
    journal_->TerminalLeftOut(leftOut_);
    journal_->TerminalSent(port_, line, entry.at, error);
  }
  journalled_ = 0;
  leftOut_ = 0;
  Add(std::move(entry));
  if (!error.empty() && hooks_.said) hooks_.said(msg::Format(Utf8(msg::TerminalWriteError), error));
  CheckLost();
  return error.empty();
}

void ModemTerminal::Release() {
  if (comm_ == nullptr) return;
  if (writing_) {
    releaseAsked_ = true;
    return;
  }
  Close(false);
}

bool ModemTerminal::ReleaseAtEnd(bool atOnce) {
  if (comm_ == nullptr) return false;
  if (atOnce) hooks_ = {};
  // A write waiting for room is never resumed: the program ends before.
  writing_ = false;
  return Close(atOnce);
}

bool ModemTerminal::Close(bool atOnce) {
  releaseAsked_ = false;
  bool hungUp = false;
  // As at the end of every run: a modem left off hook is hung up before the port closes.
  if (dialled_ && comm_->LossReason().empty()) {
    dialled_ = false;
    hungUp = Write(protocol::HangUpLine, atOnce);
    if (comm_ == nullptr) return hungUp;  // lost during the hang-up
  }
  dialled_ = false;
  if (journal_ != nullptr) {
    journal_->TerminalLeftOut(leftOut_);
    journal_->TerminalClosed(answers_.PendingText());
  }
  leftOut_ = 0;
  answers_.Clear();
  exchange::Close(*comm_, driver_, opened_);
  comm_.reset();
  --holding;
  hold_.reset();
  if (!opened_.opened) {
    // The far side refused the connection only as it went on: the port never opened.
    if (journal_ != nullptr) journal_->TerminalOpened(opened_);
    if (hooks_.said) hooks_.said(NotOpenedText(opened_, place_));
  }
  return hungUp;
}

void ModemTerminal::Receive(TZelComm& comm, std::uint16_t count) {
  std::string bytes(count, '\0');
  comm.Read(bytes.data(), count);
  for (TerminalEntry& entry : answers_.Take(bytes, Clock::now())) {
    if (journal_ != nullptr && !entry.Text().empty()) {
      if (journalled_ < limits::AnswerLines) {
        ++journalled_;
        journal_->TerminalReceived(entry.Text(), entry.at);
      } else {
        ++leftOut_;
      }
    }
    Add(std::move(entry));
  }
  CheckLost();
}

void ModemTerminal::Add(TerminalEntry entry) {
  history_.Add(entry);
  if (hooks_.added) hooks_.added(history_.Entries().back());
}

void ModemTerminal::CheckLost() {
  if (comm_ == nullptr || writing_) return;
  const std::string reason = comm_->LossReason();
  if (reason.empty()) return;
  dialled_ = false;  // nothing reaches the modem any more
  Release();
  if (opened_.opened && hooks_.said) hooks_.said(msg::Format(Utf8(msg::TerminalLost), reason));
}

}  // namespace zv
