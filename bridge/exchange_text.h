// The text of a value the bridge writes into an exchange file: what CUPS
// gave (a job name, a user name) without its control characters, so that
// no value can end its line or move a terminal that shows the file.
// Removed: C0 (0x00-0x1F), DEL (0x7F) and, as UTF-8, C1 (U+0080-U+009F);
// every other character stays, invalid UTF-8 bytes included.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

std::string withoutControlCharacters(std::string_view utf8);

}  // namespace bridge
