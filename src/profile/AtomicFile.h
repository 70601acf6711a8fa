#pragma once
#include <time.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zv {

// Owns one open file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes the descriptor held so far and takes fd.
  void Reset(int fd);
  // Closes now; 0 or the errno of close.
  int Close();
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// A file that takes the place of a target only when committed, and stays the file it was:
// same owner, group, permissions and links.
//
// Where that can be kept, the bytes go to a temporary file in the target's directory,
// which Commit renames over the target. Until then the target stays as it was; without
// Commit the temporary file is removed, so a failure never leaves half a file behind.
// Where the file system allows it the temporary file has no name until Commit, so that
// even a killed process leaves nothing behind.
//
// Where a rename would make the target another file (its folder cannot be written, its
// owner, group or permissions cannot be given to a new file, it has further hard links),
// the bytes are held until Commit and then written into the target itself, as careful
// editors do; its room is reserved first, so that a full disk leaves it as it was.
//
// A symbolic link, a dangling one too, is written through to the file it names. The
// errors are errno values, 0 for success.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Opens the temporary file, with the owner, group and permissions of an existing
  // target, or else the target itself.
  int Open();
  // Stores all of data; a write that stores nothing without an error counts as ENOSPC.
  int Write(std::string_view data);
  // The time of last change that Commit gives the file.
  void SetModificationTime(const timespec& time) { mtime_ = time; }
  // Brings the bytes to disk in the target's place.
  int Commit();

 private:
  std::string TempPattern() const;
  int OpenTemporary();
  void DropTemporary();
  int OpenInPlace();
  int GiveName();
  int CommitInPlace();
  void SetTime();

  std::string target_;
  int resolveError_ = 0;
  std::string temp_;  // the temporary file's name, empty while it has none
  UniqueFd fd_;
  bool inPlace_ = false;
  std::string held_;  // the bytes for an in-place write
  std::optional<timespec> mtime_;
};

}  // namespace zv
