#include "desktop/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "desktop/QtText.h"

namespace zv {
namespace {

// The property of a display that holds its caption's words.
constexpr const char* kCaption = "zvCaption";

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
  QString name = WithoutMnemonic(caption.text()).trimmed();
  if (name.endsWith(u':')) name.chop(1);
  display.setProperty(kCaption, name);
  SetDisplayValue(display, FromQ(display.text()));
}

void SetDisplayValue(QLabel& display, std::string_view cp1252) {
  // The line sent ends with a carriage return, which a reader need not say.
  const QString value = ToQ(cp1252).trimmed();
  const QString caption = display.property(kCaption).toString();
  display.setAccessibleName(value.isEmpty() ? caption : caption + QStringLiteral(": ") + value);
  display.setAccessibleDescription(value);
}

}  // namespace zv
