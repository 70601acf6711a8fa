#pragma once
// The small notice on the screen while the modem is initialised, until the main window
// shows: the icon, the installation's name and what the program is waiting for. It
// appears once the initialisation has taken longer than a glance, so a modem that answers
// at once neither flashes a notice nor delays the window by drawing one. Closing it only
// takes it away: nothing cancels the initialisation. It goes by itself when the window it
// waits for is shown. With QT_LOGGING_RULES="zv.start=true" it says on the start-up's
// trace when it was shown and when it went.
#include <QString>
#include <QWidget>

namespace zv {

class StartNotice : public QWidget {
  Q_OBJECT

 public:
  // title: the installation's name; doing: what is waiting ("Modem wird initialisiert …").
  StartNotice(const QString& title, const QString& doing);
  ~StartNotice() override;

  // How long the initialisation may take before the notice appears, in milliseconds.
  static constexpr int kGraceMs = 100;

  // Shown after graceMs, centred on the window's screen, unless window is shown first;
  // closed and deleted once window is shown.
  void ShowUntilShown(QWidget& window, int graceMs = kGraceMs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Appear(const QWidget& window);
  void Build();
  QString title_;
  QString doing_;
  bool appeared_ = false;
};

}  // namespace zv
