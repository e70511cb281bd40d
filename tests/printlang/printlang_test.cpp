// The job language: reading statements, the line codings, a job written
// and read back, and the jobs the printer's reader refuses.
#include <gtest/gtest.h>

#include <random>

#include "printlang/job_reader.h"
#include "printlang/job_writer.h"
#include "printlang/statement.h"
#include "recording_sink.h"

namespace {

using namespace printlang;
using printlang_test::RecordingSink;

// Name, value and length are only checked for statements expected to read as whole.
struct StatementCase {
  std::string bytes;
  ReadState state;
  std::string name;
  std::string value;
  std::size_t length;
};

TEST(Statement, ReadsEachKindAndWaitsForTheRest) {
  // The lengths count only the statement's own bytes: "Status?rest" gives 7, and the data case
  // gives 18 for "RasterObject.Data=", 2 for "3;" and 3 data bytes, 23 in all, leaving "b" unread.
  const std::vector<StatementCase> cases{
      {"Status?rest", ReadState::Whole, "Status", "", 7},            // a query
      {"Copies=2;x", ReadState::Whole, "Copies", "2", 9},            // a setting
      {"Event=EndOfJob;", ReadState::Whole, "Event", "EndOfJob", 15},  // an event
      {"ResetOPCLevel;", ReadState::Whole, "ResetOPCLevel", "", 14},   // no value
      {"RasterObject.Data=3;a;?b", ReadState::Whole, "RasterObject.Data", "", 23},
      {"RasterObject.Data=3;a;", ReadState::Partial, "", "", 0},   // data not all here
      {"RasterObject.Data=1", ReadState::Partial, "", "", 0},      // header not whole
      {"Copies=2", ReadState::Partial, "", "", 0},
      {"", ReadState::Partial, "", "", 0},
      {"RasterObject.Data=x;", ReadState::Malformed, "", "", 0},   // not a count
      {"RasterObject.Data=-1;", ReadState::Malformed, "", "", 0},
      {"RasterObject.Data=0;", ReadState::Malformed, "", "", 0},
      {"RasterObject.Data=1048577;", ReadState::Malformed, "", "", 0},  // above the limit
      {"RasterObject.Data=99999999999999999999999;", ReadState::Malformed, "", "", 0},
      {"\x01Status?", ReadState::Malformed, "", "", 0},              // no word
      {"Copies=2\n;", ReadState::Malformed, "", "", 0},              // a control byte
      {"Copies:2;", ReadState::Malformed, "", "", 0},
      {std::string(64, 'A'), ReadState::Malformed, "", "", 0},       // longer than a statement
      {"Copies=" + std::string(60, '1'), ReadState::Malformed, "", "", 0},
  };
  // Every case is checked for its read state; the rest of the fields only when whole.
  for (const auto& c : cases) {
    auto read = readStatement(c.bytes);
    EXPECT_EQ(read.state, c.state) << c.bytes;
    // Partial and malformed reads carry no statement worth checking.
    if (c.state != ReadState::Whole) continue;
    EXPECT_EQ(read.statement.name, c.name) << c.bytes;
    EXPECT_EQ(read.statement.value, c.value) << c.bytes;
    EXPECT_EQ(read.length, c.length) << c.bytes;
  }
  // The data bytes "a;?" hold a separator and a query mark, yet are taken by count as the block's
  // data.
  auto block = readStatement("RasterObject.Data=3;a;?b");
  EXPECT_EQ(block.statement.kind, StatementKind::Data);
  EXPECT_EQ(block.statement.data, "a;?");  // the data is counted, never read as words
}

// Bytes for a line: each int is narrowed to one byte.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The same values as a string, as encoded blocks are held.
std::string encoded(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(RunLength, EncodesRepeatsRunsAndLiterals) {
  // Lines of 8 bytes coded as RunLength; one encoder, one block.
  LineEncoder encoder(8, Compression::RunLength);
  std::string block;
  encoder.add(bytes({0, 0, 0, 0, 0, 0, 0, 0}), block);  // white as the line before the page
  encoder.add(bytes({0, 0, 0, 0, 0, 0, 0, 0}), block);
  encoder.add(bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x0F}), block);
  encoder.add(bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x0F}), block);
  // The last line's repeat is only written when the encoder is flushed.
  encoder.flush(block);
  // Two white lines repeat; then a run of six zero bytes and two literals;
  // then one repeat.
  EXPECT_EQ(block, encoded({2, 0, 251, 0, 1, 0xF0, 0x0F, 1}));
}

