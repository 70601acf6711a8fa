#pragma once
// A scripted communications driver for tests: results and queue counts as set, received
// bytes from a script, a record of every call, and notifications delivered on request.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "comm/CommDriver.h"

namespace zv {

class FakeCommDriver : public CommDriver {
 public:
  // What the next calls answer.
  std::int16_t openResult = 0;           // OpenComm's result
  bool failRead = false;                 // ReadComm answers -1
  bool failWrite = false;                // WriteComm answers -1
  std::deque<std::uint16_t> errorWords;  // GetCommError's words, one per call; 0 when empty
  std::deque<std::uint16_t> outQueues;   // cbOutQue per GetCommError call; the last one stays
  std::uint16_t eventWord = 0;           // recorded events, cleared by GetCommEventMask
  std::string received;                  // bytes ReadComm delivers; cbInQue is its size
  DCB state;                             // the device configuration
  OpenAttempt lastOpen;                  // what LastOpen tells
  std::int16_t refusedAfterOpen = 0;     // what RefusedAfterOpen tells, with openRefusal
  std::string openRefusal;
  // The modem behind the line: each successful WriteComm's bytes go to it, and what it
  // answers arrives as received bytes with a posted receive notification.
  std::function<std::string(std::string_view written)> answer;

  // What the calls did.
  std::vector<std::string> calls;  // "Name(arg,arg)" per call, in order
  std::string written;             // the bytes of every successful WriteComm
  NotifyWindow* window = nullptr;  // as given to EnableCommNotification
  int openCount = 0;               // devices open now
  std::uint16_t mask = 0;          // as given to SetCommEventMask

  // Names of the calls, without their arguments.
  std::vector<std::string> CallNames() const;
  void ClearCalls() { calls.clear(); }

  // Sends WM_COMMNOTIFY with the code to the enabled window at once, or posts it.
  void Deliver(std::uint16_t code);
  void PostNotification(std::uint16_t code);

  std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                        std::uint16_t outQueue) override;
  int CloseComm(std::int16_t id) override;
  int GetCommState(std::int16_t id, DCB& dcb) override;
  int SetCommState(const DCB& dcb) override;
  std::uint16_t GetCommError(std::int16_t id, COMSTAT& stat) override;
  int ReadComm(std::int16_t id, void* buffer, std::uint16_t count) override;
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override;
  int SetCommEventMask(std::int16_t id, std::uint16_t newMask) override;
  std::uint16_t GetCommEventMask(std::int16_t id, std::uint16_t clear) override;
  int EnableCommNotification(std::int16_t id, NotifyWindow* target, std::uint16_t rxFullCount,
                             std::uint16_t txLowCount) override;
  OpenAttempt LastOpen() const override { return lastOpen; }
  std::string OpenRefusal() const override { return openRefusal; }
  std::int16_t RefusedAfterOpen() const override { return refusedAfterOpen; }
};

}  // namespace zv
