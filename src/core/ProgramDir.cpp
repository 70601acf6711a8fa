#include "core/ProgramDir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "profile/AtomicFile.h"

namespace zv {
namespace {

// stat that follows links, also for a path longer than PATH_MAX: such a path is walked
// folder by folder with openat, as the kernel takes no longer name in one call.
bool StatAnyLength(const std::string& path, struct stat& st) {
  if (path.size() < PATH_MAX) return stat(path.c_str(), &st) == 0;
  if (path.empty() || path[0] != '/') return false;
  UniqueFd dir(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::size_t begin = 1;
  for (;;) {
    if (!dir.Valid()) return false;
    const std::size_t slash = path.find('/', begin);
    const std::string name = path.substr(begin, slash == std::string::npos ? slash : slash - begin);
    if (slash == std::string::npos)
      return fstatat(dir.Get(), name.empty() ? "." : name.c_str(), &st, 0) == 0;
    if (!name.empty()) dir.Reset(openat(dir.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    begin = slash + 1;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

// The path made absolute from the working directory, without resolving anything.
std::optional<std::string> Absolute(std::string path, const std::optional<std::string>& cwd) {
  if (!path.empty() && path[0] == '/') return path;
  if (!cwd) return std::nullopt;
  while (path.starts_with("./")) path.erase(0, 2);
  std::string result = *cwd;
  if (result.empty() || result.back() != '/') result += '/';
  return result + path;
}

// The target of a symbolic link such as /proc/self/exe, of any length.
std::optional<std::string> ReadLink(const std::string& link) {
  for (std::size_t size = 256; size <= (std::size_t{1} << 24); size *= 2) {
    std::string buffer(size, '\0');
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
  }
  return std::nullopt;
}

// The first executable regular file of that name on PATH; an empty entry is the
// working directory, as shells take it.
std::optional<std::string> FindOnPath(const ProgramStart& start) {
  const std::string& path = *start.path;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t colon = path.find(':', begin);
    std::string entry = path.substr(begin, colon == std::string::npos ? colon : colon - begin);
    if (entry.empty()) entry.push_back('.');  // not = ".": GCC 12 warns falsely (-Wrestrict) at -O2
    if (entry.back() != '/') entry += '/';
    struct stat st {};
    if (const auto candidate = Absolute(entry + start.argv0, start.workingDir);
        candidate && StatAnyLength(*candidate, st) && S_ISREG(st.st_mode) &&
        (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
      return candidate;
    if (colon == std::string::npos) return std::nullopt;
    begin = colon + 1;
  }
}

}  // namespace

std::optional<std::string> StartWorkingDir() {
  // glibc's getcwd with no buffer of its own also finds a folder beyond PATH_MAX.
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd || cwd.get()[0] != '/') return std::nullopt;
  return std::string(cwd.get());
}

std::optional<std::string> FindProgramDir(const ProgramStart& start) {
  std::optional<std::string> started;
  if (start.argv0.find('/') != std::string::npos)
    started = Absolute(start.argv0, start.workingDir);
  else if (!start.argv0.empty() && start.path)
    started = FindOnPath(start);

  struct stat self {};
  const bool selfKnown = stat(start.selfExe.c_str(), &self) == 0;
  struct stat st {};
  // Without /proc nothing can be compared; the started path is taken as it is.
  if (started && StatAnyLength(*started, st) && (!selfKnown || SameFile(st, self)))
    return FolderOf(*started);
  const auto target = ReadLink(start.selfExe);
  if (!target || target->empty() || (*target)[0] != '/') return std::nullopt;
  return FolderOf(*target);
}

}  // namespace zv
