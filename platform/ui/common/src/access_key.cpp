// A control's text as it reads without its access key marker.
#include <string>
#include <string_view>

#include "ui/dialog_template.h"

namespace platform::ui {

std::string withoutAccessKey(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool marked = text[i] == '&' && i + 1 < text.size();
    // "(&O)" after a text names the key in brackets: it goes whole.
    if (text[i] == '(' && i + 3 < text.size() && text[i + 1] == '&' && text[i + 3] == ')') {
      i += 3;
      continue;
    }
    // A Latin key letter after a text in another script ("继续打印&t")
    // names only the key: it goes with its marker.
    bool appendedKey = marked && i + 2 == text.size() && i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80 &&
                       static_cast<unsigned char>(text[i + 1]) < 0x80;
    if (appendedKey) break;
    if (marked) ++i;  // "&&" is an ampersand, "&x" the key x
    plain += text[i];
  }
  return plain;
}

}  // namespace platform::ui
