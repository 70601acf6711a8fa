#include "ui/JournalSwitch.h"

#include <QString>

#include "core/Shared.h"
#include "journal/Journal.h"
#include "profile/Settings.h"
#include "text/Diagnostics.h"

namespace zv {

JournalSwitch::JournalSwitch(Journal& journal, std::function<JournalPlace()> place, QObject* parent)
    : QObject(parent), journal_(journal), place_(std::move(place)) {
  journal_.SetTroubleHandler([this](const std::string& why) { Report(why); });
}

bool JournalSwitch::On() const {
  return journal_.On();
}

std::string JournalSwitch::Path() const {
  return journal_.Path();
}

void JournalSwitch::Start() {
  journal_.SetOn(JournalSwitchedOn(ProfilePath));
  emit switched(journal_.On());
}

void JournalSwitch::Switch(bool on) {
  if (on == journal_.On()) return;
  // The key first: when the profile cannot be written the journal stays as it was.
  WriteProfileInteger(GeneralSection, JournalKey, on ? 1 : 0);
  Apply(on);
}

void JournalSwitch::FollowKey() {
  const bool on = JournalSwitchedOn(ProfilePath);
  if (on != journal_.On()) Apply(on);
}

void JournalSwitch::Report(const std::string& why) {
  // For a script or a terminal, and in the window for the one who works there.
  diag::WriteLine(why);
  if (BatchCommand.empty()) emit trouble(QString::fromUtf8(why));
}

void JournalSwitch::Apply(bool on) {
  if (on) {
    emit trouble({});  // switched on anew, nothing is known to be wrong
    journal_.SwitchOn(place_());
  } else {
    journal_.SwitchOff();
  }
  emit switched(on);
}

}  // namespace zv