TEST(RunLength, LongRunsAndRepeatsSplitAtTheirLimits) {
  // Lines of 300 bytes, longer than one run can cover.
  LineEncoder encoder(300, Compression::RunLength);
  std::string block;
  std::vector<std::uint8_t> black(300, 0xFF);
  // 256 identical all-black lines.
  for (int i = 0; i < 256; ++i) encoder.add(i == 0 ? black : black, block);
  encoder.flush(block);
  // One literal line of runs 128 + 128 + 44, then 255 repeats.
  EXPECT_EQ(block, encoded({0, 129, 0xFF, 129, 0xFF, 213, 0xFF, 255}));
  // The decoder expects exactly 256 lines of 300 bytes.
  LineDecoder decoder(300, 256, Compression::RunLength);
  int lines = 0;
  // decode returns a problem or nothing; a false result means the block was accepted.
  EXPECT_FALSE(decoder.decode(block, [&](auto line) {
    EXPECT_EQ(std::vector<std::uint8_t>(line.begin(), line.end()), black);
    ++lines;
  }));
  // Repeated lines are each handed to the callback, so all 256 come out.
  EXPECT_EQ(lines, 256);
}

// A page of random text-like lines, white runs and repeats.
std::vector<std::vector<std::uint8_t>> samplePage(std::size_t width, std::size_t height,
                                                  unsigned seed) {
  // Seeded, so each seed gives the same page on every run.
  std::mt19937 random(seed);
  std::vector<std::vector<std::uint8_t>> lines;
  // The line lives across the loop, so the repeat kind gives the previous line again, and a white
  // line when it comes first.
  std::vector<std::uint8_t> line((width + 7) / 8, 0);
  for (std::size_t y = 0; y < height; ++y) {
    // Four kinds: white, the line before, and two in four a fresh random line.
    switch (random() % 4) {
      case 0: std::fill(line.begin(), line.end(), 0); break;
      case 1: break;  // the line before again
      default:
        // About one byte in three gets a random value.
        for (auto& b : line) b = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
    }
    lines.push_back(line);
  }
  return lines;
}

// Writes one job holding every page, each with its own header, in the given coding and block size.
std::string writeJob(const JobSettings& settings, Compression compression,
                     const std::vector<std::vector<std::vector<std::uint8_t>>>& pages,
                     std::size_t width, std::size_t blockSize) {
  std::string job;
  // Block size bounds each data statement's payload.
  JobWriter writer([&](std::string_view b) { job += b; return true; }, blockSize);
  EXPECT_TRUE(writer.startJob(settings));
  for (const auto& page : pages) {
    PageHeader header;
    header.compression = compression;
    header.width = width;
    // Each page's height is its own line count.
    header.height = page.size();
    EXPECT_TRUE(writer.startPage(header));
    for (const auto& line : page) EXPECT_TRUE(writer.addLine(line));
    EXPECT_TRUE(writer.endPage());
  }
  EXPECT_TRUE(writer.endJob());
  return job;
}

TEST(Job, WrittenAndReadBackGivesTheSameLinesAndSettings) {
  JobSettings settings;
  settings.resolution = "1200x600";
  settings.mediaSize = "na_letter_8.5x11in";
  settings.mediaType = "Thick";
  settings.tray = "manual";
  settings.copies = 3;
  settings.collate = "On";
  // A long page and a very short one, from different seeds.
  std::vector<std::vector<std::vector<std::uint8_t>>> pages{samplePage(1001, 700, 1),
                                                            samplePage(1001, 3, 2)};
  // Every coding is tried with every block size, so the lines must survive each coding however
  // they are split into blocks.
  for (auto compression : {Compression::None, Compression::RunLength, Compression::LineDelta}) {
    for (std::size_t blockSize : {1u, 200u, 60u * 1024}) {  // 1: one line a block
      SCOPED_TRACE(std::string(compressionName(compression)) + " " + std::to_string(blockSize));
      std::string job = writeJob(settings, compression, pages, 1001, blockSize);
      RecordingSink sink;
      // No problem text means the reader accepted the job.
      ASSERT_EQ(readWholeJob(job, sink), std::nullopt);
      EXPECT_EQ(sink.settings.resolution, "1200x600");
      EXPECT_EQ(sink.settings.mediaSize, "na_letter_8.5x11in");
      EXPECT_EQ(sink.settings.mediaType, "Thick");
      EXPECT_EQ(sink.settings.tray, "manual");
      EXPECT_EQ(sink.settings.copies, 3);
      EXPECT_EQ(sink.settings.collate, "On");
      ASSERT_EQ(sink.pages.size(), 2u);
      for (std::size_t p = 0; p < pages.size(); ++p) {
        // Each page must have seen its end event.
        EXPECT_TRUE(sink.pages[p].ended);
        ASSERT_EQ(sink.pages[p].lines.size(), pages[p].size());
        for (std::size_t y = 0; y < pages[p].size(); ++y) {
          ASSERT_EQ(sink.pages[p].lines[y], std::string(pages[p][y].begin(), pages[p][y].end()))
              << "page " << p << " line " << y;
        }
      }
      // The job is ended exactly once.
      EXPECT_EQ(sink.ends, 1);
    }
  }
}

