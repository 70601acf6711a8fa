/*
 * Takes a line from the input field or a quick button through SendLine to a ModemTerminal, which
 * reports back through two hooks: Added appends an entry to the history view, and Say sets the
 * state text below it. The ModemTerminal keeps the entries themselves, so ShowHistory can redraw
 * them as text or hex. OpenPort is tried once the dialog is visible and again by SendLine while no
 * port is held. An owner's open dialog is found by its object name, so OpenModemTerminal reuses
 * it, and done() releases the port and clears the name before the deferred deletion.
 */
#include "ui/Terminal.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/Shared.h"
#include "desktop/Accessible.h"
#include "desktop/Announcer.h"
#include "desktop/QtText.h"
#include "ports/ComPort.h"
#include "ports/Permissions.h"
#include "text/Errors.h"
#include "text/Messages.h"
#include "ui/ErrorDisplay.h"

namespace zv {
namespace {

// The name of the open terminal; a closed one waiting to go has none.
const char* const kObjectName = "ModemTerminal";

TTerminalDlg* OpenTerminalOf(QWidget* owner) {
  return owner->findChild<TTerminalDlg*>(kObjectName, Qt::FindDirectChildrenOnly);
}

// The length is passed along, so a NUL byte inside the text does not cut it short.
QString Utf8Q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A button that sends its command; "AT&V" is written "AT&&V", as "&" marks a mnemonic.
QPushButton* QuickButton(QWidget* parent, const char* command) {
  QString caption = ToQ(command);
  caption.replace(u'&', QStringLiteral("&&"));
  auto* button = new QPushButton(caption, parent);
  button->setAccessibleName(ToQ(command));
  button->setToolTip(ToQ(msg::Format(msg::TerminalQuickTip, command)));
  button->setAccessibleDescription(button->toolTip());
  // Push buttons in a QDialog are auto-default unless told otherwise; with the focus on one of
  // these, Enter would press it instead of the default button, Send.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TTerminalDlg::TTerminalDlg(TerminalPlace place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
  setWindowTitle(ToQ(msg::Format(msg::TerminalCaption, std::to_string(PortOf(Settings.Com)))));
  setModal(false);
  setObjectName(kObjectName);

  historyLbl = new QLabel(ToQ(msg::TerminalHistoryLabel), this);
  historyView = new QPlainTextEdit(this);
  historyView->setReadOnly(true);
  // The caret moves by keyboard too, so a screen reader reads the history line by line.
  historyView->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  historyView->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The view drops its oldest lines beyond this count, so a long session does not grow it without
  // end.
  historyView->setMaximumBlockCount(static_cast<int>(limits::TerminalHistory));
  historyView->setTabChangesFocus(true);
  historyView->setFont(QFont(QStringLiteral("Monospace")));
  NameByLabel(*historyLbl, *historyView);

  inputLbl = new QLabel(ToQ(msg::TerminalInputLabel), this);
  inputEdit = new QLineEdit(this);
  NameByLabel(*inputLbl, *inputEdit);
  // Lets eventFilter see Up and Down before the line edit does.
  inputEdit->installEventFilter(this);
  sendBtn = new QPushButton(ToQ(msg::TerminalSendButton), this);
  // Enter in the input line sends through this default button; no returnPressed handler is
  // connected.
  sendBtn->setDefault(true);

  atiBtn = QuickButton(this, "ATI");
  ati3Btn = QuickButton(this, "ATI3");
  atvBtn = QuickButton(this, "AT&V");
  atzBtn = QuickButton(this, "ATZ");
  hexCb = new QCheckBox(ToQ(msg::TerminalHexSwitch), this);
  stateLbl = new QLabel(this);
  // Each answer line is said as it comes, while the focus stays on the input line.
  for (Announcer*& a : announcers_) a = new Announcer(*stateLbl);
  connect(this, &TTerminalDlg::answerLine, this, [this](const QString& text) {
    announcers_[nextAnnouncer_]->Say(text);
    // With eight announcers, an answer of three lines starting at index 6 uses 6, 7 and 0, as (7 +
    // 1) % 8 is 0.
    nextAnnouncer_ = (nextAnnouncer_ + 1) % announcers_.size();
  });
  stateLbl->setWordWrap(true);
  // Keeps a message with angle brackets from being taken for rich text.
  stateLbl->setTextFormat(Qt::PlainText);
  stateLbl->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  stateLbl->setAccessibleName(ToQ(msg::TerminalStateLabel));
  closeBtn = new QPushButton(ToQ(msg::TerminalCloseButton), this);
  closeBtn->setAutoDefault(false);

  auto* input = new QHBoxLayout;
  input->addWidget(inputEdit, 1);
  input->addWidget(sendBtn);
  auto* buttons = new QHBoxLayout;
  for (QWidget* w :
       {static_cast<QWidget*>(atiBtn), static_cast<QWidget*>(ati3Btn),
        static_cast<QWidget*>(atvBtn), static_cast<QWidget*>(atzBtn), static_cast<QWidget*>(hexCb)})
    buttons->addWidget(w);
  buttons->addStretch(1);
  buttons->addWidget(closeBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(historyLbl);
  layout->addWidget(historyView, 1);
  layout->addWidget(inputLbl);
  layout->addLayout(input);
  layout->addLayout(buttons);
  layout->addWidget(stateLbl);
  resize(640, 420);

  // The history view is created first and stands on top, yet Tab is to start at the input line;
  // without this chain it would follow the order of creation.
  setTabOrder(inputEdit, sendBtn);
  setTabOrder(sendBtn, atiBtn);
  setTabOrder(atiBtn, ati3Btn);
  setTabOrder(ati3Btn, atvBtn);
  setTabOrder(atvBtn, atzBtn);
  setTabOrder(atzBtn, hexCb);
  setTabOrder(hexCb, closeBtn);
  setTabOrder(closeBtn, historyView);
  setTabOrder(historyView, stateLbl);

  connect(sendBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { SendLine(FromQ(inputEdit->text()), true); }); });
  const std::pair<QPushButton*, const char*> quick[] = {
      {atiBtn, "ATI"}, {ati3Btn, "ATI3"}, {atvBtn, "AT&V"}, {atzBtn, "ATZ"}};
  for (const auto& [button, command] : quick) {
    // The command is captured as a string of its own, since the click comes long after the loop.
    // False leaves a half-typed line and the recall list as they are.
    connect(button, &QPushButton::clicked, this,
            [this, line = std::string(command)] { Guarded([&] { SendLine(line, false); }); });
  }
  connect(hexCb, &QCheckBox::toggled, this, [this] { ShowHistory(); });
  connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Made after the widgets, because its hooks write to historyView and stateLbl and read hexCb.
  // The driver is dereferenced here and must not be null.
  terminal_ = std::make_unique<ModemTerminal>(
      *place_.driver, place_.journal,
      TerminalHooks{[this](const TerminalEntry& e) { Added(e); },
                    [this](const std::string& text) { Say(text); }});
  inputEdit->setFocus();
}

TTerminalDlg::~TTerminalDlg() {
  // Deleted with the main window, whose journal has gone before its children: the port
  // is released all the same, without telling.
  terminal_->Detach();
}

bool TTerminalDlg::OpenPort() {
  // The function may be empty, and calling an empty one would throw. The check is repeated here
  // because the dialog is not modal: a run may have begun since it opened.
  if (place_.runInProgress && place_.runInProgress()) {
    Say(Cp1252ToUtf8(msg::TerminalRefusedInRun));
    return false;
  }
  const PortPlace where{place_.programDir, Settings.Com, [](const std::string& device) {
                          return AccessFacts{ReadFileFacts(device), CurrentUser()};
                        }};
  return terminal_->Open(Settings, where);
}

// The order decides what stays in the input line: a line refused at once, or one whose port does
// not open, is still there to be corrected or sent again. A line that Send refuses has already
// been cleared, but a typed one that is not empty was added to the recall list first.
void TTerminalDlg::SendLine(const std::string& line, bool typed) {
  if (const auto refusal = terminal::Refusal(line)) {
    Say(Cp1252ToUtf8(*refusal));
    return;
  }
  // A port that did not open is tried again: the remedy may have been applied meanwhile.
  if (!terminal_->Holding() && !OpenPort()) return;
  if (typed) {
    if (!line.empty()) recall_.Add(line);
    inputEdit->clear();
  }
  if (const auto refusal = terminal_->Send(line)) Say(Cp1252ToUtf8(*refusal));
}

// The insert position is read after the append, because the block limit may just have removed
// lines at the top and shifted it. With hex on, the view and the accessibility event carry the hex
// line, while answerLine still carries the escaped text.
void TTerminalDlg::Added(const TerminalEntry& entry) {
  const QString line = Utf8Q(entry.Shown(hexCb->isChecked()));
  historyView->appendPlainText(line);
  if (entry.way != TerminalEntry::Way::Received) return;
  // The read-only view tells no reader of its new text by itself: each answer line is
  // told as inserted where it now stands, and offered to whatever speaks it.
  QAccessibleTextInsertEvent inserted(historyView, historyView->document()->lastBlock().position(),
                                      line);
  QAccessible::updateAccessibility(&inserted);
  emit answerLine(Utf8Q(terminal::Escaped(entry.Text())));
}

void TTerminalDlg::Say(const std::string& utf8) {
  stateLbl->setText(Utf8Q(utf8));
  stateLbl->setAccessibleDescription(stateLbl->text());
  // Read with the dialog's name when it opens, and at once where a reader follows it.
  setAccessibleDescription(stateLbl->text());
}

void TTerminalDlg::ShowHistory() {
  QStringList lines;
  for (const std::string& line : terminal_->History().Shown(hexCb->isChecked()))
    lines << Utf8Q(line);
  historyView->setPlainText(lines.join(u'\n'));
  // setPlainText leaves the caret at the start; this brings the newest line back into view.
  historyView->moveCursor(QTextCursor::End);
}

// Escape, the close button and the window's own close all arrive here through reject(). The port
// is released first, while the widgets its hooks write to still exist. The name goes before
// deleteLater, since the object remains a child of its owner until the event loop deletes it and
// would otherwise be found as open.
void TTerminalDlg::done(int result) {
  Guarded([this] { terminal_->Release(); });
  setObjectName(QString());
  QDialog::done(result);
  deleteLater();
}

bool TTerminalDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == inputEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    std::optional<std::string> recalled;
    if (key == Qt::Key_Up)
      recalled = recall_.Up(FromQ(inputEdit->text()));
    else if (key == Qt::Key_Down)
      recalled = recall_.Down();
    else
      return false;
    if (recalled) inputEdit->setText(ToQ(*recalled));
    // The key is consumed even when nothing was recalled; other keys, Enter among them, pass on to
    // the line edit.
    return true;
  }
  return false;
}

TTerminalDlg* OpenModemTerminal(const TerminalPlace& place, QWidget* owner) {
  if (auto* open = OpenTerminalOf(owner)) {
    open->raise();
    open->activateWindow();
    return open;
  }
  // Thrown before a dialog exists, so a refusal leaves nothing to clean up.
  if (place.runInProgress && place.runInProgress()) throw Exception(msg::TerminalRefusedInRun);
  auto* dlg = new TTerminalDlg(place, owner);
  dlg->show();
  dlg->activateWindow();
  // Comes after show(), so the outcome appears in a visible dialog. The result is ignored on
  // purpose: the dialog stays open without a port, and the next line sent tries again.
  dlg->OpenPort();
  return dlg;
}

bool ReleaseModemTerminal(QWidget* owner, RunEnd::Release how) {
  TTerminalDlg* dlg = OpenTerminalOf(owner);
  if (dlg == nullptr) return false;
  // Here the dialog itself stays; only its port is released, and the flag tells a lost display
  // from a signal.
  if (how != RunEnd::Release::Close)
    return dlg->Terminal().ReleaseAtEnd(how == RunEnd::Release::DisplayLost);
  // Its last lines come before the program's end.
  dlg->done(QDialog::Rejected);
  return false;
}

}  // namespace zv
