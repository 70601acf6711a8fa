#pragma once
// The program directory: the folder of the path the program was started by, links not
// resolved, so that a symbolic link's folder is an installation of its own. Paths are
// bytes of any length (beyond PATH_MAX as well), never cut and never converted.
#include <optional>
#include <string>

namespace zv {

// What the process was started with; all of it is taken before anything changes it.
struct ProgramStart {
  std::string argv0;
  std::optional<std::string> workingDir;   // none when it cannot be read
  std::optional<std::string> path;         // the PATH variable, none when unset
  std::string selfExe = "/proc/self/exe";  // the running program file
};

// The start's working directory, of any length; none when it cannot be read.
std::optional<std::string> StartWorkingDir();

// The folder, ending with "/": of argv0 when it holds a "/" (made absolute from the
// working directory), else of the first executable regular file of that name on PATH;
// a candidate counts only when it is the running program file (same device and inode).
// Otherwise the folder of selfExe's target; none when no folder can be found.
std::optional<std::string> FindProgramDir(const ProgramStart& start);

}  // namespace zv
