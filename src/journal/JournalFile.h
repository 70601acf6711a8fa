#pragma once
// The journal's file: lines appended whole, never through a link. It is opened with
// O_APPEND, so that two programs appending at once (a batch send beside an open window)
// never mix inside a line, and held open between lines; before each group of lines one
// lstat makes sure the name still means the file held, so a journal moved away or
// replaced is opened anew.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/AtomicFile.h"

namespace zv {

// What keeps the journal from being written.
enum class JournalFault : std::uint8_t {
  None,
  Link,       // a symbolic link stands at its name; it is never followed
  Folder,     // a folder stands there
  Fifo,       // a named pipe stands there
  NotAFile,   // a device or a socket stands there
  HardLinks,  // the file has further names, maybe outside the program folder
  System,     // the system refused: error holds why
};

struct JournalError {
  JournalFault fault = JournalFault::None;
  int error = 0;  // the errno of a System fault
  bool Failed() const { return fault != JournalFault::None; }
};

class JournalFile {
 public:
  explicit JournalFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // Appends each line and a line feed, one write() each, in order. A file that is
  // created gets mode 0600. A line that does not fit whole is taken back where no other
  // writer has appended since, so the file never ends in half a line. The first error;
  // the lines after it are not tried.
  JournalError Append(const std::vector<std::string>& lines);
  // Lets the file go; the next Append opens it again.
  void Close() { fd_.Close(); }

 private:
  JournalError Open();
  JournalError Write(const std::string& line);

  std::string path_;
  UniqueFd fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace zv
