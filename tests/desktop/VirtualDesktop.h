#pragma once
// An X server of the test's own (Xvfb on a free display number) with a light window
// manager (openbox) that draws real frames, at the dpi that desktops announce to Qt
// (the resource Xft.dpi); both stopped, socket and lock removed, when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace zv::test {

class VirtualDesktop {
 public:
  explicit VirtualDesktop(int dpi) {
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) return;
    const std::string fd = std::to_string(numberPipe[1]);
    xvfb_ = Spawn([&] {
      fcntl(numberPipe[1], F_SETFD, 0);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
            "-screen", "0", "1024x768x24", nullptr);
    });
    close(numberPipe[1]);
    std::string number;
    char c = 0;
    pollfd p{numberPipe[0], POLLIN, 0};
    while (poll(&p, 1, 10000) == 1 && read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(numberPipe[0]);
    if (number.empty()) return;
    const std::string display = ":" + number;
    // openbox keeps its settings and log in folders of the test's own.
    openbox_ = Spawn([&] {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("HOME", home_.Dir().c_str(), 1);
      setenv("XDG_CONFIG_HOME", home_.Path("config").c_str(), 1);
      setenv("XDG_CACHE_HOME", home_.Path("cache").c_str(), 1);
      execl("/usr/bin/openbox", "openbox", "--sm-disable", nullptr);
    });
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    if (openbox_ > 0 && AwaitWindowManager(display, resources)) display_ = display;
  }
  ~VirtualDesktop() {
    Stop(openbox_);
    Stop(xvfb_);
  }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  // ":N" once the server runs and the window manager has taken it; empty otherwise.
  const std::string& Display() const { return display_; }

 private:
  template <class Exec>
  static pid_t Spawn(Exec exec) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      exec();
      _exit(127);
    }
    return pid;
  }

  // Polite first, so that the server removes its socket and lock; killed after a while.
  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
  }

  // The window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK);
  // the resources go there too, for every client that connects later.
  static bool AwaitWindowManager(const std::string& display, const std::string& resources) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(c, xcb_disconnect);
    if (xcb_connection_has_error(c) != 0) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                        8, static_cast<std::uint32_t>(resources.size()), resources.data());
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      auto* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
      const bool there = reply != nullptr && xcb_get_property_value_length(reply) == 4;
      std::free(reply);
      if (there) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TempDir home_;
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  std::string display_;
};

}  // namespace zv::test
