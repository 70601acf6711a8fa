#pragma once
// The main window: the function list, the run button with its two faces, the two
// displays of the modem exchange and the two check boxes.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Dialogs.h"
#include "modem/RunEnd.h"
#include "ports/PortAtRest.h"
#include "ports/PortLink.h"
#include "text/Text.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QShortcut;

namespace zv {

class BindingLabel;
class CommDriver;
class Journal;
class JournalSwitch;
class JournalToggle;
struct JournalPlace;
class ModemLink;
class SerialDeviceSource;
class StartNotice;
class StatusBar;
class StatusLine;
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

  // How the window's runs end (the modem initialisation, a function run, batch S); the
  // ending signals and a lost display call into it.
  RunEnd& Ending() { return ending_; }

  // Without a display batch mode D writes its text to standard output, and every other
  // start that needs the window ends with NoDisplay.
  bool Headless = false;

  // Where the serial devices come from, for a port without one; none in tests.
  SerialDeviceSource* Devices = nullptr;
  // The device chooser for port, reached by ChooseBtn: what it bound, nothing after a
  // cancel. Not during a run, whose lines must not change port under it.
  std::optional<PortBinding> ChooseDevice(int port);
  // Opens the modem terminal on the profile's port, or brings it forward; refused during
  // a run.
  void TerminalBtnClick();

  // How a press learns whether Shift is held; tests replace it.
  std::function<bool()> ShiftHeld;

  TListBox* ListBox1;
  QPushButton* SetBtn;
  QPushButton* CloseBtn;
  QPushButton* TerminalBtn;  // not a designed control: opens the modem terminal
  QLabel* sendLbl;
  QLabel* responseLbl;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label1;
  QCheckBox* sortCB;
  QCheckBox* displayOnlyCb;

  // Not a designed control: says what the program does and did, below the designed ones.
  StatusBar* statusBar;
  // Not a designed control either: the journal's toggle, at the status line's right end.
  JournalToggle* journalToggle;
  // What switches the journal, for the toggle and the check boxes.
  JournalSwitch* journalSwitch;
  // Not designed either: the port's binding while nothing is sent, and the button
  // "Anschluss …" that opens the device chooser, whatever state the port is in.
  BindingLabel* bindingLbl;
  QPushButton* ChooseBtn;

  BoundedText<limits::ReceiveLine> ReceiveLine;
  bool Busy = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void InteractiveStart();
  [[noreturn]] void AbandonStartup(const char* message);
  int SelectedRow() const;  // -1 when no line is selected
  std::string SelectedLineText() const;
  void ShowRunningFace();
  void ShowIdleFace(const std::string& caption);
  // Alt+Shift with the button's mnemonic presses it as Alt alone does.
  void FollowMnemonic();
  JournalPlace JournalPlaceNow() const;
  // The modem initialisation, with the status line's notice of it; the port's mark is
  // kept when its line went out. A run gives it first when the port's mark is another one
  // now: bound anew, or its device gone and back.
  void InitialiseModem();
  void InitialiseIfAnother();

  UserDialogs& dialogs_;
  CommDriver& driver_;
  std::unique_ptr<Journal> journal_;  // outlives the exchanges that tell it
  std::unique_ptr<ModemLink> modem_;
  RunEnd ending_;
  std::unique_ptr<StatusLine> status_;
  QPointer<StartNotice> notice_;  // from the modem's initialisation until the window shows
  QShortcut* escapeKey_;
  QShortcut* shiftedMnemonic_;
  bool abandoned_ = false;
  bool modemManagerTold_ = false;        // the chooser's notice comes once a run of the program
  bool lastOpened_ = false;              // the last exchange's port opened
  std::optional<PortMark> initialised_;  // the port's mark at its last initialisation
};

}  // namespace zv
