// Asks a USB printer of the QZ3317VT for its status between jobs, as the
// monitor's "INI" run does: one "Status?" transaction on the printing
// interface of the printer a qz3317vt:// device URI names, the interface
// claimed for that transaction only. The caller asks only while no job of
// the queue is under way, since the backend holds the interface during a
// job, and off its loop (status_question.h): a question takes as long as
// the printer lets it, within the link's limits.
#pragma once

#include <optional>
#include <string>

namespace bridge {

class PrinterAsker {
 public:
  virtual ~PrinterAsker() = default;
  // The first code of the printer's reply; nothing for another kind of
  // URI or a printer that does not answer. May be called from several
  // threads at once.
  virtual std::optional<int> statusOf(const std::string& deviceUri) = 0;
};

// The asker on the machine's USB bus (QZ3317VT_USB=sim: the simulated one).
// It asks one printer at a time (queues of one printer whose questions
// meet share one), and a printer that takes no data or does not answer
// costs a question at most 1 s for the write and 2 s for the reply.
PrinterAsker& usbPrinterAsker();

}  // namespace bridge
