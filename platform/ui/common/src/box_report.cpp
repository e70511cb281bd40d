// Message boxes on standard error.
#include "common/box_report.h"

#include <cstdio>

namespace platform::ui {

// MessageIcon::None, and any value not named in the switch, reads as "plain".
const char* iconWord(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return "error";
    case MessageIcon::Warning:
      return "warning";
    case MessageIcon::None:
      break;
  }
  return "plain";
}

void reportBox(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[message box, %s] %s\n%s\n", iconWord(request.icon), request.caption.c_str(),
               request.text.c_str());
  // The flush puts the report out before the caller goes on.
  std::fflush(stderr);
}

// Nothing is asked; the line "(answered no)" tells the reader that the caller takes No.
void reportQuestion(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[message box, question] %s\n%s\n(answered no)\n", request.caption.c_str(),
               request.text.c_str());
  std::fflush(stderr);
}

}  // namespace platform::ui
