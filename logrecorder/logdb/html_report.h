// The usage report as one self-contained HTML page: inline SVG charts and
// the tables below them, no script, no style sheet, font or picture from
// anywhere else (its content security policy forbids every request), so it
// opens from a file anywhere. Text is UTF-8 and every name from the log is
// escaped; Chinese text uses the CJK fonts the page names.
//
// Each bar of a chart is an SVG rect with data-series, data-label and
// data-value attributes and a <title> tooltip, so the figures can be read
// back from the page.
#pragma once

#include <ostream>

#include "logrecorder/logdb/usage_report.h"

namespace logdb {

// `madeAt`: the local time shown as the report's making time.
void writeHtmlReport(const UsageReport& report, std::string_view madeAt, std::ostream& out);

// Text for HTML content and attribute values: & < > " ' as references.
std::string htmlText(std::string_view text);

}  // namespace logdb
