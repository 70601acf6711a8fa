/*
 * Keeps name=value entries in the order they were added and finds them by linear search, so of two
 * entries with the same name the first one answers. Value and SetValue both go through IndexOfName
 * and therefore mean the same entry.
 */
#include "text/StringList.h"

#include "text/Errors.h"
#include "text/Messages.h"
#include "text/Text.h"

namespace zv {

std::string SplitEntry(std::string_view entry, bool wantName) {
  const auto eq = entry.find('=');
  // Without "=" the entry is all name: "A" gives "A" and an empty value, while "A=b=c" splits into
  // "A" and "b=c".
  if (eq == std::string_view::npos) return wantName ? std::string(entry) : std::string();
  return std::string(wantName ? entry.substr(0, eq) : entry.substr(eq + 1));
}

const std::string& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EListError(msg::ListIndexError);
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::Add(std::string_view text) {
  items_.push_back(BoundedText<limits::Entry>(text).str());
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(msg::ListIndexError);
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameTextAscii(items_[static_cast<std::size_t>(i)], text)) return i;
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string_view item = items_[static_cast<std::size_t>(i)];
    const auto eq = item.find('=');
    // Entries without "=" are passed over, even where their whole text equals name.
    if (eq != std::string_view::npos && SameTextAscii(item.substr(0, eq), name)) return i;
  }
  return -1;
}

std::string TStringList::Value(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : SplitEntry(items_[static_cast<std::size_t>(i)], false);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  // Only the first entry of that name goes; a later duplicate then answers Value.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // The bound covers the whole entry: of 255 characters a name of 4 and the "=" leave 250 for the
  // value.
  BoundedText<limits::Entry> entry(name);
  entry += '=';
  entry += value;
  if (i >= 0)
    items_[static_cast<std::size_t>(i)] = entry.str();
  else
    items_.push_back(entry.str());
}

}  // namespace zv
