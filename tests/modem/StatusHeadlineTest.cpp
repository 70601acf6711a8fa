// The status line's headline without a window: the messages of ports that did not open,
// with the package's real paths, against the headline each becomes in a room of so many
// characters; that every headline fits its room and keeps what failed and what to do;
// that paths shrink in their middle first.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "modem/StatusHeadline.h"
#include "modem/StatusText.h"
#include "support/TempDir.h"

namespace zv {
namespace {

const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";

int Chars(std::string_view text) {
  return Utf16Length(text);
}

// An installation of the package's launcher in a home of the test's own:
// ~/.local/share/zi-virizadered/Standard, its COM1 a link to an adapter by its id.
class Installation {
 public:
  Installation() : folder_(home_.Path(".local/share/zi-virizadered/Standard")) {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(kById, Com1());
  }
  const std::string& Folder() const { return folder_; }
  std::string Com1() const { return folder_ + "/COM1"; }

 private:
  test::TempDir home_;
  std::string folder_;
};

ExchangeOutcome Refused(const std::string& device, int error) {
  ExchangeOutcome o;
  o.port = 1;
  o.device = device;
  o.openErrno = error;
  o.line = "ATE0\r";
  return o;
}

gid_t Dialout() {
  const group* g = getgrnam("dialout");
  return g != nullptr ? g->gr_gid : 20;
}

// The adapter's rights as Debian's udev gives them, to a user outside its group.
AccessFacts OutsideDialout() {
  FileFacts f;
  f.owner = 0;
  f.group = Dialout();
  f.ownerBits = 6;
  f.groupBits = 6;
  UserFacts u;
  u.uid = 1000;
  u.name = "anna";
  u.session = {1000};
  u.member = {1000};
  return {f, u};
}

PortPlace Place(const std::string& folder) {
  return {folder, 1, [](const std::string&) { return OutsideDialout(); }};
}

std::string GroupNameOf(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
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
  ExchangeOutcome held = Refused(kById, EWOULDBLOCK);
  held.holder = LockHolder{23152, "flock"};
  const std::string group = GroupNameOf(Dialout());
  const std::vector<Case> cases = {
      {"a device whose group the user is not in, in the room of the line",
       NotOpenedMessage(Refused(kById, EACCES), Place(home.Folder())), 75,
       "Nicht gesendet: COM1 – sudo usermod -aG " + group + " $USER, neu anmelden"},
      {"the same with more room", NotOpenedMessage(Refused(kById, EACCES), Place(home.Folder())),
       140,
       "Nicht gesendet: COM1 (/dev/serial/b…YZ-if00-port0) lässt sich nicht öffnen: " +
           std::string(std::strerror(EACCES)) + " – sudo usermod -aG " + group +
           " $USER, neu anmelden"},
      {"held by a process", NotOpenedMessage(held, Place(home.Folder())), 75,
       "Nicht gesendet: COM1 – belegt von Prozess 23152 (flock)"},
      {"a link to an adapter that is not plugged in, beside the chooser's button",
       NotOpenedMessage(Refused(home.Com1(), ENOENT), Place(home.Folder())), 62,
       "Nicht gesendet: COM1 – mit „Anschluss …“ ein Gerät wählen"},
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
  ExchangeOutcome held = Refused(home.Com1(), EBUSY);
  held.holder = LockHolder{23152, "flock"};
  const std::string group = GroupNameOf(Dialout());
  struct Keys {
    StatusMessage message;
    int narrowest;
    std::vector<std::string> words;
  };
  const std::vector<Keys> all = {
      {NotOpenedMessage(Refused(home.Com1(), EACCES), Place(home.Folder())),
       70,
       {"Nicht gesendet: COM1", "sudo usermod -aG " + group + " $USER", "neu anmelden"}},
      {NotOpenedMessage(held, Place(home.Folder())),
       70,
       {"Nicht gesendet: COM1", "Prozess 23152 (flock)"}},
      {NotOpenedMessage(Refused(home.Com1(), ENOENT), Place(home.Folder())),
       60,
       {"Nicht gesendet: COM1", "„Anschluss …“"}},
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
