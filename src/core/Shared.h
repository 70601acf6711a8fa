#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/StringList.h"
#include "core/Text.h"

// The program-wide state and the routines that work on it.
namespace zv {

extern TSettings Settings;
extern std::unique_ptr<TStringList> VariableList;
extern std::unique_ptr<TStringList> FunctionList;
extern BoundedText<limits::BatchCommand> BatchCommand;
extern char BatchMode;
extern std::int32_t WaitOverride;
extern std::string ProgramDir;   // ends with "/"; a path, never cut
extern std::string ProfilePath;  // ProgramDir + "Dralvent.INI"
extern bool CancelRequested;

// LoadSettingsFrom on ProfilePath with the program-wide settings and lists.
void LoadSettings();
// WriteProfileIntegerTo on ProfilePath.
void WriteProfileInteger(std::string_view section, std::string_view key, std::int16_t value);

}  // namespace zv
