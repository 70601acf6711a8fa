/*
 * Asks the user to choose one of several alternatives, showing the name part of each entry and
 * returning the value part of the one chosen. The dialog holds a radio group and a list box in the
 * same area; ChooseAlternative fills one, hides the other and reads the choice back as an index
 * into the alternatives. That works because both are filled in the order of the alternatives,
 * without gaps.
 */
#include "ui/Auswahl.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "desktop/DialogOwner.h"
#include "desktop/Fonts.h"
#include "desktop/Glyphs.h"
#include "desktop/OuterSize.h"
#include "desktop/QtText.h"
#include "text/Messages.h"
#include "text/Text.h"
#include "ui/ListBox.h"

namespace zv {
namespace {
// Up to this many alternatives are radio buttons, more are lines of the list.
constexpr int MaxRadioButtons = 8;
// The dialog's designed size, frame included.
constexpr QSize kOuterSize(306, 264);

}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), column_(new QVBoxLayout(this)) {}

void TRadioGroup::AddItem(const QString& caption) {
  auto* button = new QRadioButton(caption, this);
  // The id is the count before the button joins, so ids run 0, 1, 2 and equal the positions that
  // Button and ItemIndex work with.
  buttons_->addButton(button, Count());
  column_->addWidget(button);
}

int TRadioGroup::Count() const {
  return static_cast<int>(buttons_->buttons().size());
}

QRadioButton* TRadioGroup::Button(int index) const {
  // The cast holds because AddItem, which puts only radio buttons into the group, is the one place
  // that fills it.
  return static_cast<QRadioButton*>(buttons_->button(index));
}

int TRadioGroup::ItemIndex() const {
  // This is -1 while no button is checked.
  return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
  // An index without a button changes nothing, as with 0 in an empty group.
  if (QRadioButton* button = Button(index)) button->setChecked(true);
}

// Call it after the last AddItem. The group first grows to its widest caption, but not beyond
// most; captions still too wide are then cut in their middle. From ChooseAlternative most is 197 -
// 8 - 8 = 181 by the designed geometry, against a width of 177, so little is gained by growing.
void TRadioGroup::FitCaptions(int most) {
  int needed = width();
  for (QAbstractButton* b : buttons_->buttons()) {
    const QMargins m = column_->contentsMargins() + contentsMargins();
    needed = std::max(needed, b->sizeHint().width() + m.left() + m.right());
  }
  resize(std::min(needed, most), height());
  const QMargins m = column_->contentsMargins() + contentsMargins();
  const int room = width() - m.left() - m.right();
  for (QAbstractButton* b : buttons_->buttons()) {
    // The size hint includes the radio mark, so the excess is taken off the text alone: a hint of
    // 220 in a room of 170 is 50 over, and a text 200 wide is cut to 150.
    const int over = b->sizeHint().width() - room;
    if (over <= 0) continue;
    const QString whole = b->text();
    const QFontMetrics fm = b->fontMetrics();
    b->setText(fm.elidedText(whole, Qt::ElideMiddle, fm.horizontalAdvance(whole) - over));
    b->setToolTip(whole);
    b->setAccessibleName(whole);
  }
}

TAuswahlDlg::TAuswahlDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AuswahlDlg"));
  setWindowTitle(ToQ(msg::ChoiceCaption));
  setFont(DesignFont());
  // Centred on the screen, not on the window that opened it.
  new OuterSize(*this, kOuterSize, OuterSize::Fixed);
  QFont bold = DesignFont();
  bold.setBold(true);

  okBtn = new QPushButton(OkGlyph(), ToQ(msg::OkButton), this);
  okBtn->setObjectName(QStringLiteral("okBtn"));
  okBtn->setGeometry(197, 32, 89, 33);
  okBtn->setFont(bold);
  okBtn->setDefault(true);
  connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);

  cancelBtn = new QPushButton(CancelGlyph(), ToQ(msg::AbortButton), this);
  cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
  cancelBtn->setGeometry(197, 96, 89, 33);
  cancelBtn->setFont(bold);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  ListBox1 = new TListBox(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(16, 32, 169, 153);
  ListBox1->SetItemHeight(13);
  connect(ListBox1, &TListBox::DblClick, this, &TAuswahlDlg::ListBox1DblClick);

  // Plain text without a buddy: an "&" in a function's name is shown as it is.
  hdrLbl = new QLabel(ToQ(msg::Blank), this);
  hdrLbl->setObjectName(QStringLiteral("hdrLbl"));
  hdrLbl->setTextFormat(Qt::PlainText);
  // The width of 3 is a placeholder; ChooseAlternative sizes the label once it has its text.
  hdrLbl->setGeometry(13, 7, 3, 13);

  RadioGroup1 = new TRadioGroup(this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(8, 32, 177, 185);

  setTabOrder(okBtn, cancelBtn);
  setTabOrder(cancelBtn, ListBox1);
  setTabOrder(ListBox1, RadioGroup1);
}

void TAuswahlDlg::ListBox1DblClick() {
  // Goes through the button, so a double-click ends the dialog just as OK does.
  okBtn->click();
}

std::string ChooseAlternative(std::string_view header, const TStringList& alternatives) {
  // Stays empty on cancel; an alternative without "=" gives an empty result as well.
  Text result;
  const auto dlg = std::make_unique<TAuswahlDlg>(DialogOwner());
  const QString whole = ToQ(Text(header));
  dlg->hdrLbl->setText(whole);
  dlg->hdrLbl->adjustSize();
  // A header wider than the dialog is cut in its middle, and is whole as its tooltip.
  const int room = dlg->okBtn->geometry().right() - dlg->hdrLbl->x();
  // By the designed geometry the room is 272: the OK button's last pixel column is 197 + 89 - 1 =
  // 285, less the label's left edge at 13.
  if (dlg->hdrLbl->width() > room) {
    dlg->hdrLbl->setText(dlg->hdrLbl->fontMetrics().elidedText(whole, Qt::ElideMiddle, room));
    dlg->hdrLbl->setToolTip(whole);
    dlg->hdrLbl->adjustSize();
  }
  // The choices are named by the header, which is no buddy: it shows an "&" as it is.
  dlg->RadioGroup1->setAccessibleName(whole);
  dlg->ListBox1->setAccessibleName(whole);
  // Eight alternatives still become buttons, nine become a list. The flag is kept because it also
  // decides which widget is read after exec.
  const bool asButtons = alternatives.Count() <= MaxRadioButtons;
  if (asButtons) {
    dlg->ListBox1->hide();
    for (int i = 0; i < alternatives.Count(); ++i)
      dlg->RadioGroup1->AddItem(ToQ(SplitEntry(alternatives.Strings(i), true)));
    // A first choice is made in either form, so OK without a click takes the first alternative.
    dlg->RadioGroup1->SetItemIndex(0);
    // Up to a gap before the buttons.
    dlg->RadioGroup1->FitCaptions(dlg->okBtn->x() - 8 - dlg->RadioGroup1->x());
  } else {
    dlg->RadioGroup1->hide();
    for (int i = 0; i < alternatives.Count(); ++i)
      dlg->ListBox1->addItem(ToQ(SplitEntry(alternatives.Strings(i), true)));
    dlg->ListBox1->setCurrentRow(0);
  }
  if (dlg->exec() == QDialog::Accepted) {
    const int picked = asButtons ? dlg->RadioGroup1->ItemIndex() : dlg->ListBox1->ItemIndex();
    // There must be at least one alternative: with none, picked is -1 and Strings throws
    // EListError.
    result = SplitEntry(alternatives.Strings(picked), false);
  }
  return result.str();
}

}  // namespace zv
