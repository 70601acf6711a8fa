// What a screen reader sees, through Qt's accessibility interface: the main window as a
// frame named by its title, the list named by its label, the two displays named by their
// captions and their values, the status line as a status bar whose name is its message,
// each message shown as a notification, the selection dialog's choices and buttons and
// the device chooser's list by their names.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "desktop/Announcer.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/Anschluss.h"
#include "ui/Auswahl.h"
#include "ui/ListBox.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

std::string Name(QObject* object) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
  return a != nullptr ? a->text(QAccessible::Name).toStdString() : "<none>";
}

std::string Description(QObject* object) {
  return QAccessible::queryAccessibleInterface(object)
      ->text(QAccessible::Description)
      .toStdString();
}

QAccessible::Role Role(QObject* object) {
  return QAccessible::queryAccessibleInterface(object)->role();
}

// The widgets that the accessible interface of object says label it.
std::vector<QObject*> LabelledBy(QObject* object) {
  std::vector<QObject*> labels;
  for (const auto& [other, relation] :
       QAccessible::queryAccessibleInterface(object)->relations(QAccessible::Label))
    labels.push_back(other->object());
  return labels;
}

class AccessibleTest : public test::WindowTest {
 protected:
  void SetUp() override {
    sim = std::make_unique<test::ModemSim>(dir.Dir(), std::vector<std::string>{"--pause-ms", "0"});
    ASSERT_TRUE(sim->Ready());
    dir.Write("Dralvent.INI",
              "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=0\r\n"
              "WaitNumber=10\r\n[Funktionen]\r\nRuf=12\r\nAus=3\r\n");
    UseDriver<PosixCommDriver>(dir.Dir());
    StartWindow(dir.Dir());
    ASSERT_TRUE(ShowWindow());
  }

  test::TempDir dir;
  std::unique_ptr<test::ModemSim> sim;
};

TEST_F(AccessibleTest, TheMainWindowIsAFrameNamedByItsTitle) {
  EXPECT_EQ(Role(form.get()), QAccessible::Window);
  EXPECT_EQ(Name(form.get()), "ZI-Virizadered - Linie");
  // Its controls are its children.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
  EXPECT_GE(window->indexOfChild(QAccessible::queryAccessibleInterface(form->ListBox1)), 0);
}

TEST_F(AccessibleTest, TheListIsNamedByItsLabel) {
  EXPECT_EQ(Role(form->ListBox1), QAccessible::List);
  EXPECT_EQ(Name(form->ListBox1), "Verfügbare Funktionen");
  // Alt+F still moves to the list.
  EXPECT_EQ(form->Label1->buddy(), form->ListBox1);
}

// A reader says a label's label and then its name: the caption is in the name alone.
TEST_F(AccessibleTest, TheDisplaysAreNamedByTheirCaptionsAndTheirValues) {
  EXPECT_EQ(Name(form->sendLbl), "Sende: ATE0");
  EXPECT_EQ(Name(form->responseLbl), "Modemantwort: OK");
  EXPECT_EQ(LabelledBy(form->sendLbl), std::vector<QObject*>{});
  EXPECT_EQ(LabelledBy(form->responseLbl), std::vector<QObject*>{});
  EXPECT_EQ(Description(form->sendLbl), "ATE0");
  EXPECT_EQ(Description(form->responseLbl), "OK");
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(Name(form->sendLbl), "Sende: ATH");
  EXPECT_EQ(Description(form->sendLbl), "ATH");
  // The designed texts stay as they are.
  EXPECT_EQ(form->sendLbl->text().toStdString(), "ATH\r");
}

TEST_F(AccessibleTest, TheStatusLineIsAStatusBarWhoseNameIsItsMessage) {
  // Qt names a status bar by its message, and tells a reader of each new one, only while
  // no name of its own is set.
  EXPECT_TRUE(form->statusBar->accessibleName().isEmpty());
  EXPECT_EQ(Role(form->statusBar), QAccessible::StatusBar);
  EXPECT_EQ(Name(form->statusBar), form->statusBar->currentMessage().toStdString());
  EXPECT_EQ(Name(form->statusBar).rfind("Modem bereit", 0), 0u) << Name(form->statusBar);
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_EQ(Name(form->statusBar).rfind("Gesendet: ATDT12", 0), 0u) << Name(form->statusBar);
}

// Records the name a widget has each time it is shown.
class ShowRecorder : public QObject {
 public:
  std::vector<std::string> names;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) names.push_back(Name(watched));
    return false;
  }
};

