#pragma once
// The journal's place in the main window's status line: a check box that switches it for
// the installation (it writes the profile's key Protokoll) and a button that opens it in
// the desktop's text viewer. It neither moves nor covers a designed control.
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QString;
class QUrl;

namespace zv {

class JournalSwitch;

class JournalToggle : public QWidget {
  Q_OBJECT

 public:
  explicit JournalToggle(JournalSwitch& journal, QWidget* parent = nullptr);

  QCheckBox* toggle;
  QPushButton* open;

  // The journal could not be written: the box keeps a warning mark and says why in its
  // tip until the journal is switched on again (an empty why).
  void ShowTrouble(const QString& why);

  // Hands the journal to the desktop's viewer; tests replace it.
  std::function<bool(const QUrl&)> OpenUrl;
  // Says that there is no journal yet, or nothing that shows it: the status line.
  std::function<void(const QString&)> Say;

 private:
  void OpenJournal();

  JournalSwitch& journal_;
};

}  // namespace zv
