#pragma once
// The line trace: every open, line sent, block received, end of wait and close, as the
// logging category zv.line. Off by default; QT_LOGGING_RULES="zv.line=true" turns it
// on. qCDebug tests the category before it formats anything, so it costs nothing off.
#include <QLoggingCategory>
#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(zvLine)

namespace zv::trace {

// The bytes in quotes, control bytes, quotes, backslashes and bytes from 0x7F as
// escapes (\r, \n, \t, \", \\, \xNN), so that a trace line shows exactly what went over.
std::string Quoted(std::string_view bytes);

}  // namespace zv::trace
