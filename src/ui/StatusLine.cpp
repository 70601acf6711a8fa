#include "ui/StatusLine.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "modem/StatusText.h"
#include "ports/Permissions.h"
#include "text/Messages.h"

// Every message of the status line, for those who cannot look at the window (off unless
// QT_LOGGING_RULES="zv.status=true").
Q_LOGGING_CATEGORY(zvStatus, "zv.status", QtWarningMsg)

namespace zv {
namespace {

QString Utf8ToQ(const char* utf8) {
  return QString::fromUtf8(utf8);
}

}  // namespace

StatusBar::StatusBar(QWidget& window, int top)
    : QStatusBar(&window),
      top_(top),
      choose_(new QPushButton(Utf8ToQ(msg::status::ChooseDevice), this)) {
  setSizeGripEnabled(false);
  // One line of text high: the window's frame leaves little room below the check boxes.
  setFixedHeight(fontMetrics().height() + 4);
  choose_->setFlat(true);
  choose_->setFixedHeight(height());
  choose_->hide();
  connect(choose_, &QPushButton::clicked, this,
          [this] { emit DeviceChoiceRequested(missingPort_); });
  window.installEventFilter(this);
  Place();
}

void StatusBar::OfferDeviceChoice() {
  offered_ = true;
}

void StatusBar::ShowMissingDevice(const QString& text, int port) {
  missingPort_ = port;
  showMessage(text);
  qCDebug(zvStatus, "%s", qUtf8Printable(text));
  if (offered_) {
    choose_->setFixedWidth(choose_->sizeHint().width());
    choose_->move(RightEnd() - choose_->width(), (height() - choose_->height()) / 2);
    choose_->show();
  }
  emit DeviceMissing(port);
}

void StatusBar::Show(const QString& text) {
  missingPort_ = 0;
  choose_->hide();
  showMessage(text);
  qCDebug(zvStatus, "%s", qUtf8Printable(text));
}

void StatusBar::AddPermanent(QWidget* widget) {
  permanent_ = widget;
  widget->setParent(this);
  widget->setFixedHeight(height());
  // It grows and shrinks with what it shows (a warning mark).
  widget->installEventFilter(this);
  Place();
}

int StatusBar::RightEnd() const {
  return (permanent_ != nullptr ? permanent_->x() : width()) - 2;
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) Place();
  if (watched == permanent_ && event->type() == QEvent::LayoutRequest) {
    Place();
    update();
  }
  return false;
}

void StatusBar::Place() {
  const QWidget* window = parentWidget();
  setGeometry(0, std::max(top_, window->height() - height()), window->width(), height());
  if (permanent_ != nullptr) {
    permanent_->resize(permanent_->sizeHint().width(), height());
    permanent_->move(width() - permanent_->width() - 2, 0);
  }
  if (choose_->isVisible())
    choose_->move(RightEnd() - choose_->width(), (height() - choose_->height()) / 2);
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &p, this);
  QRect area = rect().adjusted(6, 0, -6, 0);
  if (permanent_ != nullptr) area.setRight(permanent_->x() - 6);
  if (choose_->isVisible()) area.setRight(choose_->x() - 6);
  p.setPen(palette().windowText().color());
  p.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
             fontMetrics().elidedText(currentMessage(), Qt::ElideRight, area.width()));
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
  bar_.Show(QString::fromStdString(text));
}

void StatusLine::ShowNotOpened(const ExchangeOutcome& o) {
  const PortPlace place{programDir_, com_(), [](const std::string& device) {
                          return AccessFacts{ReadFileFacts(device), CurrentUser()};
                        }};
  const QString text = QString::fromStdString(NotOpenedText(o, place));
  if (DeviceIsMissing(o))
    bar_.ShowMissingDevice(text, o.port);
  else
    bar_.Show(text);
}

}  // namespace zv
