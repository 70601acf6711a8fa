#include "tkcheck/Checker.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "core/DialLine.h"
#include "core/Errors.h"
#include "core/IntParse.h"
#include "core/Limits.h"
#include "core/Messages.h"
#include "core/Profile.h"
#include "core/Protocol.h"
#include "core/Settings.h"
#include "core/StringList.h"
#include "core/Template.h"
#include "core/Text.h"
#include "tkcheck/CheckMessages.h"
#include "tkcheck/ProbeDialogs.h"

namespace zv::check {
namespace {

// The keys of Allgemein: integers, or texts with the length their field holds.
struct SettingKey {
  const char* name;
  bool integer;
  std::size_t max;       // of a text
  bool overIsError;      // a longer text is an error, not a warning
  std::int32_t initial;  // of an integer
};

std::vector<SettingKey> SettingKeys() {
  const TSettings d;
  return {{"Name", false, limits::SettingsName, false, 0},
          {"Com", true, 0, false, d.Com},
          {"ModemInit", false, limits::ModemCommand, true, 0},
          {"DialPrefix", false, limits::ModemCommand, true, 0},
          {"DialSuffix", false, limits::ModemCommand, true, 0},
          {"WaitModemInit", true, 0, false, d.WaitModemInit},
          {"WaitStart", true, 0, false, d.WaitStart},
          {"WaitComma", true, 0, false, d.WaitComma},
          {"WaitNumber", true, 0, false, d.WaitNumber}};
}

class Checker {
 public:
  Checker(const std::string& path, const std::string& text)
      : path_(path), text_(text), ini_(path) {}

