// Asks a printer's status off the bridge's loop. The question runs on a
// thread of its own, so a printer that is silent or takes no data holds up
// only its question, never the loop that carries the queue's state to the
// exchange file and the window's answers back; the loop takes the answer
// at a later tick. One question at a time.
#pragma once

#include <future>
#include <optional>
#include <string>

#include "bridge/printer_asker.h"

namespace bridge {

// What one question brought: the printer's first code, or nothing.
struct PrinterAnswer {
  std::optional<int> code;
};

class StatusQuestion {
 public:
  // `asker` is asked on another thread, so it must take questions from
  // any thread; it outlives this object.
  explicit StatusQuestion(PrinterAsker& asker) : asker_(asker) {}
  // Waits for a question under way; the asker's own limits bound the wait.
  ~StatusQuestion() = default;
  StatusQuestion(const StatusQuestion&) = delete;
  StatusQuestion& operator=(const StatusQuestion&) = delete;

  // Starts asking about the printer of `deviceUri`; nothing while a
  // question is under way or its answer is not taken yet.
  void start(const std::string& deviceUri);
  // Whether a question was started and its answer not taken yet.
  bool pending() const { return answer_.valid(); }
  // The answer, once the question ended; nothing before that. Never waits.
  std::optional<PrinterAnswer> take();

 private:
  PrinterAsker& asker_;
  std::future<PrinterAnswer> answer_;
};

}  // namespace bridge
