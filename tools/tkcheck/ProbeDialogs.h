#pragma once
// Dialogs that answer the expander without a person, for checking and listing a profile.
#include <array>
#include <string>
#include <string_view>
#include <utility>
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

// The longest answers: as many characters typed as an answer holds, the alternative with
// the longest value, Yes. A choice with no value to pick cancels.
class LongestDialogs : public NoFileDialogs {
 public:
  std::string InputBox(std::string_view, std::string_view, std::string_view) override;
  std::string ChooseAlternative(std::string_view, const TStringList& alternatives) override;
  bool Confirm(std::string_view) override { return true; }
};

// The answers of ShortestDialogs, so that a function expands exactly as the check sees
// it, with each answer that holds no element of its own replaced by a placeholder of its
// length, which Resolve turns into "<prompt>" or "[label=value | ...]". A placeholder is
// a run of one byte that the profile's text does not hold, a byte of its own per answer;
// once they are used up, answers stand as they are. Keeps the questions asked.
class ListingDialogs : public NoFileDialogs {
 public:
  // The bytes that can serve as placeholders: those that text, which holds everything the
  // expansion can meet besides the answers, does not hold.
  static std::vector<char> FreeBytes(std::string_view text);

  explicit ListingDialogs(std::vector<char> freeBytes) : free_(std::move(freeBytes)) {}

  std::string InputBox(std::string_view caption, std::string_view prompt,
                       std::string_view initial) override;
  std::string ChooseAlternative(std::string_view header, const TStringList& alternatives) override;
  bool Confirm(std::string_view text) override;

  std::string Resolve(std::string_view expanded) const;
  const std::vector<std::string>& Questions() const { return questions_; }

 private:
  std::string Placeholder(std::string answer, std::string shown);

  ShortestDialogs shortest_;
  std::vector<char> free_;              // bytes left for placeholders, in the order used
  std::array<std::string, 256> shown_;  // by placeholder byte; empty for none
  std::vector<std::string> questions_;
};

}  // namespace zv::check
