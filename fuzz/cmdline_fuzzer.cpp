// The command line: the input split at NUL bytes is the list of arguments, read as they
// are and through SplitParameters, as start-up does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Targets.h"
#include "core/CommandLine.h"
#include "core/Protocol.h"
#include "core/Shared.h"
#include "text/Errors.h"
#include "text/Limits.h"
#include "text/Messages.h"

namespace zv::fuzz::cmdline {
namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// An empty input gives no argument at all. Otherwise n NUL bytes give n + 1 parts, so "a\0\0b"
// becomes "a", "" and "b", and a NUL at the end leaves an empty last argument.
std::vector<std::string> SplitAtNul(std::string_view input) {
  std::vector<std::string> parts;
  if (input.empty()) return parts;
  for (std::size_t begin = 0;;) {
    const auto nul = input.find('\0', begin);
    // Without a further NUL, nul is npos and the length stays huge; substr cuts it at the end of
    // the input.
    parts.emplace_back(input.substr(begin, nul - begin));
    if (nul == std::string_view::npos) break;
    begin = nul + 1;
  }
  return parts;
}

// Blanks and control characters separate parameters and vanish; an empty argument stays
// one empty parameter.
void CheckSplit(const std::vector<std::string>& arguments, const std::vector<std::string>& params) {
  // Only the joined bytes and the number of empty items are compared, so this does not check where
  // one parameter ends and the next begins.
  std::string argumentBytes, paramBytes;
  std::size_t emptyArguments = 0, emptyParams = 0;
  for (const std::string& a : arguments) {
    if (a.empty()) ++emptyArguments;
    // The cast matters where char is signed: bytes from 128 up would be negative and pass for
    // blanks.
    for (const char c : a)
      if (static_cast<unsigned char>(c) > 32) argumentBytes.push_back(c);
  }
  for (const std::string& p : params) {
    if (p.empty()) ++emptyParams;
    for (const char c : p)
      Require(static_cast<unsigned char>(c) > 32, "a blank inside a parameter");
    paramBytes += p;
  }
  Require(paramBytes == argumentBytes, "splitting lost or added characters");
  // An argument made of blanks alone is not empty, so it must leave no parameter behind, not even
  // an empty one.
  Require(emptyParams == emptyArguments, "empty parameters differ from empty arguments");
}

// A result or "Unbekannter Befehl:" and one of the parameters; a batch command only after
// a D or S parameter, as the start of what follows it, at most 80 characters.
void CheckParse(const std::vector<std::string>& params) {
  CommandLine cl;
  try {
    cl = ParseParameters(params);
  } catch (const Exception& e) {
    const std::string_view prefix = msg::UnknownCommand;
    Require(e.Message().substr(0, prefix.size()) == prefix,
            "an error that is not \"Unbekannter Befehl:\"");
    const std::string rejected = e.Message().substr(prefix.size());
    bool known = false;
    // With an empty list known stays false, so an error raised for no parameters at all breaks the
    // invariant.
    for (const std::string& p : params) known = known || p == rejected;
    Require(known, "the rejected parameter is none of the parameters");
    return;
  } catch (...) {
    Fail("ParseParameters threw something other than zv::Exception");
  }
  Require(cl.BatchCommand.size() <= limits::BatchCommand, "BatchCommand longer than 80");
  // Without a batch command there is nothing to explain, and BatchMode is not checked.
  if (cl.BatchCommand.empty()) return;
  Require(cl.BatchMode == 'D' || cl.BatchMode == 'S', "a batch command without mode D or S");
  bool explained = false;
  // Several parameters may begin with the mode's letter, so each is tried until one explains the
  // command. Only the first character counts, in either case. What follows is joined without
  // separators: "d", "1", "2" gives mode D and the command "12".
  for (std::size_t n = 0; n < params.size() && !explained; ++n) {
    if (params[n].empty() || Upper(params[n][0]) != cl.BatchMode) continue;
    std::string rest;
    for (std::size_t k = n + 1; k < params.size(); ++k) rest += params[k];
    explained = rest.substr(0, limits::BatchCommand) == cl.BatchCommand.str();
  }
  Require(explained, "BatchCommand is not what follows a D or S parameter");
}

// ParseCommandLine stores what ParseParameters gives, two empty lists and the paths.
void CheckCommandLine(const std::vector<std::string>& params, const std::string& programDir) {
  CommandLine cl;
  try {
    cl = ParseParameters(params);
  } catch (const Exception&) {
    // Rejected parameters end the check here; CheckParse has already looked at their error.
    return;
  }
  // Set beforehand, so that the later check proves ParseCommandLine clears the flag and does not
  // merely find it false.
  CancelRequested = true;
  ParseCommandLine(params, programDir);
  Require(BatchCommand.str() == cl.BatchCommand.str() && BatchMode == cl.BatchMode &&
              WaitOverride == cl.WaitOverride,
          "ParseCommandLine stored another result than ParseParameters gives");
  Require(VariableList && VariableList->Count() == 0 && FunctionList && FunctionList->Count() == 0,
          "ParseCommandLine did not start with two empty lists");
  Require(!CancelRequested, "ParseCommandLine left CancelRequested set");
  // The path is a plain concatenation, so programDir has to end in a slash, as both directories
  // passed by FuzzOne do.
  Require(ProfilePath == ProgramDir + protocol::ProfileFileName,
          "ProfilePath is not in ProgramDir");
  Require(ProgramDir == programDir, "ProgramDir is not the program's directory");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments =
      SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  // The unsplit arguments are parsed too, so the parser also meets parameters that hold blanks and
  // control characters.
  CheckParse(arguments);
  const std::vector<std::string> params = SplitParameters(arguments);
  CheckSplit(arguments, params);
  CheckParse(params);
  // The parity of the input's size picks the directory, so the same input always gets the same
  // one: a path with a blank in it, or the root.
  CheckCommandLine(params, size % 2 == 0 ? "/opt/zv/Anlage 1/" : "/");
  return 0;
}

}  // namespace zv::fuzz::cmdline