const std::string kStart = "Event=StartOfJob;Resolution=600x600;MediaSize=na_a5_148x210mm;";
// A 16-dot page of 2 lines is 2 bytes a line, 4 bytes in all.
const std::string kPage =
    "RasterObject.Compression=None;RasterObject.Width=16;RasterObject.Height=2;"
    "RasterObject.Planes=1;RasterObject.BitsPerPixel=1;";
// Exactly the page's 4 bytes, as one data statement.
const std::string kData = "RasterObject.Data=4;\x01\x02\x03\x04";
const std::string kEndPage = "Event=EndOfPage;";
const std::string kEnd = "Event=EndOfJob;";

// Replaces the first occurrence of from only; from must occur in text, since a failed find would
// make replace throw.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(Job, TheReaderRefusesMalformedJobs) {
  // The good job is checked first, so each case below differs from an accepted job by the one
  // change it names.
  const std::string good = kStart + kPage + kData + kEndPage + kEnd;
  RecordingSink goodSink;
  ASSERT_EQ(readWholeJob(good, goodSink), std::nullopt);
  ASSERT_EQ(goodSink.pages.size(), 1u);
  // Height=3 leaves the page a line short of its 4 bytes, and Height=1 makes the same 4 bytes one
  // line too many.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a bad length", replaced(good, "Data=4;", "Data=4x;")},
      {"a length beyond the job's end", replaced(good, "Data=4;", "Data=400;")},
      {"an unknown word", replaced(good, "Resolution=", "Resolutio=")},
      {"an unknown value", replaced(good, "600x600", "300x300")},
      {"an unknown event", replaced(good, kEnd, "Event=EndOfWorld;")},
      {"a setting twice", replaced(good, "Resolution=600x600;", "Resolution=600x600;Resolution=600x600;")},
      {"a setting after the first page", replaced(good, kEnd, "Copies=2;" + kEnd)},
      {"copies out of range", replaced(good, kPage, "Copies=0;" + kPage)},
      {"two bits per dot", replaced(good, "BitsPerPixel=1", "BitsPerPixel=2")},
      {"data before the raster object is whole", replaced(good, "RasterObject.Planes=1;", "")},
      {"a page wider than A5 at 600 dpi", replaced(good, "Width=16", "Width=3600")},
      {"a page longer than A5 at 600 dpi", replaced(good, "Height=2", "Height=5000")},
      {"a page ends lines short", replaced(good, "Height=2", "Height=3")},
      {"more lines than the page", replaced(good, "Height=2", "Height=1")},
      {"a block ends inside a line", replaced(good, kData, "RasterObject.Data=3;\x01\x02\x03")},
      {"data after the end", good + kData},
      {"a second job after the end", good + good},
      {"no end", kStart + kPage + kData + kEndPage},
      {"a query inside the job", replaced(good, kEndPage, "Status?" + kEndPage)},
      {"data outside a page", kStart + kData + kEnd},
      {"a page end without data", kStart + kPage + kEndPage + kEnd},
      {"a job inside a job", kStart + kStart},
      {"nothing", ""},
  };
  // Each case must be refused with a problem text.
  for (const auto& [what, job] : cases) {
    RecordingSink sink;
    EXPECT_NE(readWholeJob(job, sink), std::nullopt) << what;
    EXPECT_EQ(sink.jobs, sink.ends) << what << ": a started job is always ended";
  }
}

TEST(Job, RunLengthDataThatOverrunsItsLineIsRefused) {
  // The same 16-dot page, but its data coded as RunLength.
  const std::string page = replaced(kPage, "None", "RunLength");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a literal past the line's end", encoded({0, 2, 1, 2, 3})},
      {"a run past the line's end", encoded({0, 253, 0})},
      {"control byte 128", encoded({0, 128, 0})},
      {"a repeat beyond the page", encoded({3})},
      {"a line cut short", encoded({0, 0, 1})},
  };
  for (const auto& [what, data] : cases) {
    // Each bad block is wrapped in an otherwise good job, so the data alone causes the refusal.
    std::string job = kStart + page + dataHeader(data.size()) + data + kEndPage + kEnd;
    RecordingSink sink;
    EXPECT_NE(readWholeJob(job, sink), std::nullopt) << what;
  }
}

}  // namespace
