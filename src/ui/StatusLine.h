#pragma once
// The main window's status line: says in German what the program is doing and what it
// did. It listens to the exchanges' outcomes and never feeds anything back into them; it
// neither moves nor covers a designed control.
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "core/Access.h"
#include "core/Limits.h"
#include "modem/Outcome.h"

namespace zv {

// A status bar along the bottom of its window, below the lowest designed control, that
// draws its message on one line, cut with "…" where it does not fit. Its message stays
// whole, and is its accessible name: no accessible name is set on it.
//
// When a port's device is missing it says so by DeviceMissing; a device chooser that
// attaches to it calls OfferDeviceChoice, and from then on such a message comes with a
// button that asks for the chooser by DeviceChoiceRequested.
class StatusBar : public QStatusBar {
  Q_OBJECT

 public:
  // top: the highest it may sit in its parent.
  StatusBar(QWidget& window, int top);

  void OfferDeviceChoice();
  // A message about port's missing device; port 0 is none.
  void ShowMissingDevice(const QString& text, int port);
  // Any other message.
  void Show(const QString& text);
  // A widget that stays at the right end beside every message (the journal's toggle).
  void AddPermanent(QWidget* widget);

  QPushButton* ChooseButton() const { return choose_; }

 signals:
  void DeviceMissing(int port);
  void DeviceChoiceRequested(int port);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Place();
  // Where a message and the chooser's button end: left of the permanent widget.
  int RightEnd() const;
  int top_;
  QWidget* permanent_ = nullptr;
  bool offered_ = false;
  int missingPort_ = 0;
  QPushButton* choose_;
};

// What a text becomes on the status line: control characters as escapes (\r, \n, \t,
// \xNN), and a text longer than most characters cut in its middle with "…".
QString EscapedAndCut(QString text, int most = static_cast<int>(limits::StatusText));
// A Windows-1252 text of the modem or the profile, for the status line.
QString EscapedAndCutText(std::string_view cp1252, int most = static_cast<int>(limits::StatusText));
// A path (bytes in the system's encoding), for the status line.
QString EscapedAndCutPath(const std::string& path, int most = static_cast<int>(limits::StatusText));
// Milliseconds as seconds with one decimal and a decimal comma: 300 is "0,3".
QString Seconds(std::int32_t ms);

class StatusLine {
 public:
  explicit StatusLine(StatusBar& bar) : bar_(bar) {}

  // What the next outcomes belong to.
  void InitStarting(std::uint8_t port);
  void Dialling(std::string_view line);
  void ShowingOnly(std::string_view command);
  // An outcome of an exchange of the window.
  void Told(const ExchangeOutcome& outcome);

  // "Modem wird initialisiert … (COM1 → /dev/ttyUSB0)"
  static QString Starting(std::uint8_t port);
  // "COM1 → /dev/ttyUSB0": the port and the device it reaches; "COM1" without a device.
  static QString PortAndDevice(std::uint8_t port, const std::string& device);
  // The port failure with its reason and remedy.
  static QString NotOpened(const ExchangeOutcome& o);
  // Whether the failure is one of a missing device, which binding a device mends.
  static bool DeviceIsMissing(const ExchangeOutcome& o);

 private:
  enum class Phase { Idle, Init, Dial, HangUpAfterDial, HangUpAfterShow };
  void Show(const QString& text);
  void ShowNotOpened(const ExchangeOutcome& o);
  static QString LastAnswer(const ExchangeOutcome& o);
  // What the hang-up after a run did.
  static QString HangUpText(const ExchangeOutcome& o);

  StatusBar& bar_;
  Phase phase_ = Phase::Idle;
  std::optional<ExchangeOutcome> dial_;
  std::string shownCommand_;
};

// The remedy for a device that user's process could not open, from who may by the file's
// rights (file: nothing when it cannot be examined): the group to join, a new login, the
// rights to mend, or a device udev has not finished with.
QString AccessRemedy(const std::string& device, const std::optional<FileFacts>& file,
                     const UserFacts& user);

}  // namespace zv
