/*
 * Sorts the launcher's command line from left to right into a LauncherCall. Options collect in it
 * until the first mistake, help or version, which returns a fresh call instead, so nothing
 * gathered before it is acted on. A refusal carries views into the parameters, so their text must
 * outlive the call. When a binding value is missing, the reader calls itself on the remaining
 * parameters to find a name for the example.
 */
#include "launcher/LauncherOptions.h"

#include <optional>

#include "text/Ascii.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv::launcher {
namespace {

constexpr std::string_view kInstallationOption = "--anlage";
constexpr std::string_view kBindingOption = "--anschluss";
constexpr std::string_view kEndOfOptions = "--";

// "-anlage=Keller" or "/Anschluss": one of the options written as one of the program's
// switches, which the program would ignore and then run the installation Standard.
bool IsOptionWithOneDash(std::string_view p) {
  if (p.size() < 2 || (p[0] != '-' && p[0] != '/') || p[1] == '-') return false;
  // Without a "=", find gives npos and the length stays huge, so substr takes the rest;
  // "-anlage=Keller" has it at 7 and yields six characters, "anlage".
  const std::string_view name = p.substr(1, p.find('=') - 1);
  return SameTextAscii(name, kInstallationOption.substr(2)) ||
         SameTextAscii(name, kBindingOption.substr(2));
}

LauncherCall Answered(LauncherCall::Action action) {
  LauncherCall call;
  call.action = action;
  return call;
}

LauncherCall Refused(const char* message, std::vector<std::string_view> subjects) {
  LauncherCall call;
  call.action = LauncherCall::Action::Refuse;
  call.refusal = message;
  call.subjects = std::move(subjects);
  return call;
}

// The example follows the installation, also one named after the option.
LauncherCall BindingMissing(const LauncherCall& before, const std::vector<std::string_view>& rest) {
  // The rest is shorter by at least the option itself, so this recursion ends. For "--anschluss
  // --anlage=Keller" it yields Keller; when the rest is refused or asks for help, the name read
  // before the option is used.
  const LauncherCall after = ReadLauncherOptions(rest);
  const bool namedAfter =
      after.action == LauncherCall::Action::Start && after.installation != kDefaultInstallation;
  LauncherCall call = Refused(msg::LauncherBindingMissing, {});
  call.example = LauncherCommand(namedAfter ? after.installation : before.installation) +
                 Cp1252ToUtf8(msg::LauncherBindingExample);
  return call;
}

}  // namespace

// The length 2 keeps the NUL in the searched set; a plain literal would end at the slash.
bool IsSafeInstallationName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

LauncherCall ReadLauncherOptions(const std::vector<std::string_view>& params) {
  LauncherCall call;
  // Kept apart from call.installation, which starts with the default: naming the default and then
  // another is thus still caught as two names, while the same name twice passes.
  std::optional<std::string_view> named;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string_view p = params[i];
    if (p == kEndOfOptions) {
      call.programArguments.insert(call.programArguments.end(), params.begin() + i + 1,
                                   params.end());
      break;
    }
    if (p == "--help" || p == "-h") return Answered(LauncherCall::Action::Usage);
    if (p == "--version") return Answered(LauncherCall::Action::Version);
    if (p == kBindingOption || (p.starts_with(kBindingOption) && p[kBindingOption.size()] == '=')) {
      std::string_view value;
      if (p == kBindingOption) {
        if (i + 1 == params.size() || params[i + 1].starts_with("-"))
          return BindingMissing(call, {params.begin() + i + 1, params.end()});
        value = params[++i];
      } else {
        // Cuts at the first "=" alone: "--anschluss=2=/dev/ttyS0" leaves "2=/dev/ttyS0".
        value = p.substr(kBindingOption.size() + 1);
      }
      const std::optional<BindRequest> request = ReadBindRequest(value);
      if (!request) return Refused(msg::LauncherBadBinding, {value});
      call.bindings.push_back(*request);
      continue;
    }
    if (p.starts_with("--")) {
      std::string_view name;
      if (p == kInstallationOption) {
        // A following option means the name was forgotten; "--anlage=-x" names "-x".
        if (i + 1 == params.size() || params[i + 1].starts_with("-"))
          return Refused(msg::LauncherNameMissing, {});
        name = params[++i];
      } else if (p.starts_with(kInstallationOption) && p[kInstallationOption.size()] == '=') {
        name = p.substr(kInstallationOption.size() + 1);
      } else {
        return Refused(msg::LauncherUnknownOption, {p});
      }
      if (!IsSafeInstallationName(name)) return Refused(msg::LauncherBadName, {name});
      if (named && name != *named) return Refused(msg::LauncherTwoNames, {*named, name});
      call.installation = name;
      named = name;
      continue;
    }
    if (IsOptionWithOneDash(p)) return Refused(msg::LauncherOptionWithOneDash, {p});
    call.programArguments.emplace_back(p);
  }
  return call;
}

}  // namespace zv::launcher
