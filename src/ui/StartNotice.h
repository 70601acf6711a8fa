#pragma once
// The small notice on the screen from the modem's initialisation until the main window
// shows: the icon, the installation's name and what the program is waiting for. Closing
// it only takes it away: nothing cancels the initialisation. It goes by itself when the
// window it waits for is shown. With QT_LOGGING_RULES="zv.start=true" it says on the
// start-up's trace when it was shown and when it went.
#include <QString>
#include <QWidget>

namespace zv {

class StartNotice : public QWidget {
  Q_OBJECT

 public:
  // title: the installation's name; doing: what is waiting ("Modem wird initialisiert …").
  StartNotice(const QString& title, const QString& doing);
  ~StartNotice() override;

  // Shown centred on the window's screen; closed and deleted once window is shown.
  void ShowUntilShown(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace zv
