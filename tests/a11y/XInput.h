#pragma once
// A user's keys and pointer on an X server of the test's own, through XTest, and where a
// window of another process stands: what the program and the screen reader get is what
// a person's keyboard and mouse would give.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::test {

class XInput {
 public:
  explicit XInput(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_) != 0) return;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    first_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, first_, static_cast<std::uint8_t>(count)), nullptr);
    if (map == nullptr) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int k = 0; k < count; ++k) keysyms_.push_back(syms[k * map->keysyms_per_keycode]);
    std::free(map);
  }
  ~XInput() { xcb_disconnect(c_); }
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // A press and release of the key with this keysym (unshifted); false when none has it.
  bool Key(xcb_keysym_t keysym) {
    const std::optional<std::uint8_t> code = Code(keysym);
    if (!code) return false;
    xcb_test_fake_input(c_, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return Sync();
  }

  // The key with this keysym pressed while the modifier key is held (Alt_L: 0xffe9).
  bool Chord(xcb_keysym_t modifier, xcb_keysym_t keysym) {
    const std::optional<std::uint8_t> held = Code(modifier);
    const std::optional<std::uint8_t> key = Code(keysym);
    if (!held || !key) return false;
    xcb_test_fake_input(c_, XCB_KEY_PRESS, *held, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, *held, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return Sync();
  }

  // The pointer to a point of the screen.
  bool MoveTo(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    return Sync();
  }

  // Where the point (x, y) of the client area of the managed window whose title begins
  // with title lies on the screen.
  std::optional<std::pair<int, int>> OnScreen(const std::string& title, int x, int y) {
    for (const xcb_window_t w : Clients()) {
      if (Title(w).rfind(title, 0) != 0) continue;
      auto* to = xcb_translate_coordinates_reply(
          c_,
          xcb_translate_coordinates(c_, w, root_, static_cast<std::int16_t>(x),
                                    static_cast<std::int16_t>(y)),
          nullptr);
      if (to == nullptr) return std::nullopt;
      const std::pair<int, int> at{to->dst_x, to->dst_y};
      std::free(to);
      return at;
    }
    return std::nullopt;
  }

 private:
  // The key code whose unshifted keysym this is.
  std::optional<std::uint8_t> Code(xcb_keysym_t keysym) const {
    for (std::size_t i = 0; i < keysyms_.size(); ++i)
      if (keysyms_[i] == keysym) return static_cast<std::uint8_t>(first_ + i);
    return std::nullopt;
  }

  bool Sync() {
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return xcb_connection_has_error(c_) == 0;
  }

  xcb_atom_t Atom(const char* name) const {
    auto* r = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
  }

  // The windows the window manager manages.
  std::vector<xcb_window_t> Clients() const {
    std::vector<xcb_window_t> windows;
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr);
    if (r == nullptr) return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    windows.assign(ids, ids + xcb_get_property_value_length(r) / 4);
    std::free(r);
    return windows;
  }

  std::string Title(xcb_window_t w) const {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 256), nullptr);
    if (r == nullptr) return {};
    std::string title(static_cast<const char*>(xcb_get_property_value(r)),
                      static_cast<std::size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return title;
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_keycode_t first_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
};

}  // namespace zv::test
