#include "profile/Settings.h"

#include "profile/Profile.h"

namespace zv {
namespace {

// Values[key] := value for every key of the section, in file order; the list keeps
// what it had, so entries of keys gone from the file stay.
void MergeSection(TIniFile& ini, std::string_view section, TStringList& list) {
  for (const std::string& key : ini.ReadSectionKeys(section))
    list.SetValue(key, ini.ReadString(section, key, ""));
}

}  // namespace

void LoadSettingsFrom(const std::string& path, TSettings& settings, TStringList& variables,
                      TStringList& functions) {
  TIniFile ini(path);
  LoadSettingsFrom(ini, settings, variables, functions);
}

void LoadSettingsFrom(TIniFile& ini, TSettings& settings, TStringList& variables,
                      TStringList& functions) {
  // A key that is absent keeps the designed default, which TSettings states once.
  const TSettings defaults;
  settings.Name = ini.ReadString(GeneralSection, "Name", defaults.Name);
  settings.Com = static_cast<std::int16_t>(ini.ReadInteger(GeneralSection, "Com", defaults.Com));
  settings.ModemInit = ini.ReadString(GeneralSection, "ModemInit", defaults.ModemInit);
  settings.DialPrefix = ini.ReadString(GeneralSection, "DialPrefix", defaults.DialPrefix);
  settings.DialSuffix = ini.ReadString(GeneralSection, "DialSuffix", defaults.DialSuffix);
  settings.WaitModemInit = ini.ReadInteger(GeneralSection, "WaitModemInit", defaults.WaitModemInit);
  settings.WaitStart = ini.ReadInteger(GeneralSection, "WaitStart", defaults.WaitStart);
  settings.WaitComma = ini.ReadInteger(GeneralSection, "WaitComma", defaults.WaitComma);
  settings.WaitNumber = ini.ReadInteger(GeneralSection, "WaitNumber", defaults.WaitNumber);
  MergeSection(ini, VariablesSection, variables);
  MergeSection(ini, FunctionsSection, functions);
}

bool JournalSwitchedOn(const std::string& path) {
  // Off unless asked for: dial lines may hold a PBX's programming PIN.
  return TIniFile(path).ReadInteger(GeneralSection, JournalKey, 0) == 1;
}

void WriteProfileIntegerTo(const std::string& path, std::string_view section, std::string_view key,
                           std::int16_t value) {
  TIniFile(path).WriteInteger(section, key, value);
}

}  // namespace zv
