#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "text/StringList.h"
#include "text/Text.h"

namespace zv {

// The sections of a profile that the program reads.
inline constexpr const char* GeneralSection = "Allgemein";
inline constexpr const char* VariablesSection = "Variablen";
inline constexpr const char* FunctionsSection = "Funktionen";
// The key of Allgemein that switches the journal on (1) and off (any other value).
inline constexpr const char* JournalKey = "Protokoll";

// The general settings of the active profile (section Allgemein). The initialisers are
// the designed defaults, the values of keys that are absent from the profile.
struct TSettings {
  BoundedText<limits::SettingsName> Name;
  std::int16_t Com = 1;
  BoundedText<limits::ModemCommand> ModemInit{"AT&FX3"};
  BoundedText<limits::ModemCommand> DialPrefix{"ATDT"};
  BoundedText<limits::ModemCommand> DialSuffix;
  std::int32_t WaitModemInit = 3000;
  std::int32_t WaitStart = 4000;
  std::int32_t WaitComma = 2000;
  std::int32_t WaitNumber = 500;
};

class TIniFile;

// Reads all nine settings from the profile at path and merges its sections Variablen
// and Funktionen into the two lists, which are never cleared. A profile that is missing
// gives the defaults; one that is there but cannot be read fails with "Profil <path>
// kann nicht gelesen werden: <reason>" before anything changes.
void LoadSettingsFrom(const std::string& path, TSettings& settings, TStringList& variables,
                      TStringList& functions);
// The same from a profile reader that may have read the text already.
void LoadSettingsFrom(TIniFile& ini, TSettings& settings, TStringList& variables,
                      TStringList& functions);

// Whether the profile at path switches the journal on: its key Protokoll reads as 1.
bool JournalSwitchedOn(const std::string& path);

// Writes one integer key into the profile at path; fails with "Kann nicht nach %s
// schreiben" when the write fails.
void WriteProfileIntegerTo(const std::string& path, std::string_view section, std::string_view key,
                           std::int16_t value);

}  // namespace zv
