#include "app/LostDisplay.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace zv {
namespace {

std::function<void()> lost;
std::atomic<bool> handedOver{false};

bool IsLostDisplay(const QString& text) {
  static const QLatin1String kMessages[] = {
      QLatin1String("The X11 connection broke"),
      QLatin1String("The Wayland connection broke"),
      QLatin1String("The Wayland connection experienced a fatal error"),
  };
  for (const QLatin1String& start : kMessages)
    if (text.startsWith(start)) return true;
  return false;
}

void Watch(const QString& text) {
  QCoreApplication* const app = QCoreApplication::instance();
  if (!lost || app == nullptr || !IsLostDisplay(text)) return;
  if (QThread::currentThread() == app->thread()) {
    lost();
    return;
  }
  if (handedOver.exchange(true)) return;
  QMetaObject::invokeMethod(
      app, [] { lost(); }, Qt::QueuedConnection);
  // Qt ends the process once this returns; the main thread ends it first.
  std::this_thread::sleep_for(std::chrono::milliseconds(LostDisplayHook::kHandOverMs));
}

}  // namespace

LostDisplayHook::LostDisplayHook(messages::MessageOutput& output, std::function<void()> hook)
    : output_(output) {
  lost = std::move(hook);
  output_.SetWatch(Watch);
}

LostDisplayHook::~LostDisplayHook() {
  output_.SetWatch(nullptr);
  lost = nullptr;
}

}  // namespace zv
