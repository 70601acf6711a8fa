#pragma once
// Mouse input on a list as a person gives it, and what the list then highlights.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <vector>

namespace zv::test {

// A point of the list's viewport below its last line.
inline QPoint BlankPoint(const QListWidget& list) {
  const QRect last = list.visualItemRect(list.item(list.count() - 1));
  const QPoint at(last.left() + 10, last.bottom() + 6);
  EXPECT_TRUE(list.viewport()->rect().contains(at)) << "no blank area below the last line";
  return at;
}

inline QPoint LinePoint(const QListWidget& list, int row) {
  return list.visualItemRect(list.item(row)).center();
}

inline void ClickAt(QListWidget& list, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, at);
}

// The platform sends a press and release before the double click itself.
inline void DoubleClickAt(QListWidget& list, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, modifiers, at);
}

inline std::vector<int> HighlightedRows(const QListWidget& list) {
  std::vector<int> rows;
  for (const QListWidgetItem* item : list.selectedItems()) rows.push_back(list.row(item));
  return rows;
}

}  // namespace zv::test
