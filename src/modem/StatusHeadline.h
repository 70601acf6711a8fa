#pragma once
// The status line's headline: a message of modem/StatusText.h cut down to the room of one
// line. A message is a row of pieces; the headline keeps every piece that says what
// failed and what to do, and gives way in a fixed order where room is short: first the
// paths shrink in their middle, then the long words of a remedy give way to its short
// form, then details go one rank after another. The whole message stays what it was; the
// window shows it on demand. No Qt: the widget passes how wide a text is in its font.
//
// Every text here is UTF-8.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct MessagePiece {
  std::string text;  // as the whole message says it; empty: a piece of the headline alone
  // The headline's words instead, once the whole message does not fit; "" leaves the piece
  // out of it. Without one the headline says what the whole message says.
  std::optional<std::string> brief;
  // 0: in every headline; 1, 2, …: the order in which details give way, all pieces of a
  // rank together.
  int rank = 0;
  // A path or an address alone, shortened in its middle with "…" before anything goes.
  bool path = false;
};

struct StatusMessage {
  std::vector<MessagePiece> pieces;

  // The pieces' texts in a row: the whole message.
  std::string Whole() const;

  StatusMessage& Add(std::string text, int rank = 0);
  StatusMessage& AddPath(std::string path, int rank = 0);
  // A piece of the whole message that the headline says in other words (brief pieces
  // follow it) or leaves out.
  StatusMessage& AddLong(std::string text);
  // Pieces of the headline alone.
  StatusMessage& AddBrief(std::string text);
  StatusMessage& AddBriefPath(std::string path);
  StatusMessage& Append(const StatusMessage& more);
};

// A text of one piece whose paths (a word that begins with "/" or "~/") shrink.
StatusMessage PlainMessage(std::string_view text);

// How wide a UTF-8 text is: pixels in the widget's font, or characters.
using TextWidth = std::function<int(std::string_view)>;

// The fullest form of message whose width is at most room. Should even the barest form,
// its paths at their shortest, be wider, that form is cut at its end with "…".
std::string Headline(const StatusMessage& message, const TextWidth& width, int room);

// Characters as a widget counts them, in UTF-16 code units: a width for tests and for
// budgets in characters.
int Utf16Length(std::string_view utf8);

}  // namespace zv
