#pragma once
// What the port is bound to, shown in the main window while nothing is sent, in the words
// of core/PortAtRest.h: "COM1 → /dev/ttyUSB0 (U.S. Robotics 56K) · 9600 8N1". It stands
// right of the list's caption, on its line, and never covers a designed control; a text
// wider than its room is cut in its middle, and its tooltip and accessible name hold it
// whole. It follows the port: when told (a run, the chooser, the profile read again), when
// the window comes to the front, and when the program folder or /dev changes (a link
// written anew, an adapter plugged in or out) while the window is on the screen.
#include <QLabel>
#include <cstdint>
#include <functional>
#include <string>

class QFileSystemWatcher;

namespace zv {

class CommDriver;

// "9600 8N1": the line settings every exchange opens its port with, a fresh component's.
std::string ExchangeLineSettings(CommDriver& driver);

class BindingLabel : public QLabel {
  Q_OBJECT

 public:
  // room: where it may stand in window; port: the port now; lineSettings: "9600 8N1".
  BindingLabel(QWidget& window, const QRect& room, std::string programDir,
               std::function<std::uint8_t()> port, std::string lineSettings);

  // Looks at the port again.
  void Refresh();
  // The whole text, as last looked at (UTF-8).
  const std::string& Whole() const { return whole_; }

  // Where the kernel's device files are and the consoles are listed; tests give their own.
  std::string sysDir = "/sys";
  std::string consolesFile = "/proc/consoles";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Paint();
  void Watch();
  std::string programDir_;
  std::function<std::uint8_t()> port_;
  std::string lineSettings_;
  std::string whole_;
  QFileSystemWatcher* watcher_ = nullptr;  // from the window's first showing
};

}  // namespace zv
