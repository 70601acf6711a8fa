/*
 * Sizes and centres a top-level window in two steps: the constructor gives it the whole outer
 * size, and Apply later takes the frame's margins off the client area. A Show event starts the
 * second step. On X11 it sends the window manager a request, whose answer reaches
 * nativeEventFilter as a property change and queues Apply; elsewhere the event queues Apply
 * directly. given_ links one Apply to the next, so that a geometry changed in between is left
 * alone.
 */
#include "desktop/OuterSize.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zv {

namespace {

// Null on every platform but xcb. The connection belongs to Qt and must not be closed here.
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc and leaves them to the caller, so they need free, not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t AtomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_intern_atom_cookie_t Intern(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

// The client geometry of a window whose frame, with these margins, is outer and centred.
QRect ClientFor(QRect screenArea, QSize outer, QMargins frame) {
  // On a 1920x1080 area at 0,0 the centre is 959,539 and that of an 800x600 rectangle 399,299, so
  // the frame starts at 560,240. Margins of 30 above and 2 on the other sides leave a client of
  // 796x568 at 562,270.
  const QRect outerRect(screenArea.center() - QRect(QPoint(), outer).center(), outer);
  return outerRect.marginsRemoved(frame);
}

}  // namespace

OuterSize::OuterSize(QWidget& window, QSize outer, Sizing sizing)
    : QObject(&window), window_(window), outer_(outer), sizing_(sizing) {
  if (sizing_ == Fixed)
    window_.setFixedSize(outer_);
  else
    window_.resize(outer_);
  // Until the window is shown, its position is that of its frame (north-west gravity).
  if (const QScreen* screen = window_.screen())
    window_.move(ClientFor(screen->availableGeometry(), outer_, {}).topLeft());
  window_.installEventFilter(this);
  if (xcb_connection_t* c = X11Connection()) {
    // Both requests go out before either reply is awaited, which saves a round trip to the server.
    const auto extents = Intern(c, "_NET_FRAME_EXTENTS");
    const auto request = Intern(c, "_NET_REQUEST_FRAME_EXTENTS");
    frameExtents_ = AtomOf(c, extents);
    requestFrameExtents_ = AtomOf(c, request);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
}

OuterSize::~OuterSize() {
  if (frameExtents_ != 0) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool OuterSize::eventFilter(QObject* watched, QEvent* event) {
  // Sent before the window is mapped.
  if (watched == &window_ && event->type() == QEvent::Show) {
    if (frameExtents_ != 0)
      AskForFrame();
    else
      QTimer::singleShot(0, this, &OuterSize::Apply);
  }
  return false;
}

bool OuterSize::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks an event sent by another client; the type is in the other seven.
  if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
  if (change->atom != frameExtents_ || change->state != XCB_PROPERTY_NEW_VALUE ||
      change->window != window_.internalWinId())
    return false;
  // Qt takes note of the new frame after this filter.
  QMetaObject::invokeMethod(this, &OuterSize::Apply, Qt::QueuedConnection);
  return false;
}

void OuterSize::AskForFrame() {
  xcb_connection_t* c = X11Connection();
  const auto window = static_cast<xcb_window_t>(window_.internalWinId());
  if (c == nullptr || window == 0 || requestFrameExtents_ == 0) return;
  const Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!geometry) return;
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = requestFrameExtents_;
  // Sent to the root window with these two masks, the message reaches the window manager, which
  // listens there.
  xcb_send_event(c, 0, geometry->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  // xcb buffers requests; without the flush this one could wait while the window is already being
  // mapped.
  xcb_flush(c);
}

void OuterSize::Apply() {
  QWindow* handle = window_.windowHandle();
  const QScreen* screen = window_.screen();
  if (handle == nullptr || screen == nullptr || !window_.isVisible()) return;
  if (window_.windowState() != Qt::WindowNoState) return;
  // given_ is invalid until the first pass has finished, so that pass is never stopped here.
  if (given_.isValid() && window_.geometry() != given_) return;
  const QMargins frame = handle->frameMargins();
  if (frame.isNull()) return;
  const QRect client = ClientFor(screen->availableGeometry(), outer_, frame);
  // The fixed size still holds the outer size and would keep setGeometry from shrinking the
  // window, so it changes first.
  if (sizing_ == Fixed) window_.setFixedSize(client.size());
  window_.setGeometry(client);
  // Read back rather than copied from client, since Qt may have adjusted the size to the window's
  // limits.
  given_ = window_.geometry();
}

}  // namespace zv
