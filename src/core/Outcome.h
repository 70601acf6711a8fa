#pragma once
// What one exchange with the modem did, for those who tell people about it: the window's
// status line, batch mode's standard error. The exchange fills it in and never formats it;
// those who listen never feed anything back into the exchange.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/PortDevice.h"

namespace zv {

// How the wait of an exchange ended; NotOpened when there was none.
enum class WaitEnd : std::uint8_t { NotOpened, Ok, TimeUp, Cancel, ReceiveError, Lost };

struct AnswerLine {
  std::string text;                          // as it was shown, at most 100 characters
  std::chrono::system_clock::time_point at;  // when its carriage return arrived
  std::size_t times = 1;                     // an empty line: how many came in a row
};

struct ExchangeOutcome {
  bool watched = false;   // the window's exchange, which reads the answers
  std::uint8_t port = 0;  // the port number asked for; 0 is none
  std::string device;     // the device file opened, or whose open failed
  bool opened = false;
  int openErrno = 0;                 // why the open failed, where the system said; 0 otherwise
  bool console = false;              // refused as the system console
  std::optional<LockHolder> holder;  // who holds the device's lock, when that kept it shut
  std::string openError;             // the component's text for the failed open
  std::string line;                  // the line, as written when the port opened
  std::string writeError;            // the component's text after the write, empty when none
  std::chrono::system_clock::time_point written;  // when the line was written
  // Each complete answer line, in order, a row of empty ones as one (AddAnswer): at most
  // limits::AnswerLines, the first ones and the last, with the count of those between.
  std::vector<AnswerLine> answers;
  std::size_t answersLeftOut = 0;
  // What came after the last carriage return: never a line, dropped with the exchange.
  std::string unfinished;
  std::chrono::system_clock::time_point unfinishedAt;  // when its last character arrived
  WaitEnd end = WaitEnd::NotOpened;
  std::string lossReason;      // the driver's, when the connection went away (Lost)
  std::int32_t budget = 0;     // milliseconds
  std::int32_t elapsedMs = 0;  // from the write to the end of the wait
};

// Adds a complete answer line to the outcome within its bound.
void AddAnswer(ExchangeOutcome& outcome, std::string_view text,
               std::chrono::system_clock::time_point at);

// Whether the outcome's port is bound to a network address, not to a device of its own.
bool OverNetwork(const ExchangeOutcome& outcome);

}  // namespace zv
