// The "LineDelta" line coding: the bytes it writes for a small page, round
// trips of line shapes and of random pages cut into blocks anywhere, and
// the records the printer's decoder refuses.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "printlang/job_reader.h"
#include "printlang/job_writer.h"
#include "printlang/raster_lines.h"
#include "printlang/statement.h"
#include "recording_sink.h"

namespace {

using namespace printlang;
using Line = std::vector<std::uint8_t>;
using Page = std::vector<Line>;

// Builds a byte string from ints so expected records can hold zero bytes and values above 127;
// each value is narrowed to char, so only 0..255 give the byte written.
std::string bytesOf(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Encodes a page, starting a new block after each line `cut` says so, as
// the job writer does when a block is full.
std::vector<std::string> encode(const Page& page, std::size_t bytesPerLine,
                                const std::function<bool(std::size_t)>& cut) {
  // One encoder serves the whole page, so whatever it keeps of earlier lines carries across cuts;
  // flush only closes a block and does not restart the page.
  LineEncoder encoder(bytesPerLine, Compression::LineDelta);
  // Starts with one empty block so the first add has somewhere to write; blocks.back() is always
  // the open block.
  std::vector<std::string> blocks(1);
  for (std::size_t y = 0; y < page.size(); ++y) {
    // Size before the line, so the bytes this one line cost can be measured.
    std::size_t before = blocks.back().size();
    encoder.add(page[y], blocks.back());
    // No single line may grow its block by more than worstLine() reports, checked line by line on
    // every page these tests encode.
    EXPECT_LE(blocks.back().size() - before, encoder.worstLine()) << "line " << y;
    // A cut after the last line is skipped, so there is never an empty trailing block: cutting
    // after every one of 3 lines gives 3 blocks, not 4.
    if (cut(y) && y + 1 < page.size()) {
      // Flush before opening the next block, so output the encoder still holds (such as a count of
      // repeated lines) lands in the block its lines belong to.
      encoder.flush(blocks.back());
      blocks.emplace_back();
    }
  }
  // The final flush is needed even without cuts; otherwise trailing repeats still held by the
  // encoder would be lost.
  encoder.flush(blocks.back());
  return blocks;
}

// The lines decoded so far and the decoder's first problem; lines decoded before a problem are
// kept.
struct Decoded {
  Page lines;
  std::optional<std::string> problem;
};

// Decodes the blocks in order with one decoder, so a block can refer to lines decoded from earlier
// blocks.
Decoded decode(const std::vector<std::string>& blocks, std::size_t bytesPerLine,
               std::size_t lines) {
  // The decoder is told both the line length and the page's line count, which lets it refuse lines
  // beyond the page.
  LineDecoder decoder(bytesPerLine, lines, Compression::LineDelta);
  Decoded decoded;
  for (const auto& block : blocks) {
    // The callback copies each line into its own vector; decode returns a problem text, or nothing
    // when the block is accepted.
    decoded.problem = decoder.decode(block, [&](std::span<const std::uint8_t> line) {
      decoded.lines.emplace_back(line.begin(), line.end());
    });
    // Stops at the first problem and keeps it; later blocks are not decoded.
    if (decoded.problem) break;
  }
  return decoded;
}

// Sum of all block sizes, compared against a shape's largest share of the raw raster.
std::size_t total(const std::vector<std::string>& blocks) {
  std::size_t size = 0;
  for (const auto& block : blocks) size += block.size();
  return size;
}

// Checks that decoding reports no problem, gives exactly the page's line count and gives each line
// back byte for byte; a failed ASSERT returns from this helper only.
void expectRoundTrip(const Page& page, std::size_t bytesPerLine,
                     const std::vector<std::string>& blocks) {
  auto decoded = decode(blocks, bytesPerLine, page.size());
  ASSERT_EQ(decoded.problem, std::nullopt);
  ASSERT_EQ(decoded.lines.size(), page.size());
  for (std::size_t y = 0; y < page.size(); ++y) {
    ASSERT_EQ(decoded.lines[y], page[y]) << "line " << y;
  }
}

TEST(LineDelta, WritesTheDocumentedBytesForASmallPage) {
  // Four lines of 8 bytes: one white line, one with dots in its last two bytes, then two equal
  // lines.
  const Page page{{0, 0, 0, 0, 0, 0, 0, 0},
                  {0, 0, 0, 0, 0, 0, 0xF0, 0x0F},
                  {0, 0, 0, 0, 0, 0, 0x70, 0x0F},
                  {0, 0, 0, 0, 0, 0, 0x70, 0x0F}};
  // No cuts, so the whole page must come out as one block.
  auto blocks = encode(page, 8, [](std::size_t) { return false; });
  ASSERT_EQ(blocks.size(), 1u);
  // A white line on its own (a run), a copy and two literal bytes, a copy
  // with a dot changed and the rest copied, one repeat.
  EXPECT_EQ(blocks[0], bytesOf({0x00, 0xC6, 0x00, 0x01, 0xB1, 0xF0, 0x0F, 0x01, 0x60, 0xFF, 0x80}));
  // The expected bytes must also decode back to the page.
  expectRoundTrip(page, 8, blocks);
}

// A line of `width` dots; the bits past them are white.
Line lineOf(std::size_t width, const std::function<std::uint8_t(std::size_t x)>& byte) {
  // Rounds the dot count up to whole bytes: 1001 dots give 126 bytes.
  Line line((width + 7) / 8);
  for (std::size_t x = 0; x < line.size(); ++x) line[x] = byte(x);
  // Clears the dots past the width in the last byte: for 1001 dots, 1001 % 8 = 1, 0xFF << 7 =
  // 0x7F80, which narrows to 0x80 and keeps only the first dot.
  if (width % 8 != 0) line.back() &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  return line;
}

// Builds a page by calling byte(x, y) for each byte column x and line y; x counts bytes, not dots.
Page pageOf(std::size_t width, std::size_t height,
            const std::function<std::uint8_t(std::size_t x, std::size_t y)>& byte) {
  Page page;
  for (std::size_t y = 0; y < height; ++y) {
    page.push_back(lineOf(width, [&](std::size_t x) { return byte(x, y); }));
  }
  return page;
}

// One test page: the byte at each byte column and line, plus the size the coded page may reach.
struct Shape {
  const char* name;
  std::size_t width;   // dots
  std::size_t height;  // lines
  std::function<std::uint8_t(std::size_t x, std::size_t y)> byte;
  // For example 0.01 means coded blocks may total at most 1% of bytesPerLine × height; values
  // above 1 allow coding to cost more than the raw lines.
  double mostShare;  // the coded page's largest share of the raw raster
};

// 1200 dpi across Legal's 8.5 inches, the widest line the printer takes.
constexpr std::size_t kLegalAt1200 = 10200;

TEST(LineDelta, EachLineShapeComesBackAndCostsLittle) {
  // Worked bound for "empty": 4961 dots give 621 bytes a line, × 300 lines = 186300 raw bytes, so
  // at most 1863 coded bytes; for "one dot", 1 byte × 10 lines allows 31.
  const std::vector<Shape> shapes{
      {"empty", 4961, 300, [](auto, auto) { return 0x00; }, 0.01},
      {"all black", 4961, 300, [](auto, auto) { return 0xFF; }, 0.01},
      {"alternating dots", 4961, 300, [](auto, auto) { return 0xAA; }, 0.01},
      {"alternating lines", 4961, 300, [](auto, auto y) { return y % 2 ? 0xAA : 0x55; }, 0.02},
      {"a checkerboard of 8 dots", 1001, 64, [](auto x, auto y) { return (x + y / 8) % 2 ? 0xFF : 0; }, 0.3},
      {"long runs past every count", kLegalAt1200, 40,
       [](auto x, auto y) { return x < 40 + y * 20 ? 0xFF : 0x00; }, 0.05},
      {"lines equal to the one above, beyond a record's 128", 800, 1000,
       [](auto x, auto y) { return y < 500 && x == 7 ? 0x18 : 0x00; }, 0.01},
      {"an edge moving a dot a line", 4961, 200,
       [](auto x, auto y) { return x == 100 + y / 8 ? static_cast<std::uint8_t>(0xFF >> y % 8) : x < 100 + y / 8 ? 0xFF : 0; },
       0.02},
      {"a screen that repeats every 8 lines", 4961, 256,
       [](auto x, auto y) { return static_cast<std::uint8_t>((x * 37 + y % 8 * 91) % 251); }, 0.2},
      {"literal bytes, nothing repeats", 1275 * 8, 20,
       [](auto x, auto y) { return static_cast<std::uint8_t>((x * 7919 + y * 104729) >> 3 ^ x * y); }, 1.01},
      {"one dot", 1, 10, [](auto, auto y) { return y % 3 ? 0x80 : 0x00; }, 3.1},
      {"7 dots", 7, 10, [](auto, auto y) { return static_cast<std::uint8_t>(y * 29); }, 3.1},
      {"widths not a multiple of 8", 1001, 100, [](auto x, auto y) { return static_cast<std::uint8_t>(x ^ y); }, 1.1},
      {"the maximum width", kLegalAt1200, 30, [](auto x, auto y) { return x % 97 == y ? 0x81 : 0; }, 0.06},
  };
  // Each shape is encoded twice, as one block and as one block a line, and both must decode back.
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Page page = pageOf(shape.width, shape.height, shape.byte);
    // Same rounding as lineOf, so the coder's line length matches each line's size.
    std::size_t bytesPerLine = (shape.width + 7) / 8;
    auto blocks = encode(page, bytesPerLine, [](std::size_t) { return false; });
    expectRoundTrip(page, bytesPerLine, blocks);
    // Compares only the one-block coding against the shape's share.
    EXPECT_LE(static_cast<double>(total(blocks)),
              shape.mostShare * static_cast<double>(bytesPerLine * shape.height));
    // Blocks of one line each decode the same: no line reads past its block.
    expectRoundTrip(page, bytesPerLine, encode(page, bytesPerLine, [](std::size_t) { return true; }));
  }
}

// A page of random line kinds: white, the line some lines above with dots
// changed, runs, noise; the kinds and widths the coding tells apart.
Page randomPage(std::mt19937& random, std::size_t width, std::size_t height) {
  // Lines are drawn in order, so a copy can take any of the up to ten lines already made.
  Page page;
  std::size_t bytes = (width + 7) / 8;
  for (std::size_t y = 0; y < height; ++y) {
    Line line(bytes, 0);
    // Five kinds with cases 1 and 2 sharing one branch: about two lines in five are copies with
    // changes, one in five each white, runs or noise.
    switch (random() % 5) {
      case 0: break;  // white
      case 1:
      case 2:
        // On the first line there is nothing to copy, so a copy kind yields a white line.
        if (!page.empty()) {
          // Picks one of the last min(size, 10) lines: with 3 lines made, only those 3 can be
          // chosen.
          line = page[page.size() - 1 - random() % std::min<std::size_t>(page.size(), 10)];
          // Flips 0 to 5 single bits; zero flips gives an exact copy, and the same bit can be
          // flipped twice.
          for (auto changes = random() % 6; changes > 0; --changes) {
            line[random() % bytes] ^= static_cast<std::uint8_t>(1u << random() % 8);
          }
        }
        break;
      case 3:
        for (std::size_t x = 0; x < bytes;) {
          // Runs of 1 to 400 bytes of one value, cut short at the line's end.
          std::size_t run = std::min<std::size_t>(bytes - x, 1 + random() % 400);
          // The offset is cast to a signed type for iterator arithmetic.
          std::fill_n(line.begin() + static_cast<long>(x), run, static_cast<std::uint8_t>(random()));
          x += run;
        }
        break;
      default:
        // About one byte in four gets a random value; the rest stay zero.
        for (auto& b : line) b = random() % 4 == 0 ? static_cast<std::uint8_t>(random()) : 0;
    }
    // Clears the dots past the width, which runs, noise or bit flips may have set, so every line
    // keeps the rule that bits past the width are white.
    if (width % 8 != 0) line.back() &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    page.push_back(std::move(line));
  }
  return page;
}

TEST(LineDelta, RandomPagesCutIntoRandomBlocksComeBack) {
  // A fixed seed makes every run draw the same pages.
  std::mt19937 random(21);
  for (int round = 0; round < 300; ++round) {
    // Rounds 0, 10, 20 and so on draw widths up to kLegalAt1200 dots; the others stay at most 300
    // dots.
    std::size_t width = 1 + random() % (round % 10 == 0 ? kLegalAt1200 : 300);
    std::size_t height = 1 + random() % 300;
    Page page = randomPage(random, width, height);
    auto cutEvery = 1 + random() % 50;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(width) + " dots, " +
                 std::to_string(height) + " lines");
    std::size_t bytesPerLine = (width + 7) / 8;
    expectRoundTrip(page, bytesPerLine,
                    encode(page, bytesPerLine, [&](std::size_t y) { return y % cutEvery == 0; }));
  }
}

