/*
 * Makes a screen reader speak by renaming a child widget without size and showing it again; the
 * factory here gives that widget the notification role.
 */
#include "desktop/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zv {
namespace {

QAccessibleInterface* AnnouncerInterface(const QString& key, QObject* object) {
  if (key != QLatin1String("zv::Announcer") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

}  // namespace

void InstallAccessibleAnnouncer() {
  static const bool installed = [] {
    QAccessible::installFactory(AnnouncerInterface);
    return true;
  }();
  (void)installed;
}

Announcer::Announcer(QWidget& parent) : QWidget(&parent) {
  InstallAccessibleAnnouncer();
  setGeometry(0, 0, 0, 0);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void Announcer::Say(const QString& text) {
  // A reader says the focused bar's new name, its message, by itself.
  if (text.isEmpty() || parentWidget()->hasFocus()) return;
  // Showing a visible widget does nothing, so it is hidden first; the name is set before show, so
  // the notification already carries the new text.
  hide();
  setAccessibleName(text);
  show();
}

}  // namespace zv
