#pragma once
// Ports that do not open, as the package's users meet them: an installation of the
// launcher in a home of the test's own (~/.local/share/zi-virizadered/Standard, its COM1 a
// link to a USB adapter by its id), the adapter's rights as Debian's udev gives them to a
// user outside its group, and the outcomes of the opens that fail.
#include <grp.h>

#include <filesystem>
#include <string>

#include "core/Outcome.h"
#include "modem/StatusText.h"
#include "support/TempDir.h"

namespace zv::test {

inline const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";

class Installation {
 public:
  Installation() : folder_(home_.Path(".local/share/zi-virizadered/Standard")) {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(kById, Com1());
  }
  const std::string& Folder() const { return folder_; }
  std::string Com1() const { return folder_ + "/COM1"; }

 private:
  TempDir home_;
  std::string folder_;
};

// COM1 at device, refused with error.
inline ExchangeOutcome Refused(const std::string& device, int error) {
  ExchangeOutcome o;
  o.port = 1;
  o.device = device;
  o.openErrno = error;
  o.line = "ATE0\r";
  return o;
}

inline gid_t Dialout() {
  const group* g = getgrnam("dialout");
  return g != nullptr ? g->gr_gid : 20;
}

inline std::string GroupNameOf(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

// root:dialout, rw-rw----, and a user in no group but its own.
inline AccessFacts OutsideDialout() {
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

inline PortPlace Place(const std::string& folder) {
  return {folder, 1, [](const std::string&) { return OutsideDialout(); }};
}

// The adapter refused for want of its group.
inline StatusMessage NotInGroup(const Installation& home) {
  return NotOpenedMessage(Refused(kById, EACCES), Place(home.Folder()));
}

// The adapter held by process 23152, flock.
inline StatusMessage HeldByFlock(const Installation& home) {
  ExchangeOutcome o = Refused(kById, EWOULDBLOCK);
  o.holder = LockHolder{23152, "flock"};
  return NotOpenedMessage(o, Place(home.Folder()));
}

// The link to an adapter that is not plugged in.
inline StatusMessage NotPluggedIn(const Installation& home) {
  return NotOpenedMessage(Refused(home.Com1(), ENOENT), Place(home.Folder()));
}

}  // namespace zv::test
