#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text/Ascii.h"

namespace zv {

// The name part (wantName) or the value part of a name=value entry: the name is the
// text before the first "=", the value everything after it.
std::string SplitEntry(std::string_view entry, bool wantName);

// An ordered, unsorted list of texts of at most 255 characters each, most of them
// name=value entries.
class TStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Fails with the list's index error outside 0..Count-1.
  const std::string& Strings(int index) const;
  void Add(std::string_view text);
  void Delete(int index);
  // Position of the first entry whose whole text equals text (a-z without case), or -1.
  int IndexOf(std::string_view text) const;
  // Position of the first entry with "=" whose name equals name (a-z without case), or -1.
  int IndexOfName(std::string_view name) const;
  // Values[name]: the value part of that entry, empty when there is none.
  std::string Value(std::string_view name) const;
  // Values[name] := value: replaces the entry at its place, appends a new one, or
  // deletes the entry when value is empty.
  void SetValue(std::string_view name, std::string_view value);

 private:
  std::vector<std::string> items_;
};

}  // namespace zv
