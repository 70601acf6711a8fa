/*
 * Joins a check box and a button to a JournalSwitch. A click on the box goes to the switch, and
 * the switch's signals come back to set the mark and the warning, so the box follows the journal
 * also when something else switches it. The button checks the journal's path and then hands it to
 * OpenUrl.
 */
#include "ui/JournalToggle.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "desktop/QtText.h"
#include "text/Cp1252.h"
#include "text/Messages.h"
#include "ui/ErrorDisplay.h"
#include "ui/JournalSwitch.h"

namespace zv {

JournalToggle::JournalToggle(JournalSwitch& journal, QWidget* parent)
    : QWidget(parent), journal_(journal) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  toggle = new QCheckBox(ToQ(msg::JournalToggle), this);
  toggle->setToolTip(ToQ(msg::JournalToggleTip));
  toggle->setChecked(journal_.On());
  open = new QPushButton(ToQ(msg::JournalOpen), this);
  open->setToolTip(ToQ(msg::JournalOpenTip));
  open->setAutoDefault(false);
  open->setFlat(true);
  row->addWidget(toggle);
  row->addWidget(open);

  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

  // clicked comes from the user's action only, not from setChecked, so the switched connection
  // below cannot start another switch.
  connect(toggle, &QCheckBox::clicked, this, [this](bool on) {
    Guarded([this, on] { journal_.Switch(on); });
    // A profile that could not be written leaves the journal, and so the box, as it was.
    toggle->setChecked(journal_.On());
  });
  connect(&journal_, &JournalSwitch::switched, toggle, &QCheckBox::setChecked);
  connect(&journal_, &JournalSwitch::trouble, this, &JournalToggle::ShowTrouble);
  connect(open, &QPushButton::clicked, this, [this] { OpenJournal(); });
}

void JournalToggle::ShowTrouble(const QString& why) {
  // An empty why takes the warning away and brings back the plain tip.
  toggle->setIcon(why.isEmpty() ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
  toggle->setToolTip(why.isEmpty() ? ToQ(msg::JournalToggleTip)
                                   : why + QStringLiteral("\n\n") + ToQ(msg::JournalToggleTip));
  toggle->setAccessibleDescription(why);
}

void JournalToggle::OpenJournal() {
  const std::string path = journal_.Path();
  const auto say = [this, &path](const char* text) {
    // Say may be unset; the message is then dropped.
    if (Say) Say(QString::fromUtf8(msg::Format(Cp1252ToUtf8(text), path)));
  };
  // Only the journal itself, as it is written: never what a link in its place names.
  struct stat st {};
  // lstat describes a link itself instead of its target, so a link, a folder and an absent file
  // all end in the same message.
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    say(msg::JournalMissing);
    return;
  }
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  // Needs OpenUrl to be set: calling an empty std::function throws.
  if (!OpenUrl(QUrl::fromLocalFile(QFile::decodeName(bytes)))) say(msg::JournalNoViewer);
}

}  // namespace zv
