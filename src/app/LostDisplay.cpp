#include "app/LostDisplay.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace zv {
namespace {

QtMessageHandler previous = nullptr;
std::function<void()> lost;

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (lost && text.startsWith(QLatin1String("The X11 connection broke"))) {
    const std::function<void()> hook = std::move(lost);
    lost = nullptr;
    hook();
  }
  if (previous != nullptr)
    previous(type, context, text);
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

LostDisplayHook::LostDisplayHook(std::function<void()> hook) {
  lost = std::move(hook);
  previous = qInstallMessageHandler(Watch);
}

LostDisplayHook::~LostDisplayHook() {
  qInstallMessageHandler(previous);
  lost = nullptr;
}

}  // namespace zv
