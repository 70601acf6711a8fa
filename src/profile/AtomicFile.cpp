#include "profile/AtomicFile.h"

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

// As the kernel allows in one path.
constexpr int kMaxLinks = 40;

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

// The file that path names through any chain of symbolic links; the last one may point
// to nothing yet. 0 or errno.
int ResolveLinks(std::string& path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == sizeof link) return ENAMETOOLONG;
    const std::string next(link, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return ELOOP;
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

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
  resolveError_ = ResolveLinks(target_);
}

AtomicFile::~AtomicFile() {
  DropTemporary();
}

std::string AtomicFile::TempPattern() const {
  return DirectoryOf(target_) + "/." + BaseNameOf(target_) + ".XXXXXX";
}

int AtomicFile::OpenTemporary() {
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
  return 0;
}

void AtomicFile::DropTemporary() {
  if (inPlace_) return;
  fd_.Close();
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

int AtomicFile::OpenInPlace() {
  // Without blocking: a pipe must not hold the program in open.
  fd_.Reset(open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd_.Valid()) return errno;
  struct stat st {};
  if (fstat(fd_.Get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  inPlace_ = true;
  return 0;
}

int AtomicFile::Open() {
  if (resolveError_ != 0) return resolveError_;
  struct stat st {};
  if (stat(target_.c_str(), &st) != 0) {
    if (const int e = OpenTemporary(); e != 0) return e;
    // A file system that cannot hold permissions (a FAT stick) must not make it fail.
    (void)fchmod(fd_.Get(), 0666 & ~CurrentUmask());
    return 0;
  }
  // A target the user may not write to is not replaced, although the directory would
  // allow the rename.
  if (access(target_.c_str(), W_OK) != 0) return errno;
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) return OpenInPlace();
  if (const int e = OpenTemporary(); e != 0) {
    if (e == EACCES || e == EPERM) return OpenInPlace();
    return e;
  }
  // The owner first: a change of owner clears the set-user-ID bit.
  if (fchown(fd_.Get(), st.st_uid, st.st_gid) == 0 && fchmod(fd_.Get(), st.st_mode & 07777) == 0)
    return 0;
  DropTemporary();
  return OpenInPlace();
}

int AtomicFile::Write(std::string_view data) {
  if (inPlace_) {
    held_.append(data);
    return 0;
  }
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

void AtomicFile::SetTime() {
  if (!mtime_) return;
  const timespec times[2] = {{0, UTIME_OMIT}, *mtime_};
  (void)futimens(fd_.Get(), times);  // a file without the time is still the file
}

int AtomicFile::CommitInPlace() {
  const int fd = fd_.Get();
  const auto size = static_cast<off_t>(held_.size());
  // The room first: a full disk fails here, before a byte of the file has changed.
  if (size > 0 && fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP) return errno;
  std::string_view rest = held_;
  while (!rest.empty()) {
    const auto offset = static_cast<off_t>(held_.size() - rest.size());
    const ssize_t n = pwrite(fd, rest.data(), rest.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (ftruncate(fd, size) != 0) return errno;
  SetTime();
  if (fsync(fd) != 0) return errno;
  return fd_.Close();
}

int AtomicFile::Commit() {
  if (inPlace_) return CommitInPlace();
  SetTime();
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
