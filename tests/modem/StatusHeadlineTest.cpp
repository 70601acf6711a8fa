// The status line's headline without a window: the messages of ports that did not open,
// with the package's real paths, against the headline each becomes in a room of so many
// characters; that every headline fits its room and keeps what failed and what to do;
// that paths shrink in their middle first.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "modem/StatusHeadline.h"
#include "modem/StatusText.h"
#include "support/PortFailures.h"

namespace zv {
namespace {

using test::GroupNameOf;
using test::Installation;
using test::kById;

int Chars(std::string_view text) {
  return Utf16Length(text);
}

struct Case {
  const char* what;
  StatusMessage message;
  int room;              // characters
  std::string headline;  // what the line shows
};

void ExpectEach(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string headline = Headline(c.message, Chars, c.room);
    EXPECT_EQ(headline, c.headline) << c.what << "\n  whole: " << c.message.Whole();
    EXPECT_LE(Chars(headline), c.room) << c.what;
  }
}

TEST(StatusHeadlineTest, APortFailureKeepsWhatFailedAndWhatToDo) {
  const Installation home;
  const std::string group = GroupNameOf(test::Dialout());
  const std::vector<Case> cases = {
      {"a device whose group the user is not in, in the room of the line", test::NotInGroup(home),
       75, "Nicht gesendet: COM1 – sudo usermod -aG " + group + " $USER, neu anmelden"},
      // The room of the path's cut, whatever the length of the system's reason in the
      // user's language.
      {"the same with more room", test::NotInGroup(home), 123 + Chars(std::strerror(EACCES)),
       "Nicht gesendet: COM1 (/dev/serial/b…YZ-if00-port0) lässt sich nicht öffnen: " +
           std::string(std::strerror(EACCES)) + " – sudo usermod -aG " + group +
           " $USER, neu anmelden"},
      {"held by a process", test::HeldByFlock(home), 75,
       "Nicht gesendet: COM1 – belegt von Prozess 23152 (flock)"},
      {"a link to an adapter that is not plugged in, beside the chooser's button",
       test::NotPluggedIn(home), 62, "Nicht gesendet: COM1 – mit „Anschluss …“ ein Gerät wählen"},
  };
  ExpectEach(cases);
}

// Messages of one piece: what fits stays whole, a path shrinks in its middle, and what
// even then does not fit is cut at its end.
TEST(StatusHeadlineTest, APlainMessageShrinksItsPathsThenItsEnd) {
  const std::string silent = "Modem antwortet nicht: kein OK in 1,1 s (COM1 → " + kById + ")";
  const std::string bound = "COM1 zeigt jetzt auf ~/.local/share/zi-virizadered/Standard/ttyUSB0";
  ExpectEach({
      {"room enough", PlainMessage(silent), 200, silent},
      {"a device in parentheses", PlainMessage(silent), 70,
       "Modem antwortet nicht: kein OK in 1,1 s (COM1 → /dev/seria…if00-port0)"},
      {"a path at the end", PlainMessage(bound), 50,
       "COM1 zeigt jetzt auf ~/.local/share…andard/ttyUSB0"},
      {"no path, no room", PlainMessage("Gesendet: ATDT1,2; – OK nach 0,3 s"), 20,
       "Gesendet: ATDT1,2; …"},
      // A cut never falls inside a character.
      {"no room at all", PlainMessage("Wählt"), 2, "W…"},
  });
}

// However wide the line, its headline fits and names the failure and the remedy's key
// words, from the room the line has in the window (in characters of about 5.6 pixels, less
// beside the chooser's button) up to the whole message's.
TEST(StatusHeadlineTest, EveryRoomGetsAHeadlineThatFitsWithTheKeyWords) {
  const Installation home;
  const std::string group = GroupNameOf(test::Dialout());
  struct Keys {
    StatusMessage message;
    int narrowest;
    std::vector<std::string> words;
  };
  const std::vector<Keys> all = {
      {test::NotInGroup(home),
       70,
       {"Nicht gesendet: COM1", "sudo usermod -aG " + group + " $USER", "neu anmelden"}},
      {test::HeldByFlock(home), 70, {"Nicht gesendet: COM1", "Prozess 23152 (flock)"}},
      {test::NotPluggedIn(home), 60, {"Nicht gesendet: COM1", "„Anschluss …“"}},
  };
  for (const Keys& k : all) {
    const std::string barest = Headline(k.message, Chars, 0);
    const int whole = Chars(k.message.Whole());
    for (int room = k.narrowest; room <= whole; ++room) {
      const std::string headline = Headline(k.message, Chars, room);
      ASSERT_LE(Chars(headline), room) << headline;
      for (const std::string& word : k.words)
        ASSERT_NE(headline.find(word), std::string::npos) << room << ": " << headline;
    }
    EXPECT_EQ(Headline(k.message, Chars, whole), k.message.Whole());
    EXPECT_LT(Chars(barest), 4);
  }
}

}  // namespace
}  // namespace zv
