#pragma once
// The system's text for an error number as a program started by a test gives it: in the
// language of the locale that the test's environment names (LANG, LC_ALL, LC_MESSAGES),
// which the test process itself has not switched to.
#include <locale.h>

#include <cstring>
#include <string>

namespace zv::test {

// UTF-8 in a UTF-8 locale, as the program writes its messages.
inline std::string ProgramReason(int error) {
  locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
  if (locale == nullptr) locale = newlocale(LC_ALL_MASK, "C", nullptr);
  std::string text = strerror_l(error, locale);
  freelocale(locale);
  return text;
}

}  // namespace zv::test
