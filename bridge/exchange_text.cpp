// Control characters out of exchange-file values.
#include "bridge/exchange_text.h"

namespace bridge {
namespace {

bool isC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// U+0080-U+009F are C2 80 ... C2 9F in UTF-8.
bool isC1At(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

std::string withoutControlCharacters(std::string_view utf8) {
  std::string kept;
  kept.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (isC1At(utf8, at)) {
      ++at;
      continue;
    }
    if (!isC0OrDelete(static_cast<unsigned char>(utf8[at]))) kept += utf8[at];
  }
  return kept;
}

}  // namespace bridge
