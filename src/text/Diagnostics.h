#pragma once
// Standard error that never holds the program up. Every diagnostic line of the program
// (Qt's messages, the line trace, the program's own reports) goes into a queue that a
// thread of its own writes out, in order. A reader that stalls (a pager nobody scrolls, a
// full pipe) holds up that thread only, never a wait, a cancel or a hang-up. While the
// queue holds kQueueBytes, lines are dropped and counted, and the next line that fits
// comes after a note of how many bytes were dropped. A write that fails (a closed pipe,
// with SIGPIPE ignored) drops what it was writing; the program goes on as it would.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace zv::diag {

inline constexpr std::size_t kQueueBytes = 256 * 1024;

// One line; the line end is added.
void WriteLine(std::string_view line);

// Waits until everything queued has been written, at most `most`; true when it all went.
// The program's normal end waits as long as it takes, as a program writing straight to
// a pipe would; an end that must come on time (a signal, a lost display) waits briefly.
bool Flush(std::chrono::milliseconds most);

}  // namespace zv::diag
