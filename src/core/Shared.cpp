/*
 * Defines the program-wide state and binds the profile routines to it. LoadSettings dereferences
 * both list pointers, so the lists must be created and ProfilePath set before it runs.
 */
#include "core/Shared.h"

namespace zv {

TSettings Settings;
std::unique_ptr<TStringList> VariableList;
std::unique_ptr<TStringList> FunctionList;
BoundedText<limits::BatchCommand> BatchCommand;
char BatchMode = 0;
std::int32_t WaitOverride = 0;
std::string ProgramDir;
std::string ProfilePath;
bool CancelRequested = false;

void LoadSettings() { LoadSettingsFrom(ProfilePath, Settings, *VariableList, *FunctionList); }

void WriteProfileInteger(std::string_view section, std::string_view key, std::int16_t value) {
  WriteProfileIntegerTo(ProfilePath, section, key, value);
}

}  // namespace zv
