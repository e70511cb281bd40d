// The user texts of the setup dialog, written here in UTF-8 and used in
// code page 936.
#include "netsetup/core/setup_texts.h"

#include "text/codepage.h"

namespace netsetup::texts {

// Each name() converts its UTF-8 text on the first call only and keeps it in a function-local
// static, whose initialization C++ makes thread-safe; the returned reference stays valid for the
// rest of the program.
#define QZ_TEXT(name, utf8)                                        \
  const std::string& name() {                                      \
    static const std::string ansi = platform::text::utf8ToAnsi(utf8); \
    return ansi;                                                   \
  }

// Every entry here needs a matching declaration in setup_texts.h; the macro is undefined after the
// list so that it stays local to this file.
QZ_TEXT(connected, "已连接打印机设备，请设置网络参数")
QZ_TEXT(currentIpLabel, "当前IP地址：")
QZ_TEXT(currentMaskLabel, "当前子网掩码：")
QZ_TEXT(currentGatewayLabel, "当前默认网关：")
QZ_TEXT(macLabel, "MAC地址：")
QZ_TEXT(communicationError, "通讯错误")
QZ_TEXT(notConnected, "未连接打印机设备")
QZ_TEXT(saveSucceeded, "网络参数设置成功")
QZ_TEXT(saveFailed, "网络参数设置失败")
QZ_TEXT(addressMismatch, "打印机IP与本地驱动IP不匹配，请重新设置打印机网络参数！")
QZ_TEXT(driverNotInstalled, "网络打印驱动未安装！")
QZ_TEXT(welcome, "欢迎使用QZ3317VT网络打印机")
QZ_TEXT(caption, "WARNING")
QZ_TEXT(sendAnywayIntro, "这些网络参数可能有误：")
QZ_TEXT(sendAnywayQuestion, "是否仍要发送到打印机？")
QZ_TEXT(checkConfirmed, "检查：打印机现在报告新的网络参数")
QZ_TEXT(checkNoAnswer, "检查：打印机没有回答地址查询")
QZ_TEXT(checkDiffers, "检查：打印机报告的网络参数与设置的不同：")
QZ_TEXT(checkUnreachable, "检查：从本机无法在新地址连接打印机：")

#undef QZ_TEXT

}  // namespace netsetup::texts
