#include "comm/LineTrace.h"

#include "core/ByteEscape.h"

Q_LOGGING_CATEGORY(zvLine, "zv.line", QtWarningMsg)

namespace zv::trace {

std::string Quoted(std::string_view bytes) {
  return "\"" + EscapeBytes(bytes) + "\"";
}

}  // namespace zv::trace
