#pragma once
#include <string>
#include <string_view>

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

 private:
  int fd_ = -1;
};

// A file that takes the place of a target only when committed: the bytes go to a
// temporary file in the target's directory, which Commit renames over the target. Until
// then the target stays as it was; without Commit the temporary file is removed, so a
// failure never leaves half a file behind. Where the file system allows it the temporary
// file has no name until Commit, so that even a killed process leaves nothing behind.
// The errors are errno values, 0 for success.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file, with the permissions of an existing target.
  int Open();
  // Stores all of data; a write that stores nothing without an error counts as ENOSPC.
  int Write(std::string_view data);
  // The temporary file's descriptor, valid between Open and Commit.
  int Descriptor() const { return fd_.Get(); }
  // Flushes the temporary file to disk, closes it and renames it over the target.
  int Commit();

 private:
  std::string TempPattern() const;
  int GiveName();

  std::string target_;
  std::string temp_;  // the temporary file's name, empty while it has none
  UniqueFd fd_;
};

}  // namespace zv
