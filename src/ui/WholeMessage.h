#pragma once
// The box that shows the status line's whole message, when its line shows only the
// headline: the text wrapped, to be selected and copied. It stays open beside the main
// window and keeps no run waiting: it is not modal, and Escape or its button closes it.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QString;

namespace zv {

class WholeMessageBox : public QDialog {
  Q_OBJECT

 public:
  explicit WholeMessageBox(QWidget* parent = nullptr);

  void SetText(const QString& text);

  QPlainTextEdit* text;
  QPushButton* okBtn;

 protected:
  // The text has the focus, so that the keyboard selects and copies at once.
  void showEvent(QShowEvent* event) override;
};

}  // namespace zv
