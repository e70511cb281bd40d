// Writing the usage report page: charts as inline SVG, then tables.
#include "logrecorder/logdb/html_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/codepage.h"

namespace logdb {

namespace {

// The colour classes here match the series names that rect writes as each bar's class. Series
// without a rule are drawn with the SVG default fill.
constexpr std::string_view kStyle =
    "body{font-family:\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",\"Microsoft YaHei\","
    "\"PingFang SC\",sans-serif;margin:2em auto;max-width:960px;color:#222;background:#fff}"
    "h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.2em;margin-top:1.8em}"
    "p.source{color:#555;margin-top:0}"
    "table{border-collapse:collapse;margin:.6em 0}"
    "th,td{border:1px solid #ccc;padding:.25em .6em}td.n{text-align:right}"
    "th{background:#f2f2f2}svg{display:block;max-width:100%;height:auto}"
    "svg text{font-size:12px;fill:#333}"
    ".print{fill:#3b6fb6}.scan{fill:#e08a2c}.copy{fill:#4a9a5b}.usb{fill:#3b6fb6}"
    ".network{fill:#8a5fb0}.failed{fill:#c0392b}.canceled{fill:#d4a017}.bar{fill:#3b6fb6}"
    ".legend span{display:inline-block;width:.9em;height:.9em;margin:0 .3em 0 1em;"
    "vertical-align:middle}.legend .print{background:#3b6fb6}.legend .scan{background:#e08a2c}"
    ".legend .copy{background:#4a9a5b}";

// One drawn bar, either in a ranking or one segment of a day's stack.
struct Bar {
  std::string series;  // CSS class and data-series
  std::string label;
  std::int64_t value = 0;
};

std::string number(std::int64_t value) { return std::to_string(value); }

// At most `limit` characters of `text`, with "…" when cut.
std::string shortened(std::string_view text, std::size_t limit) {
  // Length is counted in UTF-16 units, so a character outside the BMP counts as two. With limit
  // 24, a longer label keeps 23 units plus "…".
  auto wide = platform::text::utf8ToUtf16(text);
  if (wide.size() <= limit) return std::string(text);
  return platform::text::utf16ToUtf8(wide.substr(0, limit - 1)) + "…";
}

// Each rect carries its label, series and value in data attributes and a title element, so the
// number is readable without the table.
std::string rect(const Bar& bar, double x, double y, double width, double height) {
  char geometry[128];
  std::snprintf(geometry, sizeof geometry, "x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"",
                x, y, width, height);
  return "<rect class=\"" + bar.series + "\" " + geometry + " data-series=\"" +
         htmlText(bar.series) + "\" data-label=\"" + htmlText(bar.label) + "\" data-value=\"" +
         number(bar.value) + "\"><title>" + htmlText(bar.label) + " " + htmlText(bar.series) +
         ": " + number(bar.value) + "</title></rect>";
}

// Horizontal bars, one per entry, labels at the left and values at the
// bars' ends.
std::string horizontalBars(const std::vector<Bar>& bars, std::string_view caption) {
  constexpr double kLabelWidth = 220;
  constexpr double kBarArea = 560;
  constexpr double kRow = 26;
  // Starting at 1 keeps the division below from dividing by zero; when every value is 0, every bar
  // has width 0.
  std::int64_t largest = 1;
  for (const auto& bar : bars) largest = std::max(largest, bar.value);
  // Each row is 26 units high and there are 10 units of margin, with at least one row: three bars
  // give 88, and no bars give 36.
  double height = kRow * static_cast<double>(std::max<std::size_t>(bars.size(), 1)) + 10;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"860\" height=\"" +
                    number(static_cast<std::int64_t>(height)) + "\" viewBox=\"0 0 860 " +
                    number(static_cast<std::int64_t>(height)) + "\"><desc>" + htmlText(caption) +
                    "</desc>";
  if (bars.empty()) svg += "<text x=\"0\" y=\"20\">no rows</text>";
  for (std::size_t i = 0; i < bars.size(); ++i) {
    double y = 5 + kRow * static_cast<double>(i);
    // Bars are scaled so the largest fills the 560-unit area: values 40 and 10 give widths 560 and
    // 140.
    double width = kBarArea * static_cast<double>(bars[i].value) / static_cast<double>(largest);
    // Labels end 8 units left of the bar area and are right-aligned against it. Each value is
    // printed 6 units past the end of its bar.
    svg += "<text x=\"" + number(static_cast<std::int64_t>(kLabelWidth - 8)) + "\" y=\"" +
           number(static_cast<std::int64_t>(y + 15)) + "\" text-anchor=\"end\">" +
           htmlText(shortened(bars[i].label, 24)) + "</text>";
    svg += rect(bars[i], kLabelWidth, y, width, kRow - 8);
    svg += "<text x=\"" + number(static_cast<std::int64_t>(kLabelWidth + width + 6)) + "\" y=\"" +
           number(static_cast<std::int64_t>(y + 15)) + "\">" + number(bars[i].value) + "</text>";
  }
  return svg + "</svg>\n";
}

// Stacked bars per day: print, scan and copy pages.
std::string dailyBars(const UsageReport& report) {
  constexpr double kLeft = 50, kPlotTop = 10, kPlotWidth = 800, kPlotHeight = 240;
  // The scale is the largest daily total of the three kinds, since they are stacked.
  std::int64_t largest = 1;
  for (const auto& [day, pages] : report.days) {
    largest = std::max(largest, pages.print + pages.scan + pages.copy);
  }
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"860\" height=\"290\" "
      "viewBox=\"0 0 860 290\"><desc>pages per day by kind</desc>";
  if (report.days.empty()) return svg + "<text x=\"0\" y=\"20\">no rows</text></svg>\n";
  char line[160];
  // Three grid lines are drawn, at 0, half and the full height. Their labels use integer halves:
  // with a largest total of 7, they read 0, 3 and 7.
  for (int tick = 0; tick <= 2; ++tick) {
    double y = kPlotTop + kPlotHeight - kPlotHeight * tick / 2.0;
    std::snprintf(line, sizeof line,
                  "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#ddd\"/>", kLeft,
                  y, kLeft + kPlotWidth, y);
    svg += line;
    svg += "<text x=\"" + number(static_cast<std::int64_t>(kLeft - 6)) + "\" y=\"" +
           number(static_cast<std::int64_t>(y + 4)) + "\" text-anchor=\"end\">" +
           number(largest * tick / 2) + "</text>";
  }
  // Each day gets an equal share of the 800-unit width. The bar takes the middle 70% of it,
  // starting 15% in.
  double step = kPlotWidth / static_cast<double>(report.days.size());
  // This is the ceiling of days divided by 15, so at most 15 days are labelled. With 40 days,
  // every third day is labelled: 14 labels.
  std::size_t labelEvery = (report.days.size() + 14) / 15;
  for (std::size_t i = 0; i < report.days.size(); ++i) {
    const auto& [day, pages] = report.days[i];
    double x = kLeft + step * static_cast<double>(i) + step * 0.15;
    double base = kPlotTop + kPlotHeight;
    // Print is drawn at the bottom, then scan, then copy. base moves up by each segment's height,
    // so the segments touch.
    for (const Bar& bar : {Bar{"print", day, pages.print}, Bar{"scan", day, pages.scan},
                           Bar{"copy", day, pages.copy}}) {
      double height = kPlotHeight * static_cast<double>(bar.value) / static_cast<double>(largest);
      svg += rect(bar, x, base - height, step * 0.7, height);
      base -= height;
    }
    if (i % labelEvery == 0) {
      // The label is centred under the bar and drops the first five characters of the day text.
      svg += "<text x=\"" + number(static_cast<std::int64_t>(x + step * 0.35)) +
             "\" y=\"272\" text-anchor=\"middle\">" + htmlText(day.substr(5)) + "</text>";
    }
  }
  return svg + "</svg>\n";
}

// Each entry is an empty span coloured by the .legend rules for its class, followed by its label.
// The labels are not escaped, so they must already be HTML-safe.
std::string legend(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  std::string html = "<p class=\"legend\">";
  for (const auto& [series, label] : entries) {
    html += "<span class=\"" + std::string(series) + "\"></span>";
    html += std::string(label);
  }
  return html + "</p>\n";
}

// Every cell is escaped. The first cell of a row is left-aligned as a name, and the rest get class
// n, which right-aligns them.
std::string table(const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& rows) {
  std::string html = "<table><tr>";
  for (const auto& header : headers) html += "<th>" + htmlText(header) + "</th>";
  html += "</tr>\n";
  for (const auto& row : rows) {
    html += "<tr>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      html += (i == 0 ? "<td>" : "<td class=\"n\">") + htmlText(row[i]) + "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

// Both the chart and the table keep the entries in the order given, so any ranking comes from the
// caller.
std::vector<Bar> ranked(const std::vector<std::pair<std::string, std::int64_t>>& entries) {
  std::vector<Bar> bars;
  for (const auto& [name, pages] : entries) bars.push_back({"bar", name, pages});
  return bars;
}

std::vector<std::vector<std::string>> rankedRows(
    const std::vector<std::pair<std::string, std::int64_t>>& entries) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& [name, pages] : entries) rows.push_back({name, number(pages)});
  return rows;
}

std::string rangeText(const DayRange& range) {
  // A range with only one end shows "…" for the open end.
  if (!range.from && !range.to) return "all days";
  return (range.from ? *range.from : std::string("…")) + " to " +
         (range.to ? *range.to : std::string("…"));
}

// Row i of the outcome table is labelled with entry i here, so this order must follow the Outcome
// values that the outcome arrays are indexed by.
constexpr std::array<std::string_view, 4> kOutcomeNames{"completed", "canceled", "failed", "other"};

void writeTotals(const UsageReport& report, std::ostream& out) {
  const auto& t = report.total;
  out << "<section id=\"totals\"><h2>Totals</h2>\n"
      << table({"kind", "jobs", "pages"},
               {{"print", number(t.printJobs), number(t.printPages)},
                {"scan", number(t.scanJobs), number(t.scanPages)},
                {"copy", number(t.copyJobs), number(t.copyPages)}});
  // The note on undated rows appears only when some were left out.
  if (report.undatedLeftOut > 0) {
    out << "<p>" << report.undatedLeftOut
        << " rows without a readable date are left out of the range.</p>\n";
  }
  out << "</section>\n";
}

void writeDays(const UsageReport& report, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& [day, pages] : report.days) {
    rows.push_back({day, number(pages.print), number(pages.scan), number(pages.copy)});
  }
  out << "<section id=\"per-day\"><h2>Pages per day</h2>\n"
      << legend({{"print", "print"}, {"scan", "scan"}, {"copy", "copy"}}) << dailyBars(report)
      << table({"day", "print pages", "scan pages", "copy pages"}, rows) << "</section>\n";
}

