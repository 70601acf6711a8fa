#include "ui/Mainf.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "core/Install.h"
#include "core/Protocol.h"
#include "core/Shared.h"
#include "core/Template.h"
#include "desktop/Accessible.h"
#include "desktop/Announcer.h"
#include "desktop/DialogOwner.h"
#include "desktop/Fonts.h"
#include "desktop/Glyphs.h"
#include "desktop/Headless.h"
#include "desktop/OuterSize.h"
#include "desktop/QtText.h"
#include "journal/Journal.h"
#include "modem/Exchange.h"
#include "modem/ModemLink.h"
#include "ports/ComPort.h"
#include "ports/Permissions.h"
#include "text/Errors.h"
#include "text/Messages.h"
#include "ui/Anschluss.h"
#include "ui/Batch.h"
#include "ui/BindingLabel.h"
#include "ui/ErrorDisplay.h"
#include "ui/JournalSwitch.h"
#include "ui/JournalToggle.h"
#include "ui/ListBox.h"
#include "ui/StartNotice.h"
#include "ui/StatusLine.h"
#include "ui/Terminal.h"

namespace zv {
namespace {

// The window's designed size, frame included.
constexpr QSize kOuterSize(600, 420);

QLabel* MakeDisplay(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* label = new QLabel(ToQ(text), parent);
  label->setFont(DisplayFont());
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(p);
  label->setTextFormat(Qt::PlainText);
  // Sized to its text, as every later text it shows.
  label->setGeometry(x, y, w, h);
  label->adjustSize();
  return label;
}

// Labels size themselves to their text, as designed; the sizes given are those of the
// designed font.
QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* label = new QLabel(ToQ(text), parent);
  label->setGeometry(x, y, w, h);
  label->adjustSize();
  return label;
}

// A check box at its designed place; a font wider than the designed one widens it
// instead of cutting its text.
QCheckBox* MakeCheckBox(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* box = new QCheckBox(ToQ(text), parent);
  box->setGeometry(x, y, std::max(w, box->sizeHint().width()), h);
  return box;
}

// A line of the function list; a sorted list orders its lines alphabetically without
// regard to case, as list controls do.
class FunctionLine : public QListWidgetItem {
 public:
  explicit FunctionLine(const QString& name) : QListWidgetItem(name) {}
  bool operator<(const QListWidgetItem& other) const override {
    const int folded = text().compare(other.text(), Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : text() < other.text();
  }
};

// A label that is sized to its text, as the two displays are.
void SetDisplayText(QLabel* label, std::string_view text) {
  label->setText(ToQ(text));
  label->adjustSize();
  SetDisplayValue(*label, text);
}

// Closes the box a run shows, so that an ending run goes on to its hang-up at once.
void CloseRunBox() {
  if (QWidget* box = QApplication::activeModalWidget()) box->close();
}

}  // namespace

TMainForm::TMainForm(UserDialogs& dialogs, CommDriver& driver, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      driver_(driver),
      ending_({CloseRunBox, [this] { return modem_->HangUpNow(Settings); },
               [this] { QTimer::singleShot(0, this, &QWidget::close); },
               [this](int signal, bool hungUpNow) {
                 if (signal != 0)
                   journal_->Ended(JournalEnd::Signal, signal);
                 else
                   journal_->Ended(hungUpNow ? JournalEnd::DisplayLostHungUp
                                             : JournalEnd::DisplayLost);
               },
               [this](RunEnd::Release how) { return ReleaseModemTerminal(this, how); }}) {
  InstallAccessibleWindows();
  setWindowTitle(ToQ(msg::AppTitle));
  setFont(DesignFont());
  new OuterSize(*this, kOuterSize, OuterSize::Resizable);
  SetDialogOwner(this);

  ListBox1 = new TListBox(this);
  ListBox1->setGeometry(24, 32, 409, 313);

  SetBtn = new QPushButton(ToQ(msg::RunButton), this);
  SetBtn->setGeometry(464, 32, 89, 33);
  CloseBtn = new QPushButton(ToQ(msg::ExitButton), this);
  CloseBtn->setGeometry(464, 312, 89, 33);
  CloseBtn->setIcon(CloseGlyph());

  Label5 = MakeLabel(this, msg::SentLabel, 448, 104, 34, 13);
  sendLbl = MakeDisplay(this, msg::Blank, 448, 120, 7, 15);
  Label4 = MakeLabel(this, msg::ResponseLabel, 448, 160, 70, 13);
  responseLbl = MakeDisplay(this, msg::NoResponse, 448, 176, 91, 15);
  Label1 = MakeLabel(this, msg::FunctionsLabel, 24, 16, 108, 13);
  NameByLabel(*Label1, *ListBox1);
  NameDisplay(*Label5, *sendLbl);
  NameDisplay(*Label4, *responseLbl);

  sortCB = MakeCheckBox(this, msg::SortList, 32, 352, 89, 17);
  displayOnlyCb = MakeCheckBox(this, msg::DisplayOnly, 152, 352, 209, 17);

  // Below the lowest designed control, the check boxes.
  statusBar = new StatusBar(*this, sortCB->y() + sortCB->height() + 2);
  status_ = std::make_unique<StatusLine>(*statusBar, ProgramDir, [] { return Settings.Com; });
  // Each message is said to a screen reader too, wherever the focus is.
  connect(statusBar, &QStatusBar::messageChanged, new Announcer(*statusBar), &Announcer::Say);
  journal_ = std::make_unique<Journal>(ProgramDir);
  journalSwitch = new JournalSwitch(
      *journal_, [this] { return JournalPlaceNow(); }, this);
  journalToggle = new JournalToggle(*journalSwitch, statusBar);
  journalToggle->Say = [this](const QString& text) { statusBar->Show(text); };
  statusBar->AddPermanent(journalToggle);
  // Said once; the toggle keeps its mark after the status line has moved on.
  connect(journalSwitch, &JournalSwitch::trouble, statusBar, [this](const QString& why) {
    if (!why.isEmpty()) statusBar->Show(why);
  });
  // The binding on the line of the list's caption, up to the buttons' right edge; the
  // chooser's button above Exit, in the buttons' column.
  bindingLbl = new BindingLabel(
      *this,
      QRect(QPoint(Label1->geometry().right() + 16, Label1->y()),
            QPoint(SetBtn->geometry().right(), Label1->geometry().bottom())),
      ProgramDir, [] { return PortOf(Settings.Com); }, ExchangeLineSettings(driver_));
  ChooseBtn = new QPushButton(ToQ(msg::ChooserButton), this);
  ChooseBtn->setGeometry(464, 280, 89, 25);
  connect(ChooseBtn, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      if (const std::optional<PortBinding> b = ChooseDevice(PortOf(Settings.Com)))
        statusBar->Show(ToQ(BindingText(*b)));
      bindingLbl->Refresh();
    });
  });

  setTabOrder(ListBox1, SetBtn);
  setTabOrder(SetBtn, CloseBtn);
  setTabOrder(CloseBtn, sortCB);
  setTabOrder(sortCB, displayOnlyCb);
  setTabOrder(displayOnlyCb, statusBar);
  setTabOrder(statusBar, journalToggle->toggle);
  setTabOrder(journalToggle->toggle, journalToggle->open);
  setTabOrder(journalToggle->open, ChooseBtn);

  // The modem terminal's button, above the chooser's, right-aligned with the designed
  // buttons, and after it by Tab.
  TerminalBtn = new QPushButton(ToQ(msg::TerminalButton), this);
  const int terminalWidth = std::max(89, TerminalBtn->sizeHint().width());
  TerminalBtn->setGeometry(464 + 89 - terminalWidth, 248, terminalWidth, 25);
  setTabOrder(ChooseBtn, TerminalBtn);
  connect(TerminalBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { TerminalBtnClick(); }); });

  // The run button is the window's default button while idle and its cancel button
  // while a run is in progress. Enter presses the focused button; with no button
  // focused it presses the run button while idle (with Shift: a display-only run)
  // and nothing during a run, so that only a deliberate key cancels.
  for (const QKeyCombination key : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter),
                                    QKeyCombination(Qt::ShiftModifier, Qt::Key_Return),
                                    QKeyCombination(Qt::ShiftModifier, Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        focused->click();
      } else if (!Busy) {
        SetBtn->click();
      }
    });
  }
  escapeKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escapeKey_, &QShortcut::activated, SetBtn, &QPushButton::click);
  // The button's mnemonic with Shift presses it too, at once, while Shift is still down.
  shiftedMnemonic_ = new QShortcut(this);
  connect(shiftedMnemonic_, &QShortcut::activated, SetBtn, &QPushButton::click);
  ShowIdleFace(msg::RunButton);

  ShiftHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };

  connect(SetBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SetBtnClick(); }); });
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
  connect(ListBox1, &TListBox::DblClick, this, [this] { Guarded([this] { ListBox1DblClick(); }); });
  for (QCheckBox* box : {sortCB, displayOnlyCb})
    connect(box, &QCheckBox::clicked, this, [this] { Guarded([this] { sortCBClick(); }); });

  modem_ = std::make_unique<ModemLink>(
      driver_,
      ModemLink::Displays{[this](std::string_view t) { SetDisplayText(sendLbl, t); },
                          [this](std::string_view t) { SetDisplayText(responseLbl, t); },
                          [this] { return FromQ(sendLbl->text()); },
                          [this] { return FromQ(responseLbl->text()); }},
      ReceiveLine);
  modem_->Listeners().Add([this](const ExchangeOutcome& o) {
    lastOpened_ = o.opened;
    bindingLbl->Refresh();
  });
  modem_->Listeners().Add([this](const ExchangeOutcome& o) { status_->Told(o); });
  modem_->Listeners().Add([this](const ExchangeOutcome& o) { journal_->Told(o); });
}

