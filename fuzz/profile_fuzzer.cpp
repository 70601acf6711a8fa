// The profile reader and writer on arbitrary bytes. The input is a profile; its second half
// is a second profile merged into the same lists; then Com is written into a copy of the
// first and read back.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Targets.h"
#include "profile/Profile.h"
#include "profile/Settings.h"
#include "text/Limits.h"
#include "text/StringList.h"

namespace zv::fuzz::profile {
namespace {

// One directory per process in $TMPDIR, else on tmpfs where there is one, since every
// write of a profile syncs the file and its directory. libFuzzer may end the process without
// running destructors, so scripts/fuzz gives each run a TMPDIR of its own and removes it.
class ScratchDir {
 public:
  static const std::string& Path() {
    static ScratchDir dir;
    return dir.path_;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && *tmp != '\0'              ? std::string(tmp)
                          : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                      : "/tmp";
    pattern += "/zv-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
    path_ = pattern;
  }
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot create the scratch profile");
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) Fail("cannot write the scratch profile");
}

std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::vector<std::string> Entries(const TStringList& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Strings(i));
  return entries;
}

// Every entry is name=value with a name of 1..127 characters, at most 255 characters in
// all, and no name stands twice.
void CheckList(const TStringList& list) {
  std::set<std::string> names;
  for (const std::string& entry : Entries(list)) {
    Require(entry.size() <= limits::Entry, "list entry longer than 255 characters");
    const auto eq = entry.find('=');
    Require(eq != std::string::npos, "list entry without '='");
    Require(eq > 0 && eq <= limits::ProfileName, "list entry name empty or longer than 127");
    Require(names.insert(Folded(entry.substr(0, eq))).second, "two list entries of one name");
  }
}

void CheckSettings(const TSettings& s) {
  Require(s.Name.size() <= limits::SettingsName, "Name longer than its maximum");
  Require(s.ModemInit.size() <= limits::ModemCommand, "ModemInit longer than its maximum");
  Require(s.DialPrefix.size() <= limits::ModemCommand, "DialPrefix longer than its maximum");
  Require(s.DialSuffix.size() <= limits::ModemCommand, "DialSuffix longer than its maximum");
}

bool SameExceptCom(const TSettings& a, const TSettings& b) {
  return a.Name.str() == b.Name.str() && a.ModemInit.str() == b.ModemInit.str() &&
         a.DialPrefix.str() == b.DialPrefix.str() && a.DialSuffix.str() == b.DialSuffix.str() &&
         a.WaitModemInit == b.WaitModemInit && a.WaitStart == b.WaitStart &&
         a.WaitComma == b.WaitComma && a.WaitNumber == b.WaitNumber;
}

bool Same(const TSettings& a, const TSettings& b) {
  return a.Com == b.Com && SameExceptCom(a, b);
}

// Merging section of the profile at path into a list that held before: every key of the
// section gets the value read for it (the entry dropped when that is empty), every other
// entry stays with its value, and entries that stay keep their order.
void CheckMerge(const std::vector<std::string>& before, const TStringList& after,
                const std::string& path, std::string_view section) {
  std::map<std::string, std::string> expected;
  std::vector<std::string> beforeOrder;
  for (const std::string& entry : before) {
    const auto eq = entry.find('=');
    beforeOrder.push_back(Folded(entry.substr(0, eq)));
    expected[beforeOrder.back()] = entry.substr(eq + 1);
  }
  TIniFile ini(path);
  for (const std::string& key : ini.ReadSectionKeys(section)) {
    const std::string value = ini.ReadString(section, key, "");
    if (value.empty())
      expected.erase(Folded(key));
    else
      expected[Folded(key)] = value.substr(0, limits::Entry - key.size() - 1);
  }
  std::map<std::string, std::string> actual;
  std::vector<std::string> afterOrder;
  for (const std::string& entry : Entries(after)) {
    const auto eq = entry.find('=');
    afterOrder.push_back(Folded(entry.substr(0, eq)));
    actual[afterOrder.back()] = entry.substr(eq + 1);
  }
  Require(actual == expected, "merged list differs from the merge of its two profiles");
  std::vector<std::string> kept;
  for (const std::string& name : beforeOrder)
    if (actual.count(name) != 0) kept.push_back(name);
  std::vector<std::string> keptAfter;
  for (const std::string& name : afterOrder)
    if (std::find(beforeOrder.begin(), beforeOrder.end(), name) != beforeOrder.end())
      keptAfter.push_back(name);
  Require(kept == keptAfter, "merge moved entries that were already in the list");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string& dir = ScratchDir::Path();
  const std::string first = dir + "/first.ini";
  const std::string second = dir + "/second.ini";
  const std::string written = dir + "/written.ini";
  WriteFile(first, input);
  WriteFile(second, input.substr(size / 2));

  TSettings s1;
  TStringList v1, f1;
  LoadSettingsFrom(first, s1, v1, f1);
  CheckSettings(s1);
  CheckList(v1);
  CheckList(f1);

  {
    // Loading the same profile again into what it gave changes nothing.
    TSettings s;
    TStringList v = v1, f = f1;
    LoadSettingsFrom(first, s, v, f);
    Require(Same(s, s1), "settings differ between two loads of one profile");
    Require(Entries(v) == Entries(v1) && Entries(f) == Entries(f1),
            "a second load of one profile changed the lists");
  }

  {
    TSettings merged = s1;
    TStringList v = v1, f = f1;
    LoadSettingsFrom(second, merged, v, f);
    CheckSettings(merged);
    CheckList(v);
    CheckList(f);
    TSettings fresh;
    TStringList fv, ff;
    LoadSettingsFrom(second, fresh, fv, ff);
    Require(Same(merged, fresh), "settings after a merge differ from a fresh load");
    CheckMerge(Entries(v1), v, second, "Variablen");
    CheckMerge(Entries(f1), f, second, "Funktionen");
  }

  // Writing Com changes Com and nothing else that is read.
  const auto com = static_cast<std::int16_t>(
      size >= 2 ? static_cast<std::uint16_t>((data[size - 1] << 8) | data[size - 2]) : 7);
  WriteFile(written, input);
  WriteProfileIntegerTo(written, "Allgemein", "Com", com);
  TSettings s3;
  TStringList v3, f3;
  LoadSettingsFrom(written, s3, v3, f3);
  Require(s3.Com == com, "Com does not read back as written");
  Require(SameExceptCom(s3, s1), "writing Com changed another setting");
  Require(Entries(v3) == Entries(v1) && Entries(f3) == Entries(f1),
          "writing Com changed the lists");
  return 0;
}

}  // namespace zv::fuzz::profile