TEST(LineDelta, TheJobWritersBlocksKeepTheirSizeWhateverTheLinesCost) {
  std::mt19937 random(7);
  // Every data statement the writer emits must fit in 300 bytes.
  constexpr std::size_t kBlockSize = 300;
  for (int round = 0; round < 20; ++round) {
    std::string job;
    // The writer's output callback appends to job and returns true, so writes never fail here.
    JobWriter writer([&](std::string_view bytes) { job += bytes; return true; }, kBlockSize);
    JobSettings settings;
    settings.mediaSize = "na_a5_148x210mm";
    ASSERT_TRUE(writer.startJob(settings));
    PageHeader header;
    header.compression = Compression::LineDelta;
    header.width = 1001;  // a line of literal bytes takes 133 of the 300 with its repeats
    // 400 lines of 126 bytes, far more than one 300-byte block can hold.
    header.height = 400;
    Page page = randomPage(random, header.width, header.height);
    ASSERT_TRUE(writer.startPage(header));
    for (const auto& line : page) ASSERT_TRUE(writer.addLine(line));
    ASSERT_TRUE(writer.endPage());
    ASSERT_TRUE(writer.endJob());
    // Walks the job statement by statement; each must read as whole, and each data statement's
    // payload must stay within the block size.
    std::string_view rest = job;
    while (!rest.empty()) {
      auto read = readStatement(rest);
      ASSERT_EQ(read.state, ReadState::Whole);
      if (read.statement.kind == StatementKind::Data) {
        ASSERT_LE(read.statement.data.size(), kBlockSize) << "round " << round;
      }
      // Advances past exactly the bytes this statement used.
      rest.remove_prefix(read.length);
    }
    printlang_test::RecordingSink sink;
    // The same job read by the full reader must give back the page line for line.
    ASSERT_EQ(readWholeJob(job, sink), std::nullopt);
    ASSERT_EQ(sink.pages.size(), 1u);
    for (std::size_t y = 0; y < page.size(); ++y) {
      // The sink stores lines as strings, so the page's line is converted before comparing.
      ASSERT_EQ(sink.pages[0].lines[y], std::string(page[y].begin(), page[y].end())) << y;
    }
  }
}

