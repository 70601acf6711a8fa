// The desktop tests run the widgets on a real X server with a real window manager of
// their own, one per test process; listing the tests needs neither. A program built with
// ZV_UNSCALED_DPI runs them on a screen of that dpi with Qt's scaling switched off.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "VirtualDesktop.h"
#include "desktop/DesignDpi.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
#ifdef ZV_UNSCALED_DPI
  const zv::test::VirtualDesktop desktop(ZV_UNSCALED_DPI);
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#else
  const zv::test::VirtualDesktop desktop(96);
#endif
  if (desktop.Display().empty()) {
    std::fprintf(stderr, "no X server with a window manager (Xvfb, openbox)\n");
    return 1;
  }
  qputenv("DISPLAY", desktop.Display().c_str());
  qputenv("QT_QPA_PLATFORM", "xcb");
  // As the program does.
  zv::KeepDesignDpi();
  int result = 1;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
