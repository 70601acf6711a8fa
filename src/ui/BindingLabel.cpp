/*
 * Builds the text that tells what a port is bound to and fits it to the label's width. Refresh
 * looks at the port and keeps the full text in whole_; Paint only shortens that stored text, so a
 * resize needs no new look at the port. The label filters its window's events: the first showing
 * starts the directory watch, and each activation refreshes, as does a change in a watched
 * directory.
 */
#include "ui/BindingLabel.h"

#include <QEvent>
#include <QFileSystemWatcher>

#include "comm/ZelComm.h"
#include "ports/PortAtRest.h"

namespace zv {

std::string ExchangeLineSettings(CommDriver& driver) {
  const TZelComm comm(driver);
  static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
  static constexpr const char* kStopBits[] = {"1", "1.5", "2"};
  // The component's parity and stop bits are positions in the tables above, and its data bits
  // count from 4: codes 4, 0 and 0 give 8, N and 1.
  return LineSettingsText(BitsPerSecond(BaudRateCode(comm.BaudRate())), 4 + comm.DataBits(),
                          kParity[comm.ParityBits()], kStopBits[comm.StopBits()]);
}

BindingLabel::BindingLabel(QWidget& window, const QRect& room, std::string programDir,
                           std::function<std::uint8_t()> port, std::string lineSettings)
    : QLabel(&window),
      programDir_(std::move(programDir)),
      port_(std::move(port)),
      lineSettings_(std::move(lineSettings)) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setGeometry(room);
  window.installEventFilter(this);
}

// Made when the window first shows: a start without a window (batch mode) spends nothing.
void BindingLabel::Watch() {
  watcher_ = new QFileSystemWatcher(this);
  // A link written anew changes the program folder; a device that comes or goes, /dev.
  watcher_->addPaths(
      {QString::fromUtf8(programDir_.data(), static_cast<qsizetype>(programDir_.size())),
       QStringLiteral("/dev")});
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &BindingLabel::Refresh);
}

void BindingLabel::Refresh() {
  whole_ = PortAtRestText(LookAtPort(programDir_, port_(), sysDir, consolesFile), lineSettings_);
  const QString text = QString::fromStdString(whole_);
  setToolTip(text);
  setAccessibleName(text);
  Paint();
}

void BindingLabel::Paint() {
  // Shortened from whole_, not from the text on show, so a wider label gets its cut part back.
  setText(fontMetrics().elidedText(QString::fromStdString(whole_), Qt::ElideMiddle, width()));
}

bool BindingLabel::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Show && watcher_ == nullptr) Watch();
  if (event->type() == QEvent::WindowActivate) Refresh();
  // False lets the window still handle the event itself.
  return false;
}

void BindingLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Paint();
}

}  // namespace zv
