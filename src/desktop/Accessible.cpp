#include "desktop/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "desktop/QtText.h"

namespace zv {
namespace {

QAccessibleInterface* MainWindowInterface(const QString& key, QObject* object) {
  if (key != QLatin1String("zv::TMainForm") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// "Verfügbare &Funktionen" is read "Verfügbare Funktionen"; "&&" is an "&".
QString WithoutMnemonic(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

void InstallAccessibleWindows() {
  static const bool installed = [] {
    QAccessible::installFactory(MainWindowInterface);
    return true;
  }();
  (void)installed;
}

void NameByLabel(QLabel& label, QWidget& control) {
  label.setBuddy(&control);
  control.setAccessibleName(WithoutMnemonic(label.text()));
}

void NameDisplay(QLabel& caption, QLabel& display) {
  NameByLabel(caption, display);
  SetDisplayDescription(display, FromQ(display.text()));
}

void SetDisplayDescription(QLabel& display, std::string_view cp1252) {
  // The line sent ends with a carriage return, which a reader need not say.
  display.setAccessibleDescription(ToQ(cp1252).trimmed());
}

}  // namespace zv
