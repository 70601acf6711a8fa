#pragma once
// What the X server says about a window, on a connection of the test's own: its place
// and size, the frame the window manager announces and draws, its transient-for.
#include <xcb/xcb.h>

#include <QMargins>
#include <QRect>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace zv::test {

class X11Probe {
 public:
  X11Probe() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~X11Probe() { xcb_disconnect(c_); }
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  xcb_atom_t Atom(const char* name) const {
    const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The client area in root coordinates.
  QRect Client(xcb_window_t w) const {
    const Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
    if (!g || !t) return {};
    return {t->dst_x, t->dst_y, g->width, g->height};
  }

  // _NET_FRAME_EXTENTS (left, right, top, bottom), when the window manager has set it.
  std::optional<QMargins> Extents(xcb_window_t w) const {
    const auto v = Cardinals(w, "_NET_FRAME_EXTENTS", 4);
    if (!v) return std::nullopt;
    return QMargins(int((*v)[0]), int((*v)[2]), int((*v)[1]), int((*v)[3]));
  }

  // The window manager's frame: the ancestor of w that is a child of the root, border included.
  QRect Frame(xcb_window_t w) const {
    xcb_window_t current = w;
    for (int depth = 0; depth < 16; ++depth) {
      const Reply<xcb_query_tree_reply_t> t(
          xcb_query_tree_reply(c_, xcb_query_tree(c_, current), nullptr));
      if (!t) return {};
      if (t->parent == root_) break;
      current = t->parent;
    }
    const Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, current), nullptr));
    if (!g) return {};
    return {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
  }

  xcb_window_t TransientFor(xcb_window_t w) const {
    const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) != 4) return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
  }

  // The area windows are placed in: _NET_WORKAREA of the first desktop, else the screen.
  QRect WorkArea() const {
    if (const auto v = Cardinals(root_, "_NET_WORKAREA", 4))
      return {int((*v)[0]), int((*v)[1]), int((*v)[2]), int((*v)[3])};
    return Client(root_);
  }

  // Sets _NET_FRAME_EXTENTS as a window manager would announce a new frame.
  void AnnounceExtents(xcb_window_t w, QMargins m) const {
    const std::uint32_t v[4] = {std::uint32_t(m.left()), std::uint32_t(m.right()),
                                std::uint32_t(m.top()), std::uint32_t(m.bottom())};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                        32, 4, v);
    xcb_flush(c_);
  }

  // Asks the window manager to move and resize the client, as a user's drag would.
  void Configure(xcb_window_t w, QRect client) const {
    const std::uint32_t v[4] = {std::uint32_t(client.x()), std::uint32_t(client.y()),
                                std::uint32_t(client.width()), std::uint32_t(client.height())};
    xcb_configure_window(c_, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         v);
    xcb_flush(c_);
  }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  template <class T>
  using Reply = std::unique_ptr<T, Free>;

  std::optional<std::array<std::uint32_t, 4>> Cardinals(xcb_window_t w, const char* name,
                                                        std::uint32_t count) const {
    const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, Atom(name), XCB_ATOM_CARDINAL, 0, count), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) < int(count * 4)) return std::nullopt;
    std::array<std::uint32_t, 4> v{};
    std::memcpy(v.data(), xcb_get_property_value(r.get()), count * 4);
    return v;
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

}  // namespace zv::test
