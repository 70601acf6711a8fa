#include "desktop/QtGerman.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zv {

void UseQtGermanTexts() {
  QCoreApplication* app = QCoreApplication::instance();
  const QString name = QStringLiteral("qtbase_de");
  // The translator is the application's child: loaded once, and gone with it.
  if (app == nullptr || app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr)
    return;
  auto* german = new QTranslator(app);
  german->setObjectName(name);
  if (german->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(german);
}

}  // namespace zv
