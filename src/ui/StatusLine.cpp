#include "ui/StatusLine.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "desktop/DialogOwner.h"
#include "modem/StatusText.h"
#include "ports/Permissions.h"
#include "text/Messages.h"

// Every message of the status line, for those who cannot look at the window (off unless
// QT_LOGGING_RULES="zv.status=true").
Q_LOGGING_CATEGORY(zvStatus, "zv.status", QtWarningMsg)

namespace zv {

StatusBar::StatusBar(QWidget& window, int top) : QStatusBar(&window), top_(top) {
  setSizeGripEnabled(false);
  // One line of text high: the window's frame leaves little room below the check boxes.
  setFixedHeight(fontMetrics().height() + 4);
  // Reached by Tab, where Enter and Space show the whole message; a click shows it too but
  // leaves the focus where it was (on the list, whose Enter runs a function).
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  window.installEventFilter(this);
  Place();
}

void StatusBar::ShowMissingDevice(const StatusMessage& message, int port) {
  Say(message);
  emit DeviceMissing(port);
}

void StatusBar::ShowMissingDevice(const QString& text, int port) {
  ShowMissingDevice(PlainMessage(text.toStdString()), port);
}

void StatusBar::Show(const StatusMessage& message) {
  Say(message);
}

void StatusBar::Show(const QString& text) {
  Show(PlainMessage(text.toStdString()));
}

void StatusBar::Say(const StatusMessage& message) {
  message_ = message;
  const QString whole = QString::fromStdString(message.Whole());
  setToolTip(whole);
  showMessage(whole);
  qCDebug(zvStatus, "%s", qUtf8Printable(whole));
}

QString StatusBar::Headline() const {
  const QFontMetrics metrics = fontMetrics();
  const auto width = [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  return QString::fromStdString(zv::Headline(message_, width, TextArea().width()));
}

void StatusBar::AddPermanent(QWidget* widget) {
  permanent_ = widget;
  widget->setParent(this);
  widget->setFixedHeight(height());
  // It grows and shrinks with what it shows (a warning mark).
  widget->installEventFilter(this);
  Place();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) Place();
  // The widget asks for a new layout when its size hint changes. The repaint is needed too, since
  // the room for the message ends where the widget begins.
  if (watched == permanent_ && event->type() == QEvent::LayoutRequest) {
    Place();
    update();
  }
  return false;
}

void StatusBar::Place() {
  const QWidget* window = parentWidget();
  // A frame that leaves the window short (a title bar in a large font) takes the margins
  // around the text and the gap above it first, so that no stroke of a letter is cut.
  const int text = fontMetrics().height();
  const int high = std::clamp(window->height() - top_, text, text + 4);
  setFixedHeight(high);
  setGeometry(0, std::max(top_ - 2, window->height() - high), window->width(), high);
  if (permanent_ != nullptr) {
    permanent_->setFixedHeight(high);
    permanent_->resize(permanent_->sizeHint().width(), height());
    permanent_->move(width() - permanent_->width() - 2, 0);
  }
}

QRect StatusBar::TextArea() const {
  QRect area = rect().adjusted(6, 0, -6, 0);
  if (permanent_ != nullptr) area.setRight(permanent_->x() - 6);
  return area;
}

bool StatusBar::event(QEvent* event) {
  // Enter and Space on the focused line are its own, not the window's run button's.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      event->accept();
      return true;
    }
  }
  return QStatusBar::event(event);
}

void StatusBar::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    QTimer::singleShot(0, this, &StatusBar::ShowWhole);
    return;
  }
  QStatusBar::keyPressEvent(event);
}

void StatusBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && TextArea().contains(event->position().toPoint())) {
    // Once the click has activated the main window, so that the box comes in front of it.
    QTimer::singleShot(0, this, &StatusBar::ShowWhole);
    return;
  }
  QStatusBar::mouseReleaseEvent(event);
}

void StatusBar::ShowWhole() {
  if (box_ == nullptr) {
    box_ = new WholeMessageBox(DialogOwner() != nullptr ? DialogOwner() : window());
    box_->setAttribute(Qt::WA_DeleteOnClose);
  }
  box_->SetText(currentMessage());
  box_->show();
  box_->raise();
  box_->activateWindow();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &p, this);
  const QRect area = TextArea();
  const QString shown = Headline();
  p.setPen(palette().windowText().color());
  p.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect =
        p.boundingRect(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shown)
            .adjusted(-2, 0, 2, 0)
            .intersected(rect());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

StatusLine::StatusLine(StatusBar& bar, std::string programDir, std::function<std::int16_t()> com)
    : bar_(bar), programDir_(std::move(programDir)), com_(std::move(com)) {}

void StatusLine::InitStarting(std::uint8_t port) {
  phase_ = Phase::Init;
  bar_.Show(Starting(port));
}

QString StatusLine::Starting(std::uint8_t port) const {
  return QString::fromStdString(StartingText(programDir_, port));
}

void StatusLine::Dialling(std::string_view line) {
  phase_ = Phase::Dial;
  dial_.reset();
  Show(DiallingText(line));
}

void StatusLine::ShowingOnly(std::string_view command) {
  phase_ = Phase::HangUpAfterShow;
  shownCommand_ = command;
  Show(ShowingText());
}

void StatusLine::Told(const ExchangeOutcome& o) {
  switch (phase_) {
    case Phase::Idle:
      return;
    case Phase::Init:
      phase_ = Phase::Idle;
      if (!o.opened)
        ShowNotOpened(o);
      else
        Show(InitText(o));
      return;
    case Phase::Dial:
      phase_ = Phase::HangUpAfterDial;
      dial_ = o;
      if (!o.opened) ShowNotOpened(o);
      return;
    case Phase::HangUpAfterDial:
      phase_ = Phase::Idle;
      if (!dial_ || !dial_->opened) return;  // the port failure stays on the line
      Show(RunText(*dial_, o));
      return;
    case Phase::HangUpAfterShow:
      phase_ = Phase::Idle;
      Show(ShownOnlyText(shownCommand_, o));
      return;
  }
}

void StatusLine::Show(const std::string& text) {
  bar_.Show(PlainMessage(text));
}

void StatusLine::ShowNotOpened(const ExchangeOutcome& o) {
  const PortPlace place{programDir_, com_(), [](const std::string& device) {
                          return AccessFacts{ReadFileFacts(device), CurrentUser()};
                        }};
  const StatusMessage message = NotOpenedMessage(o, place);
  if (DeviceIsMissing(o))
    bar_.ShowMissingDevice(message, o.port);
  else
    bar_.Show(message);
}

}  // namespace zv
