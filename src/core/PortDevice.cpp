/*
 * Finds the device file behind a port number and a process that holds it. FindPortDevice chooses
 * the path and DescribeDevice follows its links. The two holder searches are independent of each
 * other: one reads a table of locks, the other walks the open descriptors of each process it may
 * look into. Both compare file identities from stat, not names, so a link and its target count as
 * the same, and both stop at the first match.
 */
#include "core/PortDevice.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

namespace zv {
namespace {

// The target of a symbolic link, of any length; empty when it is none.
std::string ReadLink(const std::string& path, off_t size) {
  // readlink neither terminates the target nor reports that it was cut. One byte more than the
  // expected length makes n < size the proof that all of it arrived; a full buffer is doubled and
  // read again.
  std::string target(static_cast<std::size_t>(size > 0 ? size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which the unique_ptr frees; a failure gives
  // an empty string.
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

struct CloseDir {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

// When comm cannot be read, the holder still has its pid, with an empty name.
LockHolder Holder(pid_t pid, const std::string& procDir) {
  LockHolder holder{pid, {}};
  std::ifstream comm(procDir + "/" + std::to_string(pid) + "/comm");
  std::getline(comm, holder.name);
  return holder;
}

}  // namespace

PortDevice DescribeDevice(std::string path) {
  PortDevice d;
  d.path = std::move(path);
  struct stat st {};
  if (lstat(d.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    d.target = ReadLink(d.path, st.st_size);
    struct stat reached {};
    // lstat saw the link itself, while stat follows it, so a failure here means that the target
    // cannot be reached.
    d.dangling = ::stat(d.path.c_str(), &reached) != 0;
  }
  if (!d.dangling) d.resolved = RealPath(d.path);
  return d;
}

PortDevice FindPortDevice(std::string_view programDir, int n) {
  std::string own(programDir);
  if (!own.empty() && own.back() != '/') own += '/';
  own += "COM" + std::to_string(n);
  struct stat st {};
  // lstat rather than stat: a dangling COM link still counts as the folder's own entry and is
  // reported as such, instead of giving way to the system's port. Without an entry, port 1 is
  // /dev/ttyS0.
  if (lstat(own.c_str(), &st) != 0) return DescribeDevice("/dev/ttyS" + std::to_string(n - 1));
  PortDevice d = DescribeDevice(std::move(own));
  d.ownEntry = true;
  return d;
}

std::optional<LockHolder> FindLockHolder(const std::string& path, const std::string& locksFile) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF": the pid, then the file's device in
  // hexadecimal and its inode.
  std::ifstream in(locksFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(words >> number >> kind)) continue;
    if (kind == "->") continue;  // a process waiting for the lock above, not holding it
    if (!(words >> mode >> access >> pid >> file)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    char c1 = 0, c2 = 0;
    std::istringstream id(file);
    // "00:05:87" reads as major 0 and minor 5 in hexadecimal; the stream must go back to decimal
    // for inode 87.
    if (!(id >> std::hex >> major >> c1 >> minor >> c2 >> std::dec >> inode) || c1 != ':' ||
        c2 != ':')
      continue;
    if (makedev(major, minor) != st.st_dev || inode != st.st_ino || pid <= 0) continue;
    return Holder(static_cast<pid_t>(pid), "/proc");
  }
  return std::nullopt;
}

std::optional<LockHolder> FindOpenHolder(const std::string& path, const std::string& procDir) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Character devices are compared by device number, so that two nodes for one device match; other
  // files are compared by file system and inode.
  const auto same = [&st](const struct stat& other) {
    return S_ISCHR(st.st_mode) ? S_ISCHR(other.st_mode) && other.st_rdev == st.st_rdev
                               : other.st_dev == st.st_dev && other.st_ino == st.st_ino;
  };
  const DirHandle proc(opendir(procDir.c_str()));
  if (!proc) return std::nullopt;
  while (const dirent* e = readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Only names that are a positive number throughout are processes; strtol gives 0 for an entry
    // such as "self".
    if (pid <= 0 || *end != '\0') continue;
    const std::string fdDir = procDir + "/" + e->d_name + "/fd";
    const DirHandle fds(opendir(fdDir.c_str()));
    if (!fds) continue;  // another user's process
    while (const dirent* f = readdir(fds.get())) {
      if (f->d_name[0] == '.') continue;
      struct stat other {};
      // stat follows the descriptor's link to the open file. A descriptor closed in the meantime
      // fails here and is passed over.
      if (::stat((fdDir + "/" + f->d_name).c_str(), &other) == 0 && same(other))
        return Holder(static_cast<pid_t>(pid), procDir);
    }
  }
  return std::nullopt;
}

}  // namespace zv
