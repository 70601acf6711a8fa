// The desktop tests run the widgets on a real X server with a real window manager of
// their own, one per test process; listing the tests needs neither.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "VirtualDesktop.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const zv::test::VirtualDesktop desktop;
  if (desktop.Display().empty()) {
    std::fprintf(stderr, "no X server with a window manager (Xvfb, openbox)\n");
    return 1;
  }
  qputenv("DISPLAY", desktop.Display().c_str());
  qputenv("QT_QPA_PLATFORM", "xcb");
  int result = 1;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
