/*
 * Opens a path, accepts it only if fstat on the open descriptor shows a regular file, then streams
 * its bytes in blocks to a callback. Read uses the descriptor that Open left, so Open must have
 * returned 0 first.
 */
#include "profile/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zv {

int RegularFile::Open(const std::string& path) {
  fd_.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd_.Valid()) {
    // Saved first, because stat may overwrite errno.
    const int e = errno;
    if (stat(path.c_str(), &status_) != 0) status_ = {};  // a socket, say, refuses open
    return e;
  }
  if (fstat(fd_.Get(), &status_) != 0) return errno;
  if (S_ISDIR(status_.st_mode)) return EISDIR;
  if (!S_ISREG(status_.st_mode)) return EINVAL;
  return 0;
}

int RegularFile::Read(std::size_t blockSize, std::size_t maxBytes,
                      const std::function<int(std::string_view)>& take) {
  std::vector<char> block(blockSize);
  for (std::size_t done = 0; done < maxBytes;) {
    // The cap shrinks the last request: with blockSize 4096 and maxBytes 5000, a full first block
    // leaves 904 to ask for.
    const ssize_t n = read(fd_.Get(), block.data(), std::min(blockSize, maxBytes - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (const int e = take(std::string_view(block.data(), got)); e != 0) return e;
    done += got;
  }
  return 0;
}

}  // namespace zv
