#pragma once
// A chain of folders whose path is longer than PATH_MAX, built and removed folder by
// folder (openat, mkdirat, unlinkat), as no call takes the whole path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::test {

class LongDir {
 public:
  // Below base (an existing folder), at least minLength bytes long.
  explicit LongDir(const std::string& base, std::size_t minLength = PATH_MAX + 100) : path_(base) {
    fds_.push_back(open(base.c_str(), O_DIRECTORY | O_CLOEXEC));
    const char* failed = nullptr;
    while (failed == nullptr && path_.size() < minLength) {
      if (fds_.back() < 0 || mkdirat(fds_.back(), kName.c_str(), 0755) != 0) {
        failed = "mkdirat";
      } else {
        fds_.push_back(openat(fds_.back(), kName.c_str(), O_DIRECTORY | O_CLOEXEC));
        path_ += "/" + kName;
      }
    }
    if (failed == nullptr && fds_.back() < 0) failed = "openat";
    // No destructor runs after a throw from here: what was made goes first.
    if (failed != nullptr) {
      Remove();
      throw std::runtime_error(failed);
    }
  }
  ~LongDir() { Remove(); }
  LongDir(const LongDir&) = delete;
  LongDir& operator=(const LongDir&) = delete;

  const std::string& Path() const { return path_; }  // without a final "/"
  int Fd() const { return fds_.back(); }

  void Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    const int fd = openat(Fd(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    const bool whole =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) close(fd);
    if (!whole) throw std::runtime_error("write " + name);
  }
  bool Exists(const std::string& name) const {
    struct stat st {};
    return fstatat(Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

 private:
  inline static const std::string kName = std::string(200, 'x');

  // Every folder of the chain, deepest first, with the files in it; each descriptor closed.
  void Remove() {
    for (std::size_t level = fds_.size() - 1; level > 0; --level) {
      if (fds_[level] >= 0) {
        RemoveFilesIn(fds_[level]);
        close(fds_[level]);
      }
      unlinkat(fds_[level - 1], kName.c_str(), AT_REMOVEDIR);
    }
    if (fds_[0] >= 0) close(fds_[0]);
  }

  static void RemoveFilesIn(int fd) {
    DIR* dir = fdopendir(dup(fd));
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
      if (e->d_type != DT_DIR) names.emplace_back(e->d_name);
    closedir(dir);
    for (const std::string& n : names) unlinkat(fd, n.c_str(), 0);
  }

  std::string path_;
  std::vector<int> fds_;
};

}  // namespace zv::test