// A record that must be refused, with the text its problem has to contain.
struct BadRecord {
  const char* what;
  std::string data;  // a page of 2 lines of 8 bytes
  const char* problem;
};

TEST(LineDelta, TheDecoderRefusesRecordsThatBreakTheLineOrThePage) {
  const std::string white = bytesOf({0x00, 0xC6, 0x00});  // a first line on its own
  // Cases prefixed with white put the faulty record on the second line, where a line above exists,
  // so only the named fault is left to be refused.
  const std::vector<BadRecord> cases{
      {"a copy from above on the first line", bytesOf({0x01, 0xFF}), "above the page"},
      {"a repeat on the first line", bytesOf({0x80}), "before the page's first line"},
      {"a reference deeper than the lines decoded", white + bytesOf({0x02, 0xFF}), "above the page"},
      {"an unknown record", white + bytesOf({0x09}), "unknown line record"},
      {"a run past the line's end", bytesOf({0x00, 0xC7, 0x00}), "past the line's end"},
      {"a copy past the line's end", white + bytesOf({0x01, 0xE8}), "past the line's end"},
      {"a long copy past the line's end", white + bytesOf({0x01, 0xFE, 0xFF, 0x01}), "past the line's end"},
      {"literal bytes past the line's end", bytesOf({0x00, 0x87, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9}), "past the line's end"},
      {"a copy before literal bytes past the end", white + bytesOf({0x01, 0xB8, 0x02, 0x01}), "past the line's end"},
      {"a count that never ends", bytesOf({0x00, 0xDF, 0xFF, 0xFF}), "past the line's end"},
      {"a changed byte past the end", white + bytesOf({0x01, 0x00, 0x70}), "past the line's end"},
      {"a copy in a line coded on its own", white + bytesOf({0x00, 0xE7}), "coded on its own"},
      {"a changed dot in a line coded on its own", white + bytesOf({0x00, 0x05, 0xC5, 0x00}), "coded on its own"},
      {"literal bytes cut short", bytesOf({0x00, 0x87, 0x00, 1, 2, 3}), "ends inside a line"},
      {"a line cut short", bytesOf({0x00, 0xC2, 0x00}), "ends inside a line"},
      {"a run without its byte", bytesOf({0x00, 0xC6}), "ends inside a line"},
      {"more lines than the page", white + bytesOf({0x81}), "more lines than the page"},
      {"a line after the page's last", white + bytesOf({0x80, 0x01, 0xFF}), "more lines than the page"},
  };
  for (const auto& c : cases) {
    // Each record is decoded as one block of a page of 2 lines of 8 bytes.
    auto decoded = decode({c.data}, 8, 2);
    ASSERT_NE(decoded.problem, std::nullopt) << c.what;
    // Matches on a part of the problem text, not the whole message.
    EXPECT_NE(decoded.problem->find(c.problem), std::string::npos) << c.what << ": " << *decoded.problem;
  }
}

