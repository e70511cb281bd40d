// The words of a job and the values the printer takes for them: the
// request word table's words as they stand, with what the table leaves
// open (the sizes of its custom words, the media types, sides, collation)
// as docs/printer-language.md defines it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace printlang {

// Item names of a job, from the request word table.
std::string_view compressionWord();    // "RasterObject.Compression"
std::string_view widthWord();          // "RasterObject.Width"
std::string_view heightWord();         // "RasterObject.Height"
std::string_view planesWord();         // "RasterObject.Planes"
std::string_view bitsPerPixelWord();   // "RasterObject.BitsPerPixel"
std::string_view dataWord();           // "RasterObject.Data"
std::string_view startOfJob();         // "Event=StartOfJob;"
std::string_view endOfJob();           // "Event=EndOfJob;"
std::string_view endOfPage();          // "Event=EndOfPage;"
std::string_view resolutionWord();     // "Resolution"
std::string_view mediaSizeWord();      // "MediaSize"
std::string_view mediaTypeWord();      // "MediaType"
std::string_view trayWord();           // "MediaInputTrayCheck"
std::string_view copiesWord();         // "Copies"
std::string_view sidesWord();          // "Sides"
std::string_view collateWord();        // "Collate"

struct Resolution {
  std::string_view word;
  int x = 0;
  int y = 0;
};

// The resolutions printed: "600x600" and "1200x600".
std::span<const Resolution> resolutions();
std::optional<Resolution> resolutionNamed(std::string_view word);
std::optional<Resolution> resolutionOf(int x, int y);

struct MediaSize {
  std::string_view word;
  double widthMm = 0;
  double heightMm = 0;
};

// Each distinct media word of the table once, with its size.
std::span<const MediaSize> mediaSizes();
std::optional<MediaSize> mediaSizeNamed(std::string_view word);
// The size within 2 points of `widthPt` x `heightPt` (portrait).
std::optional<MediaSize> mediaSizeOf(double widthPt, double heightPt);

// "auto", "cassette", "manual".
std::span<const std::string_view> trays();
// "Plain", "Thin", "Thick", "Transparency", "Envelope", "Labels".
std::span<const std::string_view> mediaTypes();
// "one-sided": the printer has no duplex unit.
std::span<const std::string_view> sides();
// "On", "Off".
std::span<const std::string_view> collations();

inline constexpr int kMaxCopies = 999;

bool isOneOf(std::span<const std::string_view> words, std::string_view word);

}  // namespace printlang
