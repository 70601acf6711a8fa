#include "core/Install.h"

#include <sys/stat.h>

#include <limits>

#include "core/Installations.h"
#include "core/Protocol.h"
#include "profile/AtomicFile.h"
#include "profile/RegularFile.h"
#include "text/ByteEscape.h"
#include "text/Cp1252.h"
#include "text/Errors.h"
#include "text/IntParse.h"
#include "text/Messages.h"
#include "text/Text.h"

namespace zv {
namespace {

constexpr std::size_t kCopyBlock = 4096;

// Gives 0 or an error number. The source is opened before the target, and each return ahead of
// Commit lets the AtomicFile go uncommitted, which keeps the old target.
int Copy(const std::string& source, const std::string& target) {
  RegularFile in;
  if (const int e = in.Open(source); e != 0) return e;
  AtomicFile out(target);
  if (const int e = out.Open(); e != 0) return e;
  const int e = in.Read(kCopyBlock, std::numeric_limits<std::size_t>::max(),
                        [&out](std::string_view block) { return out.Write(block); });
  if (e != 0) return e;
  out.SetModificationTime(in.Status().st_mtim);
  // Closing the source comes before Commit so that an error here still leaves the target alone.
  if (const int closed = in.Close(); closed != 0) return closed;
  return out.Commit();
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a dangling link counts as absent and brings no overwrite question.
  return stat(path.c_str(), &st) == 0;
}

std::uint16_t CopyProfile(const std::string& source, const std::string& target) {
  return static_cast<std::uint16_t>(Copy(source, target));
}

// False stands for a cancelled choice, a refused overwrite and a failed copy alike; the caller
// cannot tell them apart.
bool InstallProfile(UserDialogs& dialogs, const std::string& dir, const std::string& target) {
  const std::optional<std::string> source = dialogs.ChooseProfileFile(dir);
  if (!source) return false;
  if (FileExists(target)) {
    std::string question = msg::FileExists;
    question += Utf8ToCp1252(target);  // the path's bytes are UTF-8, the question's text is not
    question += msg::FileExistsTail;
    question += protocol::CR;
    question += msg::Overwrite;
    if (!dialogs.Confirm(question)) return false;
  }
  return CopyProfile(*source, target) == 0;
}

void AskForPort(UserDialogs& dialogs, TSettings& settings,
                const std::function<void(std::int16_t)>& writeCom,
                const std::function<void(std::string_view)>& showFailure) {
  while (settings.Com == 0) {
    // Cancel returns the initial text, which is then read like a typed answer.
    const BoundedText<limits::PortAnswer> answer =
        dialogs.InputBox(msg::PortCaption, msg::PortPrompt, msg::PortInitial);
    const std::optional<std::int32_t> number = ReadInteger(answer);
    if (!number) continue;
    // Set before writing, so a failed write still ends the loop with this number in use; an answer
    // of 0 brings the prompt back.
    settings.Com = static_cast<std::int16_t>(*number);
    try {
      writeCom(settings.Com);
    } catch (const Exception& e) {
      // The profile keeps its old port, so the next start asks again: the user must know.
      showFailure(e.Message());
    }
  }
}

std::string InstallWithoutWindow(const std::string& programDir, const std::string& profilePath) {
  std::string source = programDir;
  if (!source.empty() && source.back() != '/') source += '/';
  source += kShippedProfiles;
  struct stat st {};
  const bool shipped = stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const std::string file = Cp1252ToUtf8(msg::ProfileFilePlaceholder);
  source = shipped ? source + "/" + file : file;
  const std::string target = ShellWord(profilePath);
  return msg::Format(
      Cp1252ToUtf8(msg::InstallWithoutWindow),
      {target, msg::Format(Cp1252ToUtf8(msg::CopyCommand), {ShellWord(source), target})});
}

}  // namespace zv
