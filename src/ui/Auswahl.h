#pragma once
// The selection dialog of a choice element.
#include <QDialog>
#include <QGroupBox>
#include <string>
#include <string_view>

#include "text/StringList.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace zv {

class TListBox;

// A frame of radio buttons in one column, at most one of them set.
class TRadioGroup : public QGroupBox {
 public:
  explicit TRadioGroup(QWidget* parent);
  // Adds one radio button at the end.
  void AddItem(const QString& caption);
  int Count() const;
  QRadioButton* Button(int index) const;
  // Position of the set button, -1 while none is set.
  int ItemIndex() const;
  // Sets the button at index (0..Count-1).
  void SetItemIndex(int index);
  // Grows wide enough for its captions, up to most pixels; a caption that is wider still
  // is shown cut in its middle with "…", whole as its tooltip and for a screen reader.
  void FitCaptions(int most);

 private:
  QButtonGroup* buttons_;
  QVBoxLayout* column_;
};

class TAuswahlDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TAuswahlDlg(QWidget* parent = nullptr);

  QPushButton* okBtn;
  QPushButton* cancelBtn;
  TListBox* ListBox1;
  QLabel* hdrLbl;
  TRadioGroup* RadioGroup1;

 public slots:
  // A double click anywhere in ListBox1 is OK.
  void ListBox1DblClick();
};

// Offers the labels of alternatives (label=value entries) under header, as radio buttons
// up to 8 and as lines of a list from 9, the first one picked. Returns the value part of
// the alternative set or highlighted when OK confirms it, empty when the dialog ends any other way.
// OK on an empty list fails with EListError.
std::string ChooseAlternative(std::string_view header, const TStringList& alternatives);

}  // namespace zv
