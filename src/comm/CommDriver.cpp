#include "comm/CommDriver.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace zv {

NotifyWindow::NotifyWindow(Procedure procedure)
    : procedure_(std::move(procedure)), queue_(std::make_unique<QObject>()) {}

NotifyWindow::~NotifyWindow() = default;

std::intptr_t NotifyWindow::Send(std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
  return procedure_ ? procedure_(message, wParam, lParam) : 0;
}

void NotifyWindow::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Queued on the window's own QObject, so a message still pending when the window is
  // released dies with it.
  QMetaObject::invokeMethod(
      queue_.get(), [this, message, wParam, lParam] { Send(message, wParam, lParam); },
      Qt::QueuedConnection);
}

std::intptr_t DefWindowProc(NotifyWindow&, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

}  // namespace zv
