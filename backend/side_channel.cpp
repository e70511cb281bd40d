// Side-channel answers through libcups.
#include "backend/side_channel.h"

#include <cups/sidechannel.h>
#include <sys/stat.h>

#include <cstring>

#include "backend/discovery.h"

namespace backend {

namespace {

// cupsd hands the side channel over as one end of a socket pair; any other
// file there is not one (outside cupsd the job's own file may get the
// number).
bool sideChannelOpen() {
  struct stat st {};
  return ::fstat(CUPS_SC_FD, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

SideChannel::SideChannel(std::function<bool()> printerError)
    : printerError_(std::move(printerError)), open_(sideChannelOpen()) {}

void SideChannel::serve() {
  while (open_) {
    cups_sc_command_t command = CUPS_SC_CMD_NONE;
    cups_sc_status_t status = CUPS_SC_STATUS_NONE;
    char data[2048];
    int length = sizeof data;
    // A timeout of 0 only looks; -1 also when nothing waits.
    if (cupsSideChannelRead(&command, &status, data, &length, 0.0) != 0) return;
    status = CUPS_SC_STATUS_OK;
    length = 0;
    switch (command) {
      case CUPS_SC_CMD_SOFT_RESET:
      case CUPS_SC_CMD_DRAIN_OUTPUT:
        break;
      case CUPS_SC_CMD_GET_BIDI:
        data[0] = static_cast<char>(CUPS_SC_BIDI_SUPPORTED);
        length = 1;
        break;
      case CUPS_SC_CMD_GET_DEVICE_ID:
        std::memcpy(data, kDeviceId.data(), kDeviceId.size());
        length = static_cast<int>(kDeviceId.size());
        break;
      case CUPS_SC_CMD_GET_STATE:
        data[0] = static_cast<char>(printerError_() ? (CUPS_SC_STATE_ONLINE | CUPS_SC_STATE_ERROR)
                                                    : CUPS_SC_STATE_ONLINE);
        length = 1;
        break;
      case CUPS_SC_CMD_GET_CONNECTED:
        data[0] = 1;
        length = 1;
        break;
      default:
        status = CUPS_SC_STATUS_NOT_IMPLEMENTED;
        break;
    }
    cupsSideChannelWrite(command, status, data, length, 1.0);
  }
}

}  // namespace backend
