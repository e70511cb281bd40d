// Device URIs: percent-encoding of the device path.
#include "backend/device_uri.h"

namespace backend {

namespace {

// devicePathOf rejects any URI that does not begin with this exact prefix, including the model
// part.
constexpr std::string_view kPrefix = "qz3317vt://QZ3317VT/";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string deviceUri(std::string_view devicePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri(kPrefix);
  for (char c : devicePath) {
    auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

std::optional<std::string> devicePathOf(std::string_view uri) {
  if (!uri.starts_with(kPrefix)) return std::nullopt;
  uri.remove_prefix(kPrefix.size());
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // Bytes other than '%' are copied unchanged, whether or not deviceUri would have encoded them.
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Index i+2 must exist. A trailing "%3" or "%" makes the whole URI fail rather than being
    // copied through.
    if (i + 2 >= uri.size()) return std::nullopt;
    int high = hexValue(uri[i + 1]);
    int low = hexValue(uri[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Either hex case decodes, so "%3a" and "%3A" both give ':'.
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A URI with nothing after the prefix has no device path.
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace backend
