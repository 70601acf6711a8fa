#pragma once
// Switches the journal of what is sent (Protokoll.txt in the program folder) while the
// program runs: on while the profile's key Protokoll is 1. The toggle switches it and
// writes the key; a re-reading of the profile follows the key. Both are told to whoever
// shows the journal's state, and so is why it cannot be written.
#include <QObject>
#include <functional>
#include <string>

class QString;

namespace zv {

class Journal;
struct JournalPlace;

class JournalSwitch : public QObject {
  Q_OBJECT

 public:
  // place: where the program runs, as the journal's first line names it.
  JournalSwitch(Journal& journal, std::function<JournalPlace()> place, QObject* parent = nullptr);

  bool On() const;
  std::string Path() const;

  // The start: the journal as the profile's key has it, without a line of its own.
  void Start();
  // Writes the key as the port prompt writes Com, then switches; a failed write raises its
  // error and leaves the journal as it was.
  void Switch(bool on);
  // After the profile was read again: as its key says now.
  void FollowKey();

 signals:
  void switched(bool on);
  // Once after each switching on, why the journal cannot be written, in the window (it
  // goes to standard error as well, batch mode's only place); empty when it is switched
  // on anew.
  void trouble(const QString& why);

 private:
  void Apply(bool on);
  void Report(const std::string& why);

  Journal& journal_;
  std::function<JournalPlace()> place_;
};

}  // namespace zv
