#include "tkcheck/Checker.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "core/DialLine.h"
#include "core/Protocol.h"
#include "core/Template.h"
#include "ports/ComPort.h"
#include "profile/Profile.h"
#include "profile/Settings.h"
#include "text/Ascii.h"
#include "text/Cp1252.h"
#include "text/Errors.h"
#include "text/IntParse.h"
#include "text/Limits.h"
#include "text/Messages.h"
#include "text/StringList.h"
#include "text/Text.h"
#include "tkcheck/CheckMessages.h"
#include "tkcheck/Encoding.h"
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

// The characters of a dial line that must fit a modem's command buffer: those after its
// "AT", up to the CR.
std::size_t CommandBody(std::string_view line) {
  if (!line.empty() && line.back() == protocol::CR) line.remove_suffix(1);
  if (line.size() >= 2 && UpperAscii(line[0]) == 'A' && UpperAscii(line[1]) == 'T')
    line.remove_prefix(2);
  return line.size();
}

class Checker {
 public:
  Checker(const std::string& path, ProfileText read)
      : utf8_(read.utf8), ini_(path, std::move(read.text)), text_(ini_.Text()) {}

  std::vector<Finding> Run() {
    if (!utf8_ && CheckUtf16()) return std::move(findings_);
    if (!utf8_) CheckUtf8();
    CheckLines();
    const bool general = CheckKeys(GeneralSection, Role::General);
    CheckKeys(VariablesSection, Role::Variables);
    const bool functions = CheckKeys(FunctionsSection, Role::Functions);
    if (!general) Error(1, MissingSection(GeneralSection));
    if (!functions) Error(1, MissingSection(FunctionsSection));
    LoadSettingsFrom(ini_, settings_, variables_, functions_);
    CheckTemplates();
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

  // Read as Windows-1252 a UTF-16 file is zero bytes and noise: that is all it gets.
  bool CheckUtf16() {
    const Utf16 utf16 = LooksLikeUtf16(text_);
    if (utf16 == Utf16::No) return false;
    Error(1, Utf16File(utf16 == Utf16::LittleEndian));
    return true;
  }

  void CheckUtf8() {
    const Utf8Lines lines = FindUtf8Lines(text_);
    if (lines.count == 0) return;
    Warn(lines.first, Utf8WithoutBom(Utf8ToCp1252(lines.sample), lines.sample, lines.count));
  }

  void CheckLines() {
    std::string_view section;
    bool inSection = false;
    std::size_t headers = 0;
    ScanProfile(text_, [&](const ProfileLine& line) {
      switch (line.kind) {
        case ProfileLineKind::Header:
          section = line.name;
          inSection = true;
          ++headers;
          break;
        case ProfileLineKind::Key:
          if (!inSection) Warn(line.number, KeyBeforeSection);
          break;
        case ProfileLineKind::Nameless:
          // The reader skips it and reads on, as it does a function without a template.
          Warn(line.number,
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
    CheckRepeatedHeaders(headers);
  }

  // Calls onHeader for every header line.
  void ForEachHeader(const std::function<void(const ProfileLine&)>& onHeader) const {
    ScanProfile(text_, [&onHeader](const ProfileLine& line) {
      if (line.kind == ProfileLineKind::Header) onHeader(line);
      return true;
    });
  }

  // A table of names would take several times the text of a profile of many small
  // sections: the hashes of all names come first, 4 bytes a header, then the names of
  // those whose hash stands more than once.
  void CheckRepeatedHeaders(std::size_t count) {
    std::vector<std::uint32_t> hashes;
    hashes.reserve(count);
    ForEachHeader([&hashes](const ProfileLine& line) {
      hashes.push_back(static_cast<std::uint32_t>(ProfileNameHash(line.name)));
    });
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::uint32_t> repeated;
    for (std::size_t i = 1; i < hashes.size(); ++i)
      if (hashes[i] == hashes[i - 1] && (repeated.empty() || repeated.back() != hashes[i]))
        repeated.push_back(hashes[i]);
    hashes = {};
    if (repeated.empty()) return;

    struct Header {
      std::string_view name;
      std::size_t line;
    };
    std::vector<Header> candidates;
    ForEachHeader([&](const ProfileLine& line) {
      if (std::binary_search(repeated.begin(), repeated.end(),
                             static_cast<std::uint32_t>(ProfileNameHash(line.name))))
        candidates.push_back({line.name, line.number});
    });
    // By name, then line: each header after the first of its name is a repeat.
    std::sort(candidates.begin(), candidates.end(), [](const Header& a, const Header& b) {
      const int order = CompareProfileNames(a.name, b.name);
      return order != 0 ? order < 0 : a.line < b.line;
    });
    for (std::size_t i = 1, first = 0; i < candidates.size(); ++i) {
      if (CompareProfileNames(candidates[i].name, candidates[first].name) != 0) {
        first = i;
        continue;
      }
      Warn(candidates[i].line, RepeatedSection(candidates[i].name, candidates[first].line));
    }
  }

  // Variablen and Funktionen are merged through their name list into entry lists.
  enum class Role { General, Variables, Functions };

  // The checks of each key line of section; false when the section is missing.
  bool CheckKeys(const char* section, Role role) {
    const bool merged = role != Role::General;
    // Past a full name list every key is unseen: one finding says how many.
    std::size_t unseen = 0;
    std::string_view firstUnseen;
    std::size_t firstUnseenLine = 0;
    std::size_t lastUnseenLine = 0;
    const bool present = ini_.InspectSection(section, [&](const ProfileKey& k) {
      if (k.firstLine != k.line) Warn(k.line, RepeatedKey(k.name, k.firstLine));
      if (k.name.size() > limits::ProfileName) Warn(k.line, NameTooLong(k.name.size()));
      if (merged && k.listing == KeyListing::Unseen) {
        if (unseen++ == 0) {
          firstUnseen = k.name;
          firstUnseenLine = k.line;
        }
        lastUnseenLine = k.line;
        return;
      }
      if (merged && k.listing == KeyListing::Cut) {
        Error(k.line, KeyCut(k.name, k.listedName));
        return;
      }
      if (k.firstLine != k.line) return;
      if (k.value.size() > limits::ProfileValue) {
        Error(k.line, ValueTooLong(k.value.size()));
      } else if (merged && k.listedName.size() + 1 + k.value.size() > limits::Entry) {
        Error(k.line, EntryTooLong(k.listedName.size() + 1 + k.value.size()));
      }
      if (role == Role::Functions && k.value.empty()) Warn(k.line, EmptyFunction(k.name));
      if (role == Role::General) CheckSetting(k);
    });
    if (unseen == 1) Error(firstUnseenLine, KeyUnseen(firstUnseen));
    if (unseen > 1) Error(firstUnseenLine, KeysUnseen(firstUnseen, unseen - 1, lastUnseenLine));
    return present;
  }

  // A key of Allgemein where it is read.
  void CheckSetting(const ProfileKey& k) {
    static const std::vector<SettingKey> settings = SettingKeys();
    const auto s = std::find_if(
        settings.begin(), settings.end(),
        [&k](const SettingKey& candidate) { return SameTextAscii(k.name, candidate.name); });
    if (SameTextAscii(k.name, JournalKey)) {
      CheckJournalKey(k.line, k.value.substr(0, limits::ProfileValue));
      return;
    }
    if (s == settings.end()) {
      Warn(k.line, UnknownSetting(k.name));
      return;
    }
    const std::string_view value = k.value.substr(0, limits::ProfileValue);
    if (!s->integer) {
      if (value.size() <= s->max) return;
      if (s->overIsError) {
        Error(k.line, TextTooLong(k.name, value.size(), s->max));
      } else {
        Warn(k.line, TextTooLong(k.name, value.size(), s->max));
      }
      return;
    }
    // A value reads when two different defaults give the same number.
    const std::int32_t read = ReadProfileInteger(value, 0);
    if (read != ReadProfileInteger(value, 1)) {
      Error(k.line, NotAnInteger(k.name, value, s->initial));
      return;
    }
    if (SameTextAscii(k.name, "Com")) CheckCom(k.line, static_cast<std::int16_t>(read));
  }

  // Com as the program holds it (16 bits) and the port it opens for it (8 bits).
  void CheckCom(std::size_t line, std::int16_t com) {
    if (com == 0) {
      Warn(line, ComPrompt);
    } else if (PortOf(com) == 0) {
      Error(line, ComNoPort(com));
    } else if (com < FirstPort || com > LastPort) {
      Warn(line, ComWraps(com, PortOf(com)));
    }
  }

  // Only 1 switches the journal on; any other value leaves it off, unread or not.
  void CheckJournalKey(std::size_t line, std::string_view value) {
    const std::int32_t read = ReadProfileInteger(value, 0);
    if (read != ReadProfileInteger(value, 1) || (read != 0 && read != 1))
      Warn(line, JournalValue(value));
  }

  // The line of the key that gave the list entry called name.
  std::size_t LineOf(const char* section, std::string_view name) {
    const std::size_t line = ini_.KeyLine(section, name);
    return line == 0 ? 1 : line;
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

  void CheckTemplates() {
    refs_.assign(static_cast<std::size_t>(variables_.Count()), {});
    for (int v = 0; v < variables_.Count(); ++v) {
      const std::string& entry = variables_.Strings(v);
      CheckTemplate(SplitEntry(entry, false), LineOf(VariablesSection, SplitEntry(entry, true)), v);
    }
    for (int f = 0; f < functions_.Count(); ++f)
      CheckTemplate(SplitEntry(functions_.Strings(f), false),
                    LineOf(FunctionsSection, FunctionName(functions_, f)), -1);
    CheckCycles();
    CheckUnused();
    for (int f = 0; f < functions_.Count(); ++f)
      CheckExpansion(f, LineOf(FunctionsSection, FunctionName(functions_, f)));
  }

  void CheckCycles() {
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
          Error(LineOf(VariablesSection, SplitEntry(variables_.Strings(w), true)), Cycle(shown));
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

  void CheckUnused() {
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
      Warn(LineOf(VariablesSection, name), UnusedVariable(name));
    }
  }

  // The shortest expansion of function f, as the program makes it.
  void CheckExpansion(int f, std::size_t line) {
    ShortestDialogs dialogs;
    try {
      const std::string command = ExpandFunction(f, functions_, variables_, dialogs);
      const std::string dialLine = DialLine(settings_, command);
      if (dialLine.back() != protocol::CR) {
        Error(line, DialLineTooLong);
      } else {
        if (CommandBody(dialLine) > protocol::MinCommandBody)
          Warn(line, DialLineOverModemBuffer(CommandBody(dialLine)));
        CheckLongestExpansion(f, line);
      }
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

  // The longest answers, which a user may give: a dial line the program refuses then.
  void CheckLongestExpansion(int f, std::size_t line) {
    LongestDialogs dialogs;
    try {
      const std::string command = ExpandFunction(f, functions_, variables_, dialogs);
      const std::size_t length = DialLineLength(settings_, command);
      if (length > limits::Text) Warn(line, LongestDialLineTooLong(length));
    } catch (const EAbort&) {
    } catch (const Exception& e) {
      if (e.Message() == msg::StringTooLong) Warn(line, LongestTooLong);
    }
  }

  bool utf8_;
  TIniFile ini_;
  std::string_view text_;
  TSettings settings_;
  TStringList variables_;
  TStringList functions_;
  std::vector<std::vector<int>> refs_;  // variables that each variable names
  std::vector<int> roots_;              // variables that functions name
  bool unknownKind_ = false;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckProfile(const std::string& path, ProfileText read) {
  return Checker(path, std::move(read)).Run();
}

}  // namespace zv::check
