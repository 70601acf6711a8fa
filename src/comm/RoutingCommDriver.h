#pragma once
// The program's driver: a port bound to a network address (its COMn link names one, see
// core/PortDevice.h) goes to NetCommDriver, every other port to PosixCommDriver, as
// before. Device ids of the network driver are given out from kNetworkIds on, each
// driver giving out only as many as its range holds.
#include <optional>
#include <string>
#include <string_view>

#include "comm/NetCommDriver.h"
#include "comm/PosixCommDriver.h"
#include "ports/PortAddress.h"

namespace zv {

class RoutingCommDriver : public CommDriver {
 public:
  // The first id of a network port: below it, the ids are the serial driver's.
  static constexpr std::int16_t kNetworkIds = 0x4000;

  // networkIds is the first network id: kNetworkIds, but where a test reaches the end of
  // the serial ids.
  RoutingCommDriver(std::string programDir, const bool& cancelRequested,
                    std::chrono::milliseconds connectBudget = kConnectBudget,
                    std::int16_t networkIds = kNetworkIds);

  // What a name "COMn:" stands for: the address its port is bound to, else the device
  // file; empty when the name is none of that form.
  std::string DevicePath(std::string_view name) const;

  std::int16_t OpenComm(std::string_view name, std::uint16_t inQueue,
                        std::uint16_t outQueue) override;
  int CloseComm(std::int16_t id) override;
  int GetCommState(std::int16_t id, DCB& dcb) override;
  int SetCommState(const DCB& dcb) override;
  std::uint16_t GetCommError(std::int16_t id, COMSTAT& stat) override;
  int ReadComm(std::int16_t id, void* buffer, std::uint16_t count) override;
  int WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) override;
  int SetCommEventMask(std::int16_t id, std::uint16_t mask) override;
  std::uint16_t GetCommEventMask(std::int16_t id, std::uint16_t clear) override;
  int EnableCommNotification(std::int16_t id, NotifyWindow* window, std::uint16_t rxFullCount,
                             std::uint16_t txLowCount) override;
  std::string OpenRefusal() const override { return lastOpen_->OpenRefusal(); }
  OpenAttempt LastOpen() const override { return lastOpen_->LastOpen(); }
  std::int16_t RefusedAfterOpen() const override { return lastOpen_->RefusedAfterOpen(); }
  std::string LossReason(std::int16_t id) const override;
  void AllowEventLoop(bool allowed) override {
    local_.AllowEventLoop(allowed);
    network_.AllowEventLoop(allowed);
  }
  void AllowCancel(bool allowed) override { network_.AllowCancel(allowed); }

 private:
  // The address a name "COMn:" is bound to.
  std::optional<PortAddress> Binding(std::string_view name) const;
  // The driver of an id, and the id as that driver knows it.
  CommDriver& DriverOf(std::int16_t& id);
  const CommDriver& DriverOf(std::int16_t& id) const;

  std::string programDir_;
  std::int16_t networkIds_;
  PosixCommDriver local_;
  NetCommDriver network_;
  CommDriver* lastOpen_ = &local_;
};

}  // namespace zv
