#pragma once
// Runs part of a test as the user nobody, in a child process: the tests run as root, and
// a folder or a file that root may write but another user may not needs a real second user.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "profile/AtomicFile.h"

namespace zv::test {

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

// The user nobody with the group nogroup; nothing where the tests do not run as root.
inline std::optional<OtherUser> Nobody() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* user = getpwnam("nobody");
  const group* grp = getgrnam("nogroup");
  if (user == nullptr || grp == nullptr) return std::nullopt;
  return OtherUser{user->pw_uid, grp->gr_gid};
}

// What body gives when it runs as who, with no supplementary groups; nothing when the
// child could not become who or did not end normally.
inline std::optional<std::string> RunAs(const OtherUser& who,
                                        const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    readEnd.Close();
    if (setgroups(0, nullptr) != 0 || setresgid(who.gid, who.gid, who.gid) != 0 ||
        setresuid(who.uid, who.uid, who.uid) != 0)
      _exit(1);
    const std::string result = body();
    const bool sent =
        write(writeEnd.Get(), result.data(), result.size()) == static_cast<ssize_t>(result.size());
    _exit(sent ? 0 : 1);
  }
  writeEnd.Close();
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(readEnd.Get(), buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return result;
}

}  // namespace zv::test