  std::vector<Finding> Run() {
    CheckLines();
    const ProfileSection general = ini_.InspectSection(GeneralSection);
    const ProfileSection variables = ini_.InspectSection(VariablesSection);
    const ProfileSection functions = ini_.InspectSection(FunctionsSection);
    if (!general.present) Error(1, MissingSection(GeneralSection));
    if (!functions.present) Error(1, MissingSection(FunctionsSection));
    CheckKeys(general, Role::General);
    CheckKeys(variables, Role::Variables);
    CheckKeys(functions, Role::Functions);
    CheckSettings(general);
    LoadSettingsFrom(path_, settings_, variables_, functions_);
    CheckTemplates(variables, functions);
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  void Error(std::size_t line, std::string text) {
    findings_.push_back({line, true, std::move(text)});
  }
  void Warn(std::size_t line, std::string text) {
    findings_.push_back({line, false, std::move(text)});
  }

  void CheckLines() {
    std::string section;
    bool inSection = false;
    std::unordered_map<std::string, std::size_t> firstHeader;  // by folded name
    ScanProfile(text_, [&](const ProfileLine& line) {
      switch (line.kind) {
        case ProfileLineKind::Header:
          section = line.name;
          inSection = true;
          if (const auto [first, isNew] =
                  firstHeader.try_emplace(FoldedProfileName(line.name), line.number);
              !isNew)
            Warn(line.number, RepeatedSection(line.name, first->second));
          break;
        case ProfileLineKind::Key:
          if (!inSection) Warn(line.number, KeyBeforeSection);
          break;
        case ProfileLineKind::Nameless:
          Error(line.number,
                SameTextAscii(section, FunctionsSection) ? NamelessFunction : NamelessKey);
          break;
        case ProfileLineKind::Other:
          Error(line.number, NeitherLine);
          break;
        case ProfileLineKind::Blank:
        case ProfileLineKind::Comment:
          break;
      }
      return true;
    });
  }

  // Variablen and Funktionen are merged through their name list into entry lists.
  enum class Role { General, Variables, Functions };

  void CheckKeys(const ProfileSection& section, Role role) {
    const bool merged = role != Role::General;
    for (const ProfileKey& k : section.keys) {
      if (k.firstLine != k.line) Warn(k.line, RepeatedKey(k.name, k.firstLine));
      if (k.name.size() > limits::ProfileName) Warn(k.line, NameTooLong(k.name.size()));
      if (merged && k.listing == KeyListing::Unseen) {
        Error(k.line, KeyUnseen(k.name));
        continue;
      }
      if (merged && k.listing == KeyListing::Cut) {
        Error(k.line, KeyCut(k.name, k.listedName));
        continue;
      }
      if (k.firstLine != k.line) continue;
      if (k.value.size() > limits::ProfileValue) {
        Error(k.line, ValueTooLong(k.value.size()));
      } else if (merged && k.listedName.size() + 1 + k.value.size() > limits::Entry) {
        Error(k.line, EntryTooLong(k.listedName.size() + 1 + k.value.size()));
      }
      if (role == Role::Functions && k.value.empty()) Warn(k.line, EmptyFunction(k.name));
    }
  }

  void CheckSettings(const ProfileSection& general) {
    const std::vector<SettingKey> settings = SettingKeys();
    for (const ProfileKey& k : general.keys) {
      if (k.firstLine != k.line) continue;
      const auto s = std::find_if(
          settings.begin(), settings.end(),
          [&k](const SettingKey& candidate) { return SameTextAscii(k.name, candidate.name); });
      if (s == settings.end()) {
        Warn(k.line, UnknownSetting(k.name));
        continue;
      }
      const std::string value = ini_.ReadString(GeneralSection, s->name, "");
      if (!s->integer) {
        if (value.size() <= s->max) continue;
        if (s->overIsError) {
          Error(k.line, TextTooLong(k.name, value.size(), s->max));
        } else {
          Warn(k.line, TextTooLong(k.name, value.size(), s->max));
        }
        continue;
      }
      // A value reads when two different defaults give the same number.
      const std::int32_t read = ReadProfileInteger(value, 0);
      if (read != ReadProfileInteger(value, 1)) {
        Error(k.line, NotAnInteger(k.name, value, s->initial));
        continue;
      }
      if (SameTextAscii(k.name, "Com")) {
        const std::int16_t com = static_cast<std::int16_t>(read);  // Settings.Com is 16 bits
        if (com == 0) {
          Warn(k.line, ComPrompt);
        } else if (com < 1 || com > 4) {
          Error(k.line, ComOutside(com));
        }
      }
    }
  }

  // The line of the key that gave the list entry called name.
  static std::size_t LineOf(const ProfileSection& section, std::string_view name) {
    for (const ProfileKey& k : section.keys) {
      if (k.listing != KeyListing::Unseen && SameTextAscii(k.listedName, name)) return k.firstLine;
    }
    return 1;
  }

  // The elements of one template as the expander reads them; owner is the variable whose
  // value it is, or -1 for a function.
  void CheckTemplate(std::string_view templ, std::size_t line, int owner) {
    ScanTemplate(
        templ, [](char) {},
        [&](const TemplateElement& e) {
          if (!e.hasType) {
            unknownKind_ = true;
            Error(line, TypeMissing);
            return;
          }
          if (!e.closed) Warn(line, NotClosed(e.type));
          switch (e.type) {
            case '=': {
              const Text name(e.param);
              const int v = variables_.IndexOfName(name);
              if (v < 0) {
                Error(line, NoSuchVariable(name));
              } else if (owner < 0) {
                roots_.push_back(v);
              } else {
                refs_[static_cast<std::size_t>(owner)].push_back(v);
              }
              break;
            }
            case '|': {
              const TStringList alternatives = ChoiceAlternatives(e.param);
              if (alternatives.Count() == 0) Error(line, NoAlternatives);
              for (int i = 0; i < alternatives.Count(); ++i) {
                if (SplitEntry(alternatives.Strings(i), false).empty())
                  Error(line, AlternativeWithoutValue(alternatives.Strings(i)));
              }
              break;
            }
            case '?':
            case '!':
              break;
            default:
              unknownKind_ = true;
              Error(line, UnknownKind(e.type));
          }
        });
  }

  void CheckTemplates(const ProfileSection& variables, const ProfileSection& functions) {
    refs_.assign(static_cast<std::size_t>(variables_.Count()), {});
    for (int v = 0; v < variables_.Count(); ++v) {
      const std::string& entry = variables_.Strings(v);
      CheckTemplate(SplitEntry(entry, false), LineOf(variables, SplitEntry(entry, true)), v);
    }
    for (int f = 0; f < functions_.Count(); ++f)
      CheckTemplate(SplitEntry(functions_.Strings(f), false),
                    LineOf(functions, FunctionName(functions_, f)), -1);
    CheckCycles(variables);
    CheckUnused(variables);
    for (int f = 0; f < functions_.Count(); ++f)
      CheckExpansion(f, LineOf(functions, FunctionName(functions_, f)));
  }

  void CheckCycles(const ProfileSection& variables) {
    std::vector<int> state(refs_.size(), 0);  // 0 unseen, 1 on the path, 2 done
    std::vector<int> path;
    const auto visit = [&](const auto& self, int v) -> void {
      state[static_cast<std::size_t>(v)] = 1;
      path.push_back(v);
      for (const int w : refs_[static_cast<std::size_t>(v)]) {
        if (state[static_cast<std::size_t>(w)] == 1) {
          std::string shown;
          for (auto i = std::find(path.begin(), path.end(), w); i != path.end(); ++i)
            shown += SplitEntry(variables_.Strings(*i), true) + CycleArrow;
          shown += SplitEntry(variables_.Strings(w), true);
          Error(LineOf(variables, SplitEntry(variables_.Strings(w), true)), Cycle(shown));
        } else if (state[static_cast<std::size_t>(w)] == 0) {
          self(self, w);
        }
      }
      path.pop_back();
      state[static_cast<std::size_t>(v)] = 2;
    };
    for (int v = 0; v < static_cast<int>(refs_.size()); ++v)
      if (state[static_cast<std::size_t>(v)] == 0) visit(visit, v);
  }

  void CheckUnused(const ProfileSection& variables) {
    std::vector<bool> used(refs_.size(), false);
    std::vector<int> todo = roots_;
    while (!todo.empty()) {
      const int v = todo.back();
      todo.pop_back();
      if (used[static_cast<std::size_t>(v)]) continue;
      used[static_cast<std::size_t>(v)] = true;
      for (const int w : refs_[static_cast<std::size_t>(v)]) todo.push_back(w);
    }
    for (std::size_t v = 0; v < used.size(); ++v) {
      if (used[v]) continue;
      const std::string name = SplitEntry(variables_.Strings(static_cast<int>(v)), true);
      Warn(LineOf(variables, name), UnusedVariable(name));
    }
  }

  // The shortest expansion of function f, as the program makes it.
  void CheckExpansion(int f, std::size_t line) {
    ShortestDialogs dialogs;
    try {
      const std::string command = ExpandFunction(f, functions_, variables_, dialogs);
      if (DialLine(settings_, command).back() != protocol::CR) Error(line, DialLineTooLong);
    } catch (const EAbort&) {
      // a choice with nothing to pick, reported above
    } catch (const Exception& e) {
      if (e.Message() == msg::TooDeeplyNested) {
        Error(line, PassBound);
      } else if (e.Message() == msg::StringTooLong) {
        Error(line, ShortestTooLong);
      } else if (!unknownKind_) {
        Error(line, ExpansionFails(e.Message()));
      }
    }
  }

  std::string path_;
  const std::string& text_;
  TIniFile ini_;
  TSettings settings_;
  TStringList variables_;
  TStringList functions_;
  std::vector<std::vector<int>> refs_;  // variables that each variable names
  std::vector<int> roots_;              // variables that functions name
  bool unknownKind_ = false;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckProfile(const std::string& path, const std::string& text) {
  return Checker(path, text).Run();
}

}  // namespace zv::check
