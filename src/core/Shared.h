#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "profile/Settings.h"
#include "text/StringList.h"
#include "text/Text.h"

// The program-wide state and the routines that work on it. The program has one thread;
// each variable says who writes it, everyone else only reads it.
namespace zv {

// Written by LoadSettings, at start and on each click of a check box of the main
// window (nested inside a run's wait, too); Com also by the port prompt (AskForPort).
extern TSettings Settings;
// Created empty by ParseCommandLine, merged into by LoadSettings only, freed by the main
// window's destructor (FormDestroy).
extern std::unique_ptr<TStringList> VariableList;
extern std::unique_ptr<TStringList> FunctionList;
// Set once by ParseCommandLine, before any window exists.
extern BoundedText<limits::BatchCommand> BatchCommand;
// BatchMode is the upper-cased letter of the last parameter examined ('W' after "-W5",
// 0 without parameters). Batch mode runs when BatchCommand is not empty, and only then
// is BatchMode sure to be 'D' or 'S'.
extern char BatchMode;
extern std::int32_t WaitOverride;
extern std::string ProgramDir;   // ends with "/"; a path, never cut
extern std::string ProfilePath;  // ProgramDir + "Dralvent.INI"
// Cleared by ParseCommandLine and by a run just before it sends; set by every press of
// the run button and by HangUp. Every wait tests it.
extern bool CancelRequested;

// LoadSettingsFrom on ProfilePath with the program-wide settings and lists.
void LoadSettings();
// WriteProfileIntegerTo on ProfilePath.
void WriteProfileInteger(std::string_view section, std::string_view key, std::int16_t value);

}  // namespace zv
