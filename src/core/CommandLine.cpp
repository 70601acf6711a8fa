#include "core/CommandLine.h"

#include "core/Protocol.h"
#include "core/Shared.h"
#include "text/Ascii.h"
#include "text/Errors.h"
#include "text/IntParse.h"
#include "text/Messages.h"

namespace zv {

std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments) {
  std::vector<std::string> params;
  for (const std::string& arg : arguments) {
    if (arg.empty()) {
      params.emplace_back();
      continue;
    }
    std::string piece;
    for (char c : arg) {
      // The cast keeps bytes from 0x80 on out of this test where char is signed. An argument of
      // blanks alone yields no parameter, unlike an empty one.
      if (static_cast<unsigned char>(c) <= 32) {
        if (!piece.empty()) params.push_back(piece);
        piece.clear();
      } else {
        piece.push_back(c);
      }
    }
    if (!piece.empty()) params.push_back(piece);
  }
  return params;
}

CommandLine ParseParameters(const std::vector<std::string>& params) {
  CommandLine result;
  for (std::size_t n = 0; n < params.size(); ++n) {
    std::string p = params[n].substr(0, limits::Parameter);
    // Gives p[0] something to read; the NUL matches no command, so an empty parameter is rejected
    // below.
    if (p.empty()) p.assign(1, '\0');
    result.BatchMode = UpperAscii(p[0]);
    if (result.BatchMode == '-' || result.BatchMode == '/') {
      if (p.size() < 2) continue;
      // A switch leaves its letter in BatchMode until a later parameter replaces it.
      result.BatchMode = UpperAscii(p[1]);
      if (result.BatchMode == 'W') {
        const std::string number = p.substr(2, limits::WaitSwitchNumber);
        // "-W5" gives 5000 ms; the product wraps in unsigned arithmetic, and an unreadable number
        // keeps the earlier value.
        if (const auto seconds = ReadInteger(number))
          result.WaitOverride =
              static_cast<std::int32_t>(static_cast<std::uint32_t>(*seconds) * 1000u);
      }
      continue;
    }
    if (result.BatchMode == 'D' || result.BatchMode == 'S') {
      // The rest is joined without blanks and no longer read as switches: D 0800 123 gives
      // 0800123.
      for (std::size_t k = n + 1; k < params.size(); ++k) result.BatchCommand += params[k];
      break;
    }
    std::string message = msg::UnknownCommand;
    message += params[n];
    throw Exception(message);
  }
  return result;
}

void ParseCommandLine(const std::vector<std::string>& params,
                      const std::optional<std::string>& programDir) {
  const CommandLine cl = ParseParameters(params);
  BatchCommand = cl.BatchCommand;
  BatchMode = cl.BatchMode;
  WaitOverride = cl.WaitOverride;
  VariableList = std::make_unique<TStringList>();
  FunctionList = std::make_unique<TStringList>();
  CancelRequested = false;
  // Never the working directory instead: its profile and ports belong to no installation.
  if (!programDir) throw Exception(msg::NoProgramDir);
  ProgramDir = *programDir;
  ProfilePath = ProgramDir + protocol::ProfileFileName;
}

}  // namespace zv
