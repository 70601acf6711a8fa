#pragma once
// A desktop session of a test's own for a screen reader and the program it reads: a home
// and XDG folders nobody else uses, and a D-Bus session bus whose activation starts
// at-spi2-core's bus launcher, which runs the accessibility bus and its registry. All of
// it ends with the object: the bus and what it started share its process group.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/DisplayServer.h"
#include "support/TempDir.h"

namespace zv::test {

class AtSpiSession {
 public:
  // display: the X server the launcher announces the accessibility bus on.
  explicit AtSpiSession(const std::string& display) : display_(display) {
    chmod(home_.Dir().c_str(), 0700);
    for (const char* folder : {"config", "data", "cache", "runtime"})
      mkdir(home_.Path(folder).c_str(), 0700);
    int addressPipe[2];
    if (pipe2(addressPipe, O_CLOEXEC) != 0) return;
    std::vector<std::pair<std::string, std::string>> env;
    for (const auto& [name, value] : Folders()) env.emplace_back(name, *value);
    env.emplace_back("DISPLAY", display_);
    bus_.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                "--address=unix:path=" + home_.Path("bus"),
                "--print-address=" + std::to_string(addressPipe[1])},
               env, addressPipe[1]);
    close(addressPipe[1]);
    address_ = ReadAnnounced(bus_, addressPipe[0]);
  }
  AtSpiSession(const AtSpiSession&) = delete;
  AtSpiSession& operator=(const AtSpiSession&) = delete;

  // Empty when the bus did not start.
  const std::string& Address() const { return address_; }
  const TempDir& Home() const { return home_; }

  // What a program of the session needs: its folders, the display, the bus; nothing
  // that leads to the user's own session or accessibility bus.
  DisplayEnv Env() const {
    DisplayEnv env = Folders();
    env.insert(env.end(), {{"DISPLAY", display_},
                           {"DBUS_SESSION_BUS_ADDRESS", address_},
                           {"AT_SPI_BUS_ADDRESS", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"SESSION_MANAGER", std::nullopt},
                           {"XDG_SESSION_TYPE", "x11"}});
    return env;
  }

 private:
  DisplayEnv Folders() const {
    return {{"HOME", home_.Dir()},
            {"XDG_CONFIG_HOME", home_.Path("config")},
            {"XDG_DATA_HOME", home_.Path("data")},
            {"XDG_CACHE_HOME", home_.Path("cache")},
            {"XDG_RUNTIME_DIR", home_.Path("runtime")}};
  }

  // Ended in turn: the bus with the launcher and registry it started, then the folders.
  TempDir home_;
  std::string display_;
  ServerProcess bus_;
  std::string address_;
};

}  // namespace zv::test
