#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/Text.h"

namespace zv {

struct CommandLine {
  BoundedText<limits::BatchCommand> BatchCommand;
  char BatchMode = 0;
  std::int32_t WaitOverride = 0;
};

// The program's parameters from the process's arguments: an argument is split at
// blanks and control characters (codes up to 32), as the parameters of a command line
// are; an empty argument stays one empty parameter.
std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments);

// Reads the parameters after the program's name; fails with "Unbekannter Befehl:"
// and the rejected parameter.
CommandLine ParseParameters(const std::vector<std::string>& params);

// The start-up's first stage: the command line into BatchCommand, BatchMode and
// WaitOverride, the two empty lists, CancelRequested false, ProgramDir and ProfilePath
// from the program directory (FindProgramDir); fails when there is none.
void ParseCommandLine(const std::vector<std::string>& params,
                      const std::optional<std::string>& programDir);

}  // namespace zv