TEST(LineDelta, AJobWithABadRecordIsRefusedAsAWhole) {
  // One page of 64 dots, 8 bytes a line, so the same white first-line record used above fits it.
  const std::string job =
      "Event=StartOfJob;Resolution=600x600;MediaSize=na_a5_148x210mm;"
      "RasterObject.Compression=LineDelta;RasterObject.Width=64;RasterObject.Height=2;"
      "RasterObject.Planes=1;RasterObject.BitsPerPixel=1;";
  const std::string end = "Event=EndOfPage;Event=EndOfJob;";
  // A white first line, then a second line built from the one above.
  const std::string good = bytesOf({0x00, 0xC6, 0x00, 0x01, 0x77});
  printlang_test::RecordingSink sink;
  // The data block is put between the page header and the page's end, after its own length header.
  ASSERT_EQ(readWholeJob(job + dataHeader(good.size()) + good + end, sink), std::nullopt);
  ASSERT_EQ(sink.pages.size(), 1u);
  // The second line must be the white line with its last byte set to 1.
  EXPECT_EQ(sink.pages[0].lines[1], std::string(7, '\0') + "\x01");
  // Its first record refers to a line above the page, so the whole job must be refused.
  const std::string bad = bytesOf({0x01, 0xFF, 0x80});
  printlang_test::RecordingSink refused;
  auto problem = readWholeJob(job + dataHeader(bad.size()) + bad + end, refused);
  ASSERT_NE(problem, std::nullopt);
  EXPECT_NE(problem->find("above the page"), std::string::npos) << *problem;
  // A job the reader started is also ended even when refused, so start and end counts match.
  EXPECT_EQ(refused.jobs, refused.ends);
}

}  // namespace
