#pragma once
// The dialog "Modem-Terminal": an input line, whose Enter sends the line with a CR to the
// modem, the history of what was sent and received with its times, a switch to hex, the
// last typed lines back by Up and Down, and buttons for the commonest questions. It holds
// the port from its opening to its close (modem/Terminal.h); it is not modal, so the main
// window stays in view, but the window's runs are refused while it holds the port.
#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "modem/RunEnd.h"
#include "modem/Terminal.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zv {

class Announcer;

class CommDriver;
class Journal;

// What the terminal works with: the driver of the exchanges, the journal (may be null),
// the program's folder for the reasons of a port that does not open, and whether a run
// of the window holds the port now.
struct TerminalPlace {
  CommDriver* driver = nullptr;
  Journal* journal = nullptr;
  std::string programDir;
  std::function<bool()> runInProgress;
};

class TTerminalDlg : public QDialog {
  Q_OBJECT

 public:
  TTerminalDlg(TerminalPlace place, QWidget* parent);
  ~TTerminalDlg() override;

  // Opens the profile's port, unless a run holds it; what came of it shows in stateLbl.
  bool OpenPort();
  ModemTerminal& Terminal() { return *terminal_; }

  QLabel* historyLbl;
  QPlainTextEdit* historyView;  // read-only, one line per entry
  QLabel* inputLbl;
  QLineEdit* inputEdit;
  QPushButton* sendBtn;
  QPushButton* atiBtn;
  QPushButton* ati3Btn;
  QPushButton* atvBtn;
  QPushButton* atzBtn;
  QCheckBox* hexCb;
  QLabel* stateLbl;
  QPushButton* closeBtn;

 signals:
  // Each answer line as it is added to the history, for whatever speaks it.
  void answerLine(const QString& text);

 public slots:
  // Releases the port (hanging up after a dial command), then the dialog goes.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sends the line (Windows-1252) and says why where it is not sent; typed lines are
  // kept for Up and Down.
  void SendLine(const std::string& line, bool typed);
  void Added(const TerminalEntry& entry);
  void Say(const std::string& utf8);
  void ShowHistory();

  TerminalPlace place_;
  std::unique_ptr<ModemTerminal> terminal_;
  RecallList recall_;
  // A screen reader takes the showings of one object in a burst as one: the lines of
  // an answer (echo, text, OK) are said by announcers in turn.
  std::array<Announcer*, 8> announcers_{};
  std::size_t nextAnnouncer_ = 0;
};

// Opens the terminal of owner, or brings it forward when it is open already; during a run
// it is refused with a message. The dialog is owned by owner and deletes itself on close.
TTerminalDlg* OpenModemTerminal(const TerminalPlace& place, QWidget* owner);

// Step 3 of every end of the program (modem/RunEnd.h) for the terminal of owner, when one
// is open: a close closes it, which releases its port; a signal or a lost display
// releases its port where the program ends. Its hang-up after a dial comes first. After
// a signal or a lost display, true when a hang-up line was written.
bool ReleaseModemTerminal(QWidget* owner, RunEnd::Release how);

}  // namespace zv
