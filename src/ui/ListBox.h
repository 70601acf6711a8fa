#pragma once
// The list box of the program's windows.
#include <QListWidget>

namespace zv {

// A single-selection list that keeps one selected line while it has lines: pointing at a
// line or moving to it selects it, and no click or key takes the selection away (a click
// on the blank area, Ctrl+click, Ctrl+Space). A double-click anywhere in it, on the blank
// area too, is reported as DblClick.
class TListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TListBox(QWidget* parent);

  // Position of the selected line, -1 when none is (an empty list).
  int ItemIndex() const;
  // Every line gets this height in pixels.
  void SetItemHeight(int pixels);

 signals:
  void DblClick();

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace zv
