// Asks a USB printer of the QZ3317VT for its status between jobs, as the
// monitor's "INI" run does: one "Status?" transaction on the printing
// interface of the printer a qz3317vt:// device URI names, the interface
// claimed for that transaction only. The caller asks only while no job of
// the queue is under way, since the backend holds the interface during a
// job.
#pragma once

#include <optional>
#include <string>

namespace bridge {

class PrinterAsker {
 public:
  virtual ~PrinterAsker() = default;
  // The first code of the printer's reply; nothing for another kind of
  // URI or a printer that does not answer.
  virtual std::optional<int> statusOf(const std::string& deviceUri) = 0;
};

// The asker on the machine's USB bus (QZ3317VT_USB=sim: the simulated one).
PrinterAsker& usbPrinterAsker();

}  // namespace bridge
