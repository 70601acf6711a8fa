#pragma once
// Says a text to a screen reader without moving the focus. Qt 6.4 has no announcement of
// its own; Orca speaks a notification when it is shown (and the name or description of
// the focused object only), so the announcer is a notification without size, named by
// the text and shown anew for each one.
#include <QString>
#include <QWidget>

namespace zv {

class Announcer : public QWidget {
  Q_OBJECT

 public:
  // parent: the bar whose messages it says.
  explicit Announcer(QWidget& parent);

  // An empty text says nothing, nor does a text while the bar has the focus.
  void Say(const QString& text);
};

// Once, before the first announcer: its accessible interface.
void InstallAccessibleAnnouncer();

}  // namespace zv
