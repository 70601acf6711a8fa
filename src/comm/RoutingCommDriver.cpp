/*
 * Presents serial and network ports as one driver. Opening looks up the port's binding: a bound
 * name goes to the network driver under its address text, any other to the local one. From then on
 * the id alone picks the driver, since the two id ranges meet at networkIds_. DriverOf makes that
 * choice and rebases the id for the driver it returns.
 */
#include "comm/RoutingCommDriver.h"

#include "ports/PortDevice.h"

namespace zv {

// programDir_ copies the argument before local_ moves from it; the order of the members in the
// class decides this.
RoutingCommDriver::RoutingCommDriver(std::string programDir, const bool& cancelRequested,
                                     std::chrono::milliseconds connectBudget,
                                     std::int16_t networkIds)
    : programDir_(programDir),
      networkIds_(networkIds),
      local_(std::move(programDir), PosixCommDriver::kConsolesFile,
             static_cast<std::size_t>(networkIds)),
      network_(cancelRequested, connectBudget, kDeviceIds - static_cast<std::size_t>(networkIds)) {}

std::optional<PortAddress> RoutingCommDriver::Binding(std::string_view name) const {
  const int n = PosixCommDriver::PortNumber(name);
  return n >= 1 ? FindPortDevice(programDir_, n).address : std::nullopt;
}

std::string RoutingCommDriver::DevicePath(std::string_view name) const {
  if (const auto address = Binding(name)) return address->Text();
  return local_.DevicePath(name);
}

std::int16_t RoutingCommDriver::OpenComm(std::string_view name, std::uint16_t inQueue,
                                         std::uint16_t outQueue) {
  if (const auto address = Binding(name)) {
    // Set before the open, so that after a failure OpenRefusal and LastOpen ask the driver that
    // was tried.
    lastOpen_ = &network_;
    const std::int16_t id = network_.OpenComm(address->Text(), inQueue, outQueue);
    // Negative failure codes pass unshifted; with networkIds_ 0x4000 the network driver's id 3
    // becomes 0x4003.
    return id < 0 ? id : static_cast<std::int16_t>(id + networkIds_);
  }
  lastOpen_ = &local_;
  return local_.OpenComm(name, inQueue, outQueue);
}

// Changes the caller's id in place: 0x4003 becomes 3 for network_, while 5 stays 5 for local_,
// which also gets negative ids. The forwarding calls rely on the driver expression being evaluated
// before the arguments.
CommDriver& RoutingCommDriver::DriverOf(std::int16_t& id) {
  if (id < networkIds_) return local_;
  id = static_cast<std::int16_t>(id - networkIds_);
  return network_;
}

const CommDriver& RoutingCommDriver::DriverOf(std::int16_t& id) const {
  if (id < networkIds_) return local_;
  id = static_cast<std::int16_t>(id - networkIds_);
  return network_;
}

std::string RoutingCommDriver::LossReason(std::int16_t id) const {
  return DriverOf(id).LossReason(id);
}

int RoutingCommDriver::CloseComm(std::int16_t id) {
  return DriverOf(id).CloseComm(id);
}

int RoutingCommDriver::GetCommState(std::int16_t id, DCB& dcb) {
  const std::int16_t own = id;
  const int result = DriverOf(id).GetCommState(id, dcb);
  // SetCommState routes by this field, so the public id must replace the driver's own.
  dcb.Id = own;
  return result;
}

int RoutingCommDriver::SetCommState(const DCB& dcb) {
  DCB theirs = dcb;
  return DriverOf(theirs.Id).SetCommState(theirs);
}

std::uint16_t RoutingCommDriver::GetCommError(std::int16_t id, COMSTAT& stat) {
  return DriverOf(id).GetCommError(id, stat);
}

int RoutingCommDriver::ReadComm(std::int16_t id, void* buffer, std::uint16_t count) {
  return DriverOf(id).ReadComm(id, buffer, count);
}

int RoutingCommDriver::WriteComm(std::int16_t id, const void* buffer, std::uint16_t count) {
  return DriverOf(id).WriteComm(id, buffer, count);
}

int RoutingCommDriver::SetCommEventMask(std::int16_t id, std::uint16_t mask) {
  return DriverOf(id).SetCommEventMask(id, mask);
}

std::uint16_t RoutingCommDriver::GetCommEventMask(std::int16_t id, std::uint16_t clear) {
  return DriverOf(id).GetCommEventMask(id, clear);
}

int RoutingCommDriver::EnableCommNotification(std::int16_t id, NotifyWindow* window,
                                              std::uint16_t rxFullCount, std::uint16_t txLowCount) {
  return DriverOf(id).EnableCommNotification(id, window, rxFullCount, txLowCount);
}

}  // namespace zv
