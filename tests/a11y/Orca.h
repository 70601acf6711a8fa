#pragma once
// Orca, the screen reader, as the judge of what the program says: started in a session of
// the test's own with settings of its own, without a speech server (nothing is heard), its
// debug file holds every utterance as SPEECH OUTPUT: '…'.
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/AtSpiBus.h"
#include "support/DisplayServer.h"

namespace zv::test {

inline constexpr const char* kOrca = "/usr/bin/orca";

// What /usr/bin/orca does, without its one-instance check: that one looks for processes
// named orca of the same user, refuses to start beside one and with --replace kills
// them, also the user's own screen reader and another test's. This one is named python3
// and lives on its session's buses alone; its debug file is written line by line, for the
// test to poll. Arguments: the debug file, the settings folder.
inline constexpr const char* kOrcaMain = R"(
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], 'w', buffering=1)
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[2], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
)";

// A hang guard for everything that waits on Orca, which reads the program through D-Bus
// and takes its time on a loaded machine.
inline constexpr std::chrono::seconds kOrcaGuard(90);

class Orca {
 public:
  // settings: the general settings of its user-settings.conf, as JSON members.
  Orca(const AtSpiSession& session, const std::string& settings) : session_(session) {
    const std::string prefs = session.Home().Path("orca");
    mkdir(prefs.c_str(), 0700);
    session.Home().Write(
        "orca/user-settings.conf",
        R"({"general": {"enableKeyEcho": false, "enableSpeech": true, "enableBraille": false,)"
        R"( "enableBrailleMonitor": false)" +
            (settings.empty() ? "" : ", " + settings) +
            R"(}, "profiles": {"default": {"profile": ["Default", "default"]}},)"
            R"( "pronunciations": {}, "keybindings": {}})");
    std::vector<std::pair<std::string, std::string>> env;
    for (const auto& [name, value] : session.Env())
      if (value) env.emplace_back(name, *value);
    // No speech server: none is started, and no one of the user's is reached.
    env.insert(env.end(), {{"SPEECHD_CMD", "/bin/false"},
                           {"SPEECHD_ADDRESS", "unix_socket:" + session.Home().Path("no-speech")},
                           {"GSETTINGS_BACKEND", "memory"},
                           {"PYTHONNOUSERSITE", "1"},
                           {"LANGUAGE", "C"},
                           {"LC_ALL", "C.UTF-8"}});
    process_.Start({"/usr/bin/python3", "-c", kOrcaMain, DebugFile(), prefs}, env);
  }
  Orca(const Orca&) = delete;
  Orca& operator=(const Orca&) = delete;

  static bool Installed() { return access(kOrca, X_OK) == 0; }
  bool Running() const { return process_.Running(); }

  // Once it speaks ("Screen reader on"), it listens to every application that starts.
  bool AwaitReady() const {
    return Await([](const std::vector<std::string>& said) { return !said.empty(); });
  }

  // Every utterance so far, in order.
  std::vector<std::string> Spoken() const {
    std::ifstream in(DebugFile(), std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> said;
    static constexpr std::string_view kMark = "SPEECH OUTPUT: '";
    for (std::size_t at = log.find(kMark); at != std::string::npos; at = log.find(kMark, at)) {
      at += kMark.size();
      // The voice follows the text: '…'{…} or '…' {…}; a text may span lines.
      const std::size_t end = std::min(log.find("'{", at), log.find("' {", at));
      if (end == std::string::npos) break;  // still being written
      said.push_back(log.substr(at, end - at));
      at = end;
    }
    return said;
  }

  // The debug file's last lines that hold `mark` (at most `most`), for a failure's message.
  std::string DebugLines(std::string_view mark, std::size_t most) const {
    std::ifstream in(DebugFile(), std::ios::binary);
    std::deque<std::string> kept;
    for (std::string line; std::getline(in, line);) {
      if (line.find(mark) == std::string::npos) continue;
      kept.push_back(line);
      if (kept.size() > most) kept.pop_front();
    }
    std::string text;
    for (const std::string& line : kept) text += line + "\n";
    return text;
  }

  // Polls the debug file until what was said satisfies done; false after the hang guard,
  // or after `within` where a caller tries again sooner.
  bool Await(const std::function<bool(const std::vector<std::string>&)>& done,
             std::chrono::milliseconds within = kOrcaGuard) const {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done(Spoken())) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Whether an utterance after the first `from` is text; Orca ends a text that ends in a
  // letter or digit with a full stop where it pauses.
  static bool SaidSince(const std::vector<std::string>& said, std::size_t from,
                        const std::string& text) {
    for (std::size_t i = from; i < said.size(); ++i)
      if (said[i] == text || said[i] == text + ".") return true;
    return false;
  }

 private:
  std::string DebugFile() const { return session_.Home().Path("orca-debug.out"); }

  const AtSpiSession& session_;
  ServerProcess process_;
};

}  // namespace zv::test
