#include "tkcheck/ProbeDialogs.h"

#include <cstdio>

#include "core/Protocol.h"

namespace zv::check {
namespace {

constexpr char kMark = '\x01';
constexpr std::size_t kDigits = 5;

}  // namespace

std::string ShortestDialogs::InputBox(std::string_view, std::string_view, std::string_view) {
  return "0";
}

std::string ShortestDialogs::ChooseAlternative(std::string_view, const TStringList& alternatives) {
  std::string shortest;
  for (int i = 0; i < alternatives.Count(); ++i) {
    const std::string value = SplitEntry(alternatives.Strings(i), false);
    if (!value.empty() && (shortest.empty() || value.size() < shortest.size())) shortest = value;
  }
  return shortest;
}

std::string ListingDialogs::Mark(std::string shown) {
  char mark[kDigits + 2];
  std::snprintf(mark, sizeof mark, "%c%05zu", kMark, shown_.size() % 100000);
  shown_.push_back(std::move(shown));
  return mark;
}

std::string ListingDialogs::InputBox(std::string_view, std::string_view prompt, std::string_view) {
  return Mark("<" + std::string(prompt) + ">");
}

std::string ListingDialogs::ChooseAlternative(std::string_view, const TStringList& alternatives) {
  std::string shown = "[";
  for (int i = 0; i < alternatives.Count(); ++i) {
    if (i > 0) shown += " | ";
    shown += alternatives.Strings(i);
  }
  return Mark(shown + "]");
}

bool ListingDialogs::Confirm(std::string_view text) {
  // The text is the function's name, a CR and the question.
  const auto cr = text.find(protocol::CR);
  questions_.emplace_back(cr == std::string_view::npos ? text : text.substr(cr + 1));
  return true;
}

std::string ListingDialogs::Resolve(std::string_view expanded) const {
  std::string out;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    if (expanded[i] == kMark && i + kDigits < expanded.size()) {
      std::size_t index = 0;
      bool digits = true;
      for (const char c : expanded.substr(i + 1, kDigits)) {
        digits = digits && c >= '0' && c <= '9';
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (digits && index < shown_.size()) {
        out += shown_[index];
        i += kDigits;
        continue;
      }
    }
    out += expanded[i];
  }
  return out;
}

}  // namespace zv::check