// Orca speaks a notification as it is shown (Qt tells the reader of each show), wherever
// the focus is: each message of the status line, whole, is one.
TEST_F(AccessibleTest, EachMessageOfTheStatusLineIsShownAsANotification) {
  auto* announcer = form->statusBar->findChild<Announcer*>();
  ASSERT_NE(announcer, nullptr);
  EXPECT_EQ(Role(announcer), QAccessible::Notification);
  EXPECT_TRUE(announcer->isVisible());
  EXPECT_EQ(Name(announcer), form->statusBar->currentMessage().toStdString());
  ShowRecorder shown;
  announcer->installEventFilter(&shown);
  form->SetBtn->setFocus();
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  sim.reset();  // the port's device goes
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
  EXPECT_TRUE(form->SetBtn->hasFocus());
  const std::vector<std::string>& names = shown.names;
  ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0].rfind("Wählt ATDT12", 0), 0u) << names[0];
  EXPECT_EQ(names[1].rfind("Gesendet: ATDT12", 0), 0u) << names[1];
  EXPECT_EQ(names[2].rfind("Wählt ATDT12", 0), 0u) << names[2];
  EXPECT_EQ(names[3], form->statusBar->currentMessage().toStdString());
  EXPECT_EQ(names[3].rfind("Nicht gesendet: COM1", 0), 0u) << names[3];
  // Unseen: it takes no room and no focus.
  EXPECT_TRUE(announcer->size().isEmpty());
  EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
}

// A reader says the new name of the focused status bar, its message, by itself: once is
// enough.
TEST_F(AccessibleTest, NoNotificationWhileTheStatusLineHasTheFocus) {
  auto* announcer = form->statusBar->findChild<Announcer*>();
  ASSERT_NE(announcer, nullptr);
  ShowRecorder shown;
  announcer->installEventFilter(&shown);
  form->statusBar->setFocusPolicy(Qt::StrongFocus);
  form->statusBar->setFocus();
  ASSERT_TRUE(form->statusBar->hasFocus());
  form->statusBar->Show(QStringLiteral("Protokoll aus"));
  EXPECT_EQ(shown.names, std::vector<std::string>{});
  form->SetBtn->setFocus();
  form->statusBar->Show(QStringLiteral("Protokoll an"));
  EXPECT_EQ(shown.names, std::vector<std::string>{"Protokoll an"});
}

TEST_F(AccessibleTest, TheChoosersDeviceListIsNamedByItsLabel) {
  PortChoice choice;
  choice.programDir = dir.Dir();
  choice.port = 1;
  TAnschlussDlg dlg(choice);
  EXPECT_EQ(Name(dlg.deviceList), "Vorhandene serielle Geräte:");
}

// The choices of a few alternatives are radio buttons, of many the lines of a list; both
// are named by their labels and grouped under the function's name.
TEST_F(AccessibleTest, TheSelectionDialogNamesItsChoicesAndButtons) {
  for (const int count : {3, 9}) {
    SCOPED_TRACE(count);
    TStringList alternatives;
    for (int i = 1; i <= count; ++i)
      alternatives.Add("Wahl " + std::to_string(i) + "=" + std::to_string(i));
    std::vector<std::string> names;
    std::string group, ok, cancel;
    QAccessible::Role groupRole{};
    QTimer::singleShot(0, qApp, [&] {
      auto* dlg = qobject_cast<TAuswahlDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      ok = Name(dlg->okBtn);
      cancel = Name(dlg->cancelBtn);
      QObject* choices = count <= 8 ? static_cast<QObject*>(dlg->RadioGroup1)
                                    : static_cast<QObject*>(dlg->ListBox1);
      group = Name(choices);
      groupRole = Role(choices);
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(choices);
      for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        if (child->role() == QAccessible::RadioButton || child->role() == QAccessible::ListItem)
          names.push_back(child->text(QAccessible::Name).toStdString());
      }
      dlg->reject();
    });
    ChooseAlternative("Rufumleitung & mehr", alternatives);
    EXPECT_EQ(ok, "OK");
    EXPECT_EQ(cancel, "Abbruch");
    EXPECT_EQ(group, "Rufumleitung & mehr");
    EXPECT_EQ(groupRole, count <= 8 ? QAccessible::Grouping : QAccessible::List);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(names.front(), "Wahl 1");
    EXPECT_EQ(names.back(), "Wahl " + std::to_string(count));
  }
}

}  // namespace
}  // namespace zv
