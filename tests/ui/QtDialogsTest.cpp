// The real message and input boxes, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "desktop/QtText.h"
#include "text/Messages.h"
#include "ui/QtDialogs.h"

namespace zv {
namespace {

// Acts on the modal box once it is open and active; a box the action leaves open is
// closed afterwards so that no test can hang.
void OnModal(const std::function<void(QWidget&)>& act) {
  // A zero timer fires only once an event loop runs, and here that is the loop of the box itself.
  // So this must be called before the call that opens the box, which then blocks until the box is
  // closed. The action is copied because the timer outlives this function.
  QTimer::singleShot(0, qApp, [act] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      ADD_FAILURE() << "no box open";
      return;
    }
    // Key presses in the action need a box that already has the focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(box));
    act(*box);
    // With the box as context, the timer is dropped if the box is destroyed first, so the pointer
    // is never used after that. A failed ASSERT leaves just the action, so this still closes the
    // box.
    QTimer::singleShot(0, box, [box] {
      if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    });
  });
}

QPushButton* ButtonWithText(QWidget& box, const QString& text) {
  // The match is exact and includes the "&" of the mnemonic: "Ja" would not find "&Ja".
  for (QPushButton* b : box.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST(QtDialogsTest, InputBoxTakesUpTo255CharactersAndGivesTheInitialTextOnCancel) {
  QtDialogs dialogs;
  int maxLength = 0;
  QString caption;
  OnModal([&](QWidget& box) {
    caption = box.windowTitle();
    auto* edit = box.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    maxLength = edit->maxLength();
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape before it.
    edit->setText(
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                          "e"));
    QPushButton* ok = ButtonWithText(box, QStringLiteral("O&K"));
    ASSERT_NE(ok, nullptr);
    ok->click();
  });
  // The box holds Unicode and the result has one byte per character: the two UTF-8 bytes C3 BC
  // typed above come back as the single byte FC.
  EXPECT_EQ(dialogs.InputBox(msg::InputCaption, "Zielrufnummer", ""),
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(maxLength, 255);
  EXPECT_EQ(FromQ(caption), "Bitte eingeben");

  OnModal([&](QWidget& box) {
    box.findChild<QLineEdit*>()->setText(QStringLiteral("7"));
    QPushButton* cancel = ButtonWithText(box, QStringLiteral("Abbrechen"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  // The "7" typed before the cancel must be dropped in favour of the initial text.
  EXPECT_EQ(dialogs.InputBox(msg::PortCaption, msg::PortPrompt, msg::PortInitial), "1");
}

TEST(QtDialogsTest, ConfirmIsYesOnlyForYesAndEnterPressesYes) {
  QtDialogs dialogs;
  struct Case {
    const char* what;
    std::function<void(QWidget&)> act;
    bool expected;
  };
  const Case cases[] = {
      {"Enter", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
      {"Escape", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      {"Nein", [](QWidget& box) { ButtonWithText(box, QStringLiteral("&Nein"))->click(); }, false},
      {"Ja", [](QWidget& box) { ButtonWithText(box, QStringLiteral("&Ja"))->click(); }, true},
      {"closed", [](QWidget& box) { box.close(); }, false},
  };
  for (const Case& c : cases) {
    QString caption;
    // Capturing the loop's locals by reference works because Confirm returns only after the box is
    // done.
    OnModal([&](QWidget& box) {
      caption = box.windowTitle();
      c.act(box);
    });
    EXPECT_EQ(dialogs.Confirm("Umleitung\rSind Sie sicher?"), c.expected) << c.what;
    EXPECT_EQ(FromQ(caption), "Best\xE4tigen") << c.what;
  }
}

TEST(QtDialogsTest, InformShowsTheTextUnderItsCaptionWithOneButton) {
  QtDialogs dialogs;
  QString caption;
  QStringList buttons;
  QString text;
  OnModal([&](QWidget& box) {
    caption = box.windowTitle();
    // All button texts are gathered, so the comparison below also fails on a second button.
    for (QPushButton* b : box.findChildren<QPushButton*>()) buttons << b->text();
    text = static_cast<QMessageBox&>(box).text();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  dialogs.Inform("Sendebefehl:\r*21#");
  EXPECT_EQ(FromQ(caption), "Information");
  EXPECT_EQ(buttons, QStringList{QStringLiteral("O&K")});
  // Its lines are parted as Qt parts them, so that a screen reader gets no CR.
  EXPECT_EQ(FromQ(text), "Sendebefehl:\n*21#");
}

// Qt's own texts in the file dialog are German: the translation comes with the first box
// that needs it, not with the start.
TEST(QtDialogsTest, TheFileDialogShowsQtsTextsInGermanAndACancelGivesNoFile) {
  QtDialogs dialogs;
  QString caption;
  QString fileNameLabel;
  QString typeLabel;
  OnModal([&](QWidget& box) {
    caption = box.windowTitle();
    // The labels are found by the object names Qt's own file dialog gives them. If one is missing,
    // its string stays empty and the check after the call fails.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("fileNameLabel")))
      fileNameLabel = label->text();
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("fileTypeLabel")))
      typeLabel = label->text();
    QPushButton* cancel = ButtonWithText(box, QStringLiteral("Abbrechen"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  EXPECT_EQ(dialogs.ChooseProfileFile(ZV_SOURCE_DIR "/profiles/"), std::nullopt);
  EXPECT_EQ(FromQ(caption), msg::OpenDialogTitle);
  EXPECT_EQ(fileNameLabel.toStdString(), "Datei&name:");
  EXPECT_EQ(typeLabel.toStdString(), "Dateien des Typs:");
}

}  // namespace
}  // namespace zv
