/*
 * Drives the modal dialog behind ChooseAlternative with simulated mouse and key input and checks
 * the string the call returns. ChooseAlternative blocks, so a test hands its input to Choose as an
 * action, which a timer runs inside the dialog's own event loop. What the action sees goes into
 * locals it captures by reference, what Choose learns goes into an Outcome, and the test checks
 * both after the dialog has ended. Entries have the form "label=value": the dialog shows the
 * labels and the call returns the value. Up to 8 entries appear as radio buttons, more as lines of
 * a list, so many tests run on both sides of that limit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ListInput.h"
#include "desktop/QtText.h"
#include "text/Errors.h"
#include "text/Messages.h"
#include "ui/Auswahl.h"
#include "ui/ListBox.h"

namespace zv {
namespace {

using Action = std::function<void(TAuswahlDlg&)>;

// The caller owns it and Choose fills it through a reference instead of returning it, so that what
// was recorded before an exception can still be checked after the catch.
struct Outcome {
  std::string result;
  bool leftOpen = false;  // the action did not end the dialog; the test closed it
  // A QPointer turns null when its object is destroyed, so isNull() after the call shows that the
  // dialog was deleted, not merely hidden.
  QPointer<TAuswahlDlg> dialog;
};

// Calls ChooseAlternative and acts on the dialog once it is shown and active. A dialog that the
// action leaves open is closed afterwards, so no test can hang.
void Choose(std::string_view header, const std::vector<std::string>& entries, const Action& act,
            Outcome& run) {
  TStringList alternatives;
  for (const auto& e : entries) alternatives.Add(e);
  // The timer has to be set before ChooseAlternative is called, because that call returns only
  // when the dialog has ended. The lambda may capture by reference since it runs while this
  // function is still waiting below.
  QTimer::singleShot(0, qApp, [&] {
    auto* dlg = qobject_cast<TAuswahlDlg*>(QApplication::activeModalWidget());
    if (dlg == nullptr) {
      ADD_FAILURE() << "no selection dialog open";
      return;
    }
    run.dialog = dlg;
    // Input goes to the window the platform has activated.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    act(*dlg);
    // Queued after the action, with the dialog as context: if the action ended the dialog and it
    // is destroyed first, Qt drops this call and leftOpen stays false. The pointer is captured by
    // value because the outer lambda's local is gone when this runs.
    QTimer::singleShot(0, dlg, [dlg, &run] {
      run.leftOpen = true;
      dlg->reject();
    });
  });
  // If this throws, result keeps its old value, while the dialog pointer is already recorded.
  run.result = ChooseAlternative(header, alternatives);
}

// Labels and values differ and count from 1, while positions count from 0: position 2 holds
// "L3=v3". A result of "v3" therefore shows both which entry was taken and that its value, not its
// label, came back.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> entries;
  for (int k = 1; k <= count; ++k)
    entries.push_back("L" + std::to_string(k) + "=v" + std::to_string(k));
  return entries;
}

// QTest delivers a key straight to the widget it is given, so this picks the one that would get
// real typing. With no focus, or with the focus in another window, the dialog itself takes the
// key.
QWidget* KeyTarget(TAuswahlDlg& dlg) {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && focus->window() == &dlg ? focus : &dlg;
}

// A radio button reacts only to clicks on its circle and caption, at its left.
void ClickRadio(QRadioButton* button) {
  // Half the height is used for both coordinates, so a button 17 pixels high is clicked at (8, 8)
  // however wide it is. Without a point QTest would click the centre, which may lie right of a
  // short caption.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

// Reads the labels from whichever control is in use. It also checks that just one of the two is
// hidden and that the hidden one was left empty.
void ShownLabels(TAuswahlDlg& dlg, bool& asButtons, std::vector<std::string>& labels) {
  asButtons = !dlg.RadioGroup1->isHidden();
  EXPECT_NE(dlg.RadioGroup1->isHidden(), dlg.ListBox1->isHidden());
  labels.clear();
  if (asButtons) {
    for (int i = 0; i < dlg.RadioGroup1->Count(); ++i)
      labels.push_back(FromQ(dlg.RadioGroup1->Button(i)->text()));
    EXPECT_EQ(dlg.ListBox1->count(), 0);
  } else {
    for (int i = 0; i < dlg.ListBox1->count(); ++i)
      labels.push_back(FromQ(dlg.ListBox1->item(i)->text()));
    EXPECT_EQ(dlg.RadioGroup1->Count(), 0);
  }
}

class CountTest : public ::testing::TestWithParam<int> {};

// Enter at once confirms the first alternative, whichever control shows them.
TEST_P(CountTest, ShowsLabelsAndEnterTakesTheFirst) {
  const int count = GetParam();
  bool asButtons = false;
  std::vector<std::string> labels;
  // The start value -2 is no possible selection; -1 already means that nothing is selected. A
  // failure thus tells an action that never ran from a control without a selection.
  int picked = -2;
  Outcome run;
  Choose(
      "Kopf", Numbered(count),
      [&](TAuswahlDlg& dlg) {
        ShownLabels(dlg, asButtons, labels);
        picked = asButtons ? dlg.RadioGroup1->ItemIndex() : dlg.ListBox1->currentRow();
        QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
      },
      run);
  // Eight alternatives are the last count shown as buttons, nine the first shown as a list; the
  // counts 8 and 9 below test both sides of this limit.
  EXPECT_EQ(asButtons, count <= 8);
  std::vector<std::string> expected;
  for (int k = 1; k <= count; ++k) expected.push_back("L" + std::to_string(k));
  EXPECT_EQ(labels, expected);
  EXPECT_EQ(picked, 0);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, "v1");
  EXPECT_TRUE(run.dialog.isNull());
}

INSTANTIATE_TEST_SUITE_P(Counts, CountTest, ::testing::Values(1, 8, 9, 20),
                         [](const auto& p) { return "Alternatives" + std::to_string(p.param); });

// The field pick is a position counted from 0, and expected is the text after the entry's first
// equals sign.
struct PickCase {
  const char* name;
  std::vector<std::string> entries;
  int pick;
  std::string expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const PickCase& c, std::ostream* os) {
  *os << c.name;
}

class PickTest : public ::testing::TestWithParam<PickCase> {};

// A click on the alternative's button or line, then on OK.
TEST_P(PickTest, ReturnsTheValueAtThePickedPosition) {
  const PickCase& c = GetParam();
  Outcome run;
  Choose(
      "Kopf", c.entries,
      [&](TAuswahlDlg& dlg) {
        if (!dlg.RadioGroup1->isHidden()) {
          ClickRadio(dlg.RadioGroup1->Button(c.pick));
          EXPECT_EQ(dlg.RadioGroup1->ItemIndex(), c.pick);
        } else {
          QListWidget* list = dlg.ListBox1;
          // visualItemRect gives viewport coordinates, so the click has to go to the viewport;
          // sent to the list itself it would be off by the frame.
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                            list->visualItemRect(list->item(c.pick)).center());
          EXPECT_EQ(list->currentRow(), c.pick);
        }
        QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
      },
      run);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, c.expected);
}

// The split is at the first equals sign, so "a=b=c" gives "b=c", and "Ohne", which has none, gives
// an empty string. The repeated labels show that the position decides: a lookup by the label "A"
// would find "1" where position 1 must give "2".
INSTANTIATE_TEST_SUITE_P(
    Cases, PickTest,
    ::testing::Values(PickCase{"ValueKeepsItsEquals", {"a=b=c", "=5"}, 0, "b=c"},
                      PickCase{"EmptyLabel", {"a=b=c", "=5"}, 1, "5"},
                      PickCase{"RepeatedLabelButton", {"A=1", "A=2", "B=3"}, 1, "2"},
                      PickCase{"LastButton", Numbered(8), 7, "v8"},
                      PickCase{"RepeatedLabelLine",
                               {"X=1", "X=2", "X=3", "X=4", "X=5", "X=6", "X=7", "X=8", "X=9"},
                               4,
                               "5"},
                      PickCase{"LastLine", Numbered(9), 8, "v9"},
                      PickCase{"WithoutValue", {"Ohne", "B=2"}, 0, ""}),
    [](const ::testing::TestParamInfo<PickCase>& tp) { return std::string(tp.param.name); });

// The label ends before the first equals sign: "a=b=c" shows "a" and "=5" shows an empty label. An
// entry without the sign is shown whole, though its value is empty.
TEST(AuswahlTest, LabelsShowTheNamePart) {
  bool asButtons = false;
  std::vector<std::string> labels;
  Outcome run;
  Choose(
      "Kopf", {"a=b=c", "=5", "Ohne"},
      [&](TAuswahlDlg& dlg) { ShownLabels(dlg, asButtons, labels); }, run);
  EXPECT_TRUE(asButtons);
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "", "Ohne"}));
  EXPECT_TRUE(run.leftOpen);
}

TEST(AuswahlTest, DoubleClickOnThirdLineConfirmsIt) {
  Outcome run;
  Choose(
      "Kopf", Numbered(12),
      [](TAuswahlDlg& dlg) {
        test::DoubleClickAt(*dlg.ListBox1, test::LinePoint(*dlg.ListBox1, 2));
      },
      run);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, "v3");
}

// Nine lines of 13 pixels take 117 of the list's height and leave a blank area below them. The
// first click moves the highlight off the preselected line, so "v3" instead of "v1" proves that
// the double click kept it.
TEST(AuswahlTest, DoubleClickOnTheBlankAreaConfirmsTheHighlightedLine) {
  Outcome run;
  Choose(
      "Kopf", Numbered(9),
      [](TAuswahlDlg& dlg) {
        test::ClickAt(*dlg.ListBox1, test::LinePoint(*dlg.ListBox1, 2));
        test::DoubleClickAt(*dlg.ListBox1, test::BlankPoint(*dlg.ListBox1));
      },
      run);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, "v3");
}

// What a person does to the list of 9 lines before Enter.
struct ListCase {
  const char* name;
  std::function<void(QListWidget&)> act;
  int highlighted;  // the one line highlighted afterwards, whose value Enter returns
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

class ChoiceListTest : public ::testing::TestWithParam<ListCase> {};

// Qt keeps the current row and the highlighted rows separately, and input with Ctrl can make them
// differ. Both are read before Enter, since the dialog is gone once Choose returns.
TEST_P(ChoiceListTest, OneLineStaysHighlightedAndEnterReturnsIt) {
  const ListCase& c = GetParam();
  std::vector<int> highlighted;
  int current = -2;
  Outcome run;
  Choose(
      "Kopf", Numbered(9),
      [&](TAuswahlDlg& dlg) {
        dlg.ListBox1->setFocus();
        c.act(*dlg.ListBox1);
        highlighted = test::HighlightedRows(*dlg.ListBox1);
        current = dlg.ListBox1->currentRow();
        QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
      },
      run);
  // Comparing the whole vector also fails when no line or more than one is highlighted.
  EXPECT_EQ(highlighted, std::vector<int>{c.highlighted});
  EXPECT_EQ(current, c.highlighted);
  EXPECT_FALSE(run.leftOpen);
  // Rows count from 0 and values from 1, so row 3 must return "v4".
  EXPECT_EQ(run.result, "v" + std::to_string(c.highlighted + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChoiceListTest,
    ::testing::Values(
        ListCase{"ClickOnTheBlankArea",
                 [](QListWidget& l) { test::ClickAt(l, test::BlankPoint(l)); }, 0},
        ListCase{"ClickOnALineThenOnTheBlankArea",
                 [](QListWidget& l) {
                   test::ClickAt(l, test::LinePoint(l, 3));
                   test::ClickAt(l, test::BlankPoint(l));
                 },
                 3},
        ListCase{"CtrlClickOnTheBlankArea",
                 [](QListWidget& l) { test::ClickAt(l, test::BlankPoint(l), Qt::ControlModifier); },
                 0},
        ListCase{
            "CtrlClickOnTheHighlightedLine",
            [](QListWidget& l) { test::ClickAt(l, test::LinePoint(l, 0), Qt::ControlModifier); },
            0},
        ListCase{"CtrlSpace",
                 [](QListWidget& l) { QTest::keyClick(&l, Qt::Key_Space, Qt::ControlModifier); },
                 0},
        ListCase{"CtrlDown",
                 [](QListWidget& l) { QTest::keyClick(&l, Qt::Key_Down, Qt::ControlModifier); }, 1},
        ListCase{"CtrlClickOnTheHighlightedLineThenCtrlDown",
                 [](QListWidget& l) {
                   test::ClickAt(l, test::LinePoint(l, 0), Qt::ControlModifier);
                   QTest::keyClick(&l, Qt::Key_Down, Qt::ControlModifier);
                 },
                 1}),
    [](const ::testing::TestParamInfo<ListCase>& tp) { return std::string(tp.param.name); });

// 11 lines of 13 pixels show in the list's 153 pixels, frame included.
TEST(AuswahlTest, ListLinesAreThirteenPixelsHigh) {
  std::vector<int> heights;
  int fullyShown = 0;
  Outcome run;
  Choose(
      "Kopf", Numbered(12),
      [&](TAuswahlDlg& dlg) {
        for (int i = 0; i < dlg.ListBox1->count(); ++i) {
          const QRect line = dlg.ListBox1->visualItemRect(dlg.ListBox1->item(i));
          heights.push_back(line.height());
          // A line cut off at the lower edge does not count. Eleven lines end at 143 pixels, but a
          // twelfth would need 156, more than the list's 153.
          if (dlg.ListBox1->viewport()->rect().contains(line)) ++fullyShown;
        }
      },
      run);
  EXPECT_EQ(heights, std::vector<int>(12, 13));
  EXPECT_EQ(fullyShown, 11);
}

// Unlike in the list, a double click here does not confirm. The dialog is still open when the
// action ends, so Choose rejects it and the result is empty although the third button is set.
TEST(AuswahlTest, DoubleClickOnRadioButtonOnlySetsIt) {
  int picked = -2;
  Outcome run;
  Choose(
      "Kopf", Numbered(3),
      [&](TAuswahlDlg& dlg) {
        QRadioButton* third = dlg.RadioGroup1->Button(2);
        const QPoint at(third->height() / 2, third->height() / 2);
        QTest::mouseClick(third, Qt::LeftButton, {}, at);
        QTest::mouseDClick(third, Qt::LeftButton, {}, at);
        picked = dlg.RadioGroup1->ItemIndex();
      },
      run);
  EXPECT_EQ(picked, 2);
  EXPECT_TRUE(run.leftOpen);
  EXPECT_EQ(run.result, "");
}

TEST(AuswahlTest, ArrowDownThenEnterInTheList) {
  Outcome run;
  Choose(
      "Kopf", Numbered(9),
      [](TAuswahlDlg& dlg) {
        dlg.ListBox1->setFocus();
        QTest::keyClick(dlg.ListBox1, Qt::Key_Down);
        QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
      },
      run);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, "v2");
}

struct EndCase {
  const char* name;
  std::function<void(TAuswahlDlg&)> end;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class EndWithoutOkTest : public ::testing::TestWithParam<EndCase> {};

// The first alternative is preselected, yet leaving without OK must not return it. The counts 3
// and 9 run each way of leaving against the buttons and against the list.
TEST_P(EndWithoutOkTest, ReturnsEmpty) {
  for (const int count : {3, 9}) {
    Outcome run;
    Choose("Kopf", Numbered(count), GetParam().end, run);
    EXPECT_FALSE(run.leftOpen) << count;
    EXPECT_EQ(run.result, "") << count;
    EXPECT_TRUE(run.dialog.isNull()) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndWithoutOkTest,
    ::testing::Values(
        EndCase{"Escape",
                [](TAuswahlDlg& dlg) { QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape); }},
        EndCase{"CancelButton",
                [](TAuswahlDlg& dlg) { QTest::mouseClick(dlg.cancelBtn, Qt::LeftButton); }},
        EndCase{"CancelButtonByKey",
                [](TAuswahlDlg& dlg) {
                  // Alt+B matches the mnemonic in "Ab&bruch". The action has to wait for the press
                  // to finish, or Choose's closing timer could run first and set leftOpen. The
                  // dialog reference stays valid meanwhile, because ChooseAlternative cannot
                  // return before the action does.
                  QTest::keyClick(KeyTarget(dlg), Qt::Key_B, Qt::AltModifier);
                  // A mnemonic presses its button with a short animation.
                  EXPECT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.isVisible(); }, 2000));
                }},
        EndCase{"WindowClosed", [](TAuswahlDlg& dlg) { dlg.close(); }}),
    [](const ::testing::TestParamInfo<EndCase>& tp) { return std::string(tp.param.name); });

// No entries means a radio group without buttons and a selection of -1, so confirming has no entry
// to take and raises EListError out of ChooseAlternative. The dialog must be destroyed on that
// path too.
TEST(AuswahlTest, EmptyListConfirmedFailsWithTheIndexError) {
  int buttons = -1;
  int picked = -2;
  Outcome run;
  try {
    Choose(
        "Kopf", {},
        [&](TAuswahlDlg& dlg) {
          buttons = dlg.RadioGroup1->Count();
          picked = dlg.RadioGroup1->ItemIndex();
          EXPECT_FALSE(dlg.RadioGroup1->isHidden());
          QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
        },
        run);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), msg::ListIndexError);
  }
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(picked, -1);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_TRUE(run.dialog.isNull());
}

TEST(AuswahlTest, EmptyListCancelledReturnsEmpty) {
  Outcome run;
  Choose(
      "Kopf", {}, [](TAuswahlDlg& dlg) { QTest::mouseClick(dlg.cancelBtn, Qt::LeftButton); }, run);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, "");
}

TEST(AuswahlTest, HeaderShowsAmpersandLiterally) {
  std::string shown;
  int widthWithAmpersand = 0;
  int widthWithout = 0;
  Outcome run;
  Choose(
      "x&y", Numbered(2),
      [&](TAuswahlDlg& dlg) {
        shown = FromQ(dlg.hdrLbl->text());
        EXPECT_EQ(dlg.hdrLbl->textFormat(), Qt::PlainText);
        EXPECT_EQ(dlg.hdrLbl->buddy(), nullptr);
        // If the label took the ampersand as a mnemonic mark and did not draw it, "x&y" would be
        // as wide as "xy"; comparing the two widths shows that it is drawn.
        widthWithAmpersand = dlg.hdrLbl->sizeHint().width();
      },
      run);
  Choose(
      "xy", Numbered(2), [&](TAuswahlDlg& dlg) { widthWithout = dlg.hdrLbl->sizeHint().width(); },
      run);
  EXPECT_EQ(shown, "x&y");
  EXPECT_GT(widthWithAmpersand, widthWithout);
}

// The first call leaves the second button chosen. The second call must start again at position 0
// and return "v1", so no selection carries over.
TEST(AuswahlTest, EveryCallHasAFreshDialog) {
  Outcome first;
  Choose(
      "Kopf", Numbered(3),
      [](TAuswahlDlg& dlg) {
        ClickRadio(dlg.RadioGroup1->Button(1));
        QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
      },
      first);
  EXPECT_EQ(first.result, "v2");
  EXPECT_TRUE(first.dialog.isNull());
  Outcome second;
  int picked = -2;
  Choose(
      "Kopf", Numbered(3),
      [&](TAuswahlDlg& dlg) {
        picked = dlg.RadioGroup1->ItemIndex();
        QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
      },
      second);
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(second.result, "v1");
  EXPECT_TRUE(second.dialog.isNull());
}

TEST(AuswahlTest, LayoutAsDesigned) {
  Outcome run;
  Choose(
      "Umleitung", Numbered(2),
      [](TAuswahlDlg& dlg) {
        EXPECT_EQ(FromQ(dlg.windowTitle()), "Auswahl");
        // The designed size is the outer one, given once the frame is known.
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.frameGeometry().size(), QSize(306, 264));
        EXPECT_NE(dlg.size(), QSize(306, 264));  // the platform gave it a frame
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
        EXPECT_EQ(dlg.font().pixelSize(), 12);
        EXPECT_FALSE(dlg.font().bold());
        EXPECT_EQ(dlg.hdrLbl->pos(), QPoint(13, 7));
        EXPECT_EQ(dlg.okBtn->geometry(), QRect(197, 32, 89, 33));
        EXPECT_EQ(dlg.cancelBtn->geometry(), QRect(197, 96, 89, 33));
        // This rectangle overlaps the radio group's below, which works because only one of the two
        // controls is shown at a time.
        EXPECT_EQ(dlg.ListBox1->geometry(), QRect(16, 32, 169, 153));
        EXPECT_EQ(dlg.RadioGroup1->geometry(), QRect(8, 32, 177, 185));
        EXPECT_TRUE(dlg.RadioGroup1->title().isEmpty());
        EXPECT_EQ(FromQ(dlg.okBtn->text()), "O&K");
        EXPECT_EQ(FromQ(dlg.cancelBtn->text()), "Ab&bruch");
        EXPECT_TRUE(dlg.okBtn->isDefault());
        EXPECT_FALSE(dlg.cancelBtn->isDefault());
        EXPECT_TRUE(dlg.okBtn->font().bold());
        EXPECT_TRUE(dlg.cancelBtn->font().bold());
        EXPECT_EQ(dlg.okBtn->font().pixelSize(), 12);
        EXPECT_FALSE(dlg.okBtn->icon().isNull());
        EXPECT_FALSE(dlg.cancelBtn->icon().isNull());
        EXPECT_FALSE(dlg.ListBox1->isSortingEnabled());
        std::vector<QWidget*> tabs;
        QWidget* w = dlg.okBtn;
        // The focus chain is a ring that also holds widgets Tab does not stop at, so those are
        // filtered out by focus policy. The walk ends back at the OK button, or at ten entries in
        // case it never gets there.
        do {
          if ((w->focusPolicy() & Qt::TabFocus) != 0) tabs.push_back(w);
          w = w->nextInFocusChain();
        } while (w != dlg.okBtn && tabs.size() < 10);
        // The list belongs to the expected order although two alternatives leave it hidden, since
        // the filter looks at the focus policy and not at visibility.
        const std::vector<QWidget*> expected{dlg.okBtn, dlg.cancelBtn, dlg.ListBox1,
                                             dlg.RadioGroup1->Button(0),
                                             dlg.RadioGroup1->Button(1)};
        EXPECT_EQ(tabs, expected);
      },
      run);
  // The flag is set only after the action has returned, so this also proves that the checks above
  // ran.
  EXPECT_TRUE(run.leftOpen);
}

}  // namespace
}  // namespace zv
