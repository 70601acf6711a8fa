#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "desktop/DialogOwner.h"
#include "desktop/QtGerman.h"
#include "desktop/QtText.h"
#include "text/Limits.h"
#include "text/Messages.h"
#include "ui/Auswahl.h"

namespace zv {

namespace {

// Wide enough that the frame shows the whole caption beside its icon and buttons, within
// the screen. The dialog's layout sets its size from its parts, so the prompt is widened.
void FitCaption(QDialog& dlg, QLabel& prompt) {
  QFont bold = dlg.font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  // Space for the icon and buttons is reckoned in text heights, so it grows with the font: a
  // height of 17 gives 136 pixels.
  const int frameRoom = 8 * fm.height();
  int most = 1024;
  if (const QScreen* screen = dlg.screen()) most = screen->availableGeometry().width();
  const QMargins margins = dlg.layout() != nullptr ? dlg.layout()->contentsMargins() : QMargins();
  // A caption 300 wide with 136 of room wants 436; side margins of 9 each leave 418 for the
  // prompt. On a screen 400 wide the cap gives 382.
  const int wanted = std::min(most, fm.horizontalAdvance(dlg.windowTitle()) + frameRoom);
  prompt.setMinimumWidth(wanted - margins.left() - margins.right());
}

// A box's lines are parted by CR, as the designed boxes show them; Qt breaks a line at
// LF only, and a screen reader would get the CR itself.
QString BoxText(std::string_view text) {
  QString q = ToQ(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(u'\r', u'\n');
  return q;
}

}  // namespace

std::string QtDialogs::InputBox(std::string_view caption, std::string_view prompt,
                                std::string_view initial) {
  UseQtGermanTexts();  // the line's context menu
  QInputDialog dlg(DialogOwner());
  dlg.setWindowTitle(ToQ(caption));
  dlg.setLabelText(ToQ(prompt));
  // The prompt's label is made inside QInputDialog and can only be reached by searching. The title
  // has to be set before this loop, because FitCaption measures it.
  for (auto* label : dlg.findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);  // a long prompt takes more lines, not more than the screen
    FitCaption(dlg, *label);
  }
  dlg.setTextValue(ToQ(initial));
  dlg.setOkButtonText(ToQ(msg::OkButton));
  dlg.setCancelButtonText(ToQ(msg::CancelButton));
  if (auto* edit = dlg.findChild<QLineEdit*>()) edit->setMaxLength(static_cast<int>(limits::Text));
  // Cancelling returns the initial text, so the caller cannot tell it from accepting the text
  // unchanged.
  if (dlg.exec() != QDialog::Accepted) return std::string(initial);
  return FromQ(dlg.textValue());
}

std::string QtDialogs::ChooseAlternative(std::string_view header, const TStringList& alternatives) {
  // The qualifier is needed: without it the name would find this method and call it again.
  return zv::ChooseAlternative(header, alternatives);
}

bool QtDialogs::Confirm(std::string_view text) {
  QApplication::beep();
  QMessageBox box(QMessageBox::Question, ToQ(msg::ConfirmCaption), BoxText(text),
                  QMessageBox::NoButton, DialogOwner());
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(ToQ(msg::YesButton), QMessageBox::YesRole);
  QPushButton* no = box.addButton(ToQ(msg::NoButton), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void QtDialogs::Inform(std::string_view text) {
  QMessageBox box(QMessageBox::Information, ToQ(msg::InformCaption), BoxText(text),
                  QMessageBox::NoButton, DialogOwner());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(box.addButton(ToQ(msg::OkButton), QMessageBox::AcceptRole));
  box.exec();
}

std::optional<std::string> QtDialogs::ChooseProfileFile(const std::string& initialDir) {
  UseQtGermanTexts();
  QFileDialog dlg(DialogOwner(), ToQ(msg::OpenDialogTitle));
  // Trailing slashes are cut while more than one character is left: "/home/x//" becomes "/home/x",
  // but "/" stays the root.
  QString dir = QString::fromLocal8Bit(initialDir.c_str());
  while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
  dlg.setDirectory(dir);
  dlg.setNameFilter(ToQ(msg::OpenDialogFilterLabel) + QStringLiteral(" (") +
                    ToQ(msg::OpenDialogPattern) + QStringLiteral(")"));
  dlg.setDefaultSuffix(ToQ(msg::OpenDialogDefaultExt));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setOption(QFileDialog::ReadOnly, false);
  dlg.setLabelText(QFileDialog::Accept, ToQ(msg::OpenButton));
  dlg.setLabelText(QFileDialog::Reject, ToQ(msg::CancelButton));
  // Cancelling gives nullopt, which differs from InputBox, where the old value comes back.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return dlg.selectedFiles().front().toLocal8Bit().toStdString();
}

}  // namespace zv
