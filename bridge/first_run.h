// The bridge's first start in a root makes what the driver's installation
// would have made: the root's folders, the shipped resource texts in the
// printer-driver directory, and the usage log database. Later starts find
// them there and touch nothing; one a user made or edited stays as it is.
#pragma once

#include "bridge/bridge_log.h"

namespace bridge {

// Makes what is missing; says on the log what it made and what it could
// not make (the bridge runs on: a status window or recorder run that needs
// the missing piece reports it again).
void prepareRoot(BridgeLog& log);

}  // namespace bridge
