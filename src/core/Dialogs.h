#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "text/StringList.h"

namespace zv {

// Everything the program logic asks the user goes through this seam, so that logic
// tests can script the answers. All texts are Windows-1252.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // The edited text after OK, the initial text after Cancel.
  virtual std::string InputBox(std::string_view caption, std::string_view prompt,
                               std::string_view initial) = 0;
  // The value part of the alternative confirmed with OK, empty on any other end.
  virtual std::string ChooseAlternative(std::string_view header,
                                        const TStringList& alternatives) = 0;
  // Question sound, then Yes / No; true exactly for Yes.
  virtual bool Confirm(std::string_view text) = 0;
  virtual void Inform(std::string_view text) = 0;
  // The profile file chosen in the installation's file dialog, nothing on Cancel.
  virtual std::optional<std::string> ChooseProfileFile(const std::string& initialDir) = 0;
};

// Inform(text), then the silent abort. Never returns.
[[noreturn]] void InformAndAbort(UserDialogs& dialogs, std::string_view text);

}  // namespace zv
