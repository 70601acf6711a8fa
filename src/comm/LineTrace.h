#pragma once
// The line trace: every open, line sent, block received, end of wait and close, as the
// logging category zv.line. Off by default; QT_LOGGING_RULES="zv.line=true" turns it
// on. qCDebug tests the category before it formats anything, so it costs nothing off.
#include <QLoggingCategory>
#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(zvLine)

namespace zv::trace {

// The trace's lines, as printf formats, and why a wait ended.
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
inline constexpr const char* EndReceiveError = "receive error";

// The bytes in quotes, control bytes, quotes, backslashes and bytes from 0x7F as
// escapes (\r, \n, \t, \", \\, \xNN), so that a trace line shows exactly what went over.
std::string Quoted(std::string_view bytes);

}  // namespace zv::trace
