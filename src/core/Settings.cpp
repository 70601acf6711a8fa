#include "core/Settings.h"

#include "core/Profile.h"

namespace zv {
namespace {

constexpr const char* kGeneral = "Allgemein";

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
  // A key that is absent keeps the designed default, which TSettings states once.
  const TSettings defaults;
  settings.Name = ini.ReadString(kGeneral, "Name", defaults.Name);
  settings.Com = static_cast<std::int16_t>(ini.ReadInteger(kGeneral, "Com", defaults.Com));
  settings.ModemInit = ini.ReadString(kGeneral, "ModemInit", defaults.ModemInit);
  settings.DialPrefix = ini.ReadString(kGeneral, "DialPrefix", defaults.DialPrefix);
  settings.DialSuffix = ini.ReadString(kGeneral, "DialSuffix", defaults.DialSuffix);
  settings.WaitModemInit = ini.ReadInteger(kGeneral, "WaitModemInit", defaults.WaitModemInit);
  settings.WaitStart = ini.ReadInteger(kGeneral, "WaitStart", defaults.WaitStart);
  settings.WaitComma = ini.ReadInteger(kGeneral, "WaitComma", defaults.WaitComma);
  settings.WaitNumber = ini.ReadInteger(kGeneral, "WaitNumber", defaults.WaitNumber);
  MergeSection(ini, "Variablen", variables);
  MergeSection(ini, "Funktionen", functions);
}

void WriteProfileIntegerTo(const std::string& path, std::string_view section, std::string_view key,
                           std::int16_t value) {
  TIniFile(path).WriteInteger(section, key, value);
}

}  // namespace zv
