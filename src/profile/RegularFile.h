#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "profile/AtomicFile.h"

namespace zv {

// A profile-like file opened for reading: a regular file only, opened without blocking,
// so that a pipe or a device at its path never holds the program in open or read.
class RegularFile {
 public:
  // 0 or errno; anything but a regular file is refused with EISDIR or EINVAL.
  int Open(const std::string& path);
  // The file's status as found at Open, also when it refused the path; all zero when
  // nothing could be found there.
  const struct stat& Status() const { return status_; }
  // Hands the bytes to take in blocks of at most blockSize, maxBytes at most in all, until
  // the end of the file. 0, the errno of a read, or the first error that take gives.
  int Read(std::size_t blockSize, std::size_t maxBytes,
           const std::function<int(std::string_view)>& take);
  // Closes now; 0 or the errno of close.
  int Close() { return fd_.Close(); }

 private:
  UniqueFd fd_;
  struct stat status_ {};
};

}  // namespace zv
