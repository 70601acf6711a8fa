#pragma once
// Dialogs that answer the expander without a person, for checking and listing a profile.
#include <string>
#include <vector>

#include "core/Dialogs.h"

namespace zv::check {

class NoFileDialogs : public UserDialogs {
 public:
  void Inform(std::string_view) override {}
  std::optional<std::string> ChooseProfileFile(const std::string&) override { return std::nullopt; }
};

// The shortest answers: one character typed, the alternative with the shortest value,
// Yes. A choice with no value to pick cancels.
class ShortestDialogs : public NoFileDialogs {
 public:
  std::string InputBox(std::string_view, std::string_view, std::string_view) override;
  std::string ChooseAlternative(std::string_view, const TStringList& alternatives) override;
  bool Confirm(std::string_view) override { return true; }
};

// Answers each input and choice with a marker that Resolve turns into "<prompt>" or
// "[label=value | ...]", and keeps the questions asked.
class ListingDialogs : public NoFileDialogs {
 public:
  std::string InputBox(std::string_view, std::string_view prompt, std::string_view) override;
  std::string ChooseAlternative(std::string_view, const TStringList& alternatives) override;
  bool Confirm(std::string_view text) override;

  std::string Resolve(std::string_view expanded) const;
  const std::vector<std::string>& Questions() const { return questions_; }

 private:
  std::string Mark(std::string shown);

  std::vector<std::string> shown_;
  std::vector<std::string> questions_;
};

}  // namespace zv::check
