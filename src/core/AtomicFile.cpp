#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

namespace zv {
namespace {

// A symbolic link is replaced through the file it points to, so the link survives.
std::string ResolveTarget(const std::string& target) {
  struct stat st {};
  if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char resolved[PATH_MAX];
  if (realpath(target.c_str(), resolved) == nullptr) return target;
  return resolved;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

UniqueFd::~UniqueFd() {
  Close();
}

void UniqueFd::Reset(int fd) {
  Close();
  fd_ = fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  const int rc = close(std::exchange(fd_, -1));
  return rc == 0 ? 0 : errno;
}

AtomicFile::AtomicFile(const std::string& target) : target_(ResolveTarget(target)) {}

AtomicFile::~AtomicFile() {
  if (!temp_.empty()) {
    fd_.Close();
    unlink(temp_.c_str());
  }
}

std::string AtomicFile::TempPattern() const {
  return DirectoryOf(target_) + "/." + BaseNameOf(target_) + ".XXXXXX";
}

int AtomicFile::Open() {
  // A target the user may not write to is not replaced, although the directory would
  // allow the rename.
  if (access(target_.c_str(), F_OK) == 0 && access(target_.c_str(), W_OK) != 0) return errno;
  // The unnamed file gets its name through /proc at the commit; without /proc it has one
  // from the start.
  int fd = access("/proc/self/fd", X_OK) == 0
               ? open(DirectoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
               : -1;
  if (fd < 0) {
    std::string pattern = TempPattern();
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    temp_ = pattern;
  }
  fd_.Reset(fd);
  // Permissions are kept where the file system allows it; one that cannot hold them
  // (a FAT stick) must not make the write fail.
  struct stat st {};
  if (stat(target_.c_str(), &st) == 0) {
    (void)fchmod(fd, st.st_mode & 07777);
    (void)fchown(fd, st.st_uid, st.st_gid);
  } else {
    (void)fchmod(fd, 0666 & ~CurrentUmask());
  }
  return 0;
}

int AtomicFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd_.Get(), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Links the unnamed temporary file under a fresh name beside the target; no file exists
// under that name before the link.
int AtomicFile::GiveName() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempPattern();
    name.resize(name.size() - 6);
    for (int k = 0; k < 6; ++k) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int AtomicFile::Commit() {
  if (fsync(fd_.Get()) != 0) return errno;
  if (temp_.empty()) {
    if (const int e = GiveName(); e != 0) return e;
  }
  if (const int e = fd_.Close(); e != 0) return e;
  if (rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  temp_.clear();
  // The rename itself reaches the disk with the directory.
  UniqueFd dir(open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) (void)fsync(dir.Get());
  return 0;
}

}  // namespace zv
