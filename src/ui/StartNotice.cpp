#include "ui/StartNotice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/StartTrace.h"

namespace zv {
namespace {

// The widest a line of the notice may be before it is cut in its middle.
constexpr int kMostWidth = 520;

QLabel* Line(QWidget* parent, const QString& text, bool bold) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setBold(bold);
  label->setFont(f);
  label->setText(QFontMetrics(f).elidedText(text, Qt::ElideMiddle, kMostWidth));
  label->setAccessibleName(text);
  return label;
}

}  // namespace

StartNotice::StartNotice(const QString& title, const QString& doing)
    : QWidget(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 20, 12);
  row->setSpacing(12);
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) {
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(48, 48));
    row->addWidget(picture, 0, Qt::AlignTop);
  }
  auto* lines = new QVBoxLayout;
  lines->addWidget(Line(this, title, true));
  lines->addWidget(Line(this, doing, false));
  row->addLayout(lines);
  setAutoFillBackground(true);
}

StartNotice::~StartNotice() {
  qCDebug(zvStart, "notice closed");
}

void StartNotice::ShowUntilShown(QWidget& window) {
  window.installEventFilter(this);
  adjustSize();
  if (const QScreen* screen = window.screen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  qCDebug(zvStart, "notice shown");
}

bool StartNotice::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Show) close();
  return false;
}

void StartNotice::mousePressEvent(QMouseEvent*) {
  close();
}

}  // namespace zv
