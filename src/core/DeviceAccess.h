#pragma once
// Who may open a device, read from the device itself: its owner, group and mode, whether
// this process and its user belong to that group, and the users its access list grants.
// Distributions differ (the group dialout, uucp, or an access list for the user logged
// in at the seat), so nothing here assumes a group.
#include <sys/types.h>

#include <string>
#include <vector>

namespace zv {

struct DeviceAccess {
  bool known = false;  // the device could be examined; nothing below holds otherwise
  uid_t owner = 0;
  gid_t group = 0;
  std::string ownerName;  // empty when the user database does not know them
  std::string groupName;
  mode_t mode = 0;                    // the permission bits
  bool groupMayUse = false;           // the group may read and write
  bool inGroupNow = false;            // this process has the group
  bool inGroupListed = false;         // the group database lists this process's user in it
  std::vector<std::string> aclUsers;  // users the access list lets read and write, by name
};

DeviceAccess ReadDeviceAccess(const std::string& device);

}  // namespace zv
