// The five tables of the usage log as data: their columns in the order the
// recorder sets them, and where each keeps the user, computer, time, pages
// and result that summaries and reports read. The central store and the
// reports take their columns from here.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace logdb {

enum class UsageKind { Print, Scan, Copy };

struct UsageTable {
  std::u16string_view name;
  UsageKind kind;
  bool network;  // PRINTDOC_NET and ScanLog_NET
  std::span<const std::u16string_view> columns;
  // Where the table keeps what reports read; empty for a column it lacks.
  std::u16string_view user;
  std::u16string_view computer;
  std::u16string_view time;
  std::u16string_view pages;
  std::u16string_view result;
};

inline constexpr std::array<std::u16string_view, 7> kPrintColumns{
    u"用户名", u"计算机名", u"文件名", u"打印时间", u"打印页数", u"打印份数", u"打印结果"};
inline constexpr std::array<std::u16string_view, 9> kScanColumns{
    u"计算机名", u"计算机账户名", u"文件名",   u"扫描类型", u"扫描模式",
    u"分辨率",   u"扫描页数",     u"扫描时间", u"扫描结果"};
inline constexpr std::array<std::u16string_view, 3> kCopyColumns{u"复印时间", u"复印页数",
                                                                 u"打印页数"};

inline constexpr std::array<UsageTable, 5> kUsageTables{{
    {u"PRINTDOC", UsageKind::Print, false, kPrintColumns, u"用户名", u"计算机名", u"打印时间",
     u"打印页数", u"打印结果"},
    {u"PRINTDOC_NET", UsageKind::Print, true, kPrintColumns, u"用户名", u"计算机名", u"打印时间",
     u"打印页数", u"打印结果"},
    {u"ScanLog", UsageKind::Scan, false, kScanColumns, u"计算机账户名", u"计算机名", u"扫描时间",
     u"扫描页数", u"扫描结果"},
    {u"ScanLog_NET", UsageKind::Scan, true, kScanColumns, u"计算机账户名", u"计算机名",
     u"扫描时间", u"扫描页数", u"扫描结果"},
    {u"CopyLog", UsageKind::Copy, false, kCopyColumns, u"", u"", u"复印时间", u"复印页数", u""},
}};

}  // namespace logdb
