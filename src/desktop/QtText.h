#pragma once
// The widget boundary: the program's Windows-1252 texts to and from QString.
#include <QString>
#include <string>
#include <string_view>

#include "text/Cp1252.h"

namespace zv {

inline QString ToQ(std::string_view text) {
  const std::u16string u = Cp1252ToUtf16(text);
  return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

// Characters outside Windows-1252 become "?".
inline std::string FromQ(const QString& text) {
  return Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

}  // namespace zv
