// What a screen reader sees, through Qt's accessibility interface: the main window as a
// frame named by its title, the list named by its label, the two displays named by their
// captions with their texts, the status line as a status bar whose name is its message,
// and the selection dialog's choices and buttons by their names.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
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

TEST_F(AccessibleTest, TheDisplaysAreNamedByTheirCaptionsAndTellTheirTexts) {
  EXPECT_EQ(Name(form->sendLbl), "Sende:");
  EXPECT_EQ(Name(form->responseLbl), "Modemantwort");
  EXPECT_EQ(LabelledBy(form->sendLbl), std::vector<QObject*>{form->Label5});
  EXPECT_EQ(LabelledBy(form->responseLbl), std::vector<QObject*>{form->Label4});
  EXPECT_EQ(Description(form->sendLbl), "ATE0");
  EXPECT_EQ(Description(form->responseLbl), "OK");
  QTest::mouseClick(form->SetBtn, Qt::LeftButton);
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
