#pragma once
// The main window: the function list, the run button with its two faces, the two
// displays of the modem exchange and the two check boxes.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/Dialogs.h"
#include "core/Text.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QShortcut;

namespace zv {

class CommDriver;
class EndSignals;
class ModemLink;
class TListBox;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // dialogs asks the user everything; driver opens the serial ports.
  TMainForm(UserDialogs& dialogs, CommDriver& driver, QWidget* parent = nullptr);
  ~TMainForm() override;  // FormDestroy

  // The start-up's second stage. Returns normally for interactive use; when the
  // start-up is abandoned (installation refused, batch mode done) StartupAbandoned()
  // is true afterwards.
  void FormCreate();
  bool StartupAbandoned() const { return abandoned_; }

  void FillFunctionList(bool sorted);
  // A press of the run button: starts a run, or cancels the run in progress. A run's
  // dialogs, its wait and its hang-up on the way out (also when an error or a cancel
  // ends it) run pending events: handlers may run, this one among them (a second press
  // only cancels), and a close of the window takes effect once the run is over.
  void SetBtnClick();
  void ListBox1DblClick();
  void sortCBClick();

  // The modem exchanges of the window. Both run pending events while they wait:
  // handlers may run, and the profile may be re-read meanwhile.
  void SendAndWatch(std::string_view line, std::int32_t budget);
  void HangUp();
  // An ending signal during a run: the run's wait ends, and a box the run shows (that
  // of a display-only run) closes, so that the hang-up follows at once.
  void CancelBySignal();
  // The hang-up line at once, without the event loop: the display is lost and Qt is
  // about to end the process.
  void HangUpNow();

  // Without a display batch mode D writes its text to standard output, and every other
  // start that needs the window ends with NoDisplay.
  bool Headless = false;

  // The ending signals, which cancel a run and hang up first; none in tests.
  EndSignals* EndSignalWatch = nullptr;

  // The device file of a port name "COMn:", for messages; the name itself when unset.
  std::function<std::string(const std::string&)> PortDevice;

  // How a press learns whether Shift is held; tests replace it.
  std::function<bool()> ShiftHeld;

  TListBox* ListBox1;
  QPushButton* SetBtn;
  QPushButton* CloseBtn;
  QLabel* sendLbl;
  QLabel* responseLbl;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label1;
  QCheckBox* sortCB;
  QCheckBox* displayOnlyCb;

  BoundedText<limits::ReceiveLine> ReceiveLine;
  bool Busy = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void InteractiveStart();
  void RunBatch();
  [[noreturn]] void AbandonStartup(const char* message);
  int SelectedRow() const;  // -1 when no line is selected
  std::string SelectedLineText() const;
  void ShowRunningFace();
  void ShowIdleFace(const std::string& caption);
  // Alt+Shift with the button's mnemonic presses it as Alt alone does.
  void FollowMnemonic();

  UserDialogs& dialogs_;
  CommDriver& driver_;
  std::unique_ptr<ModemLink> modem_;
  QShortcut* escapeKey_;
  QShortcut* shiftedMnemonic_;
  bool abandoned_ = false;
  bool closeAfterRun_ = false;
};

}  // namespace zv