TMainForm::~TMainForm() {
  delete notice_;  // when the window was never shown
  VariableList.reset();
  FunctionList.reset();
}

void TMainForm::FormCreate() {
  if (!FileExists(ProfilePath)) {
    dialogs_.Inform(msg::Installation);
    if (!InstallProfile(dialogs_, ProgramDir, ProfilePath)) AbandonStartup(msg::ProgramAborted);
  }
  LoadSettings();
  AskForPort(
      dialogs_, Settings, [](std::int16_t com) { WriteProfileInteger(GeneralSection, "Com", com); },
      ShowError);
  journalSwitch->Start();
  if (!BatchCommand.empty()) {
    RunBatch({driver_, dialogs_, *journal_, ending_, JournalPlaceNow(), Devices, Headless});
    journal_->Ended(JournalEnd::BatchDone);
    AbandonStartup(nullptr);
  }
  if (Headless) throw NoDisplay{};
  InteractiveStart();
}

void TMainForm::InteractiveStart() {
  FillFunctionList(sortCB->isChecked());
  journal_->Started(JournalPlaceNow());
  const std::uint8_t port = PortOf(Settings.Com);
  status_->InitStarting(port);
  Text name(msg::AppTitle);
  name += msg::TitleSeparator;
  name += Settings.Name;
  notice_ = new StartNotice(ToQ(name), status_->Starting(port));
  notice_->ShowUntilShown(*this);
  ending_.Carry([this] { InitialiseModem(); },
                [this] {
                  journal_->Next(JournalRole::HangUp);
                  modem_->HangUp(Settings, CancelRequested);
                },
                RunEnd::HangUp::WhenEnded);
  Text title(FromQ(windowTitle()));
  title += msg::TitleSeparator;
  title += Settings.Name;
  setWindowTitle(ToQ(title));
  bindingLbl->Refresh();
}

