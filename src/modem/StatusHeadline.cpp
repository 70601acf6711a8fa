/*
 * Fits a status message into a given width by trying shorter and shorter forms. A message is a
 * list of pieces, put together by the Add methods or split from plain text by PlainMessage.
 * Headline tries the whole words first, then the brief ones with details dropped rank by rank;
 * within each form Fitted shortens the paths by binary search. When no form fits, the shortest is
 * cut at its end.
 */
#include "modem/StatusHeadline.h"

#include <algorithm>
#include <set>

#include "modem/StatusText.h"

namespace zv {
namespace {

// A path keeps at least this many characters, "…" included: enough for its last name.
constexpr int kShortestPath = 16;
constexpr std::string_view kEllipsis = "…";

bool Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One form of the message: the whole words or the headline's, without the details of
// the ranks up to level, each path cut to most characters (0: whole).
std::string Shown(const StatusMessage& m, bool brief, int level, int most) {
  std::string out;
  for (const MessagePiece& p : m.pieces) {
    // Rank 0 is never dropped; level 2 drops ranks 1 and 2 and keeps 3.
    if (p.rank != 0 && p.rank <= level) continue;
    const std::string& form = brief && p.brief ? *p.brief : p.text;
    if (p.path && most > 0 && Utf16Length(form) > most)
      out += EscapedAndCutPath(form, static_cast<std::size_t>(most));
    else
      out += form;
  }
  return out;
}

int LongestPath(const StatusMessage& m, bool brief, int level) {
  int longest = 0;
  for (const MessagePiece& p : m.pieces) {
    // This must skip the same pieces as Shown, or the search in Fitted would start from a path
    // that is not displayed.
    if (!p.path || (p.rank != 0 && p.rank <= level)) continue;
    longest = std::max(longest, Utf16Length(brief && p.brief ? *p.brief : p.text));
  }
  return longest;
}

// The form with its paths as long as room allows, or nothing when even their shortest
// does not fit.
std::optional<std::string> Fitted(const StatusMessage& m, bool brief, int level,
                                  const TextWidth& width, int room) {
  std::string full = Shown(m, brief, level, 0);
  if (width(full) <= room) return full;
  std::optional<std::string> best;
  int fewest = kShortestPath;
  // The uncut form did not fit, so the longest path has to lose at least one character. With a
  // longest path of 40 the range is 16 to 39 and the first try 27; a fit leads on to 28 to 39, a
  // miss to 16 to 26. With no path longer than 16 the range is empty and nothing is returned.
  int most = LongestPath(m, brief, level) - 1;
  while (fewest <= most) {
    const int mid = fewest + (most - fewest) / 2;
    std::string text = Shown(m, brief, level, mid);
    if (width(text) <= room) {
      best = std::move(text);
      fewest = mid + 1;
    } else {
      most = mid - 1;
    }
  }
  return best;
}

// The text cut at its end, between two characters, with "…", as far as room needs.
std::string CutAtEnd(const std::string& text, const TextWidth& width, int room) {
  // For "aé", bytes 61 C3 A9, the ends are 1 and 3, so no cut falls inside the é.
  std::vector<std::size_t> ends;  // where a character ends
  for (std::size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || !Continuation(text[i])) ends.push_back(i);
  // This is the result even when "…" alone is wider than room.
  std::string best(kEllipsis);
  std::size_t fewest = 0;
  std::size_t most = ends.size();
  while (fewest < most) {
    const std::size_t mid = fewest + (most - fewest) / 2;
    std::string cut = text.substr(0, ends[mid]) + std::string(kEllipsis);
    if (width(cut) <= room) {
      best = std::move(cut);
      fewest = mid + 1;
    } else {
      most = mid;
    }
  }
  return best;
}

}  // namespace

std::string StatusMessage::Whole() const {
  std::string out;
  for (const MessagePiece& p : pieces) out += p.text;
  return out;
}

StatusMessage& StatusMessage::Add(std::string text, int rank) {
  pieces.push_back({std::move(text), std::nullopt, rank, false});
  return *this;
}

StatusMessage& StatusMessage::AddPath(std::string path, int rank) {
  pieces.push_back({std::move(path), std::nullopt, rank, true});
  return *this;
}

StatusMessage& StatusMessage::AddLong(std::string text) {
  // The empty brief form, unlike nullopt, makes the piece vanish from the headline's words.
  pieces.push_back({std::move(text), std::string(), 0, false});
  return *this;
}

StatusMessage& StatusMessage::AddBrief(std::string text) {
  pieces.push_back({std::string(), std::move(text), 0, false});
  return *this;
}

StatusMessage& StatusMessage::AddBriefPath(std::string path) {
  pieces.push_back({std::string(), std::move(path), 0, true});
  return *this;
}

StatusMessage& StatusMessage::Append(const StatusMessage& more) {
  pieces.insert(pieces.end(), more.pieces.begin(), more.pieces.end());
  return *this;
}

StatusMessage PlainMessage(std::string_view text) {
  StatusMessage m;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    const bool path = text[i] == '/' || text.substr(i).starts_with("~/");
    if (!wordStart || !path) continue;
    // "open (/dev/x) failed" becomes "open (", the path "/dev/x" and ") failed". Setting i to end
    // lets the loop step over the delimiter, which cannot begin a path itself.
    std::size_t end = text.find_first_of(" )", i);
    if (end == std::string_view::npos) end = text.size();
    if (i > start) m.Add(std::string(text.substr(start, i - start)));
    m.AddPath(std::string(text.substr(i, end - i)));
    start = end;
    i = end;
  }
  if (start < text.size()) m.Add(std::string(text.substr(start)));
  return m;
}

std::string Headline(const StatusMessage& message, const TextWidth& width, int room) {
  if (auto whole = Fitted(message, false, 0, width, room)) return *whole;
  // Level 0 is the brief wording with its details kept. The set then yields the ranks in rising
  // order without duplicates, so the highest rank is dropped last.
  std::set<int> ranks{0};
  for (const MessagePiece& p : message.pieces) ranks.insert(p.rank);
  for (const int level : ranks)
    if (auto brief = Fitted(message, true, level, width, room)) return *brief;
  return CutAtEnd(Shown(message, true, *ranks.rbegin(), kShortestPath), width, room);
}

int Utf16Length(std::string_view utf8) {
  int n = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (Continuation(c)) continue;
    // A lead byte from 0xF0 on begins a four-byte character, which takes a surrogate pair in
    // UTF-16.
    n += byte >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace zv
