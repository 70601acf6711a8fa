#include "app/LostDisplay.h"

#include <QString>
#include <QtGlobal>

namespace zv {
namespace {

QtMessageHandler previous = nullptr;
std::function<void()> lost;

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  previous(type, context, text);
  if (lost && text.startsWith(QLatin1String("The X11 connection broke"))) {
    const std::function<void()> hook = std::move(lost);
    lost = nullptr;
    hook();
  }
}

}  // namespace

LostDisplayHook::LostDisplayHook(std::function<void()> hook) {
  lost = std::move(hook);
  // Never null: without a handler of the program's, Qt gives back its default one.
  previous = qInstallMessageHandler(Watch);
}

LostDisplayHook::~LostDisplayHook() {
  qInstallMessageHandler(previous);
  lost = nullptr;
}

}  // namespace zv
