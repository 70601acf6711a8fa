/*
 * Keeps one line selected by answering the view's selection requests itself, whatever key or
 * button caused them. Rows get their fixed height from a delegate. Double-clicks pass through the
 * base class and then go out as a signal.
 */
#include "ui/ListBox.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace zv {
namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

// Asks the selection, not the current row, which can exist without being selected.
int TListBox::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.front());
}

void TListBox::SetItemHeight(int pixels) {
  // The view does not own its delegate; the parent frees it with the list.
  setItemDelegate(new FixedHeightDelegate(pixels, this));
  setUniformItemSizes(true);
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent*) const {
  // Whatever the modifiers, the line pointed at or moved to becomes the one selected line;
  // where there is no line nothing changes.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  // Emitted last, since a handler may run a whole modem exchange before returning.
  if (event->button() == Qt::LeftButton) emit DblClick();
}

}  // namespace zv
