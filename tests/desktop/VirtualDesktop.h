#pragma once
// An X server of the test's own (Xvfb on a free display number) with a light window
// manager (openbox) that draws real frames, at the dpi that desktops announce to Qt
// (the resource Xft.dpi); both stopped, socket and lock removed, when the object goes.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/DisplayServer.h"
#include "support/TempDir.h"

namespace zv::test {

class VirtualDesktop {
 public:
  explicit VirtualDesktop(int dpi) : x_({"-noreset", "-screen", "0", "1024x768x24"}) {
    if (!x_.Started()) return;
    // openbox keeps its settings and log in folders of the test's own.
    openbox_.Start({"/usr/bin/openbox", "--sm-disable"}, {{"DISPLAY", x_.Display()},
                                                          {"HOME", home_.Dir()},
                                                          {"XDG_CONFIG_HOME", home_.Path("config")},
                                                          {"XDG_CACHE_HOME", home_.Path("cache")}});
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    if (openbox_.Running() && AwaitWindowManager(x_.Display(), resources)) display_ = x_.Display();
  }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  // ":N" once the server runs and the window manager has taken it; empty otherwise.
  const std::string& Display() const { return display_; }

 private:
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

  // Ended in turn: the window manager, the server, the window manager's folders.
  TempDir home_;
  XServer x_;
  ServerProcess openbox_;
  std::string display_;
};

}  // namespace zv::test
