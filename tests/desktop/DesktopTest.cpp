// The windows on a real X desktop: the designed outer sizes with the window manager's
// frame, the frame centred on the screen, and every dialog transient for the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "X11Probe.h"
#include "desktop/DialogOwner.h"
#include "support/FakeCommDriver.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/Messages.h"
#include "text/StringList.h"
#include "ui/Auswahl.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"
#include "ui/QtDialogs.h"

namespace zv {
namespace {

constexpr int kHangGuard = 10000;  // milliseconds

xcb_window_t Id(const QWidget& w) {
  return static_cast<xcb_window_t>(w.internalWinId());
}

// Where a frame of this size stands when it is centred in area.
QRect Centred(QRect area, QSize outer) {
  return {area.x() + (area.width() - outer.width()) / 2,
          area.y() + (area.height() - outer.height()) / 2, outer.width(), outer.height()};
}

struct Framing {
  QMargins extents;  // as the window manager announces them
  QRect outer;       // the client with those extents
  QRect drawn;       // the window manager's own frame window
};

// Once the window manager has framed the window at the outer size.
std::optional<Framing> AwaitFrame(const test::X11Probe& x, const QWidget& w, QSize outer) {
  Framing f;
  const bool framed = QTest::qWaitFor(
      [&] {
        const auto extents = x.Extents(Id(w));
        if (!extents || extents->isNull()) return false;
        f.extents = *extents;
        f.outer = x.Client(Id(w)).marginsAdded(f.extents);
        f.drawn = x.Frame(Id(w));
        return f.outer.size() == outer && f.drawn == f.outer;
      },
      kHangGuard);
  if (!framed) {
    ADD_FAILURE() << "outer " << f.outer.width() << "x" << f.outer.height() << ", drawn "
                  << f.drawn.width() << "x" << f.drawn.height();
    return std::nullopt;
  }
  return f;
}

// Acts on the modal dialog once it is shown, then closes it, so that no test can hang.
void OnModal(const std::function<void(QWidget&)>& act) {
  QTimer::singleShot(0, qApp, [act] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      ADD_FAILURE() << "no dialog open";
      return;
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box, kHangGuard));
    act(*box);
    box->close();
  });
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TMainForm>(dialogs, driver);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kHangGuard));
  }

  test::X11Probe x;
  test::ScriptedDialogs dialogs;
  FakeCommDriver driver;
  std::unique_ptr<TMainForm> form;
};

TEST_F(DesktopTest, MainWindowsFrameHasTheDesignedOuterSizeCentredOnTheScreen) {
  const auto f = AwaitFrame(x, *form, QSize(600, 420));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->outer, Centred(x.WorkArea(), QSize(600, 420)));
  EXPECT_EQ(form->frameGeometry(), f->outer);
  // The client lost the frame's width and height; the controls keep their places.
  EXPECT_EQ(form->size(), QSize(600, 420).shrunkBy(f->extents));
  EXPECT_EQ(form->SetBtn->geometry(), QRect(464, 32, 89, 33));
  EXPECT_EQ(form->sortCB->pos(), QPoint(32, 352));
  // Still a window the user may resize.
  EXPECT_NE(form->minimumSize(), form->maximumSize());
}

TEST_F(DesktopTest, ANewFrameKeepsTheOuterSizeUntilTheUserChangesIt) {
  ASSERT_TRUE(AwaitFrame(x, *form, QSize(600, 420)));
  // As after a change of the window manager's theme.
  const QMargins wider(6, 30, 6, 8);
  x.AnnounceExtents(Id(*form), wider);
  const QRect client = Centred(x.WorkArea(), QSize(600, 420)).marginsRemoved(wider);
  EXPECT_TRUE(QTest::qWaitFor([&] { return x.Client(Id(*form)) == client; }, kHangGuard))
      << form->width() << "x" << form->height();
  // The user's size stays.
  const QRect chosen(50, 60, 500, 300);
  x.Configure(Id(*form), chosen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->geometry() == chosen; }, kHangGuard));
  x.AnnounceExtents(Id(*form), QMargins(1, 20, 1, 5));
  QTest::qWait(200);
  EXPECT_EQ(form->geometry(), chosen);
  EXPECT_EQ(x.Client(Id(*form)), chosen);
}

