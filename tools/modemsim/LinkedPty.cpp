/*
 * Opens a pseudo-terminal pair, sets up both ends and only then makes the link, so whoever follows
 * the link finds the slave configured. A terminal or link that cannot be made leaves its text in
 * error_.
 */
#include "LinkedPty.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace zv {

LinkedPty::LinkedPty(std::string link, Options options) : link_(std::move(link)) {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    error_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return;
  }
  slaveName_ = name;
  if (options.raw) {
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
  }
  if (options.nonBlocking) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  struct stat st {};
  // lstat sees the link itself, so a dangling one is replaced too; a real file stays and makes
  // symlink fail.
  if (lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link_.c_str());
  if (symlink(name, link_.c_str()) != 0)
    error_ = "cannot link " + link_ + ": " + std::strerror(errno);
}

LinkedPty::~LinkedPty() {
  CloseMaster();
  CloseSlave();
}

void LinkedPty::CloseMaster() {
  if (master_ >= 0) close(master_);
  // Marks it closed, so that the destructor does not close a number in use again.
  master_ = -1;
}

void LinkedPty::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

void LinkedPty::Unlink() const {
  char buf[4096];
  const ssize_t n = readlink(link_.c_str(), buf, sizeof buf - 1);
  if (n > 0 && std::string_view(buf, static_cast<std::size_t>(n)) == slaveName_)
    unlink(link_.c_str());
}

}  // namespace zv
