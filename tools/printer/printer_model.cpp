// The answers of the simulated printer.
#include "tools/printer/printer_model.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <utility>
#include <vector>


namespace printer {

namespace {

// One line of an item query's reply: the code it carries and the name whose value it shows.
struct Item {
  int code;
  const char* name;
};

// A query word and the items its reply lists, in this order.
struct ItemQuery {
  std::string_view word;
  std::vector<Item> items;
};

// The table is built once, on the first call, and holds five query words.
const std::array<ItemQuery, 5>& itemQueries() {
  static const std::array<ItemQuery, 5> kQueries{{
      {"Features?",
       {{200, "SleepMode"},
        {201, "CassettePaper"},
        {202, "TonerOutError"},
        {203, "FeedOffset"},
        {204, "ScanOffset"},
        {205, "InstalledMemory"},
        {206, "AvailableMemory"}}},
      {"SER.Features?",
       {{400, "TotalPages"},
        {401, "JamCounts"},
        {402, "GenuineTonerCount"},
        {403, "NonGenuineTonerCount"},
        {404, "GenuineToner"}}},
      {"CSICValues?", {{300, "TonerRemain"}, {301, "TonerPartNumber"}}},
      {"OPCValues?", {{500, "OPCRemain"}, {501, "OPCPartNumber"}}},
      {"USBInfo?",
       {{600, "RunPaperSource"},
        {601, "RunPaperSize"},
        {602, "HostName"},
        {700, "UsbID"},
        {701, "CommMode"},
        {702, "ModelID"},
        {703, "ConFWDate"},
        {704, "EngFWVer"}}},
  }};
  return kQueries;
}

// A null answer means the word is no item query, and answerWord then tries the other words.
const ItemQuery* findItemQuery(std::string_view word) {
  for (const auto& query : itemQueries()) {
    if (query.word == word) return &query;
  }
  return nullptr;
}

// The five adjustable settings and their values after "UserSetInitial".
const std::map<std::string, std::string>& factorySettings() {
  static const std::map<std::string, std::string> kSettings{
      {"SleepMode", "15"},     {"CassettePaper", "Auto"}, {"TonerOutError", "Stop"},
      {"FeedOffset", "+0.0"},  {"ScanOffset", "+0.0"},
  };
  return kSettings;
}

// The map starts from the factory settings and adds the other values; the constructor then lays
// scenario and device values over these.
std::map<std::string, std::string> defaultValues() {
  std::map<std::string, std::string> values = factorySettings();
  values.insert({
      {"FWVersion", "V1.08"},        {"OPLVersion", "2.01A"},
      {"InstalledMemory", "128MB"},  {"AvailableMemory", "96MB"},
      {"TotalPages", "1234"},        {"JamCounts", "2"},
      {"GenuineTonerCount", "3"},    {"NonGenuineTonerCount", "0"},
      {"GenuineToner", "Yes"},       {"TonerRemain", "80"},
      {"TonerPartNumber", "QZT-3317"}, {"OPCRemain", "90"},
      {"OPCPartNumber", "QZD-3317"}, {"RunPaperSource", "Cassette"},
      {"RunPaperSize", "A4"},        {"HostName", "QZ3317VT"},
      {"UsbID", "7A3C5B21"},         {"CommMode", "HighSpeed"},
      {"ModelID", "QZ3317VT"},       {"ConFWDate", "2021-06-18"},
      {"EngFWVer", "E1.02"},         {"IP", "127.0.0.2"},
      {"Mask", "255.0.0.0"},         {"Gateway", "127.0.0.1"},
      {"MAC", "00:1B:A9:33:17:01"},
  });
  return values;
}

// The setup tool reads each imaging reply into this many bytes.
constexpr std::size_t kImagingReplyBuffer = 260;

// The code is zero-padded to five digits, so statusLine("Result=OK", 1) gives
// "Result=OK;CODE=00001\r\n"; 24 bytes fit the longest int with ";CODE=", CRLF and the terminating
// zero (20 bytes).
std::string statusLine(std::string_view fields, int code) {
  char tail[24];
  std::snprintf(tail, sizeof tail, ";CODE=%05d\r\n", code);
  return std::string(fields) + tail;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "Off" or one to three digits is accepted: "0", "15" and "120" pass, while "" and "1000" fail;
// the number's size is not checked beyond its length.
bool validSleep(std::string_view v) {
  if (v == "Off") return true;
  if (v.empty() || v.size() > 3) return false;
  for (char c : v) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// "+1.5", "-0.5" or "1.5": sign, digit, point, digit. Returns the value
// with its sign, or nothing.
std::optional<std::string> normalOffset(std::string_view v) {
  std::string sign = "+";
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    sign = std::string(1, v.front());
    v.remove_prefix(1);
  }
  // "1.5" becomes "+1.5" and "-0.5" stays as it is, while "10.5", "+1" or a lone "+" (empty after
  // the sign) give nothing.
  if (v.size() != 3 || !isDigit(v[0]) || v[1] != '.' || !isDigit(v[2])) return std::nullopt;
  return sign + std::string(v);
}


// The scenario key of a word: a query as it stands, a statement by its item.
std::string wordKey(std::string_view token) {
  // "Status?" stays "Status?", "SleepMode=15;" gives "SleepMode", and "UserSetInitial;" gives
  // "UserSetInitial"; with no '=' or ';' the whole token is the key.
  if (token.ends_with('?')) return std::string(token);
  return std::string(token.substr(0, token.find_first_of("=;")));
}

// Repeats the reply's lines until it holds `count` of them.
std::string repeatLines(const std::string& reply, int count) {
  std::vector<std::string> lines;
  // Each line keeps its '\n', and a last line without one still counts as a line.
  for (std::size_t start = 0; start < reply.size();) {
    auto end = reply.find('\n', start);
    end = end == std::string::npos ? reply.size() : end + 1;
    lines.push_back(reply.substr(start, end - start));
    start = end;
  }
  std::string out;
  // Lines are taken in a cycle: "A\nB\n" with count 3 gives "A\nB\nA\n", count 1 cuts it to "A\n",
  // and a count of 0 or less, or an empty reply, gives "".
  for (int i = 0; i < count && !lines.empty(); ++i) {
    out += lines[static_cast<std::size_t>(i) % lines.size()];
  }
  return out;
}

void applyShape(std::string& reply, const WordBehaviour& behaviour) {
  if (behaviour.lines) reply = repeatLines(reply, *behaviour.lines);
  if (behaviour.zeroByte) {
    auto firstLineEnd = reply.find('\n');
    // The zero byte goes right after the first line, or at the end when the reply has no newline.
    reply.insert(firstLineEnd == std::string::npos ? reply.size() : firstLineEnd + 1, 1, '\0');
  }
  // Filler is added until the reply passes 600 bytes, and none of its lines carries a CODE field.
  if (behaviour.longReply) {
    while (reply.size() <= 600) reply += "FILLER-TEXT-WITHOUT-A-CODE-------------\r\n";
  }
}

}  // namespace

// A word ends after each '?' or ';' and keeps that mark: "Status?SleepMode=15;Ver" gives
// "Status?", "SleepMode=15;" and "Ver", and an empty request gives no words.
std::vector<std::string_view> splitWords(std::string_view request) {
  std::vector<std::string_view> words;
  while (!request.empty()) {
    auto end = request.find_first_of("?;");
    auto size = end == std::string_view::npos ? request.size() : end + 1;
    words.push_back(request.substr(0, size));
    request.remove_prefix(size);
  }
  return words;
}

PrinterModel::PrinterModel(const Scenario& scenario, const DeviceSpec& device)
    : values_(defaultValues()), status_(scenario.status) {
  for (const auto& [name, text] : scenario.values) values_[name] = text;
  // Device values are applied last, so they win over scenario values, which win over the defaults.
  for (const auto& [name, text] : device.values) values_[name] = text;
  // Without a scenario name, status 1 reads "Ready" and any other status reads like "Status40".
  statusName_ = scenario.statusName.value_or(
      status_ == 1 ? "Ready" : "Status" + std::to_string(status_));
}

// Only the once-per-job latch is cleared; faultRaisedAt_ stays, so an earlier fault still shows
// until its clearAfter has passed.
void PrinterModel::jobStarted() { faultRaisedThisJob_ = false; }

void PrinterModel::jobRefused(std::string_view name, int code) {
  // A new refusal replaces one still waiting; the next "Status?" or "Monitor?" answers it and
  // clears it.
  refusal_.emplace(std::string(name), code);
}

void PrinterModel::jobDataTaken(std::uint64_t jobBytes, const Scenario& scenario) {
  const JobFault& fault = scenario.jobFault;
  // The fault is raised on the first call where the job's byte count reaches the threshold; with
  // afterBytes 4096, the call that brings the job to 4096 bytes or more raises it.
  if (fault.afterBytes && jobBytes >= *fault.afterBytes) raiseJobFault(scenario);
}

void PrinterModel::pagePrinted(std::uint64_t jobPages, const Scenario& scenario) {
  // atoll gives 0 for an empty or non-numeric value, so a missing counter starts again from 0.
  auto number = [this](const char* name) { return std::atoll(value(name).c_str()); };
  values_["TotalPages"] = std::to_string(number("TotalPages") + 1);
  ++pagesPrinted_;
  // Toner never drops below 0: with 3 left and 5 per page it becomes 0.
  long long toner = std::max(0LL, number("TonerRemain") - scenario.tonerPerPage);
  values_["TonerRemain"] = std::to_string(toner);
  const JobFault& fault = scenario.jobFault;
  if (fault.afterPages && jobPages >= *fault.afterPages) raiseJobFault(scenario);
}

void PrinterModel::carryPagesFrom(const PrinterModel& before) {
  pagesPrinted_ = before.pagesPrinted_;
  // The pages counted by the earlier model are added to this model's own TotalPages: 1234 + 7
  // gives 1241.
  values_["TotalPages"] = std::to_string(std::atoll(value("TotalPages").c_str()) + pagesPrinted_);
}

void PrinterModel::raiseJobFault(const Scenario& scenario) {
  // Code 0 means the scenario sets no fault, and the latch lets the fault be raised at most once
  // per job.
  if (scenario.jobFault.code == 0 || faultRaisedThisJob_) return;
  faultRaisedThisJob_ = true;
  faultRaisedAt_ = Clock::now();
}

bool PrinterModel::jobFaultRaised(const Scenario& scenario) const {
  if (!faultRaisedAt_ || scenario.jobFault.code == 0) return false;
  auto clearAfter = scenario.jobFault.clearAfter;
  // A clearAfter of 0 keeps the fault standing for good; otherwise it reads as raised only until
  // that span has passed since it was raised.
  return clearAfter.count() == 0 || Clock::now() < *faultRaisedAt_ + clearAfter;
}

bool PrinterModel::takesJobData(const Scenario& scenario) const {
  // Job data is refused only while a raised fault has stopsData set.
  return !(scenario.jobFault.stopsData && jobFaultRaised(scenario));
}

std::string PrinterModel::value(const std::string& name) const {
  auto it = values_.find(name);
  // An unknown name yields an empty string.
  return it == values_.end() ? std::string() : it->second;
}

Answer PrinterModel::answerPrinting(std::string_view request, const Scenario& scenario) {
  Answer answer;
  // Each word is answered on its own and the replies are joined in order; noReply and unplug from
  // any word hold for the whole answer, and the delay is the longest of any word.
  for (auto token : splitWords(request)) {
    std::string word = wordKey(token);
    const WordBehaviour& behaviour = scenario.behaviour(word);
    answer.noReply = answer.noReply || behaviour.noReply;
    answer.unplug = answer.unplug || behaviour.unplugDuringRead;
    answer.delay = std::max(answer.delay, behaviour.delay);
    std::string reply;
    // A scripted reply wins over a scripted error code, which wins over the model's own answer,
    // and the shaping applies to all three.
    if (behaviour.reply) {
      reply = *behaviour.reply;
    } else if (behaviour.errorCode) {
      reply = statusLine("Error=Refused", *behaviour.errorCode);
    } else {
      reply = answerWord(token, word, scenario);
    }
    applyShape(reply, behaviour);
    answer.extraChunks += behaviour.chunks;
    answer.reply += reply;
  }
  return answer;
}

std::string PrinterModel::answerWord(std::string_view token, const std::string& word,
                                     const Scenario& scenario) {
  // For example "CSICValues?" answers "TonerRemain=80;CODE=00300\r\n" and then
  // "TonerPartNumber=QZT-3317;CODE=00301\r\n".
  if (const ItemQuery* query = findItemQuery(word)) {
    std::string reply;
    for (const auto& item : query->items) {
      reply += statusLine(std::string(item.name) + "=" + value(item.name), item.code);
    }
    return reply;
  }
  if (word == "Version?") {
    return statusLine("FWVersion=" + value("FWVersion") + ";OPLVersion=" + value("OPLVersion"),
                      100);
  }
  if (word == "Status?" || word == "Monitor?") {
    if (refusal_) {
      // A refusal is answered once and takes precedence over a job fault, which takes precedence
      // over the normal status; the exchange clears it for later queries.
      auto [name, code] = *std::exchange(refusal_, std::nullopt);
      return statusLine("Status=" + name, code);
    }
    if (jobFaultRaised(scenario)) {
      const JobFault& fault = scenario.jobFault;
      return statusLine("Status=" + fault.name.value_or("Status" + std::to_string(fault.code)),
                        fault.code);
    }
    return statusLine("Status=" + statusName_, status_);
  }
  if (word == "LockPrinter?") return statusLine("Result=Locked", 2);
  if (word == "CancelJob?" || word == "UnlockPrinter?" || word == "MismatchPageAdd?" ||
      word == "MismatchPageDelete?" || word == "ContinuePrint?" || word == "GoNextPage?" ||
      word == "RetryCurrentPage?") {
    return statusLine("Result=OK", 1);
  }
  // An unknown query gets 3040, and anything without '?' is handled as a statement.
  if (token.ends_with('?')) return statusLine("Error=UnknownItem", 3040);
  return answerStatement(token, word);
}

std::string PrinterModel::answerStatement(std::string_view token, const std::string& item) {
  if (token.ends_with(';')) token.remove_suffix(1);
  auto equals = token.find('=');
  std::string_view text = equals == std::string_view::npos ? "" : token.substr(equals + 1);
  // A statement without '=' is a command, and only ResetOPCLevel and UserSetInitial are known.
  if (equals == std::string_view::npos) {
    if (item == "ResetOPCLevel") {
      values_["OPCRemain"] = "100";
    } else if (item == "UserSetInitial") {
      for (const auto& [name, setting] : factorySettings()) values_[name] = setting;
    } else {
      return statusLine("Error=UnknownItem", 3040);
    }
    return statusLine(item + "=OK", 20);
  }
  if (item == "Event") {
    // Event statements are only acknowledged, and the model's values do not change.
    bool known = text == "StartOfJob" || text == "EndOfJob" || text == "EndOfPage";
    return known ? statusLine("Event=" + std::string(text), 20) : statusLine("Error=BadValue", 3040);
  }
  // Only the five factory settings and HostName can be set; another item, for example
  // "TotalPages=5;", is UnknownItem, while a settable item with a wrong value is BadValue.
  bool settable = factorySettings().contains(item) || item == "HostName";
  if (!settable) return statusLine("Error=UnknownItem", 3040);
  if (!applySetting(item, text)) return statusLine("Error=BadValue", 3040);
  // The reply echoes the stored, normalized value: "FeedOffset=1.5;" answers
  // "FeedOffset=+1.5;CODE=00020\r\n".
  return statusLine(item + "=" + values_[item], 20);
}

bool PrinterModel::applySetting(const std::string& item, std::string_view text) {
  std::optional<std::string> accepted;
  // Each check tests its own item name, so at most one of them sets accepted; HostName takes 1 to
  // 15 characters.
  if (item == "SleepMode" && validSleep(text)) accepted = std::string(text);
  if (item == "CassettePaper" &&
      (text == "Auto" || text == "Letter" || text == "Legal" || text == "A4")) {
    accepted = std::string(text);
  }
  if (item == "TonerOutError" && (text == "Stop" || text == "Continue")) {
    accepted = std::string(text);
  }
  if (item == "FeedOffset" || item == "ScanOffset") accepted = normalOffset(text);
  if (item == "HostName" && !text.empty() && text.size() <= 15) accepted = std::string(text);
  if (!accepted) return false;
  values_[item] = *accepted;
  return true;
}

Answer PrinterModel::answerImaging(std::string_view request, const Scenario& scenario) {
  Answer answer;
  // An imaging request is one whole word and is not split.
  std::string word = wordKey(request);
  const WordBehaviour& behaviour = scenario.behaviour(word);
  answer.noReply = behaviour.noReply;
  answer.unplug = behaviour.unplugDuringRead;
  answer.delay = behaviour.delay;
  if (behaviour.reply) {
    answer.reply = *behaviour.reply;
  } else if (request == "CheckIP;") {
    answer.reply = "IPadd:";
    for (const char* name : {"IP", "Mask", "Gateway"}) {
      std::array<unsigned char, 4> octets{};
      ::inet_pton(AF_INET, value(name).c_str(), octets.data());
      answer.reply.append(reinterpret_cast<const char*>(octets.data()), octets.size());
    }
  } else if (request == "CheckMAC;") {
    answer.reply = "MACadd:" + value("MAC");
    // The MAC text goes out as a C string, its terminating zero included
    // (over TCP that zero tells the reader the reply is whole), unless it
    // is padded to fill the reader's buffer.
    if (!behaviour.pad260) answer.reply += '\0';
  } else {
    // Any other imaging request gets no reply.
    answer.noReply = true;
  }
  // The reply is padded with 'F' to 260 bytes, and a longer reply is left as it is.
  if (behaviour.pad260 && answer.reply.size() < kImagingReplyBuffer) {
    answer.reply.resize(kImagingReplyBuffer, 'F');
  }
  // The real reply is preceded by repliesBefore "Busy;" replies.
  answer.leading.assign(static_cast<std::size_t>(behaviour.repliesBefore), "Busy;");
  return answer;
}

// The statement is a fixed 19 bytes: "SetIP=" (6), then three 4-byte binary addresses (12), then
// ';'. The bytes used are returned, and nothing is returned when the buffer is not this statement
// or is not yet whole.
std::optional<std::size_t> PrinterModel::takeSetIp(std::string_view buffer) {
  constexpr std::string_view kPrefix = "SetIP=";
  constexpr std::size_t kLength = 19;
  if (!buffer.starts_with(kPrefix) || buffer.size() < kLength || buffer[kLength - 1] != ';') {
    return std::nullopt;
  }
  const char* names[] = {"IP", "Mask", "Gateway"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Address i starts at 6 + 4i: IP at bytes 6–9, Mask at 10–13, Gateway at 14–17.
    auto octets = buffer.substr(kPrefix.size() + 4 * i, 4);
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, octets.data(), text, sizeof text);
    values_[names[i]] = text;
  }
  return kLength;
}

}  // namespace printer
