// The job's words, taken from the request word table by index.
#include "printlang/job_words.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "monitor/core/request_words.h"

namespace printlang {

namespace {

// The job language spells its words exactly as the request word table does, so reordering that
// table changes the words here.
std::string_view word(std::size_t index) { return monitor::kRequestWords[index]; }

// 72 points per inch over 25.4 mm per inch, about 2.835 points per mm.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Rows 71 and 73; 300x300 and 1200x1200 (72, 74) are not printed.
const std::array<Resolution, 2> kResolutions{{{"600x600", 600, 600}, {"1200x600", 1200, 600}}};

// Rows 78 to 119, each word once. The custom and free words give their
// size in centimetres although they end in "mm": custom_size_21.0x29.7mm
// is A4.
const std::array<MediaSize, 20> kMediaSizes{{
    {"na_a4_210x297mm", 210, 297},
    {"custom_size_21.0x29.7mm", 210, 297},
    {"na_a5_148x210mm", 148, 210},
    {"na_b5_182x257mm", 182, 257},
    {"na_letter_8.5x11in", 215.9, 279.4},
    {"na_invoice_5.5x8.5in", 139.7, 215.9},
    {"na_legal_8.5x14in", 215.9, 355.6},
    {"na_govt-letter_8x10.5in", 203.2, 266.7},
    {"na_govt-legal_8.5x13in", 215.9, 330.2},
    {"na_executive_7.25x10.5in", 184.15, 266.7},
    {"na_f4_210x330mm", 210, 330},
    {"na_monarch_3.875x7.5in", 98.425, 190.5},
    {"na_number-10_4.125x9.5in", 104.775, 241.3},
    {"na_dl_110x220mm", 110, 220},
    {"na_c5_162x229mm", 162, 229},
    {"na_c6_114x162mm", 114, 162},
    {"na_iso-b5_176x250mm", 176, 250},
    {"free_size_21.4x25.7mm", 214, 257},
    {"custom_size_9.8x14.8mm", 98, 148},
    {"custom_size_21.6x35.56mm", 216, 355.6},
}};

const std::array<std::string_view, 3> kTrays{"auto", "cassette", "manual"};
const std::array<std::string_view, 6> kMediaTypes{"Plain",        "Thin",     "Thick",
                                                  "Transparency", "Envelope", "Labels"};
// Only one-sided printing is accepted.
const std::array<std::string_view, 1> kSides{"one-sided"};
const std::array<std::string_view, 2> kCollations{"On", "Off"};

}  // namespace

// Each index is a fixed position in the request word table. The job language does not use the
// indices skipped here.
std::string_view compressionWord() { return word(0); }
std::string_view widthWord() { return word(1); }
std::string_view heightWord() { return word(2); }
std::string_view planesWord() { return word(3); }
std::string_view bitsPerPixelWord() { return word(4); }
std::string_view dataWord() { return word(5); }
std::string_view startOfJob() { return word(6); }
std::string_view endOfJob() { return word(7); }
std::string_view endOfPage() { return word(8); }
std::string_view resolutionWord() { return word(11); }
std::string_view mediaSizeWord() { return word(12); }
std::string_view mediaTypeWord() { return word(13); }
std::string_view trayWord() { return word(14); }
std::string_view copiesWord() { return word(15); }
std::string_view sidesWord() { return word(16); }
std::string_view collateWord() { return word(61); }

std::span<const Resolution> resolutions() { return kResolutions; }

// An exact, case-sensitive match against the row's word.
std::optional<Resolution> resolutionNamed(std::string_view name) {
  for (const auto& resolution : kResolutions) {
    if (resolution.word == name) return resolution;
  }
  return std::nullopt;
}

// Matches on the dot pair: (1200, 600) gives "1200x600", while (300, 300) gives nullopt.
std::optional<Resolution> resolutionOf(int x, int y) {
  for (const auto& resolution : kResolutions) {
    if (resolution.x == x && resolution.y == y) return resolution;
  }
  return std::nullopt;
}

std::span<const MediaSize> mediaSizes() { return kMediaSizes; }

std::optional<MediaSize> mediaSizeNamed(std::string_view name) {
  for (const auto& size : kMediaSizes) {
    if (size.word == name) return size;
  }
  return std::nullopt;
}

// Each side may differ by up to 2 points. A4 is about 595.3 by 841.9 points, so 595 by 842 matches
// its first row, na_a4, ahead of the custom A4 row. No row is landscape, so 842 by 595 matches
// nothing.
std::optional<MediaSize> mediaSizeOf(double widthPt, double heightPt) {
  for (const auto& size : kMediaSizes) {
    if (std::abs(size.widthMm * kPointsPerMm - widthPt) <= 2 &&
        std::abs(size.heightMm * kPointsPerMm - heightPt) <= 2) {
      return size;
    }
  }
  return std::nullopt;
}

std::span<const std::string_view> trays() { return kTrays; }
std::span<const std::string_view> mediaTypes() { return kMediaTypes; }
std::span<const std::string_view> sides() { return kSides; }
std::span<const std::string_view> collations() { return kCollations; }

// An exact, case-sensitive linear search. The lists here are the values setting() accepts.
bool isOneOf(std::span<const std::string_view> words, std::string_view name) {
  return std::find(words.begin(), words.end(), name) != words.end();
}

}  // namespace printlang
