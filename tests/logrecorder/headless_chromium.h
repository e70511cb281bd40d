// Debian's Chromium without a display, for tests that open a page the way
// a person would: the page's DOM after loading, and a screenshot. Every run
// has a fresh profile folder and no background traffic; a missing chromium
// fails the test.
#pragma once

#include <filesystem>
#include <string>

namespace recorder_test {

// The DOM of `page` (a local file) once loaded, serialized as HTML.
std::string loadedDom(const std::filesystem::path& page);

// A PNG screenshot of `page`, `width` by `height` pixels, into `png`;
// false when chromium failed.
bool screenshot(const std::filesystem::path& page, const std::filesystem::path& png, int width,
                int height);

}  // namespace recorder_test
