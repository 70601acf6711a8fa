#pragma once
// The line trace: every open, line sent, block received, end of wait and close, as the
// logging category zv.line. Off by default; QT_LOGGING_RULES="zv.line=true" turns it
// on. ZV_TRACE tests the category before it formats anything, so it costs nothing off.
#include <QLoggingCategory>
#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(zvLine)

namespace zv::trace {

// The trace's lines, as printf formats, and why a wait ended. Bytes of a path or of the
// line are given escaped (Escaped, Quoted).
inline constexpr const char* Open = "open %s";
inline constexpr const char* OpenFailed = "open COM%d: failed: %s";
inline constexpr const char* Sent = "sent %s";
inline constexpr const char* Received = "received %s";
inline constexpr const char* WaitEnded = "wait ended: %s after %d ms";
inline constexpr const char* Close = "close %s";
inline constexpr const char* Lost = "lost %s: %s";
inline constexpr const char* EndOk = "OK";
inline constexpr const char* EndTimeOut = "time-out";
inline constexpr const char* EndCancel = "cancel";
inline constexpr const char* EndHangUp = "hang-up";
inline constexpr const char* EndReceiveError = "receive error";
inline constexpr const char* EndLost = "connection lost";

// The bytes escaped as every diagnostic shows bytes (EscapeBytes): a path names the file
// it is, and nothing in it reaches the terminal as a control sequence.
std::string Escaped(std::string_view bytes);
// The same in quotes, so that a trace line shows exactly what went over the line.
std::string Quoted(std::string_view bytes);

// One line of the trace. While the program's message handler acts on a message (a lost
// display, whose hang-up is traced from there) it is written through the handler's
// output itself, since Qt would write it raw, without the message pattern.
void Line(const char* file, int line, const char* function, const char* format, ...)
    Q_ATTRIBUTE_FORMAT_PRINTF(4, 5);

}  // namespace zv::trace

// A trace line in printf style; the arguments are evaluated only when the trace is on.
#define ZV_TRACE(...)                                                            \
  for (bool zvTraceOn = zvLine().isDebugEnabled(); zvTraceOn; zvTraceOn = false) \
  ::zv::trace::Line(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC, __VA_ARGS__)