void TMainForm::InitialiseModem() {
  const PortMark mark = MarkPort(ProgramDir, PortOf(Settings.Com));
  journal_->Next(JournalRole::Init);
  SendAndWatch(std::string(Settings.ModemInit) + protocol::CR,
               DialTime(Settings, Settings.ModemInit));
  initialised_.reset();
  if (lastOpened_) initialised_ = mark;
}

void TMainForm::InitialiseIfAnother() {
  const std::uint8_t port = PortOf(Settings.Com);
  const PortMark now = MarkPort(ProgramDir, port);
  // A port that reaches nothing fails its dial's open alone.
  if (now.reached.empty() || initialised_ == now) return;
  status_->InitStarting(port);
  InitialiseModem();
}

std::optional<PortBinding> TMainForm::ChooseDevice(int port) {
  if (Busy || port < FirstPort || port > LastPort) return std::nullopt;
  PortChoice choice;
  choice.programDir = ProgramDir;
  choice.port = port;
  choice.devices = Devices;
  choice.user = CurrentUser();
  choice.modemManagerTold = &modemManagerTold_;
  return ChoosePortDevice(choice, this);
}

void TMainForm::TerminalBtnClick() {
  OpenModemTerminal(
      {&driver_, journal_.get(), ProgramDir, [this] { return Busy || ending_.InRun(); }}, this);
}

void TMainForm::AbandonStartup(const char* message) {
  hide();
  abandoned_ = true;
  QCoreApplication::processEvents();
  if (message != nullptr) InformAndAbort(dialogs_, message);
  throw EAbort();
}

