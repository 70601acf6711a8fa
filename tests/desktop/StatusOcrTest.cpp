// The status line read as a person reads it: a screenshot of the real window on the X
// server, at the designed size in a window manager's frame, read back by OCR (Debian's
// tesseract with its German data, the image three times its size). Each port failure's
// line must say what failed and what to do; its box, the whole message.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeCommDriver.h"
#include "support/PortFailures.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"
#include "ui/WholeMessage.h"

namespace zv {
namespace {

constexpr int kHangGuard = 10000;  // milliseconds

// What tesseract reads on a part of what the screen shows of window, blanks run together.
std::string Read(const test::TempDir& dir, QWidget& window, const QRect& part, int pageMode) {
  QScreen* screen = window.screen();
  const qreal ratio = window.devicePixelRatioF();
  const QImage shot = screen->grabWindow(window.winId()).toImage();
  const QRect pixels(QPoint(qRound(part.x() * ratio), qRound(part.y() * ratio)),
                     QSize(qRound(part.width() * ratio), qRound(part.height() * ratio)));
  const QImage cut =
      shot.copy(pixels).scaled(pixels.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // A white margin, as around text on a page.
  QImage page(cut.size() + QSize(60, 60), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter(&page).drawImage(30, 30, cut);
  const std::string file = dir.Path("shot.png");
  EXPECT_TRUE(page.save(QString::fromStdString(file)));
  QProcess ocr;
  ocr.start(QStringLiteral("tesseract"),
            {QString::fromStdString(file), QStringLiteral("stdout"), QStringLiteral("-l"),
             QStringLiteral("deu"), QStringLiteral("--psm"), QString::number(pageMode)});
  EXPECT_TRUE(ocr.waitForFinished(60000));
  EXPECT_EQ(ocr.exitCode(), 0) << ocr.readAllStandardError().toStdString();
  return QString::fromUtf8(ocr.readAllStandardOutput())
      .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
      .trimmed()
      .toStdString();
}

class StatusOcrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        << "tesseract is missing: scripts/setup installs tesseract-ocr and tesseract-ocr-deu";
    form = std::make_unique<TMainForm>(dialogs, driver);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kHangGuard));
    // The window manager's frame at the designed outer size.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return form->frameGeometry().size() == QSize(600, 420) &&
                 form->frameGeometry() != form->geometry();
        },
        kHangGuard))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height();
  }

  // What the line shows, once painted.
  std::string Line() {
    QTest::qWait(200);
    // What of it is inside the window.
    return Read(dir, *form, form->statusBar->geometry() & form->rect(), 7);
  }

  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  FakeCommDriver driver;
  std::unique_ptr<TMainForm> form;
};

void ExpectWords(const std::string& read, const std::vector<std::string>& words) {
  for (const std::string& word : words)
    EXPECT_NE(read.find(word), std::string::npos) << "\"" << word << "\" not in: " << read;
}

TEST_F(StatusOcrTest, EachPortFailuresLineSaysWhatFailedAndWhatToDo) {
  const test::Installation home;
  const std::string group = test::GroupNameOf(test::Dialout());
  StatusBar& bar = *form->statusBar;
  bar.Show(test::NotInGroup(home));
  ExpectWords(Line(), {"Nicht gesendet", "COM1", "usermod", "-aG", group, "anmelden"});
  bar.Show(test::HeldByFlock(home));
  ExpectWords(Line(), {"Nicht gesendet", "COM1", "Prozess 23152", "flock"});
  bar.ShowMissingDevice(test::NotPluggedIn(home), 1);
  ExpectWords(Line(), {"Nicht gesendet", "COM1", "Anschluss", "Gerät wählen"});
}

TEST_F(StatusOcrTest, TheBoxShowsTheWholeMessage) {
  const test::Installation home;
  StatusBar& bar = *form->statusBar;
  bar.Show(test::NotInGroup(home));
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(40, bar.height() / 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar.WholeBox() != nullptr; }, kHangGuard));
  WholeMessageBox& box = *bar.WholeBox();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, kHangGuard));
  QTest::qWait(200);
  const std::string read = Read(dir, box, box.text->geometry(), 6);
  ExpectWords(read,
              {"Nicht gesendet", "FTDI_FT232R", "Abhilfe", "der Gruppe", "usermod", "anmelden"});
  box.close();
}

}  // namespace
}  // namespace zv
