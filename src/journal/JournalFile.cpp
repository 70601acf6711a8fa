#include "journal/JournalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zv {
namespace {

JournalError Fault(JournalFault fault, int error = 0) {
  return {fault, error};
}

// What stands at path when the open failed with error.
JournalError WhyNotOpened(const std::string& path, int error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Fault(JournalFault::Link);
    if (S_ISDIR(st.st_mode)) return Fault(JournalFault::Folder);
    if (S_ISFIFO(st.st_mode)) return Fault(JournalFault::Fifo);
    if (!S_ISREG(st.st_mode)) return Fault(JournalFault::NotAFile);
  }
  return Fault(JournalFault::System, error);
}

}  // namespace

JournalError JournalFile::Append(const std::vector<std::string>& lines) {
  if (fd_.Valid()) {
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) fd_.Close();
  }
  if (!fd_.Valid()) {
    const JournalError opened = Open();
    if (opened.Failed()) return opened;
  }
  for (const std::string& line : lines) {
    const JournalError written = Write(line);
    if (written.Failed()) return written;
  }
  return {};
}

JournalError JournalFile::Open() {
  // Not blocking: a named pipe without a reader is refused at once instead of holding the
  // run in open.
  const int fd =
      ::open(path_.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return WhyNotOpened(path_, errno);
  UniqueFd file(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0) return Fault(JournalFault::System, errno);
  if (S_ISFIFO(st.st_mode)) return Fault(JournalFault::Fifo);
  if (!S_ISREG(st.st_mode)) return Fault(JournalFault::NotAFile);
  if (st.st_nlink > 1) return Fault(JournalFault::HardLinks);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  fd_.Reset(file.Release());
  return {};
}

JournalError JournalFile::Write(const std::string& line) {
  std::string bytes;
  bytes.reserve(line.size() + 1);
  bytes += line;
  bytes += '\n';
  const ssize_t n = ::write(fd_.Get(), bytes.data(), bytes.size());
  if (n == static_cast<ssize_t>(bytes.size())) return {};
  if (n < 0) return Fault(JournalFault::System, errno);
  // A short write: the space ran out (a full disk, a size limit). The rest would not fit
  // either, and its write names the reason.
  std::size_t done = static_cast<std::size_t>(n);
  int error = ENOSPC;
  while (done < bytes.size()) {
    const ssize_t more = ::write(fd_.Get(), bytes.data() + done, bytes.size() - done);
    if (more <= 0) {
      if (more < 0) error = errno;
      break;
    }
    done += static_cast<std::size_t>(more);
  }
  if (done == bytes.size()) return {};
  const off_t end = lseek(fd_.Get(), 0, SEEK_CUR);
  struct stat st {};
  if (end >= 0 && fstat(fd_.Get(), &st) == 0 && st.st_size == end) {
    [[maybe_unused]] const int cut = ftruncate(fd_.Get(), end - static_cast<off_t>(done));
  }
  return Fault(JournalFault::System, error);
}

}  // namespace zv