void TMainForm::FillFunctionList(bool sorted) {
  ListBox1->clear();
  ListBox1->setSortingEnabled(sorted);
  for (int i = 0; i < FunctionList->Count(); ++i)
    ListBox1->addItem(new FunctionLine(ToQ(SplitEntry(FunctionList->Strings(i), true))));
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

int TMainForm::SelectedRow() const {
  return ListBox1->ItemIndex();
}

std::string TMainForm::SelectedLineText() const {
  const int row = SelectedRow();
  if (row < 0 || row >= ListBox1->count()) throw EListError(msg::ListIndexError);
  return FromQ(ListBox1->item(row)->text());
}

void TMainForm::SetBtnClick() {
  const bool displayOnly = ShiftHeld() || displayOnlyCb->isChecked();
  // Every press asks the wait in progress to end. During a run (the press came from a
  // handler nested in its wait) that is all a press does; an idle press clears the
  // request again just before it sends.
  ending_.Cancel();
  if (Busy) return;
  ModemTerminal::RefuseRunWhileHolding();

  const int index =
      sortCB->isChecked() ? FindFunction(*FunctionList, SelectedLineText()) : SelectedRow();
  if (index < 0) throw Exception(msg::Format(msg::InternalError, SelectedLineText()));
  const std::string command = ExpandFunction(index, *FunctionList, *VariableList, dialogs_);
  // A dial line that would lose its CR ends the run here, like an expansion error: nothing
  // is sent, not even the hang-up, and the journal tells of no run.
  const std::string line = displayOnly ? std::string() : SendableDialLine(Settings, command);

  const std::string saved = BoundedText<limits::SavedCaption>(FromQ(SetBtn->text())).str();
  ShowRunningFace();
  CancelRequested = false;
  Busy = true;
  // The hang-up goes to the device dialled, also when the port is bound anew meanwhile.
  const PortPin pin(ProgramDir, PortOf(Settings.Com));
  // Whatever ends the run, the modem is hung up and the window comes back idle.
  ending_.Carry(
      [&] {
        if (displayOnly) {
          status_->ShowingOnly(command);
          journal_->ShownOnly(FunctionName(*FunctionList, index), command);
          Text text(FunctionName(*FunctionList, index));
          text += protocol::CR;
          text += command;
          dialogs_.Inform(text);
        } else {
          journal_->FunctionRun(FunctionName(*FunctionList, index), command);
          InitialiseIfAnother();
          if (CancelRequested) return;  // pressed during the initialisation
          status_->Dialling(line);
          journal_->Next(JournalRole::Dial);
          SendAndWatch(line, DialTime(Settings, command));
        }
      },
      [&] {
        Guarded([this] { HangUp(); });
        Busy = false;
        ShowIdleFace(saved);
      },
      RunEnd::HangUp::Always);
}

void TMainForm::ListBox1DblClick() {
  SetBtn->click();
}

void TMainForm::sortCBClick() {
  LoadSettings();
  journalSwitch->FollowKey();
  FillFunctionList(sortCB->isChecked());
  ListBox1->repaint();
  bindingLbl->Refresh();
}

void TMainForm::ShowRunningFace() {
  SetBtn->setText(ToQ(msg::AbortButton));
  SetBtn->setIcon(CancelGlyph());
  escapeKey_->setEnabled(true);
  ChooseBtn->setEnabled(false);
  FollowMnemonic();
}

void TMainForm::ShowIdleFace(const std::string& caption) {
  SetBtn->setIcon(OkGlyph());
  SetBtn->setText(ToQ(caption));
  escapeKey_->setEnabled(false);
  ChooseBtn->setEnabled(true);
  FollowMnemonic();
}

void TMainForm::FollowMnemonic() {
  const QKeySequence mnemonic = QKeySequence::mnemonic(SetBtn->text());
  shiftedMnemonic_->setKey(mnemonic.isEmpty() ? QKeySequence()
                                              : QKeySequence(mnemonic[0].toCombined() | Qt::SHIFT));
}

void TMainForm::SendAndWatch(std::string_view line, std::int32_t budget) {
  modem_->SendAndWatch(Settings, line, budget, CancelRequested);
}

void TMainForm::HangUp() {
  CancelRequested = true;
  if (Busy) {
    journal_->Next(JournalRole::HangUp);
    modem_->HangUp(Settings, CancelRequested);
  }
  Busy = false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The end of the program waits until a run in progress has hung up.
  if (ending_.Close()) {
    journal_->Ended(JournalEnd::Closed);
    event->accept();
  } else {
    event->ignore();
  }
}

JournalPlace TMainForm::JournalPlaceNow() const {
  return {ProgramDir, Settings.Name.str(), Settings.Com};
}

}  // namespace zv
