#include "ui/WholeMessage.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>

#include "desktop/Fonts.h"
#include "desktop/Glyphs.h"
#include "desktop/QtGerman.h"
#include "desktop/QtText.h"
#include "text/Messages.h"

namespace zv {

WholeMessageBox::WholeMessageBox(QWidget* parent)
    : QDialog(parent), text(new QPlainTextEdit(this)), okBtn(new QPushButton(this)) {
  UseQtGermanTexts();  // the text's context menu
  setWindowTitle(QString::fromUtf8(msg::status::WholeTitle));
  setFont(DesignFont());
  text->setReadOnly(true);
  // Selected by mouse and keyboard, so that a path or a command can be copied.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  okBtn->setText(ToQ(msg::OkButton));
  okBtn->setIcon(OkGlyph());
  okBtn->setDefault(true);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(okBtn, QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  // A message of a few lines at the main window's width.
  resize(480, 200);
}

void WholeMessageBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  text->setFocus(Qt::OtherFocusReason);
}

void WholeMessageBox::SetText(const QString& whole) {
  text->setPlainText(whole);
}

}  // namespace zv
