// Summing the usage log by user, computer or day.
#include "logrecorder/logdb/log_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "logrecorder/logdb/log_admin.h"
#include "text/codepage.h"

namespace logdb {

namespace {

// Group names for rows whose user or computer is empty, and for rows without a day.
constexpr std::string_view kNoName = "(none)";
constexpr std::string_view kNoDate = "(no date)";

std::optional<int> digits(std::string_view text, std::size_t minLength, std::size_t maxLength) {
  if (text.size() < minLength || text.size() > maxLength) return std::nullopt;
  // Checks for digits only before parsing, so signs are rejected and the *pagesOf below always
  // holds a value. The length limit of 4 keeps the value within int.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return static_cast<int>(*pagesOf(text));
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Example: 1900 is divisible by 100 but not by 400, so its February has 28 days; 2000 is
  // divisible by 400, so it has 29. month must be 1 to 12, which dayOf checks first.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::string groupName(SummaryGroup group, const std::string& user, const std::string& computer,
                      const std::optional<std::string>& day) {
  switch (group) {
    case SummaryGroup::All: return "all";
    case SummaryGroup::User: return user.empty() ? std::string(kNoName) : user;
    case SummaryGroup::Computer: return computer.empty() ? std::string(kNoName) : computer;
    case SummaryGroup::Day: return day ? *day : std::string(kNoDate);
  }
  return {};
}

void add(UsageCounts& counts, const UsageFact& fact) {
  switch (fact.table->kind) {
    // Each fact adds its jobs and pages to the pair of fields for its table's kind.
    case UsageKind::Print: counts.printJobs += fact.jobs; counts.printPages += fact.pages; return;
    case UsageKind::Scan: counts.scanJobs += fact.jobs; counts.scanPages += fact.pages; return;
    case UsageKind::Copy: counts.copyJobs += fact.jobs; counts.copyPages += fact.pages; return;
  }
}

// The order matches values(), so header i describes number i in both outputs.
constexpr std::array<std::string_view, 6> kCountHeaders{
    "print jobs", "print pages", "scan jobs", "scan pages", "copy jobs", "copy pages"};

std::string_view groupHeader(SummaryGroup group) {
  switch (group) {
    case SummaryGroup::All: return "records";
    case SummaryGroup::User: return "user";
    case SummaryGroup::Computer: return "computer";
    case SummaryGroup::Day: return "day";
  }
  return {};
}

std::array<std::int64_t, 6> values(const UsageCounts& c) {
  return {c.printJobs, c.printPages, c.scanJobs, c.scanPages, c.copyJobs, c.copyPages};
}

// Terminal columns of a UTF-8 text: East Asian wide characters take two.
std::size_t displayWidth(std::string_view text) {
  auto wide = platform::text::utf8ToUtf16(text);
  std::size_t width = 0;
  for (char16_t c : wide) {
    // A low surrogate adds nothing: its pair is already counted at the high surrogate, which the
    // last range counts as wide. So every character outside the 16-bit range takes two columns.
    if (c >= 0xDC00 && c <= 0xDFFF) continue;  // second half of a pair
    bool isWide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                  (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                  (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                  (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0xD800 && c <= 0xDBFF);
    width += isWide ? 2 : 1;
  }
  return width;
}

}  // namespace

std::optional<std::int64_t> pagesOf(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a leading plus or blank, trailing characters, and values beyond int64 all fail,
  // because from_chars then reports an error or stops before the end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> dayOf(std::string_view time) {
  // With no blank, the whole text is the date. A text with a T after the day therefore fails,
  // because the day part then holds more than two characters.
  auto blank = time.find(' ');
  auto date = time.substr(0, blank);
  // Eight characters is the shortest form: four year digits, a separator, a one-digit month, a
  // separator and a one-digit day.
  if (date.size() < 8) return std::nullopt;
  char separator = date[4];
  if (separator != '-' && separator != '/') return std::nullopt;
  // The second separator must be the same as the first, so mixed "-" and "/" fail.
  auto second = date.find(separator, 5);
  if (second == std::string_view::npos) return std::nullopt;
  auto year = digits(date.substr(0, 4), 4, 4);
  // If the two separators are adjacent, the month is empty and fails the one-character minimum.
  auto month = digits(date.substr(5, second - 5), 1, 2);
  auto day = digits(date.substr(second + 1), 1, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
      *day > daysInMonth(*year, *month)) {
    return std::nullopt;
  }
  // The parts are in range here, so each fills its width exactly.
  auto padded = [](int value, std::size_t width) {
    auto text = std::to_string(value);
    return std::string(width - std::min(width, text.size()), '0') + text;
  };
  return padded(*year, 4) + "-" + padded(*month, 2) + "-" + padded(*day, 2);
}

namespace {

bool inRange(const std::string& day, const DayRange& range) {
  // Plain string comparison works because both sides are zero-padded YYYY-MM-DD text, where byte
  // order is date order.
  return (!range.from || day >= *range.from) && (!range.to || day <= *range.to);
}

}  // namespace

UsageSummary summarizeFacts(const std::vector<UsageFact>& facts, SummaryGroup group,
                            const DayRange& range) {
  UsageSummary summary;
  // The "all" group is made up front, so an empty log still gives one line of zeros.
  if (group == SummaryGroup::All) summary.groups["all"];
  bool ranged = range.from || range.to;
  for (const auto& fact : facts) {
    // With a range given, a dateless fact is skipped, and its jobs (not a count of rows) are added
    // to undatedLeftOut.
    if (ranged && !fact.day) {
      summary.undatedLeftOut += static_cast<std::size_t>(fact.jobs);
      continue;
    }
    if (ranged && !inRange(*fact.day, range)) continue;
    // Unreadable page counts are tallied only for facts that pass the range.
    summary.unreadablePages += static_cast<std::size_t>(fact.unreadablePages);
    add(summary.groups[groupName(group, fact.user, fact.computer, fact.day)], fact);
    add(summary.total, fact);
  }
  return summary;
}

UsageSummary summarizeUsage(platform::database::CDaoDatabase& database, SummaryGroup group,
                            const DayRange& range) {
  return summarizeFacts(localUsageFacts(database), group, range);
}

void printSummaryTable(const UsageSummary& summary, SummaryGroup group, std::ostream& out) {
  std::vector<std::pair<std::string, const UsageCounts*>> lines;
  for (const auto& [name, counts] : summary.groups) lines.emplace_back(name, &counts);
  // All has no total line, since its single group already equals the total.
  if (group != SummaryGroup::All) lines.emplace_back("total", &summary.total);

  std::size_t nameWidth = displayWidth(groupHeader(group));
  for (const auto& line : lines) nameWidth = std::max(nameWidth, displayWidth(line.first));
  auto pad = [&out](std::string_view text, std::size_t width, bool right) {
    // Width is measured in terminal columns, not bytes. Example: a two-character Chinese name is 6
    // bytes but 4 columns, so it gets 4 fewer blanks than a 6-byte ASCII name would. Text wider
    // than the column gets no fill.
    std::string fill(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    if (right) out << fill << text;
    else out << text << fill;
  };

  pad(groupHeader(group), nameWidth, false);
  for (auto header : kCountHeaders) {
    out << "  ";
    pad(header, header.size(), true);
  }
  out << '\n';
  for (const auto& [name, counts] : lines) {
    pad(name, nameWidth, false);
    auto numbers = values(*counts);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      out << "  ";
      // Numbers are right-aligned to the width of their header. A longer number pushes the rest of
      // the line over.
      pad(std::to_string(numbers[i]), kCountHeaders[i].size(), true);
    }
    out << '\n';
  }
}

void printSummaryCsv(const UsageSummary& summary, SummaryGroup group, std::ostream& out) {
  out << groupHeader(group);
  for (auto header : kCountHeaders) out << ',' << header;
  out << "\r\n";
  // Only the groups are written; the total is left out, unlike the table.
  for (const auto& [name, counts] : summary.groups) {
    out << csvText(name);
    for (auto value : values(counts)) out << ',' << value;
    out << "\r\n";
  }
}

}  // namespace logdb
