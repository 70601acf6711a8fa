#pragma once
// What the serial tests do with the event loop: run it until a test holds, and collect
// what a component receives, byte by byte as the program reads it.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "comm/ZelComm.h"

namespace zv::test {

// Runs the event loop, blocking between events, until the test holds or the time is up.
// Returns the number of passes it took.
inline int PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds most) {
  const auto end = std::chrono::steady_clock::now() + most;
  int passes = 0;
  while (!done() && std::chrono::steady_clock::now() < end) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(std::chrono::milliseconds(5));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ++passes;
  }
  return passes;
}

// A receive handler that appends every reported byte to the text, read one at a time.
inline TNotifyReceiveEvent CollectInto(std::string& got) {
  return [&got](TZelComm& sender, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
      char c;
      sender.Read(&c, 1);
      got += c;
    }
  };
}

}  // namespace zv::test
