// A screen of 192 dpi with Qt's scaling switched off: the windows keep their designed
// pixels, so that what the style draws around the texts fits the fixed geometry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "support/FakeCommDriver.h"
#include "support/ScriptedDialogs.h"
#include "text/StringList.h"
#include "ui/Auswahl.h"
#include "ui/Mainf.h"

namespace zv {
namespace {

constexpr int kHangGuard = 10000;  // milliseconds

// The button's glyph and text, with the style's margins, fit its designed height.
void ExpectFits(const QPushButton& button) {
  EXPECT_LE(button.sizeHint().height(), button.height())
      << button.text().toStdString() << ": icon " << button.iconSize().height();
}

class UnscaledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen really is that dense, and Qt does not scale.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->logicalDotsPerInch(), 192.0);
    ASSERT_EQ(screen->devicePixelRatio(), 1.0);
  }
};

TEST_F(UnscaledTest, MainWindowsCheckBoxesAndGlyphsFitTheirPlaces) {
  test::ScriptedDialogs dialogs;
  FakeCommDriver driver;
  TMainForm form(dialogs, driver);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kHangGuard));
  // "Liste sortieren" ends before the next check box begins, which ends inside the window.
  EXPECT_LT(form.sortCB->x() + form.sortCB->sizeHint().width(), form.displayOnlyCb->x());
  EXPECT_LT(form.displayOnlyCb->x() + form.displayOnlyCb->sizeHint().width(), form.width());
  ExpectFits(*form.SetBtn);
  ExpectFits(*form.CloseBtn);
}

TEST_F(UnscaledTest, SelectionDialogsRadioButtonsAndGlyphsFitTheirPlaces) {
  TStringList alternatives;
  for (int i = 1; i <= 8; ++i)
    alternatives.Add("Auswahl " + std::to_string(i) + "=" + std::to_string(i));
  bool shown = false;
  QTimer::singleShot(0, qApp, [&] {
    auto* dlg = qobject_cast<TAuswahlDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    shown = true;
    // Eight lines share the group's designed height; each has room for its mark.
    for (int i = 0; i < dlg->RadioGroup1->Count(); ++i) {
      const QRadioButton& button = *dlg->RadioGroup1->Button(i);
      QStyleOptionButton option;
      option.initFrom(&button);
      const QRect mark =
          button.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button);
      EXPECT_LE(mark.height(), button.height()) << i;
    }
    ExpectFits(*dlg->okBtn);
    ExpectFits(*dlg->cancelBtn);
    dlg->reject();
  });
  ChooseAlternative("Kopf", alternatives);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zv
