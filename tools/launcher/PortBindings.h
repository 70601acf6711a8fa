#pragma once
// --anschluss: binds ports of an installation to devices, without a window, through the
// program's own BindPort rules (core/PortLink.h). All are checked before any link is
// written, so that a mistyped one changes nothing.
#include <string>
#include <vector>

#include "ports/PortLink.h"

namespace zv::launcher {

// Binds each request in its order and says so on standard output; a device the user may
// not open and ModemManager's probing are told on standard error, and the link is made all
// the same. Ends the launcher with a message and exit status 1 at the first request that
// cannot be bound: a number outside the ports, a device that is missing or no character
// device, a file or folder of the user's own at COMn, a device that a process holds (a
// running exchange: its port is not bound anew under it), or a link that cannot be written.
void BindPorts(const std::string& folder, const std::vector<BindRequest>& requests,
               const std::string& byIdDir = kSerialById);

}  // namespace zv::launcher
