// Who may read and write a device, and the remedy the chooser names when the user may not.
#include <grp.h>
#include <gtest/gtest.h>

#include <string>

#include "ports/Access.h"

namespace zv {
namespace {

using Remedy = AccessVerdict::Remedy;

// Users and groups are separate number ranges: kUser and kOwn are both 1000, yet one is a user and
// the other a group.
constexpr uid_t kUser = 1000;
constexpr uid_t kSeat = 1001;
constexpr gid_t kDialout = 20;
constexpr gid_t kUucp = 10;
constexpr gid_t kOwn = 1000;

// crw-rw---- root dialout, without an ACL.
FileFacts Dialout() {
  // The bits are those of one rwx digit, 4 for read and 2 for write, so 6 is what a port needs.
  FileFacts f;
  f.owner = 0;
  f.group = kDialout;
  f.ownerBits = 6;
  f.groupBits = 6;
  f.otherBits = 0;
  return f;
}

// session holds the groups of the running login, member those in the user database. A group that
// is only in member leads to LogInAgain.
UserFacts User(std::vector<gid_t> session, std::vector<gid_t> member) {
  return UserFacts{kUser, "ich", std::move(session), std::move(member)};
}

TEST(EvaluateAccess, FollowsOwnerNamedUserGroupsAndOthersInTurn) {
  FileFacts seatAcl = Dialout();  // udev's uaccess: user:1001:rw- on top of the group
  seatAcl.users = {{kSeat, 6}};
  seatAcl.mask = 6;
  FileFacts masked = seatAcl;  // a mask that takes write from all but the owner's bits
  // The mask bounds named users and the owning group alike: 6 & 4 leaves 4, so the seat's user may
  // only read, and joining dialout would not help either.
  masked.mask = 4;
  FileFacts namedGroup = Dialout();
  // With the owning group shut out, only the entry for kUucp can let someone in, and that is the
  // group to be named.
  namedGroup.groupBits = 0;
  namedGroup.groups = {{kUucp, 6}};
  namedGroup.mask = 6;
  FileFacts readOnlyGroup = Dialout();  // in the group that may only read: others do not count
  readOnlyGroup.groupBits = 4;
  readOnlyGroup.otherBits = 6;
  FileFacts ownedRo = Dialout();  // the owner's own bits, even where the group would allow
  ownedRo.owner = kUser;
  ownedRo.ownerBits = 4;
  FileFacts forOthers = Dialout();
  forOthers.otherBits = 6;
  // No group may do anything here, and kUser's own entry allows reading only, so the remedy is
  // NoGroup even for a member of dialout.
  FileFacts ownerOnly = Dialout();
  ownerOnly.groupBits = 0;
  ownerOnly.users = {{kSeat, 6}, {kUser, 4}};
  ownerOnly.mask = 6;

  struct Case {
    const char* name;
    FileFacts file;
    UserFacts user;
    Remedy remedy;
    // Compared only for JoinGroup and LogInAgain; the 0 in the other cases is a filler.
    gid_t group;
  };
  const Case cases[] = {
      {"in dialout", Dialout(), User({kOwn, kDialout}, {kOwn, kDialout}), Remedy::None, 0},
      {"not in dialout", Dialout(), User({kOwn}, {kOwn}), Remedy::JoinGroup, kDialout},
      {"joined, not logged in again", Dialout(), User({kOwn}, {kOwn, kDialout}), Remedy::LogInAgain,
       kDialout},
      {"the user at the seat", seatAcl, UserFacts{kSeat, "seat", {kOwn}, {kOwn}}, Remedy::None, 0},
      {"the seat's ACL masked", masked, UserFacts{kSeat, "seat", {kOwn}, {kOwn}}, Remedy::NoGroup,
       0},
      {"a named group that may", namedGroup, User({kUucp}, {kUucp}), Remedy::None, 0},
      {"not in the named group", namedGroup, User({kOwn}, {kOwn}), Remedy::JoinGroup, kUucp},
      {"a group that may only read", readOnlyGroup, User({kDialout}, {kDialout}), Remedy::NoGroup,
       0},
      {"the owner may only read", ownedRo, User({kDialout}, {kDialout}), Remedy::NoGroup, 0},
      {"open to everyone", forOthers, User({kOwn}, {kOwn}), Remedy::None, 0},
      {"root", Dialout(), UserFacts{0, "root", {0}, {0}}, Remedy::None, 0},
      {"named users only", ownerOnly, User({kDialout}, {kDialout}), Remedy::NoGroup, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AccessVerdict a = EvaluateAccess(c.file, c.user);
    EXPECT_EQ(a.remedy, c.remedy);
    if (c.remedy == Remedy::JoinGroup || c.remedy == Remedy::LogInAgain) {
      EXPECT_EQ(a.group, c.group);
    }
  }
  // The users named are those who may both read and write: the owner 0 through the owner's bits
  // and kSeat with 6. kUser has 4 and is left out.
  EXPECT_EQ(EvaluateAccess(ownerOnly, User({}, {})).users, (std::vector<uid_t>{0, kSeat}));
}

TEST(AccessText, NamesTheGroupAndTheRemedy) {
  // A system may lack a group with this number; the text then carries the number, and the
  // expectation follows suit.
  const group* dialout = getgrgid(kDialout);
  const std::string g = dialout != nullptr ? dialout->gr_name : std::to_string(kDialout);
  const UserFacts user = User({}, {});
  AccessVerdict a;
  // A fresh verdict has no remedy to name, so the text is empty.
  EXPECT_EQ(AccessText("/dev/ttyACM0", a, user), "");
  a.remedy = Remedy::JoinGroup;
  a.group = kDialout;
  EXPECT_EQ(AccessText("/dev/ttyACM0", a, user),
            "Kein Zugriff auf /dev/ttyACM0: lesen und schreiben darf die Gruppe " + g +
                ". Abhilfe: sudo usermod -aG " + g + " ich, danach neu anmelden");
  a.remedy = Remedy::LogInAgain;
  EXPECT_EQ(AccessText("/dev/ttyACM0", a, user),
            "Kein Zugriff auf /dev/ttyACM0: Sie sind in der Gruppe " + g +
                ", die es lesen und schreiben darf, aber erst ab der n\xE4"
                "chsten Anmeldung. Abhilfe: neu anmelden");
  a.remedy = Remedy::NoGroup;
  // An id without a name in the user database is shown as its number.
  a.users = {0, 4242424};
  // The path comes in as UTF-8 and goes into the message in a one-byte encoding: C3 BC becomes FC.
  EXPECT_EQ(AccessText("/dev/tty\xC3\xBC", a, user),
            "Kein Zugriff auf /dev/tty\xFC: lesen und schreiben darf nur root, 4242424");
  // Even with no users listed the sentence names root.
  a.users.clear();
  EXPECT_EQ(AccessText("/dev/x", a, user),
            "Kein Zugriff auf /dev/x: lesen und schreiben darf nur root");
}

}  // namespace
}  // namespace zv
