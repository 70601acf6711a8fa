#pragma once
// The main window's status line: the bar that paints a message, and the listener that
// puts on it, in the words of modem/StatusText.h, what the program is doing and what it
// did. It listens to the exchanges' outcomes and never feeds anything back into them; it
// neither moves nor covers a designed control.
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Outcome.h"
#include "modem/StatusHeadline.h"
#include "ui/WholeMessage.h"

namespace zv {

// A status bar along the bottom of its window, below the lowest designed control, that
// draws its message on one line: whole where it fits, else its headline (what failed
// and what to do, modem/StatusHeadline.h). Its message stays whole, and is its
// accessible name (no accessible name is set on it) and its tooltip; a click on the
// line, or Enter or Space while it has the focus (Tab reaches it), shows it whole in a
// box (WholeMessageBox).
//
// When a port's device is missing it says so by DeviceMissing.
class StatusBar : public QStatusBar {
  Q_OBJECT

 public:
  // top: the highest it sits in its parent; in a window too short for it below top it
  // rises by two pixels more (the gap its window leaves below the lowest control) and
  // loses the margins around its text.
  StatusBar(QWidget& window, int top);

  // A message about port's missing device; port 0 is none.
  void ShowMissingDevice(const StatusMessage& message, int port);
  void ShowMissingDevice(const QString& text, int port);
  // Any other message; a text's paths shrink in its headline.
  void Show(const StatusMessage& message);
  void Show(const QString& text);
  // What the line shows of its message at its present width.
  QString Headline() const;
  // The box with the whole message, once opened and until it is closed.
  WholeMessageBox* WholeBox() const { return box_; }
  // A widget that stays at the right end beside every message (the journal's toggle).
  void AddPermanent(QWidget* widget);

 signals:
  void DeviceMissing(int port);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Place();
  void Say(const StatusMessage& message);
  // Where the message is drawn.
  QRect TextArea() const;
  void ShowWhole();
  int top_;
  QWidget* permanent_ = nullptr;
  StatusMessage message_;
  QPointer<WholeMessageBox> box_;
};

// Says on its bar what the window's exchanges did, in the words of modem/StatusText.h: it
// knows which outcome belongs to what (the start, a run's dial, its hang-up) and reads the
// device's rights for a refused open.
class StatusLine {
 public:
  // programDir: the program's folder; com: the profile's Com as it stands when asked.
  StatusLine(StatusBar& bar, std::string programDir, std::function<std::int16_t()> com);

  // What the next outcomes belong to.
  void InitStarting(std::uint8_t port);
  void Dialling(std::string_view line);
  void ShowingOnly(std::string_view command);
  // An outcome of an exchange of the window.
  void Told(const ExchangeOutcome& outcome);

  // "Modem wird initialisiert … (COM1 → /dev/ttyUSB0)"
  QString Starting(std::uint8_t port) const;

 private:
  enum class Phase { Idle, Init, Dial, HangUpAfterDial, HangUpAfterShow };
  void Show(const std::string& text);
  void ShowNotOpened(const ExchangeOutcome& o);

  StatusBar& bar_;
  std::string programDir_;
  std::function<std::int16_t()> com_;
  Phase phase_ = Phase::Idle;
  std::optional<ExchangeOutcome> dial_;
  std::string shownCommand_;
};

}  // namespace zv
