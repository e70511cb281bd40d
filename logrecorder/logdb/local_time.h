// The local time as the tool writes it into its keys and reports.
#pragma once

#include <string>

namespace logdb {

// Now, "YYYY-MM-DD hh:mm:ss" in local time.
std::string localTimeNow();

}  // namespace logdb
