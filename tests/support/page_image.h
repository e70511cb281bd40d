// A 1-bit page picture for comparisons: read from the simulated printer's
// PNG files (1-bit grey, unfiltered rows, as it writes them) or from a
// PBM file (P4) of a reference renderer. Black is true.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct PageImage {
  std::size_t width = 0;
  std::size_t height = 0;
  int xDpi = 0;  // from the PNG's pHYs, 0 when it has none
  int yDpi = 0;
  std::vector<std::vector<std::uint8_t>> rows;  // 1 black, 0 white, a byte a dot

  bool black(std::size_t x, std::size_t y) const { return rows[y][x] != 0; }
};

// nullopt, with `error` set, for a file that is not such a picture.
std::optional<PageImage> readPagePng(const std::filesystem::path& file, std::string& error);
std::optional<PageImage> readPbm(const std::filesystem::path& file, std::string& error);

// The share of dots that differ between two pictures of the same size,
// after each dot of `a` may match a dot of `b` up to `reach` dots away
// (renderers place edges a dot apart), over the area both cover. 1 when
// the sizes differ by more than 8 dots.
double differingShare(const PageImage& a, const PageImage& b, int reach);

}  // namespace testing_support
