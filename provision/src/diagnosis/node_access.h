// Who may open a device node: its owner, group, mode and ACL, as a line
// for a message ("owned by root:root, mode crw-------, no ACL").
#pragma once

#include <string>

namespace provision::diagnosis {

std::string describeAccess(const std::string& node);

// The user's name ("alice", or the number when it has none).
std::string userName(unsigned uid);

}  // namespace provision::diagnosis
