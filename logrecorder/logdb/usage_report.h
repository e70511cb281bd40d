// The usage report of `qz3317vt-logdb report`: what its charts and tables
// show, made from the usage facts of either store (usage_facts.h) over an
// inclusive range of days.
//
// Pages per day by kind count the dated rows of the range, each day from
// the first to the last one with rows shown, empty days too (unless they
// span more than 1000 days: then only the days with rows). The top users and computers rank prints and scans by pages
// (copies carry no names). USB against network printing compares PRINTDOC
// with PRINTDOC_NET. Outcomes class the result texts of prints and scans:
// texts holding 取消 or "cancel" are canceled, 失败, "fail", "abort" or
// "error" failed, 成功, "success", "complete" or "ok" completed, anything
// else (empty too) other. Letter case does not matter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logrecorder/logdb/log_summary.h"
#include "logrecorder/logdb/usage_facts.h"

namespace logdb {

enum class Outcome { Completed, Canceled, Failed, Other };

Outcome outcomeOf(std::string_view result);

struct PagesByKind {
  std::int64_t print = 0;
  std::int64_t scan = 0;
  std::int64_t copy = 0;
};

struct JobsAndPages {
  std::int64_t jobs = 0;
  std::int64_t pages = 0;
};

struct UsageReport {
  std::string source;  // what the report was made from, for its heading
  DayRange range;
  std::vector<std::pair<std::string, PagesByKind>> days;  // in order
  std::vector<std::pair<std::string, std::int64_t>> topUsers;      // at most kTop
  std::vector<std::pair<std::string, std::int64_t>> topComputers;  // at most kTop
  JobsAndPages usbPrinting;
  JobsAndPages networkPrinting;
  // Jobs by outcome, indexed by Outcome: prints and scans.
  std::array<std::int64_t, 4> printOutcomes{};
  std::array<std::int64_t, 4> scanOutcomes{};
  UsageCounts total;
  std::int64_t undatedLeftOut = 0;
};

inline constexpr std::size_t kTop = 10;

UsageReport makeUsageReport(const std::vector<UsageFact>& facts, const DayRange& range,
                            std::string source);

}  // namespace logdb
