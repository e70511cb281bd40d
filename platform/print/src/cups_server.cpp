// The print server over libcups: one HTTP connection, opened on demand and
// dropped when a request gets no answer.
#include "print/print_server.h"

#include <cups/cups.h>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

namespace platform::print {
namespace {

// Passed to httpConnect2 as its wait in milliseconds; the answer limit below is set in seconds
// with httpSetTimeout.
constexpr int kConnectLimitMs = 5000;
constexpr double kAnswerLimitSeconds = 5.0;

// The answer limit of a connection: give up instead of waiting again.
int giveUp(http_t*, void*) { return 0; }

// The password callback: no password, so libcups never prompts on the
// terminal (a bridge started with "&" would stop there) and the request
// ends as not authorized.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// These statuses become Outcome::NotAllowed, both in an IPP answer and when cupsDoRequest returns
// no answer, where they also keep the connection open.
bool isRefusalToThisUser(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
         status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// One IPP answer, freed on every way out.
class Answer {
 public:
  // Takes the answer returned by send(), which may be nullptr when no answer came.
  explicit Answer(ipp_t* ipp) : ipp_(ipp) {}
  ~Answer() { ippDelete(ipp_); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ipp_t* get() const { return ipp_; }

 private:
  ipp_t* ipp_;
};

// The string value at `index`, or an empty string when the attribute is missing or holds no string
// there.
std::string text(ipp_attribute_t* attribute, int index = 0) {
  const char* value = attribute ? ippGetString(attribute, index, nullptr) : nullptr;
  return value ? value : "";
}

// Each operation builds a request with newRequest, sends it through send() on the one shared
// connection and turns the answer into an Outcome with outcomeOf; error_ keeps the words of the
// last failure for lastError().
class CupsServer final : public PrintServer {
 public:
  CupsServer(std::string host, int port, std::string user)
      : host_(std::move(host)), port_(port), user_(std::move(user)) {
    // Installed before any request is sent, so a server that asks for a password gets none and the
    // request ends as not authorized.
    cupsSetPasswordCB2(noPassword, nullptr);
  }
  ~CupsServer() override { disconnect(); }

  std::optional<std::vector<QueueAttributes>> queues() override {
    ipp_t* request = newRequest(IPP_OP_CUPS_GET_PRINTERS);
    addQueueAttributeNames(request);
    Answer answer(send(request, "/"));
    Outcome outcome = outcomeOf(answer.get());
    // A not-found answer, which is how a server with no queues can answer, still gives a list, an
    // empty one; a refusal or no answer gives nullopt.
    if (outcome != Outcome::Done && outcome != Outcome::NotFound) return std::nullopt;
    std::vector<QueueAttributes> all;
    if (!answer.get()) return all;
    for (const Group& group : groups(answer.get(), IPP_TAG_PRINTER)) all.push_back(queueFrom(group));
    return all;
  }

  Outcome queue(const std::string& name, QueueAttributes& out) override {
    ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    addPrinterUri(request, name);
    addQueueAttributeNames(request);
    Answer answer(send(request, "/"));
    Outcome outcome = outcomeOf(answer.get());
    if (outcome != Outcome::Done) return outcome;
    // Reset first so no attribute of an earlier queue survives; when several printer groups come
    // back, the last one wins.
    out = QueueAttributes{};
    for (const Group& group : groups(answer.get(), IPP_TAG_PRINTER)) out = queueFrom(group);
    // A server that names no printer-name leaves the name asked for.
    if (out.name.empty()) out.name = name;
    return Outcome::Done;
  }

  Outcome jobs(const std::string& queue, WhichJobs which, std::vector<JobAttributes>& out) override {
    static const char* const kNames[] = {
        "job-id", "job-uuid", "job-state", "job-name", "job-originating-user-name", "copies",
        "job-impressions-completed", "job-media-sheets-completed", "time-at-creation",
        "time-at-processing", "time-at-completed", "media", "media-source", "media-type",
        "print-quality", "printer-resolution", "multiple-document-handling",
        // A PPD queue's options, when the job names them instead.
        "PageSize", "InputSlot", "MediaType", "Resolution"};
    ipp_t* request = newRequest(IPP_OP_GET_JOBS);
    addPrinterUri(request, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 which == WhichJobs::Completed ? "completed" : "not-completed");
    // The PPD option names are asked for alongside the IPP ones; jobFrom reads them only where the
    // IPP attribute is empty.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kNames)), nullptr, kNames);
    Answer answer(send(request, "/"));
    Outcome outcome = outcomeOf(answer.get());
    // Cleared before the outcome is checked, so a failed call leaves an empty list and never stale
    // jobs.
    out.clear();
    if (outcome != Outcome::Done) return outcome;
    for (const Group& group : groups(answer.get(), IPP_TAG_JOB)) out.push_back(jobFrom(group));
    return Outcome::Done;
  }

  bool onThisMachine() const override {
    return host_.empty() || host_[0] == '/' || host_ == "localhost" || host_.rfind("127.", 0) == 0 ||
           host_ == "::1" || host_ == "[::1]";
  }

  Outcome subscribe(const std::string& queue, int leaseSeconds, Delivery delivery, int& id) override {
    static const char* const kEvents[] = {"printer-state-changed", "printer-deleted",
                                          "job-created", "job-state-changed", "job-completed",
                                          "job-progress"};
    ipp_t* request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    addPrinterUri(request, queue);
    // Push names the D-Bus notifier as recipient; pull asks for the ippget method that pullEvents
    // reads.
    if (delivery == Delivery::Push)
      ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr, "dbus://");
    else
      ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  static_cast<int>(std::size(kEvents)), nullptr, kEvents);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
    Answer answer(send(request, "/"));
    Outcome outcome = outcomeOf(answer.get());
    if (outcome != Outcome::Done) return outcome;
    ipp_attribute_t* number = ippFindAttribute(answer.get(), "notify-subscription-id", IPP_TAG_INTEGER);
    // An answer that reports success but carries no number is treated as a refusal with an error
    // text of its own.
    if (!number) {
      error_ = "the server gave no subscription number";
      return Outcome::Refused;
    }
    id = ippGetInteger(number, 0);
    return Outcome::Done;
  }

  Outcome renew(const std::string& queue, int id, int leaseSeconds) override {
    ipp_t* request = newRequest(IPP_OP_RENEW_SUBSCRIPTION);
    addPrinterUri(request, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
    Answer answer(send(request, "/"));
    return outcomeOf(answer.get());
  }

  Outcome unsubscribe(const std::string& queue, int id) override {
    ipp_t* request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    addPrinterUri(request, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    Answer answer(send(request, "/"));
    return outcomeOf(answer.get());
  }

  Outcome pullEvents(const std::string& queue, int id, int& sequence, int& events) override {
    ipp_t* request = newRequest(IPP_OP_GET_NOTIFICATIONS);
    addPrinterUri(request, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", id);
    // Asks for the events after the last one seen, without waiting: with `sequence` 4 the request
    // starts at 5, and answers numbered 5, 6 and 7 leave `sequence` at 7 and `events` at 3.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", sequence + 1);
    ippAddBoolean(request, IPP_TAG_OPERATION, "notify-wait", 0);
    Answer answer(send(request, "/"));
    events = 0;
    Outcome outcome = outcomeOf(answer.get());
    if (outcome != Outcome::Done) return outcome;
    for (const Group& group : groups(answer.get(), IPP_TAG_EVENT_NOTIFICATION)) {
      ++events;
      // An event without a number falls back to the current sequence, and the maximum keeps the
      // sequence from moving backwards.
      sequence = std::max(sequence, integer(group, "notify-sequence-number", sequence));
    }
    return Outcome::Done;
  }

  Outcome releaseJob(int jobId) override { return jobOperation(IPP_OP_RELEASE_JOB, jobId); }
  Outcome cancelJob(int jobId) override { return jobOperation(IPP_OP_CANCEL_JOB, jobId); }

  Outcome resumeQueue(const std::string& queue) override {
    ipp_t* request = newRequest(IPP_OP_RESUME_PRINTER);
    addPrinterUri(request, queue);
    // Resuming a queue is sent to the /admin/ resource, unlike the other requests.
    Answer answer(send(request, "/admin/"));
    return outcomeOf(answer.get());
  }

  std::string lastError() const override { return error_; }

 private:
  ipp_t* newRequest(ipp_op_t operation) const {
    ipp_t* request = ippNewRequest(operation);
    // Every request names `user_` as the requesting user, which is the name the server checks its
    // permissions against.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user_.c_str());
    return request;
  }

  void addPrinterUri(ipp_t* request, const std::string& queue) const {
    char uri[HTTP_MAX_URI];
    // The URI always names "localhost" and `port_`, whatever `host_` is; the queue name is
    // percent-encoded into the /printers/ path.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port_,
                     "/printers/%s", queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  }

  static void addQueueAttributeNames(ipp_t* request) {
    static const char* const kNames[] = {"printer-name", "device-uri", "printer-make-and-model",
                                         "printer-state", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kNames)), nullptr, kNames);
  }

  Outcome jobOperation(ipp_op_t operation, int jobId) {
    ipp_t* request = newRequest(operation);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port_,
                     "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    Answer answer(send(request, "/jobs/"));
    return outcomeOf(answer.get());
  }

  // Sends `request` (always consumed); the answer, or nullptr without one.
  ipp_t* send(ipp_t* request, const char* resource) {
    // The connection is opened on the first request after construction or after a disconnect,
    // which is how a restarted server gets picked up.
    if (!http_) {
      http_ = httpConnect2(host_.c_str(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                           kConnectLimitMs, nullptr);
      if (!http_) {
        ippDelete(request);
        error_ = "cannot connect to " + host_ + ":" + std::to_string(port_);
        return nullptr;
      }
      // With giveUp as the timeout callback, an answer that takes longer than the limit ends the
      // request instead of being waited for again.
      httpSetTimeout(http_, kAnswerLimitSeconds, giveUp, nullptr);
    }
    ipp_t* answer = cupsDoRequest(http_, request, resource);
    // Reset on every request, so outcomeOf judges only the request just sent.
    refusedToUser_ = false;
    if (!answer) {
      error_ = cupsLastErrorString() ? cupsLastErrorString() : "no answer";
      // Without a password the request ends unanswered, on a connection
      // that still works.
      refusedToUser_ = isRefusalToThisUser(cupsLastError());
      // Any other failure drops the connection, so the next request connects again.
      if (!refusedToUser_) disconnect();
    }
    return answer;
  }

  Outcome outcomeOf(ipp_t* answer) {
    // No answer means NotAllowed when send() saw a refusal and Unreachable otherwise; every status
    // up to IPP_STATUS_OK_EVENTS_COMPLETE counts as success.
    if (!answer) return refusedToUser_ ? Outcome::NotAllowed : Outcome::Unreachable;
    ipp_status_t status = ippGetStatusCode(answer);
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return Outcome::Done;
    // error_ gets the status name, followed by the server's status-message when the answer carries
    // one.
    error_ = ippErrorString(status);
    if (ipp_attribute_t* message = ippFindAttribute(answer, "status-message", IPP_TAG_TEXT))
      error_ += ": " + text(message);
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return Outcome::NotFound;
    return isRefusalToThisUser(status) ? Outcome::NotAllowed : Outcome::Refused;
  }

  // The groups tagged `tag` of an answer, each as its attributes in order.
  using Group = std::vector<ipp_attribute_t*>;
  // A group is a run of named attributes tagged `tag`; an unnamed separator or another tag closes
  // it, so job, job, separator, job gives two groups of two and one attributes.
  static std::vector<Group> groups(ipp_t* answer, ipp_tag_t tag) {
    std::vector<Group> all;
    Group current;
    for (ipp_attribute_t* a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
      if (ippGetName(a) && ippGetGroupTag(a) == tag) {
        current.push_back(a);
        continue;
      }
      if (!current.empty()) all.push_back(std::move(current));
      current.clear();
    }
    if (!current.empty()) all.push_back(std::move(current));
    return all;
  }

  // The first attribute with that name in the group, or nullptr.
  static ipp_attribute_t* find(const Group& group, std::string_view name) {
    for (ipp_attribute_t* a : group)
      if (name == ippGetName(a)) return a;
    return nullptr;
  }
  static int integer(const Group& group, std::string_view name, int fallback) {
    ipp_attribute_t* a = find(group, name);
    if (!a) return fallback;
    ipp_tag_t tag = ippGetValueTag(a);
    // Only integer and enum values are read; any other type, like a missing attribute, gives the
    // fallback.
    return tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM ? ippGetInteger(a, 0) : fallback;
  }

  static QueueAttributes queueFrom(const Group& group) {
    QueueAttributes queue;
    queue.name = text(find(group, "printer-name"));
    queue.deviceUri = text(find(group, "device-uri"));
    queue.makeAndModel = text(find(group, "printer-make-and-model"));
    // A missing printer-state reads as 3, which is QueueState::Idle.
    queue.state = static_cast<QueueState>(integer(group, "printer-state", 3));
    if (ipp_attribute_t* reasons = find(group, "printer-state-reasons")) {
      for (int i = 0; i < ippGetCount(reasons); ++i) {
        std::string reason = text(reasons, i);
        if (!reason.empty() && reason != "none") queue.stateReasons.push_back(reason);
      }
    }
    return queue;
  }

  static JobAttributes jobFrom(const Group& group) {
    JobAttributes job;
    job.id = integer(group, "job-id", 0);
    job.uuid = text(find(group, "job-uuid"));
    // A missing job-state reads as 3, JobState::Pending.
    job.state = static_cast<JobState>(integer(group, "job-state", 3));
    job.name = text(find(group, "job-name"));
    job.user = text(find(group, "job-originating-user-name"));
    job.copies = integer(group, "copies", 1);
    job.impressionsCompleted = integer(group, "job-impressions-completed", 0);
    job.sheetsCompleted = integer(group, "job-media-sheets-completed", 0);
    // The times are read as int and widened into the 64-bit fields; a missing time stays 0.
    job.createdAt = integer(group, "time-at-creation", 0);
    job.processingAt = integer(group, "time-at-processing", 0);
    job.completedAt = integer(group, "time-at-completed", 0);
    job.media = text(find(group, "media"));
    job.mediaSource = text(find(group, "media-source"));
    job.mediaType = text(find(group, "media-type"));
    job.printQuality = integer(group, "print-quality", 0);
    job.documentHandling = text(find(group, "multiple-document-handling"));
    // PPD options fill a media field only when the IPP attribute left it empty.
    if (job.media.empty()) job.media = text(find(group, "PageSize"));
    if (job.mediaSource.empty()) job.mediaSource = text(find(group, "InputSlot"));
    if (job.mediaType.empty()) job.mediaType = text(find(group, "MediaType"));
    // The PPD's Resolution, "1200x600dpi" or "600dpi".
    if (std::string dpi = text(find(group, "Resolution")); !dpi.empty()) {
      int x = 0;
      int y = 0;
      // "1200x600dpi" reads two numbers, x 1200 and y 600; "600dpi" reads one, and y takes x,
      // giving 600 by 600. A first number that is zero or negative sets nothing.
      int read = std::sscanf(dpi.c_str(), "%dx%d", &x, &y);
      if (read >= 1 && x > 0) {
        job.xResolution = x;
        job.yResolution = read == 2 && y > 0 ? y : x;
      }
    }
    // An IPP printer-resolution of the resolution type replaces whatever the PPD Resolution set.
    if (ipp_attribute_t* resolution = find(group, "printer-resolution");
        resolution && ippGetValueTag(resolution) == IPP_TAG_RESOLUTION) {
      ipp_res_t units;
      int y = 0;
      int x = ippGetResolution(resolution, 0, &y, &units);
      // Dots per centimetre become dots per inch.
      int scale100 = units == IPP_RES_PER_CM ? 254 : 100;
      // Integer arithmetic truncates: 118 dots per centimetre gives 118 * 254 / 100 = 299 dots per
      // inch.
      job.xResolution = x * scale100 / 100;
      job.yResolution = y * scale100 / 100;
    }
    return job;
  }

  void disconnect() {
    if (http_) httpClose(http_);
    http_ = nullptr;
  }

  std::string host_;
  int port_;
  std::string user_;
  http_t* http_ = nullptr;
  std::string error_;
  bool refusedToUser_ = false;  // the last request ended for want of a password
};

}  // namespace

std::unique_ptr<PrintServer> connectPrintServer(const std::string& server, const std::string& user) {
  // An empty `server` takes the print system's configured server; the port starts at its
  // configured IPP port.
  std::string host = server.empty() ? cupsServer() : server;
  int port = ippPort();
  // "HOST:PORT"; a socket path (starting with "/") has no port.
  if (auto colon = host.rfind(':'); colon != std::string::npos && host[0] != '/' &&
                                    host.find(']', colon) == std::string::npos) {
    port = std::atoi(host.c_str() + colon + 1);
    host.resize(colon);
  }
  // An empty `user` takes the print system's user name from requestingUser().
  return std::make_unique<CupsServer>(host, port, user.empty() ? requestingUser() : user);
}

std::string requestingUser() { return cupsUser(); }

}  // namespace platform::print
