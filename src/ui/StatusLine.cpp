#include "ui/StatusLine.h"

#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <cerrno>
#include <cstring>

#include "comm/ZelComm.h"
#include "core/ByteEscape.h"
#include "core/ComPort.h"
#include "core/Messages.h"
#include "core/PortDevice.h"
#include "core/Protocol.h"
#include "core/Shared.h"
#include "devices/Permissions.h"
#include "ui/QtText.h"

// Every message of the status line, for those who cannot look at the window (off unless
// QT_LOGGING_RULES="zv.status=true").
Q_LOGGING_CATEGORY(zvStatus, "zv.status", QtWarningMsg)

namespace zv {
namespace {

QString Utf8ToQ(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The port's name without the driver's colon: "COM1".
QString PortLabel(std::uint8_t port) {
  QString name = QString::fromLatin1(PortName(port));
  if (name.endsWith(u':')) name.chop(1);
  return name;
}

// The system's reason for an error number, in the system's language.
QString Reason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Permission bits as ls shows them: "rw-rw----".
QString Rights(mode_t mode) {
  QString text;
  for (int shift = 6; shift >= 0; shift -= 3) {
    text += (mode >> shift) & 4 ? u'r' : u'-';
    text += (mode >> shift) & 2 ? u'w' : u'-';
    text += (mode >> shift) & 1 ? u'x' : u'-';
  }
  return text;
}

bool MissingDevice(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO || error == ENOTTY;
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

QString EscapedAndCut(QString text, int most) {
  QString out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\r') {
      out += QStringLiteral("\\r");
    } else if (u == u'\n') {
      out += QStringLiteral("\\n");
    } else if (u == u'\t') {
      out += QStringLiteral("\\t");
    } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
      out += QStringLiteral("\\x") +
             QStringLiteral("%1").arg(static_cast<unsigned>(u), 2, 16, QChar(u'0')).toUpper();
    } else {
      out += c;
    }
  }
  if (out.size() > most) {
    const qsizetype head = (most - 1) / 2;
    const qsizetype tail = most - 1 - head;
    out = out.left(head) + QChar(0x2026) + out.right(tail);
  }
  return out;
}

QString EscapedAndCutText(std::string_view cp1252, int most) {
  return EscapedAndCut(ToQ(cp1252), most);
}

QString EscapedAndCutPath(const std::string& path, int most) {
  return EscapedAndCut(QFile::decodeName(QByteArray::fromStdString(path)), most);
}

QString Seconds(std::int32_t ms) {
  const std::int64_t tenths = (std::max<std::int64_t>(ms, 0) + 50) / 100;
  return QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
}

void StatusLine::InitStarting(std::uint8_t port) {
  phase_ = Phase::Init;
  Show(Starting(port));
}

QString StatusLine::Starting(std::uint8_t port) {
  const QString where =
      port == 0 ? PortLabel(port) : PortAndDevice(port, FindPortDevice(ProgramDir, port).path);
  return Utf8ToQ(msg::status::Starting).arg(where);
}

void StatusLine::Dialling(std::string_view line) {
  phase_ = Phase::Dial;
  dial_.reset();
  std::string_view bare = line;
  if (!bare.empty() && bare.back() == protocol::CR) bare.remove_suffix(1);
  Show(Utf8ToQ(msg::status::Dialling).arg(EscapedAndCutText(bare)));
}

void StatusLine::ShowingOnly(std::string_view command) {
  phase_ = Phase::HangUpAfterShow;
  shownCommand_ = command;
  Show(Utf8ToQ(msg::status::Showing));
}

void StatusLine::Told(const ExchangeOutcome& o) {
  switch (phase_) {
    case Phase::Idle:
      return;
    case Phase::Init: {
      phase_ = Phase::Idle;
      if (!o.opened) {
        ShowNotOpened(o);
        return;
      }
      std::string_view init = o.line;
      if (!init.empty() && init.back() == protocol::CR) init.remove_suffix(1);
      QString text;
      switch (o.end) {
        case WaitEnd::Ok:
          text = Utf8ToQ(msg::status::Ready)
                     .arg(PortAndDevice(o.port, o.device), EscapedAndCutText(init),
                          Seconds(o.elapsedMs));
          break;
        case WaitEnd::Cancel:
          text = Utf8ToQ(msg::status::InitCancelled)
                     .arg(Seconds(o.elapsedMs), PortAndDevice(o.port, o.device));
          break;
        case WaitEnd::Lost:
          text = OverNetwork(o) ? Utf8ToQ(msg::status::InitLost)
                                      .arg(Seconds(o.elapsedMs), PortAndDevice(o.port, o.device),
                                           EscapedAndCutText(o.lossReason))
                                : Utf8ToQ(msg::status::Gone)
                                      .arg(PortAndDevice(o.port, o.device), Seconds(o.elapsedMs),
                                           EscapedAndCutText(o.lossReason));
          break;
        default:
          text =
              Utf8ToQ(msg::status::Silent).arg(Seconds(o.budget), PortAndDevice(o.port, o.device)) +
              LastAnswer(o);
          if (o.end == WaitEnd::ReceiveError) text += Utf8ToQ(msg::status::ReceiveError);
          break;
      }
      if (!o.writeError.empty())
        text += Utf8ToQ(msg::status::WriteError).arg(EscapedAndCutText(o.writeError));
      Show(text);
      return;
    }
    case Phase::Dial:
      phase_ = Phase::HangUpAfterDial;
      dial_ = o;
      if (!o.opened) ShowNotOpened(o);
      return;
    case Phase::HangUpAfterDial: {
      phase_ = Phase::Idle;
      if (!dial_ || !dial_->opened) return;  // the port failure stays on the line
      const ExchangeOutcome& d = *dial_;
      std::string_view line = d.line;
      const bool framed = !line.empty() && line.back() == protocol::CR;
      if (framed) line.remove_suffix(1);
      QString end;
      switch (d.end) {
        case WaitEnd::Ok:
          end = Utf8ToQ(msg::status::EndOk).arg(Seconds(d.elapsedMs));
          break;
        case WaitEnd::Cancel:
          end = Utf8ToQ(msg::status::EndCancel).arg(Seconds(d.elapsedMs));
          break;
        case WaitEnd::ReceiveError:
          end = Utf8ToQ(msg::status::EndError).arg(Seconds(d.elapsedMs));
          break;
        case WaitEnd::Lost:
          end = OverNetwork(d) ? Utf8ToQ(msg::status::EndLost)
                                     .arg(Seconds(d.elapsedMs), EscapedAndCutText(d.lossReason))
                               : Utf8ToQ(msg::status::Gone)
                                     .arg(PortLabel(d.port), Seconds(d.elapsedMs),
                                          EscapedAndCutText(d.lossReason));
          break;
        default:
          end = Utf8ToQ(msg::status::EndTimeUp).arg(Seconds(d.budget)) + LastAnswer(d);
          break;
      }
      QString text = Utf8ToQ(msg::status::Sent).arg(EscapedAndCutText(line), end);
      if (!framed) text += Utf8ToQ(msg::status::NoCarriageReturn);
      if (!d.writeError.empty())
        text += Utf8ToQ(msg::status::WriteError).arg(EscapedAndCutText(d.writeError));
      Show(text + HangUpText(o));
      return;
    }
    case Phase::HangUpAfterShow: {
      phase_ = Phase::Idle;
      Show(Utf8ToQ(msg::status::ShownOnly).arg(EscapedAndCutText(shownCommand_)) + HangUpText(o));
      return;
    }
  }
}

void StatusLine::Show(const QString& text) {
  bar_.Show(text);
}

void StatusLine::ShowNotOpened(const ExchangeOutcome& o) {
  if (DeviceIsMissing(o))
    bar_.ShowMissingDevice(NotOpened(o), o.port);
  else
    Show(NotOpened(o));
}

QString StatusLine::PortAndDevice(std::uint8_t port, const std::string& device) {
  // A driver that names no device (a test's) leaves the port alone.
  if (device.empty()) return PortLabel(port);
  const PortDevice d = DescribeDevice(device);
  if (d.address)
    return PortLabel(port) + Utf8ToQ(msg::status::Arrow) + EscapedAndCutPath(d.address->Text());
  return PortLabel(port) + Utf8ToQ(msg::status::Arrow) +
         EscapedAndCutPath(d.resolved.empty() ? device : d.resolved);
}

bool StatusLine::DeviceIsMissing(const ExchangeOutcome& o) {
  if (o.opened || o.port == 0) return false;
  if (o.console) return true;
  return MissingDevice(o.openErrno) || DescribeDevice(o.device).dangling;
}

QString StatusLine::NotOpened(const ExchangeOutcome& o) {
  if (o.port == 0)
    return Utf8ToQ(msg::status::NoPort).arg(Settings.Com).arg(FirstPort).arg(LastPort);
  const QString port = PortLabel(o.port);
  const std::string path = o.device.empty() ? FindPortDevice(ProgramDir, o.port).path : o.device;
  const PortDevice d = DescribeDevice(path);
  const std::string& reached = d.resolved.empty() ? path : d.resolved;
  // A link names where it leads, and says when that is nowhere.
  QString device = EscapedAndCutPath(path);
  if (!d.target.empty()) {
    device += Utf8ToQ(msg::status::Arrow) + EscapedAndCutPath(d.dangling ? d.target : d.resolved);
    if (d.dangling) device += Utf8ToQ(msg::status::Missing);
  }
  std::string own = ProgramDir;
  if (!own.empty() && own.back() != '/') own += '/';
  // A command to type: the path as one word of the shell (a folder "Mein Keller").
  const QString bind = Utf8ToQ(msg::status::RemedyBind)
                           .arg(port, EscapedAndCutPath(ShellWord(own + port.toStdString())));
  if (o.console) return Utf8ToQ(msg::status::Console).arg(port, device) + bind;
  const QString reason = o.openErrno != 0 ? Reason(o.openErrno) : EscapedAndCutText(o.openError);
  QString text = Utf8ToQ(msg::status::NotOpened).arg(port, device, reason);
  switch (o.openErrno) {
    case EACCES:
    case EPERM:
      text += AccessRemedy(reached, ReadFileFacts(reached), CurrentUser());
      break;
    case EWOULDBLOCK:
    case EBUSY:
      if (o.holder) {
        text += Utf8ToQ(msg::status::HeldBy)
                    .arg(QString::number(o.holder->pid),
                         EscapedAndCut(QString::fromLocal8Bit(o.holder->name.c_str())));
      } else if (o.openErrno == EBUSY && IsPseudoTerminal(reached)) {
        text += ToQ(msg::PseudoTerminalLeftLocked);
      } else {
        text += Utf8ToQ(msg::status::HeldByUnknown).arg(EscapedAndCutPath(reached));
      }
      break;
    default:
      // An 8250 port without a chip behind it fails its first ioctl with EIO.
      if (o.openErrno == EIO &&
          QString::fromStdString(reached).startsWith(QStringLiteral("/dev/ttyS")))
        text += Utf8ToQ(msg::status::NoUart).arg(EscapedAndCutPath(reached));
      if (DeviceIsMissing(o)) text += bind;
      break;
  }
  return text;
}

QString AccessRemedy(const std::string& device, const std::optional<FileFacts>& file,
                     const UserFacts& user) {
  const QString path = EscapedAndCutPath(device);
  if (!file) return Utf8ToQ(msg::status::RemedyNoAccess).arg(path);
  const auto name = [](const std::string& n) {
    return EscapedAndCut(QString::fromLocal8Bit(n.c_str()));
  };
  // The open was refused, so no privilege stood above the rights: judge by them alone.
  const AccessVerdict verdict = EvaluateRights(*file, user);
  const bool byGroup = verdict.remedy == AccessVerdict::Remedy::JoinGroup ||
                       verdict.remedy == AccessVerdict::Remedy::LogInAgain;
  QString text;
  if (file->owner == 0 && file->group == 0 && (!byGroup || verdict.group == 0)) {
    text = Utf8ToQ(msg::status::RootOwned).arg(path);
  } else if (verdict.remedy == AccessVerdict::Remedy::JoinGroup) {
    text = Utf8ToQ(msg::status::RemedyGroup).arg(name(GroupName(verdict.group)));
  } else if (verdict.remedy == AccessVerdict::Remedy::LogInAgain) {
    text = Utf8ToQ(msg::status::RemedyLogin).arg(name(GroupName(verdict.group)));
  } else {
    const mode_t mode = (file->ownerBits << 6) | (file->groupBits << 3) | file->otherBits;
    text = Utf8ToQ(msg::status::RemedyRights)
               .arg(path, name(UserName(file->owner)), name(GroupName(file->group)), Rights(mode));
  }
  const std::vector<uid_t> aclUsers = AclReadWriteUsers(*file);
  if (!aclUsers.empty()) {
    QStringList users;
    for (const uid_t u : aclUsers) users << name(UserName(u));
    text += Utf8ToQ(msg::status::AclUsers).arg(users.join(QStringLiteral(", ")));
  }
  return text;
}

QString StatusLine::LastAnswer(const ExchangeOutcome& o) {
  const int most = static_cast<int>(limits::StatusAnswer);
  QString text;
  for (auto it = o.answers.rbegin(); it != o.answers.rend(); ++it) {
    if (!it->text.empty()) {
      text = Utf8ToQ(msg::status::LastAnswer).arg(EscapedAndCutText(it->text, most));
      break;
    }
  }
  // The start of a line that never ended: a modem that left out its CR.
  if (!o.unfinished.empty())
    text += Utf8ToQ(msg::status::Unfinished).arg(EscapedAndCutText(o.unfinished, most));
  return text;
}

QString StatusLine::HangUpText(const ExchangeOutcome& o) {
  if (!o.opened) return Utf8ToQ(msg::status::HangUpNotSent).arg(PortLabel(o.port));
  if (!o.writeError.empty())
    return Utf8ToQ(msg::status::HangUpFailed).arg(EscapedAndCutText(o.writeError));
  return Utf8ToQ(msg::status::HungUp);
}

}  // namespace zv