void writeRanking(std::string_view id, std::string_view heading, std::string_view nameHeader,
                  const std::vector<std::pair<std::string, std::int64_t>>& entries,
                  std::ostream& out) {
  // id and heading are written into the markup unescaped; callers pass fixed text.
  out << "<section id=\"" << id << "\"><h2>" << heading << "</h2>\n"
      << horizontalBars(ranked(entries), heading)
      << table({std::string(nameHeader), "pages"}, rankedRows(entries)) << "</section>\n";
}

void writeLinks(const UsageReport& report, std::ostream& out) {
  const auto& usb = report.usbPrinting;
  const auto& net = report.networkPrinting;
  out << "<section id=\"usb-network\"><h2>USB and network printing</h2>\n"
      << horizontalBars({{"usb", "USB pages", usb.pages}, {"network", "network pages", net.pages}},
                        "USB and network printing")
      << table({"printing", "jobs", "pages"},
               {{"USB", number(usb.jobs), number(usb.pages)},
                {"network", number(net.jobs), number(net.pages)}})
      << "</section>\n";
}

void writeOutcomes(const UsageReport& report, std::ostream& out) {
  auto index = [](Outcome outcome) { return static_cast<std::size_t>(outcome); };
  // The chart shows only failed and canceled jobs, while the table below lists all four outcomes
  // for both print and scan.
  std::vector<Bar> bars{
      {"failed", "print failed", report.printOutcomes[index(Outcome::Failed)]},
      {"canceled", "print canceled", report.printOutcomes[index(Outcome::Canceled)]},
      {"failed", "scan failed", report.scanOutcomes[index(Outcome::Failed)]},
      {"canceled", "scan canceled", report.scanOutcomes[index(Outcome::Canceled)]}};
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < kOutcomeNames.size(); ++i) {
    rows.push_back({std::string(kOutcomeNames[i]), number(report.printOutcomes[i]),
                    number(report.scanOutcomes[i])});
  }
  out << "<section id=\"outcomes\"><h2>Failed and canceled jobs</h2>\n"
      << horizontalBars(bars, "failed and canceled jobs")
      << table({"outcome", "print jobs", "scan jobs"}, rows) << "</section>\n";
}

}  // namespace

std::string htmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Works byte by byte. UTF-8 continuation bytes never equal these ASCII characters, so multi-byte
  // text passes through unchanged. Escaping both quote kinds lets the result go in element text
  // and in attribute values quoted either way.
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

void writeHtmlReport(const UsageReport& report, std::string_view madeAt, std::ostream& out) {
  // The policy lets the page load nothing and run no script, allowing only the inline style. The
  // charts are inline SVG, so they still render.
  out << "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'\">\n"
      << "<title>QZ3317VT usage report</title>\n<style>" << kStyle << "</style></head>\n<body>\n"
      << "<h1>QZ3317VT usage report</h1>\n<p class=\"source\">" << htmlText(report.source)
      << " · " << htmlText(rangeText(report.range)) << " · made " << htmlText(madeAt)
      << "</p>\n";
  // The sections are always written in this order, with the totals first.
  writeTotals(report, out);
  writeDays(report, out);
  writeRanking("top-users", "Top users by pages", "user", report.topUsers, out);
  writeRanking("top-computers", "Top computers by pages", "computer", report.topComputers, out);
  writeLinks(report, out);
  writeOutcomes(report, out);
  out << "</body></html>\n";
}

}  // namespace logdb
