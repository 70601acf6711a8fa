// No text of a designed control or dialog is cut with the fonts the package depends on:
// the real windows and dialogs rendered on the offscreen platform, each text's width
// against its control's, for the shipped profile and the longest texts allowed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Fonts.h"
#include "desktop/QtText.h"
#include "support/FakeCommDriver.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "ui/Auswahl.h"
#include "ui/Mainf.h"
#include "ui/QtDialogs.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

// What a label shows of its text: an "&" marks the accelerator unless the text is plain.
QString Shown(const QLabel& label) {
  QString text = label.text();
  if (label.textFormat() != Qt::PlainText && label.buddy() != nullptr) text.remove(u'&');
  return text;
}

// Every label is as wide as its text, every button, check box and radio button at least
// as wide as its text and decoration need.
void ExpectTextsFit(const QWidget& window, const std::function<bool(const QWidget*)>& skip = {}) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&window) || (skip && skip(label))) continue;
    if (label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width()))
          << Shown(*label).toStdString();
      continue;
    }
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(Shown(*label)))
        << Shown(*label).toStdString();
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&window) || (skip && skip(button))) continue;
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    EXPECT_LE(button->geometry().right(), button->parentWidget()->width() - 1)
        << button->text().toStdString();
  }
}

std::string ShippedProfile() {
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/profiles/Demo.TK", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TextFitTest, TheDesignedFontsAreTheirMetricTwins) {
  EXPECT_EQ(QFontInfo(DesignFont()).family().toStdString(), "Liberation Sans");
  EXPECT_EQ(QFontInfo(DesignFont()).pixelSize(), 12);
  EXPECT_EQ(QFontInfo(DisplayFont()).family().toStdString(), "Liberation Mono");
  EXPECT_TRUE(QFontInfo(DisplayFont()).fixedPitch());
}

TEST(TextFitTest, TheMainWindowShowsEveryTextWhole) {
  test::TempDir dir;
  dir.Write("Dralvent.INI", ShippedProfile());
  test::WindowStart window;
  window.UseDriver<FakeCommDriver>().openResult = -2;
  TMainForm& form = window.StartWindow(dir.Dir());
  ASSERT_TRUE(window.ShowWindow());
  // The status line cuts its message with "…" on purpose.
  ExpectTextsFit(form, [&](const QWidget* w) { return w->parentWidget() == form.statusBar; });
  EXPECT_EQ(form.responseLbl->text().toStdString(), "Keine Antwort");
  // The check boxes do not run into each other.
  EXPECT_LT(form.sortCB->geometry().right(), form.displayOnlyCb->x());
}

// Runs ChooseAlternative and checks the dialog while it is open.
void CheckChoice(const std::string& header, const std::vector<std::string>& entries,
                 const std::function<void(TAuswahlDlg&)>& check) {
  TStringList alternatives;
  for (const std::string& e : entries) alternatives.Add(e);
  QTimer::singleShot(0, qApp, [&] {
    auto* dlg = qobject_cast<TAuswahlDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    check(*dlg);
    dlg->reject();
  });
  ChooseAlternative(header, alternatives);
}

TEST(TextFitTest, TheSelectionDialogShowsTheShippedChoicesWhole) {
  const std::vector<std::vector<std::string>> choices = {
      {"Rhythmus 1 (lang)=1", "Rhythmus 2 (kurz-kurz)=2", "Rhythmus 3 (kurz-lang)=3"},
      {"Nur intern=0",
       "Ortsgespr\xE4"
       "che=1",
       "Inland=2", "Weltweit=3"},
      {"Tln 21 Empfang=21", "Tln 22 Buchhaltung=22", "Tln 23 Vertrieb=23", "Tln 24 Lager=24",
       "Tln 25 Werkstatt=25", "Tln 26 Chef=26", "Tln 27 Besprechung=27", "Tln 28 Fax=28",
       "Tln 29 T\xFCr=29", "Tln 30 Keller=30"}};
  for (const auto& entries : choices) {
    CheckChoice("Rufumleitung bei besetzt ein", entries, [](TAuswahlDlg& dlg) {
      ExpectTextsFit(dlg);
      for (const QRadioButton* b : dlg.RadioGroup1->findChildren<QRadioButton*>())
        EXPECT_TRUE(b->toolTip().isEmpty()) << "cut: " << b->text().toStdString();
      EXPECT_LE(dlg.RadioGroup1->geometry().right(), dlg.okBtn->x());
    });
  }
}

// Captions of 255 characters cannot fit any window of the design's size: the group grows
// to the buttons, and what is still too wide is cut in its middle, whole as its tooltip.
TEST(TextFitTest, TheLongestChoicesAreCutVisiblyAndKeptWhole) {
  std::vector<std::string> entries;
  for (int i = 0; i < 8; ++i)
    entries.push_back(std::string(253, static_cast<char>('a' + i)) + "=v");
  entries.push_back("kurz=k");
  const std::string header(255, 'H');
  CheckChoice(header, std::vector<std::string>(entries.begin() + 1, entries.end()),
              [&](TAuswahlDlg& dlg) {
                ExpectTextsFit(dlg);
                EXPECT_LE(dlg.RadioGroup1->geometry().right(), dlg.okBtn->x());
                EXPECT_GT(dlg.RadioGroup1->width(), 177);
                const auto buttons = dlg.RadioGroup1->findChildren<QRadioButton*>();
                ASSERT_EQ(buttons.size(), 8);
                EXPECT_EQ(buttons[0]->toolTip().toStdString(), std::string(253, 'b'));
                EXPECT_NE(buttons[0]->text().indexOf(QChar(0x2026)), -1);
                EXPECT_EQ(buttons[0]->accessibleName().toStdString(), std::string(253, 'b'));
                EXPECT_EQ(buttons[7]->text().toStdString(), "kurz");
                EXPECT_TRUE(buttons[7]->toolTip().isEmpty());
                EXPECT_EQ(dlg.hdrLbl->toolTip().toStdString(), header);
                EXPECT_LE(dlg.hdrLbl->geometry().right(), dlg.okBtn->geometry().right());
              });
}

// The port prompt's caption and a prompt of the longest length allowed.
TEST(TextFitTest, TheInputBoxIsSizedToItsCaptionAndWrapsItsPrompt) {
  struct Case {
    std::string caption, prompt;
  };
  const Case cases[] = {{"Serielle Modem-Schnittstelle eingeben", "Com-Schnittstelle (1-4)"},
                        {"Bitte eingeben", std::string(120, 'W') + " " + std::string(134, 'w')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    QtDialogs dialogs;
    bool checked = false;
    QTimer::singleShot(0, qApp, [&] {
      auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      QFont bold = dlg->font();
      bold.setBold(true);
      const QFontMetrics fm(bold);
      EXPECT_GE(dlg->width(), fm.horizontalAdvance(dlg->windowTitle()) + 8 * fm.height());
      ExpectTextsFit(*dlg);
      checked = true;
      dlg->reject();
    });
    dialogs.InputBox(c.caption, c.prompt, "");
    EXPECT_TRUE(checked);
  }
}

}  // namespace
}  // namespace zv
