#include "core/Dialogs.h"

#include "text/Errors.h"

namespace zv {
void InformAndAbort(UserDialogs& dialogs, std::string_view text) {
  dialogs.Inform(text);
  throw EAbort();
}
}  // namespace zv
