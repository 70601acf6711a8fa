// The start notice: on the screen while the modem is initialised (once that takes longer
// than a glance), gone once the main window shows, never in batch mode or without a
// display; closing it cancels nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "comm/PosixCommDriver.h"
#include "desktop/Headless.h"
#include "support/ModemSim.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "text/Errors.h"
#include "ui/Mainf.h"
#include "ui/StartNotice.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

using namespace std::chrono_literals;

StartNotice* OpenNotice() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* notice = qobject_cast<StartNotice*>(w)) return notice;
  return nullptr;
}

std::vector<std::string> Lines(const StartNotice& notice) {
  std::vector<std::string> lines;
  for (const QLabel* label : notice.findChildren<QLabel*>())
    if (!label->text().isEmpty()) lines.push_back(label->text().toStdString());
  return lines;
}

class StartNoticeTest : public test::WindowTest {
 protected:
  // The modem says nothing: the initialisation "ATE0" waits its budget of 1400 ms.
  void SetUp() override {
    UseDriver<PosixCommDriver>(dir.Dir());
    sim = std::make_unique<test::ModemSim>(dir.Dir(),
                                           std::vector<std::string>{"--pause-ms", "0", "--silent"});
    ASSERT_TRUE(sim->Ready());
    dir.Write("Dralvent.INI",
              "[Allgemein]\r\nName=Linie\r\nCom=1\r\nModemInit=ATE0\r\nWaitStart=0\r\n"
              "WaitNumber=100\r\n[Funktionen]\r\nRuf=12\r\n");
  }

  void Create(const std::vector<std::string>& params = {}) { MakeWindow(dir.Dir(), params); }

  test::TempDir dir;
  std::unique_ptr<test::ModemSim> sim;
};

TEST_F(StartNoticeTest, StandsDuringTheInitialisationAndGoesWhenTheWindowShows) {
  Create();
  bool shown = false;
  std::vector<std::string> lines;
  bool fits = true;
  QTimer::singleShot(200, qApp, [&] {
    StartNotice* notice = OpenNotice();
    ASSERT_NE(notice, nullptr);
    shown = notice->isVisible();
    lines = Lines(*notice);
    for (const QLabel* label : notice->findChildren<QLabel*>())
      fits = fits && label->width() >= label->fontMetrics().horizontalAdvance(label->text());
  });
  form->FormCreate();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(fits);
  const std::string device = sim->Link();
  char target[4096];
  const ssize_t n = readlink(device.c_str(), target, sizeof target);
  ASSERT_GT(n, 0);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"ZI-Virizadered - Linie",
                                      "Modem wird initialisiert … (COM1 → " +
                                          std::string(target, static_cast<std::size_t>(n)) + ")"}));
  // The window is not shown yet: the notice stays until it is.
  const QPointer<StartNotice> notice = OpenNotice();
  ASSERT_FALSE(notice.isNull());
  EXPECT_TRUE(notice->isVisible());
  form->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
}

TEST_F(StartNoticeTest, ClosingItCancelsNothing) {
  Create();
  QTimer::singleShot(300, qApp, [&] {
    if (StartNotice* notice = OpenNotice()) QTest::mouseClick(notice, Qt::LeftButton);
  });
  const auto start = std::chrono::steady_clock::now();
  form->FormCreate();
  const auto took = std::chrono::steady_clock::now() - start;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenNotice(), nullptr);
  // The whole budget was waited, and no cancel was told.
  EXPECT_GE(took, 1400ms);
  EXPECT_EQ(form->statusBar->currentMessage().left(39).toStdString(),
            "Modem antwortet nicht: kein OK in 1,4 s");
  form->show();
}

// A modem that answers within a glance: no notice flashes up.
TEST_F(StartNoticeTest, AModemThatAnswersAtOnceShowsNone) {
  sim.reset();  // the silent one
  sim = std::make_unique<test::ModemSim>(dir.Dir(), std::vector<std::string>{"--pause-ms", "0"});
  ASSERT_TRUE(sim->Ready());
  Create();
  form->FormCreate();
  const QPointer<StartNotice> notice = OpenNotice();
  ASSERT_FALSE(notice.isNull());
  EXPECT_FALSE(notice->isVisible());
  form->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  // Later than its grace: it does not come back.
  QTest::qWait(StartNotice::kGraceMs + 50);
  EXPECT_EQ(OpenNotice(), nullptr);
}

// Batch D and S end the start before the initialisation; without a display the start
// ends before any window.
TEST_F(StartNoticeTest, NoneInBatchModeOrWithoutADisplay) {
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{"D", "123"}, std::vector<std::string>{"S", "1"}}) {
    SCOPED_TRACE(params.front());
    Create(params);
    bool seen = false;
    QTimer::singleShot(100, qApp, [&] { seen = OpenNotice() != nullptr; });
    EXPECT_THROW(form->FormCreate(), EAbort);
    EXPECT_FALSE(seen);
    EXPECT_EQ(OpenNotice(), nullptr);
  }
  Create();
  form->Headless = true;
  EXPECT_THROW(form->FormCreate(), NoDisplay);
  EXPECT_EQ(OpenNotice(), nullptr);
}

}  // namespace
}  // namespace zv
