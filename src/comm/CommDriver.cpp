#include "comm/CommDriver.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace zv {

namespace {

struct Speed {
  std::uint16_t code;
  std::uint32_t bitsPerSecond;
};

constexpr Speed kSpeeds[] = {{CBR_110, 110},      {CBR_300, 300},     {CBR_600, 600},
                             {CBR_1200, 1200},    {CBR_2400, 2400},   {CBR_4800, 4800},
                             {CBR_9600, 9600},    {CBR_14400, 14400}, {CBR_19200, 19200},
                             {CBR_38400, 38400},  {CBR_56000, 56000}, {CBR_128000, 128000},
                             {CBR_256000, 256000}};

}  // namespace

std::uint32_t BitsPerSecond(std::uint16_t code) {
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.bitsPerSecond;
  return code < CBR_110 ? code : 0;
}

std::uint16_t SpeedCode(std::uint32_t bitsPerSecond) {
  for (const Speed& s : kSpeeds)
    if (s.bitsPerSecond == bitsPerSecond) return s.code;
  return bitsPerSecond < CBR_110 ? static_cast<std::uint16_t>(bitsPerSecond) : 0;
}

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
