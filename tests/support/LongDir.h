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
    const std::string name(200, 'x');
    while (path_.size() < minLength) {
      if (fds_.back() < 0 || mkdirat(fds_.back(), name.c_str(), 0755) != 0)
        throw std::runtime_error("mkdirat");
      fds_.push_back(openat(fds_.back(), name.c_str(), O_DIRECTORY | O_CLOEXEC));
      path_ += "/" + name;
    }
    if (fds_.back() < 0) throw std::runtime_error("openat");
  }
  ~LongDir() {
    for (std::size_t level = fds_.size() - 1; level > 0; --level) {
      RemoveFilesIn(fds_[level]);
      close(fds_[level]);
      unlinkat(fds_[level - 1], std::string(200, 'x').c_str(), AT_REMOVEDIR);
    }
    close(fds_[0]);
  }
  LongDir(const LongDir&) = delete;
  LongDir& operator=(const LongDir&) = delete;

  const std::string& Path() const { return path_; }  // without a final "/"
  int Fd() const { return fds_.back(); }

  void Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    const int fd = openat(Fd(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write " + name);
    close(fd);
  }
  bool Exists(const std::string& name) const {
    struct stat st {};
    return fstatat(Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

 private:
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
