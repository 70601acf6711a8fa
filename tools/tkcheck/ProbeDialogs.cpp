#include "tkcheck/ProbeDialogs.h"

#include <algorithm>

#include "core/Protocol.h"
#include "text/Limits.h"

namespace zv::check {

std::string ShortestDialogs::InputBox(std::string_view, std::string_view, std::string_view) {
  return "0";
}

std::string ShortestDialogs::ChooseAlternative(std::string_view, const TStringList& alternatives) {
  std::string shortest;
  for (int i = 0; i < alternatives.Count(); ++i) {
    const std::string value = SplitEntry(alternatives.Strings(i), false);
    // Empty values are passed over, and a tie keeps the earlier one: value lengths 0, 3, 2, 2 pick
    // the third entry.
    if (!value.empty() && (shortest.empty() || value.size() < shortest.size())) shortest = value;
  }
  return shortest;
}

std::string LongestDialogs::InputBox(std::string_view, std::string_view, std::string_view) {
  return std::string(limits::Answer, '0');
}

std::string LongestDialogs::ChooseAlternative(std::string_view, const TStringList& alternatives) {
  std::string longest;
  for (int i = 0; i < alternatives.Count(); ++i) {
    const std::string value = SplitEntry(alternatives.Strings(i), false);
    if (value.size() > longest.size()) longest = value;
  }
  return longest;
}

std::vector<char> ListingDialogs::FreeBytes(std::string_view text) {
  std::array<bool, 256> used{};
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  for (const char c : text) used[static_cast<unsigned char>(c)] = true;
  // NUL, the line ends and the template's own characters never serve.
  for (const char c : std::string_view("\0\r\n{}|=", 7)) used[static_cast<unsigned char>(c)] = true;
  std::vector<char> free;
  // Counts down because Placeholder takes from the back, so the lowest free byte is handed out
  // first.
  for (int b = 255; b >= 0; --b)
    if (!used[static_cast<std::size_t>(b)]) free.push_back(static_cast<char>(b));
  return free;
}

std::string ListingDialogs::Placeholder(std::string answer, std::string shown) {
  // An answer with an element expands on as in the check: it stands as it is.
  if (free_.empty() || answer.find('{') != std::string::npos) return answer;
  const char mark = free_.back();
  // Each byte serves one answer only, so the runs of two neighbouring answers stay distinct in
  // Resolve.
  free_.pop_back();
  shown_[static_cast<unsigned char>(mark)] = std::move(shown);
  // A choice without a value to pick cancels the check; the list still shows it.
  return std::string(std::max<std::size_t>(answer.size(), 1), mark);
}

std::string ListingDialogs::InputBox(std::string_view caption, std::string_view prompt,
                                     std::string_view initial) {
  return Placeholder(shortest_.InputBox(caption, prompt, initial), "<" + std::string(prompt) + ">");
}

std::string ListingDialogs::ChooseAlternative(std::string_view header,
                                              const TStringList& alternatives) {
  std::string shown = "[";
  for (int i = 0; i < alternatives.Count(); ++i) {
    if (i > 0) shown += " | ";
    shown += alternatives.Strings(i);
  }
  return Placeholder(shortest_.ChooseAlternative(header, alternatives), shown + "]");
}

bool ListingDialogs::Confirm(std::string_view text) {
  // The text is the function's name, a CR and the question.
  const auto cr = text.find(protocol::CR);
  // "Name\rSure?" is kept as "Sure?"; a text without a CR is kept whole.
  questions_.emplace_back(cr == std::string_view::npos ? text : text.substr(cr + 1));
  return shortest_.Confirm(text);
}

// Puts one shown text in place of each run, whatever its length: with "<Name>" stored for byte 1,
// an A, three such bytes and a B become "A<Name>B". Bytes with nothing stored are copied
// unchanged.
std::string ListingDialogs::Resolve(std::string_view expanded) const {
  std::string out;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    const std::string& shown = shown_[static_cast<unsigned char>(expanded[i])];
    if (shown.empty()) {
      out += expanded[i];
      continue;
    }
    out += shown;
    while (i + 1 < expanded.size() && expanded[i + 1] == expanded[i]) ++i;
  }
  return out;
}

}  // namespace zv::check
