// The exchange file's vocabulary: its section and key names and the values
// that carry a meaning between the driver, the monitor and the bridge (which
// plays the driver on Linux). Every reader and writer of the file spells a
// name through this header, so the window's answer and the bridge's reading
// of it cannot drift apart.
#pragma once

#include <string_view>

namespace monitor::exchange {

// Sections.
inline constexpr std::string_view kMessages = "DRVMSG";        // status, answers, link flag
inline constexpr std::string_view kSpool = "DRVSPA";           // port, job under way
inline constexpr std::string_view kDriverSettings = "DRVDRV";  // what the driver asks of the window
inline constexpr std::string_view kDeviceValues = "DRVGET";    // the refresh's printer values
inline constexpr std::string_view kDeviceSettings = "DRVSET";  // settings and daily reminders
inline constexpr std::string_view kCommandBatch = "DRVCMD";    // the driver's command batch

// Keys of kMessages.
inline constexpr std::string_view kStatusCode = "msgCode";    // the status code to show
inline constexpr std::string_view kAnswer = "msgResult";      // the operator's answer
inline constexpr std::string_view kSending = "msgSending";    // 1 while a job is sent
inline constexpr std::string_view kRun = "msgRun";            // "0" after every answer
inline constexpr std::string_view kWorking = "msgWorking";    // 1 while the window is up
inline constexpr std::string_view kCommand = "msgCmd";        // the exchange the window asks for
inline constexpr std::string_view kReadData = "STMreaddata";  // 1 while the pipes are held

// Keys of kSpool.
inline constexpr std::string_view kPort = "zPort";         // "USB001", "LPT1", ...
inline constexpr std::string_view kPrinting = "Printing";  // not 0: a job is under way

// Keys of kDriverSettings.
inline constexpr std::string_view kMonitorTime = "MonitorTime";  // the window's timer
inline constexpr std::string_view kTonerLowNotice = "TonerLow";

// Keys of kDeviceSettings that the window's daily reset uses.
inline constexpr std::string_view kResetYear = "Year";
inline constexpr std::string_view kResetMonth = "Month";
inline constexpr std::string_view kResetDay = "Day";
inline constexpr std::string_view kTonerLowReminder = "TonerLow";
inline constexpr std::string_view kOrderReminder = "PopupOrder";

// Keys of kCommandBatch; the commands are "Cmd1", "Cmd2", ...
inline constexpr std::string_view kBatchRun = "Run";
inline constexpr std::string_view kBatchCount = "MaxCount";
inline constexpr std::string_view kBatchCommandPrefix = "Cmd";
inline constexpr std::string_view kBatchResult = "Result";

// The first USB port, the value of kPort for a printer on USB.
inline constexpr std::string_view kUsbPort = "USB001";

// The status code the window writes under kStatusCode after a continue or
// cancel answer: it is in no status class, so the window keeps showing what
// it showed, and the driver (or the bridge) reads it as "answered".
inline constexpr int kAnsweredCode = 1001;
inline constexpr std::string_view kAnsweredCodeText = "1001";

// Answers under kAnswer.
inline constexpr std::string_view kAnswerContinue = "0";
// The cancel button while a job is sent: the driver drops it.
inline constexpr std::string_view kAnswerCancelSending = "4";
// The cancel of a page mismatch, after "MismatchPageDelete?".
inline constexpr std::string_view kAnswerCancelMismatch = "8";
// The cancel button with nothing sent: the printer was asked to drop the job.
inline constexpr std::string_view kAnswerCancelAtPrinter = "68";

// Whether an answer cancels the job; any other value continues it.
constexpr bool cancelsJob(std::string_view answer) {
  return answer == kAnswerCancelSending || answer == kAnswerCancelMismatch ||
         answer == kAnswerCancelAtPrinter;
}

}  // namespace monitor::exchange
