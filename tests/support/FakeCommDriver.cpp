/*
 * Every driver call first appends its name and arguments to one log, then answers from fields the
 * test sets beforehand, so a test can check both the order of calls and their values. Bytes flow
 * from WriteComm through the optional answer callback into the receive buffer, which GetCommError
 * counts and ReadComm drains. Notifications reach a window only between EnableCommNotification and
 * CloseComm; outside that span they are dropped.
 */
#include "support/FakeCommDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zv {

namespace {

// Pads to at least four upper-case digits, so 0x1A is logged as "001A"; expected strings in tests
// must match that form.
std::string Hex(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value);
  return buf;
}

}  // namespace

std::vector<std::string> FakeCommDriver::CallNames() const {
  std::vector<std::string> names;
  for (const std::string& c : calls) names.push_back(c.substr(0, c.find('(')));
  return names;
}

void FakeCommDriver::Deliver(std::uint16_t code) {
  if (window != nullptr) window->Send(WM_COMMNOTIFY, 0, code);
}

void FakeCommDriver::PostNotification(std::uint16_t code) {
  if (window != nullptr) window->Post(WM_COMMNOTIFY, 0, code);
}

std::int16_t FakeCommDriver::OpenComm(std::string_view name, std::uint16_t inQueue,
                                      std::uint16_t outQueue) {
  calls.push_back("OpenComm(" + std::string(name) + "," + std::to_string(inQueue) + "," +
                  std::to_string(outQueue) + ")");
  // A negative result is still logged but leaves the open count and the stored id alone. On
  // success the id goes into state, so a DCB fetched by GetCommState carries it back into
  // SetCommState.
  if (openResult >= 0) {
    ++openCount;
    state.Id = openResult;
  }
  return openResult;
}

int FakeCommDriver::CloseComm(std::int16_t id) {
  calls.push_back("CloseComm(" + std::to_string(id) + ")");
  --openCount;
  window = nullptr;
  return 0;
}

int FakeCommDriver::GetCommState(std::int16_t id, DCB& dcb) {
  calls.push_back("GetCommState(" + std::to_string(id) + ")");
  dcb = state;
  return 0;
}

int FakeCommDriver::SetCommState(const DCB& dcb) {
  calls.push_back("SetCommState(" + std::to_string(dcb.Id) + "," + Hex(dcb.BaudRate) + "," +
                  std::to_string(dcb.Parity) + "," + std::to_string(dcb.ByteSize) + "," +
                  std::to_string(dcb.StopBits) + "," + Hex(dcb.Flags) + ")");
  state = dcb;
  return 0;
}

std::uint16_t FakeCommDriver::GetCommError(std::int16_t id, COMSTAT& stat) {
  calls.push_back("GetCommError(" + std::to_string(id) + ")");
  // The count field has 16 bits: 70000 waiting bytes are reported as 65535 instead of wrapping to
  // 4464.
  stat.cbInQue = static_cast<std::uint16_t>(std::min<std::size_t>(received.size(), 0xFFFF));
  stat.cbOutQue = 0;
  if (!outQueues.empty()) {
    stat.cbOutQue = outQueues.front();
    // The last entry is kept, so {5, 0} reports 5 once and then 0 on each later call.
    if (outQueues.size() > 1) outQueues.pop_front();
  }
  if (errorWords.empty()) return 0;
  const std::uint16_t word = errorWords.front();
  errorWords.pop_front();
  return word;
}

int FakeCommDriver::ReadComm(std::int16_t id, void* buffer, std::uint16_t count) {
  calls.push_back("ReadComm(" + std::to_string(id) + "," + std::to_string(count) + ")");
  // A scripted failure leaves the waiting bytes in place for a later read.
  if (failRead) return -1;
  const std::size_t n = std::min<std::size_t>(count, received.size());
  std::memcpy(buffer, received.data(), n);
  received.erase(0, n);
  return static_cast<int>(n);
}

int FakeCommDriver::WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) {
  calls.push_back("WriteComm(" + std::to_string(id) + "," + std::to_string(count) + ")");
  if (failWrite) return -1;
  const std::string_view bytes(static_cast<const char*>(buffer), count);
  written.append(bytes);
  if (answer) {
    const std::string reply = answer(bytes);
    if (!reply.empty()) {
      // The reply is stored before the notification goes out, so its handler finds the bytes;
      // posting keeps that handler from running inside the write.
      received += reply;
      PostNotification(CN_RECEIVE);
    }
  }
  return count;
}

int FakeCommDriver::SetCommEventMask(std::int16_t id, std::uint16_t newMask) {
  calls.push_back("SetCommEventMask(" + std::to_string(id) + "," + Hex(newMask) + ")");
  mask = newMask;
  return 0;
}

std::uint16_t FakeCommDriver::GetCommEventMask(std::int16_t id, std::uint16_t clear) {
  calls.push_back("GetCommEventMask(" + std::to_string(id) + "," + Hex(clear) + ")");
  const std::uint16_t word = eventWord;
  // The caller gets the word as it was before clearing: with 0x0005 recorded and clear 0x0001, it
  // returns 0x0005 and keeps 0x0004.
  eventWord = static_cast<std::uint16_t>(eventWord & ~clear);
  return word;
}

int FakeCommDriver::EnableCommNotification(std::int16_t id, NotifyWindow* target,
                                           std::uint16_t rxFullCount, std::uint16_t txLowCount) {
  calls.push_back("EnableCommNotification(" + std::to_string(id) + "," +
                  std::to_string(rxFullCount) + "," + std::to_string(txLowCount) + ")");
  window = target;
  return 0;
}

}  // namespace zv
