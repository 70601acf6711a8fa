#include "comm/LineTrace.h"

#include <cstdarg>

#include "comm/MessageOutput.h"
#include "text/ByteEscape.h"

Q_LOGGING_CATEGORY(zvLine, "zv.line", QtWarningMsg)

namespace zv::trace {

std::string Escaped(std::string_view bytes) {
  return EscapeBytes(bytes);
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Escaped(bytes) + "\"";
}

void Line(const char* file, int line, const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const QString text = QString::vasprintf(format, args);
  va_end(args);
  if (messages::InHandler()) {
    const QMessageLogContext context(file, line, function, zvLine().categoryName());
    messages::Write(QtDebugMsg, context, text);
    return;
  }
  // Passed through "%s" so that a percent sign in the finished text is not read as a format.
  QMessageLogger(file, line, function, zvLine().categoryName()).debug("%s", qUtf8Printable(text));
}

}  // namespace zv::trace
