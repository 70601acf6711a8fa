/*
 * Finds the device or network address behind a port number and tells who or what else is using a
 * device. FoundPortDevice chooses between the program folder's entry and the built-in port,
 * DescribeDevice follows that path, and PortPin::Kept has the last word, which may put a pinned
 * device in place of the one just found. The living pins form a chain through innermostPin, a
 * plain global without a lock. The other functions compare device or inode numbers instead of
 * paths, so that several names of one device count as the same.
 */
#include "ports/PortDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "profile/AtomicFile.h"

namespace zv {
namespace {

// The target of a symbolic link, of any length; empty when it is none.
std::string ReadLink(const std::string& path, off_t size) {
  // One byte more than the expected length, since readlink cuts silently and writes no final NUL:
  // only a result shorter than the buffer is known to be whole. A size of 12 gives 13 bytes, and a
  // size of 0, which some file systems report, gives 256.
  std::string target(static_cast<std::size_t>(size > 0 ? size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    // The buffer was filled to its end, so the target may be longer, for instance because the link
    // was replaced after its size was taken.
    target.resize(target.size() * 2);
  }
}

struct CloseDir {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

// The whole of a small file such as /proc/consoles, 64 KiB at most; empty when it cannot
// be read. Plain reads: the console check runs at every open of a port, and iostreams
// would bring their stream and locale code into every start.
std::string SmallFileText(const std::string& path) {
  std::string text;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return text;
  char block[4096];
  ssize_t n = 0;
  // A read error ends the loop just as the end of the file does, and what was read until then is
  // returned.
  while (text.size() < 65536 && (n = ::read(fd.Get(), block, sizeof block)) > 0)
    text.append(block, static_cast<std::size_t>(n));
  return text;
}

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    // The last word has no blank after it; the search then gives npos, which min turns into the
    // line's length.
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The process may end between being found and being read; the pid is then still returned, with an
// empty name.
LockHolder Holder(pid_t pid, const std::string& procDir) {
  LockHolder holder{pid, {}};
  std::ifstream comm(procDir + "/" + std::to_string(pid) + "/comm");
  std::getline(comm, holder.name);
  return holder;
}

}  // namespace

std::string RealPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it must be released with
  // free and not with delete.
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string PortEntry(std::string_view programDir, int n) {
  std::string own(programDir);
  if (!own.empty() && own.back() != '/') own += '/';
  return own + "COM" + std::to_string(n);
}

PortDevice DescribeDevice(std::string path) {
  PortDevice d;
  d.path = std::move(path);
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and never report a link.
  if (lstat(d.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    d.target = ReadLink(d.path, st.st_size);
    d.address = ParsePortAddress(d.target);
    // Must come before the dangling test: the target is an address and no file path, so stat would
    // fail on it and a valid binding would pass for a broken link.
    if (d.address) return d;
    struct stat reached {};
    d.dangling = ::stat(d.path.c_str(), &reached) != 0;
  }
  // A plain path that doesn't exist also ends with an empty resolved but keeps dangling false, as
  // that flag is set for links alone.
  if (!d.dangling) d.resolved = RealPath(d.path);
  return d;
}

namespace {

// The innermost pin; a run holds one, so this is a short chain.
PortPin* innermostPin = nullptr;

PortDevice FoundPortDevice(const std::string& own, int n) {
  struct stat st {};
  // lstat makes a dangling COMn count as an entry of its own, so a broken binding is reported as
  // such and doesn't fall back to the built-in port. Without an entry, port 1 is /dev/ttyS0.
  if (lstat(own.c_str(), &st) != 0) return DescribeDevice("/dev/ttyS" + std::to_string(n - 1));
  PortDevice d = DescribeDevice(own);
  d.ownEntry = true;
  return d;
}

// An address and a device never match; two addresses match by their text, two devices by their
// resolved path.
bool SameReach(const PortDevice& a, const PortDevice& b) {
  if (a.address || b.address)
    return a.address && b.address && a.address->Text() == b.address->Text();
  return a.resolved == b.resolved;
}

}  // namespace

PortPin::PortPin(std::string_view programDir, int n)
    : outer_(innermostPin), entry_(n >= 1 ? PortEntry(programDir, n) : std::string()) {
  // Runs before this pin joins the chain, so the lookup is answered by the outer pins alone: a
  // nested pin of the same port takes over the device that the outer one keeps. For n below 1 the
  // entry stays empty, which no PortEntry equals, and the pin changes no answer.
  if (!entry_.empty()) device_ = FindPortDevice(programDir, n);
  innermostPin = this;
}

PortPin::~PortPin() {
  // Puts back the pin that was innermost at construction, which is right only when pins end in
  // reverse order; otherwise the chain would lead to a destroyed one.
  innermostPin = outer_;
}

PortDevice PortPin::Kept(const std::string& entry, PortDevice found) {
  for (const PortPin* pin = innermostPin; pin != nullptr; pin = pin->outer_) {
    // The first pin with this entry decides, and pins further out are not asked.
    if (pin->entry_ != entry) continue;
    const PortDevice& kept = pin->device_;
    if (SameReach(found, kept) || (!kept.address && kept.resolved.empty())) return found;
    if (kept.address) return kept;
    // Described afresh from the kept path, so the answer reflects the device node as it is now,
    // with ownEntry false and the real device as its path.
    return DescribeDevice(kept.resolved);
  }
  return found;
}

PortDevice FindPortDevice(std::string_view programDir, int n) {
  const std::string own = PortEntry(programDir, n);
  return PortPin::Kept(own, FoundPortDevice(own, n));
}

// Compares device numbers, so a console is recognised under whatever link or second node the port
// reaches it.
bool IsSystemConsole(dev_t device, const std::string& consolesFile) {
  for (const char* fixed : {"/dev/console", "/dev/tty0"}) {
    struct stat st {};
    if (::stat(fixed, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
  }
  // Each line names a console and ends in its device number: "ttyS0 -W- (EC p a) 4:64".
  const std::string consoles = SmallFileText(consolesFile);
  std::string_view rest = consoles;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::vector<std::string_view> words = Words(rest.substr(0, end));
    // A last line without a line end has end equal to the size; the min keeps the cut within the
    // view.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (words.empty()) continue;
    // The first word is the name, so a line of one word holds no number; the empty view makes
    // from_chars fail, and the name check below decides.
    const std::string_view last = words.size() > 1 ? words.back() : std::string_view();
    unsigned major = 0;
    unsigned minor = 0;
    const char* const lastEnd = last.data() + last.size();
    const auto [colon, majorError] = std::from_chars(last.data(), lastEnd, major);
    // For "4:64" the first parse stops at the colon with major 4, and the second must use up the
    // rest, 64. A word such as "4:64x" is not taken for a number.
    if (majorError == std::errc() && colon != lastEnd && *colon == ':') {
      const auto [numberEnd, minorError] = std::from_chars(colon + 1, lastEnd, minor);
      if (minorError == std::errc() && numberEnd == lastEnd && makedev(major, minor) == device)
        return true;
    }
    struct stat st {};
    // Second way, by name: "ttyS0" is looked up as /dev/ttyS0, which also covers a line whose
    // number didn't parse.
    if (::stat(("/dev/" + std::string(words.front())).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
        st.st_rdev == device)
      return true;
  }
  return false;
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
    // In "00:05:87" the first two fields are hexadecimal, giving major 0 and minor 5, and the
    // stream is switched back to decimal for inode 87.
    if (!(id >> std::hex >> major >> c1 >> minor >> c2 >> std::dec >> inode) || c1 != ':' ||
        c2 != ':')
      continue;
    // Matches the file system's device and the inode, not the number of a character device, so a
    // lock taken through another node of the same device is not found here. The kernel lists locks
    // that belong to an open file description with pid -1; they name no process and are passed
    // over.
    if (makedev(major, minor) != st.st_dev || inode != st.st_ino || pid <= 0) continue;
    return Holder(static_cast<pid_t>(pid), "/proc");
  }
  return std::nullopt;
}

std::optional<LockHolder> FindOpenHolder(const std::string& path, const std::string& procDir,
                                         pid_t except) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Two nodes with the same number are one character device even when their inodes differ; other
  // files are the same only by file system and inode.
  const auto same = [&st](const struct stat& other) {
    return S_ISCHR(st.st_mode) ? S_ISCHR(other.st_mode) && other.st_rdev == st.st_rdev
                               : other.st_dev == st.st_dev && other.st_ino == st.st_ino;
  };
  const DirHandle proc(opendir(procDir.c_str()));
  if (!proc) return std::nullopt;
  while (const dirent* e = readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Leaves the numbered process folders: "self" converts to 0, and a name with other characters
    // after its digits stops before its end.
    if (pid <= 0 || *end != '\0' || pid == except) continue;
    const std::string fdDir = procDir + "/" + e->d_name + "/fd";
    const DirHandle fds(opendir(fdDir.c_str()));
    if (!fds) continue;  // another user's process
    while (const dirent* f = readdir(fds.get())) {
      if (f->d_name[0] == '.') continue;
      struct stat other {};
      // stat follows the descriptor's link to the open file itself, so the comparison needs no
      // path. A descriptor closed meanwhile just fails and is skipped.
      if (::stat((fdDir + "/" + f->d_name).c_str(), &other) == 0 && same(other))
        return Holder(static_cast<pid_t>(pid), procDir);
    }
  }
  return std::nullopt;
}

bool IsPseudoTerminal(const std::string& path) {
  // The majors of the Unix 98 pseudo-terminal slaves.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
         major(st.st_rdev) <= 143;
}

}  // namespace zv
