#include "ui/StartNotice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "desktop/Fonts.h"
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
    : QWidget(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint), title_(title), doing_(doing) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
}

// Built only when it appears: a start that needs no notice spends nothing on it.
void StartNotice::Build() {
  // The main window's font: its glyphs are then ready when the window is drawn.
  setFont(DesignFont());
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
  lines->addWidget(Line(this, title_, true));
  lines->addWidget(Line(this, doing_, false));
  row->addLayout(lines);
  setAutoFillBackground(true);
}

StartNotice::~StartNotice() {
  if (appeared_) qCDebug(zvStart, "notice closed");
}

void StartNotice::ShowUntilShown(QWidget& window, int graceMs) {
  window.installEventFilter(this);
  // The initialisation's wait runs the event loop, which shows the notice in time.
  QTimer::singleShot(graceMs, this, [this, &window] { Appear(window); });
}

void StartNotice::Appear(const QWidget& window) {
  if (window.isVisible()) return;
  Build();
  adjustSize();
  if (const QScreen* screen = window.screen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  appeared_ = true;
  qCDebug(zvStart, "notice shown");
}

bool StartNotice::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (appeared_)
      close();
    else
      deleteLater();
  }
  return false;
}

void StartNotice::mousePressEvent(QMouseEvent*) {
  close();
}

}  // namespace zv
