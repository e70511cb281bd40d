// Making the usage report's figures from the usage facts.
#include "logrecorder/logdb/usage_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace logdb {

namespace {

constexpr std::string_view kNoName = "(none)";
constexpr std::chrono::days kLongestFilledSpan{1000};

std::string lower(std::string_view text) {
  // Only ASCII letters are folded. The UTF-8 bytes of Chinese text are all above 0x7F and pass
  // through unchanged.
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool holdsAny(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&text](std::string_view word) { return text.find(word) != std::string::npos; });
}

// A day as dayOf gives it, YYYY-MM-DD.
std::optional<std::chrono::sys_days> parseDay(const std::string& day) {
  // Reads fixed positions, so it relies on dayOf's YYYY-MM-DD form. ok() refuses days the calendar
  // lacks, so "2023-02-30" gives nothing.
  int year = std::stoi(day.substr(0, 4));
  unsigned month = static_cast<unsigned>(std::stoi(day.substr(5, 2)));
  unsigned dayOfMonth = static_cast<unsigned>(std::stoi(day.substr(8, 2)));
  std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                   std::chrono::day{dayOfMonth}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date};
}

std::string dayText(std::chrono::sys_days day) {
  // This is the inverse of parseDay, zero-padded, so the day 2024-03-05 gives "2024-03-05".
  std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Every day from the first to the last one with rows; only the days with
// rows when that span is longer than kLongestFilledSpan.
std::vector<std::pair<std::string, PagesByKind>> filledDays(
    const std::map<std::string, PagesByKind>& perDay) {
  // perDay's keys sort as text, which with the fixed width is date order, so front and back are
  // the first and last days. Rows on 2024-01-30 and 2024-02-02 give four days, with 01-31 and
  // 02-01 at zero. An unreadable end day returns the days with rows unchanged.
  std::vector<std::pair<std::string, PagesByKind>> days(perDay.begin(), perDay.end());
  if (days.empty()) return days;
  auto from = parseDay(days.front().first);
  auto to = parseDay(days.back().first);
  if (!from || !to || *to - *from > kLongestFilledSpan) return days;
  days.clear();
  for (auto day = *from; day <= *to; day += std::chrono::days{1}) {
    auto text = dayText(day);
    auto found = perDay.find(text);
    days.emplace_back(text, found == perDay.end() ? PagesByKind{} : found->second);
  }
  return days;
}

std::vector<std::pair<std::string, std::int64_t>> top(const std::map<std::string, std::int64_t>& pages) {
  // The most pages come first. stable_sort keeps ties in the map's name order, and only the first
  // kTop are kept.
  std::vector<std::pair<std::string, std::int64_t>> ranked(pages.begin(), pages.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > kTop) ranked.resize(kTop);
  return ranked;
}

bool inRange(const std::string& day, const DayRange& range) {
  // For YYYY-MM-DD, comparing text is comparing dates. A missing end leaves that side open.
  return (!range.from || day >= *range.from) && (!range.to || day <= *range.to);
}

}  // namespace

Outcome outcomeOf(std::string_view result) {
  // The checks run in the order canceled, failed, completed, so a text holding both "cancel" and
  // "fail" counts as canceled.
  auto text = lower(result);
  if (holdsAny(text, {"取消", "cancel"})) return Outcome::Canceled;
  if (holdsAny(text, {"失败", "fail", "abort", "error"})) return Outcome::Failed;
  if (holdsAny(text, {"成功", "success", "complete", "ok"})) return Outcome::Completed;
  return Outcome::Other;
}

UsageReport makeUsageReport(const std::vector<UsageFact>& facts, const DayRange& range,
                            std::string source) {
  UsageReport report;
  report.source = std::move(source);
  report.range = range;
  // The total is taken from summarizeFacts over the same range, not summed in the loop below.
  report.total = summarizeFacts(facts, SummaryGroup::All, range).total;
  bool ranged = range.from || range.to;
  std::map<std::string, PagesByKind> perDay;
  std::map<std::string, std::int64_t> users;
  std::map<std::string, std::int64_t> computers;
  for (const auto& fact : facts) {
    // Without a range, undated facts still count for users, computers, outcomes and printing, and
    // miss only the per-day chart. With a range they are counted as left out, by jobs.
    if (ranged && !fact.day) {
      report.undatedLeftOut += fact.jobs;
      continue;
    }
    if (ranged && !inRange(*fact.day, range)) continue;
    auto kind = fact.table->kind;
    if (fact.day) {
      auto& day = perDay[*fact.day];
      (kind == UsageKind::Print ? day.print : kind == UsageKind::Scan ? day.scan : day.copy) +=
          fact.pages;
    }
    // Copies stop here: they add pages per day only, because they carry no names or results.
    if (kind == UsageKind::Copy) continue;
    users[fact.user.empty() ? std::string(kNoName) : fact.user] += fact.pages;
    computers[fact.computer.empty() ? std::string(kNoName) : fact.computer] += fact.pages;
    // The enum order of Outcome is the index into both outcome arrays.
    auto outcome = static_cast<std::size_t>(outcomeOf(fact.result));
    (kind == UsageKind::Print ? report.printOutcomes : report.scanOutcomes)[outcome] += fact.jobs;
    if (kind == UsageKind::Print) {
      auto& link = fact.table->network ? report.networkPrinting : report.usbPrinting;
      link.jobs += fact.jobs;
      link.pages += fact.pages;
    }
  }
  report.days = filledDays(perDay);
  report.topUsers = top(users);
  report.topComputers = top(computers);
  return report;
}

}  // namespace logdb
