#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Text.h"

namespace zv {

struct CommandLine {
  BoundedText<limits::BatchCommand> BatchCommand;
  char BatchMode = 0;
  std::int32_t WaitOverride = 0;
};

// Reads the parameters after the program's name; fails with "Unbekannter Befehl:"
// and the rejected parameter.
CommandLine ParseParameters(const std::vector<std::string>& params);

// The start-up's first stage: the command line into BatchCommand, BatchMode and
// WaitOverride, the two empty lists, CancelRequested false, ProgramDir and ProfilePath
// from the program file's path.
void ParseCommandLine(const std::vector<std::string>& params, const std::string& programPath);

}  // namespace zv
