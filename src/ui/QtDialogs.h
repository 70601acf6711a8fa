#pragma once
#include "core/Dialogs.h"

namespace zv {

// The real dialogs: message boxes, input box, selection dialog and file dialog, with
// the program's captions and German button texts, owned by the main window while it
// exists (DialogOwner).
class QtDialogs : public UserDialogs {
 public:
  std::string InputBox(std::string_view caption, std::string_view prompt,
                       std::string_view initial) override;
  std::string ChooseAlternative(std::string_view header, const TStringList& alternatives) override;
  bool Confirm(std::string_view text) override;
  void Inform(std::string_view text) override;
  std::optional<std::string> ChooseProfileFile(const std::string& initialDir) override;
};

}  // namespace zv
