// tkcheck: checks TK profiles with the program's own reader and expander.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profile/Profile.h"
#include "text/Cp1252.h"
#include "tkcheck/CheckMessages.h"
#include "tkcheck/Checker.h"
#include "tkcheck/Lister.h"

namespace {

constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kUnreadable = 2;
constexpr int kUsage = 64;  // sysexits' EX_USAGE: the call itself was wrong

// Returns the exit code so that main can report a wrong call and leave in one statement.
int Complain(std::string_view text) {
  std::cerr << "tkcheck: " << zv::Cp1252ToUtf8(text) << '\n' << zv::Cp1252ToUtf8(zv::check::Usage);
  return kUsage;
}

// The profile's text as the reader sees it; none, with the reason on standard error, when
// it cannot be read.
std::optional<zv::ProfileText> ReadText(const std::string& path) {
  zv::ProfileText read = zv::ReadProfileText(path);
  if (read.error != 0) {
    std::cerr << path << ": error: " << zv::Cp1252ToUtf8(zv::check::CannotRead(read.reason))
              << '\n';
    return std::nullopt;
  }
  return read;
}

// Goes through all files even after a failure and returns the gravest result: an unreadable file
// outranks errors, and warnings alone leave 0. Files with errors, unreadable, then with errors
// again give 1, 2 and still 2.
int Check(const std::vector<std::string>& files) {
  int result = kClean;
  for (const std::string& path : files) {
    std::optional<zv::ProfileText> read = ReadText(path);
    if (!read) {
      result = kUnreadable;
      continue;
    }
    for (const zv::check::Finding& f : zv::check::CheckProfile(path, std::move(*read))) {
      std::cout << path << ':' << f.line << (f.error ? ": error: " : ": warning: ")
                << zv::Cp1252ToUtf8(f.text) << '\n';
      // Only a clean result is raised here, so an earlier kUnreadable is not lowered to kErrors.
      if (f.error && result == kClean) result = kErrors;
    }
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool list = false;
  std::vector<std::string> files;
  // Arguments are taken in order and the first that ends the run wins: --help after an unknown
  // option is not reached. --list only sets a flag, so it may stand before or after the file.
  for (const std::string& a : args) {
    if (a == "--help") {
      std::cout << zv::Cp1252ToUtf8(zv::check::Usage);
      return kClean;
    }
    if (a == "--version") {
      std::cout << "tkcheck " TKCHECK_VERSION "\n";
      return kClean;
    }
    if (a == "--list") {
      list = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Complain(zv::check::UnknownOption + a);
    } else {
      // A lone "-" also lands here as a file name, since an option needs at least one character
      // after the dash.
      files.push_back(a);
    }
  }
  if (files.empty()) return Complain(zv::check::NoFile);
  if (!list) return Check(files);
  if (files.size() != 1) return Complain(zv::check::ListOneFile);
  std::optional<zv::ProfileText> read = ReadText(files.front());
  if (!read) return kUnreadable;
  // The text is moved into ini, so read must not be used for it afterwards.
  zv::TIniFile ini(files.front(), std::move(read->text));
  zv::check::ListFunctions(ini, std::cout);
  // ListFunctions returns nothing, so a listing exits with 0 once the profile could be read,
  // whatever the list shows.
  return kClean;
}
