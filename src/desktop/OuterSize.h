#pragma once
// Window sizes as designed: frame included, the frame centred on the screen.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QSize>
#include <cstdint>

class QWidget;

namespace zv {

// Keeps a top-level window at its designed outer size, frame included, with the frame
// centred on the screen. Until the frame is known the window is that size and stands
// where the centred frame will be. On X11 the window manager is asked for the frame
// before the window is mapped (_NET_REQUEST_FRAME_EXTENTS), and the size follows every
// _NET_FRAME_EXTENTS it announces; elsewhere (Qt's own decorations, offscreen) the frame
// is known once the window is shown. A window the user has moved or resized, or that
// is maximised, stays as it is. Without a frame the window is the outer size.
class OuterSize : public QObject, public QAbstractNativeEventFilter {
 public:
  enum Sizing { Resizable, Fixed };

  // A child of window, which it sizes and places at once.
  OuterSize(QWidget& window, QSize outer, Sizing sizing);
  ~OuterSize() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void AskForFrame();
  void Apply();

  QWidget& window_;
  const QSize outer_;
  const Sizing sizing_;
  // The X11 atoms, 0 on other platforms.
  std::uint32_t frameExtents_ = 0;
  std::uint32_t requestFrameExtents_ = 0;
  // What the window was last given; another geometry means the user changed it.
  QRect given_;
};

}  // namespace zv
