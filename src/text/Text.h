#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "text/Limits.h"

namespace zv {

// A Windows-1252 byte string that holds at most Max characters: assignment and
// append keep the leading characters that fit and drop the rest silently.
template <std::size_t Max>
class BoundedText {
 public:
  static constexpr std::size_t max_size = Max;

  BoundedText() = default;
  BoundedText(std::string_view text) : s_(text.substr(0, Max)) {}  // NOLINT: implicit by design
  BoundedText(const char* text) : BoundedText(std::string_view(text)) {}
  BoundedText(const std::string& text) : BoundedText(std::string_view(text)) {}

  BoundedText& operator=(std::string_view text) {
    s_.assign(text.substr(0, Max));
    return *this;
  }
  BoundedText& operator=(const char* text) { return *this = std::string_view(text); }
  BoundedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  BoundedText& operator+=(std::string_view text) {
    if (s_.size() < Max) s_.append(text.substr(0, Max - s_.size()));
    return *this;
  }
  BoundedText& operator+=(char c) {
    if (s_.size() < Max) s_.push_back(c);
    return *this;
  }

  const std::string& str() const { return s_; }
  operator std::string_view() const { return s_; }  // NOLINT: implicit by design
  const char* c_str() const { return s_.c_str(); }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  bool full() const { return s_.size() >= Max; }
  char operator[](std::size_t i) const { return s_[i]; }
  void clear() { s_.clear(); }

  friend bool operator==(const BoundedText& a, std::string_view b) { return a.s_ == b; }

 private:
  std::string s_;
};

using Text = BoundedText<limits::Text>;

}  // namespace zv