TEST_F(DesktopTest, SelectionDialogsFrameHasTheDesignedOuterSizeCentredOnTheScreen) {
  // The main window stands elsewhere: the dialog is centred on the screen, not on it.
  ASSERT_TRUE(AwaitFrame(x, *form, QSize(600, 420)));
  x.Configure(Id(*form), QRect(10, 40, 598, 395));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return x.Client(Id(*form)).topLeft() == QPoint(10, 40); }, kHangGuard));
  std::optional<Framing> f;
  QSize fixedMin;
  QSize fixedMax;
  OnModal([&](QWidget& dlg) {
    f = AwaitFrame(x, dlg, QSize(306, 264));
    fixedMin = dlg.minimumSize();
    fixedMax = dlg.maximumSize();
  });
  TStringList alternatives;
  alternatives.Add("a=1");
  ChooseAlternative("Kopf", alternatives);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->outer, Centred(x.WorkArea(), QSize(306, 264)));
  EXPECT_EQ(fixedMin, QSize(306, 264).shrunkBy(f->extents));
  EXPECT_EQ(fixedMax, fixedMin);
}

TEST_F(DesktopTest, EveryDialogIsTransientForTheMainWindow) {
  QtDialogs boxes;
  const test::TempDir dir;
  struct Case {
    const char* kind;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"Inform", [&] { boxes.Inform("Sendebefehl:\r*21#"); }},
      {"Confirm", [&] { boxes.Confirm("Sind Sie sicher?"); }},
      {"InputBox", [&] { boxes.InputBox(msg::InputCaption, "Zielrufnummer", ""); }},
      {"ChooseProfileFile", [&] { boxes.ChooseProfileFile(dir.Dir() + "/"); }},
      {"ChooseAlternative",
       [&] {
         TStringList alternatives;
         alternatives.Add("a=1");
         boxes.ChooseAlternative("Kopf", alternatives);
       }},
      {"ShowError", [] { ShowError("Unbekannte Funktion: X"); }},
  };
  ASSERT_EQ(DialogOwner(), form.get());
  for (const Case& c : cases) {
    xcb_window_t transientFor = XCB_WINDOW_NONE;
    const QWindow* transientParent = nullptr;
    const QWidget* parent = nullptr;
    OnModal([&](QWidget& box) {
      transientFor = x.TransientFor(Id(box));
      transientParent = box.windowHandle()->transientParent();
      parent = box.parentWidget();
    });
    c.open();
    EXPECT_EQ(transientFor, Id(*form)) << c.kind;
    EXPECT_EQ(transientParent, form->windowHandle()) << c.kind;
    EXPECT_EQ(parent, form.get()) << c.kind;
  }
}

TEST_F(DesktopTest, ADialogWhileTheMainWindowIsHiddenOrGoneHasNoOwner) {
  const xcb_window_t mainWindow = Id(*form);
  const std::function<void()> ends[] = {[&] { form->hide(); }, [&] { form.reset(); }};
  for (const auto& end : ends) {
    end();
    EXPECT_EQ(DialogOwner(), nullptr);
    QtDialogs boxes;
    bool opened = false;
    const QWidget* parent = nullptr;
    xcb_window_t transientFor = XCB_WINDOW_NONE;
    OnModal([&](QWidget& box) {
      opened = true;
      parent = box.parentWidget();
      transientFor = x.TransientFor(Id(box));
    });
    boxes.Inform("Programm abgebrochen");
    EXPECT_TRUE(opened);
    EXPECT_EQ(parent, nullptr);
    EXPECT_NE(transientFor, mainWindow);
  }
}

}  // namespace
}  // namespace zv
