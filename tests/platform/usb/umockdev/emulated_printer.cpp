// The emulated kernel side of the printer's device node under umockdev.
#include "emulated_printer.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace testing_support {

namespace {

// Both layouts use this one node, so the testbed record, the handler attachment in the constructor
// and the detach in the destructor must all name the same path.
constexpr const char* kDeviceNode = "/dev/bus/usb/001/005";
constexpr std::uint8_t kBulk = 2;
// Direction bit of an endpoint address: set for IN (device to host), clear for OUT, as submit
// tests it.
constexpr std::uint8_t kEndpointIn = 0x80;

// One alternate setting of an interface: its number, the interface protocol it reports and the
// addresses of its bulk endpoints.
struct Setting {
  std::uint8_t alt;
  std::uint8_t protocol;
  std::vector<std::uint8_t> endpoints;
};

struct InterfaceSpec {
  std::uint8_t number;
  std::uint8_t cls;
  std::uint8_t subclass;
  bool driverBound;
  std::vector<Setting> settings;
};

// Both layouts share OUT endpoint 0x01 for printing, and only the printing interface starts with a
// kernel driver bound. In TwoWay the IN endpoint 0x81 is there from setting 0. In the other layout
// setting 0 is write-only, so a read on 0x82 is rejected until the client selects setting 1.
std::vector<InterfaceSpec> interfacesOf(PrinterLayout layout) {
  std::vector<Setting> printing;
  if (layout == PrinterLayout::TwoWay) {
    printing = {{0, 2, {0x01, 0x81}}};
  } else {
    printing = {{0, 1, {0x01}}, {1, 2, {0x01, 0x82}}};
  }
  return {{EmulatedPrinter::kPrintingInterface, 7, 1, true, printing},
          {EmulatedPrinter::kImagingInterface, 6, 1, false, {{0, 1, {0x03, 0x84}}}}};
}

// The device descriptor and the one configuration with all its interfaces,
// settings and bulk endpoints (512-byte packets), as sysfs gives them.
std::vector<std::uint8_t> descriptorsOf(const std::vector<InterfaceSpec>& interfaces) {
  std::vector<std::uint8_t> bytes = {18,   1, 0x00, 0x02, 0, 0, 0, 64, 0x3C, 0x7A,
                                     0x21, 0x5B, 0x00, 0x01, 1, 2, 3, 1};
  std::vector<std::uint8_t> config = {9, 2, 0, 0, static_cast<std::uint8_t>(interfaces.size()),
                                      1, 0, 0xC0, 50};
  for (const auto& interface : interfaces) {
    for (const auto& setting : interface.settings) {
      config.insert(config.end(), {9, 4, interface.number, setting.alt,
                                   static_cast<std::uint8_t>(setting.endpoints.size()),
                                   interface.cls, interface.subclass, setting.protocol, 0});
      for (std::uint8_t endpoint : setting.endpoints) {
        config.insert(config.end(), {7, 5, endpoint, kBulk, 0x00, 0x02, 0});
      }
    }
  }
  // The configuration's total length is only known once every interface and endpoint is appended,
  // so it is patched in afterwards, low byte first. For TwoWay that is 9 + (9 + 2·7) + (9 + 2·7) =
  // 55; for the other layout 9 + (9 + 7) + (9 + 2·7) + (9 + 2·7) = 71.
  config[2] = static_cast<std::uint8_t>(config.size() & 0xFF);
  config[3] = static_cast<std::uint8_t>(config.size() >> 8);
  bytes.insert(bytes.end(), config.begin(), config.end());
  return bytes;
}

// Two lowercase digits per byte, so 0x0A becomes "0a"; digits has room for the two characters and
// the terminator snprintf writes.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// The device in umockdev's record format. Numeric attributes end in a line
// end, as sysfs has them; libusb reads nothing else.
std::string deviceRecord(const std::vector<InterfaceSpec>& interfaces) {
  // The doubled backslash puts an escaped line end into the record text, because a real line break
  // would end the record line there.
  return "P: /devices/pci0000:00/usb1/1-3\n"
         "N: bus/usb/001/005\n"
         "E: SUBSYSTEM=usb\n"
         "E: DEVTYPE=usb_device\n"
         "E: DRIVER=usb\n"
         "E: BUSNUM=001\n"
         "E: DEVNUM=005\n"
         "E: DEVNAME=/dev/bus/usb/001/005\n"
         "A: busnum=1\\n\n"
         "A: devnum=5\\n\n"
         "A: bConfigurationValue=1\\n\n"
         "A: speed=480\\n\n"
         "H: descriptors=" +
         hex(descriptorsOf(interfaces)) + "\n";
}

// A block of the client's memory, resolved into ours.
struct Resolved {
  // Takes over the reference returned by umockdev_ioctl_data_resolve and drops it on destruction;
  // copying is deleted so the reference is dropped once.
  explicit Resolved(UMockdevIoctlData* data) : data_(data) {}
  ~Resolved() {
    if (data_ != nullptr) g_object_unref(data_);
  }
  Resolved(const Resolved&) = delete;
  Resolved& operator=(const Resolved&) = delete;
  // The caller must have resolved at least sizeof(T) bytes, since the block is reinterpreted with
  // no size check.
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(data_->data);
  }
  UMockdevIoctlData* data_;
};

// Resolves from offset 0. Returning the non-copyable Resolved by value relies on C++17 guaranteed
// copy elision.
Resolved resolve(UMockdevIoctlData* arg, std::size_t size) {
  return Resolved(umockdev_ioctl_data_resolve(arg, 0, size, nullptr));
}

}  // namespace

// One submitted URB, with its buffer resolved, until it is reaped.
struct EmulatedPrinter::Urb {
  // Owns one reference to the URB block and one to its resolved buffer; the buffer may be null,
  // the URB may not.
  Urb(UMockdevIoctlData* urb, UMockdevIoctlData* buffer, Client* owner)
      : urb_(urb), buffer_(buffer), owner_(owner) {}
  ~Urb() {
    if (buffer_ != nullptr) g_object_unref(buffer_);
    g_object_unref(urb_);
  }
  Urb(const Urb&) = delete;
  Urb& operator=(const Urb&) = delete;
  // A writable view of the client's URB, so the status and length that complete stores here are
  // what the client reads after reaping.
  usbdevfs_urb& fields() const { return *reinterpret_cast<usbdevfs_urb*>(urb_->data); }

  UMockdevIoctlData* urb_;
  UMockdevIoctlData* buffer_;
  // Not owned. forgetClosedClients drops pending URBs of a client before that Client is destroyed,
  // and completed ones live in the owner's own done queue.
  Client* owner_;
};

// One open descriptor of the device node. umockdev reports no close, so the
// client is kept referenced and asked whether it is still connected.
struct EmulatedPrinter::Client {
  // The extra reference keeps the pointer valid as a map key and lets forgetClosedClients still
  // ask whether it is connected.
  explicit Client(UMockdevIoctlClient* client) : client_(client) { g_object_ref(client_); }
  ~Client() { g_object_unref(client_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  UMockdevIoctlClient* client_;
  std::deque<std::unique_ptr<Urb>> done;  // completed, waiting to be reaped
};

struct EmulatedPrinter::Interface {
  InterfaceSpec spec;
  // The selected alternate setting; setInterface only stores numbers that exist, and 0 exists in
  // every layout.
  std::uint8_t current = 0;
  bool driverBound = false;
  // The client holding a usbfs claim, or null; it is compared by address and cleared when that
  // client disconnects.
  Client* holder = nullptr;
  std::deque<std::string> replies;  // what the device has for the IN endpoint
  std::deque<std::unique_ptr<Urb>> reads;  // pending IN transfers, in order
  std::deque<std::unique_ptr<Urb>> writes;  // pending OUT transfers the printer does not take

  const Setting* setting(std::uint8_t alt) const {
    for (const auto& s : spec.settings) {
      if (s.alt == alt) return &s;
    }
    return nullptr;
  }
};

// Any failed step adds a test failure and returns early, so ok_ is set only once the scenario, the
// testbed record and the ioctl handler all succeeded.
EmulatedPrinter::EmulatedPrinter(const std::string& scenario, PrinterLayout layout) {
  std::string error;
  auto parsed = printer::parseScenario(scenario, error);
  if (!parsed) {
    ADD_FAILURE() << "scenario: " << error;
    return;
  }
  scenario_ = std::move(*parsed);
  // The model answers from the first device of the parsed scenario.
  model_ = std::make_unique<printer::PrinterModel>(scenario_, scenario_.devices.front());
  jobs_ = std::make_unique<printer::JobStream>(jobsFolder_.path());
  auto specs = interfacesOf(layout);
  for (const auto& spec : specs) {
    auto interface = std::make_unique<Interface>();
    interface->spec = spec;
    // Each interface starts with the driver binding its spec gives, which is what detach and
    // attach counts are measured against.
    interface->driverBound = spec.driverBound;
    interfaces_.emplace(spec.number, std::move(interface));
  }

  testbed_ = umockdev_testbed_new();
  GError* failure = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_, deviceRecord(specs).c_str(), &failure)) {
    ADD_FAILURE() << "testbed: " << failure->message;
    g_error_free(failure);
    return;
  }
  // The handler needs a node to attach to.
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  // Skipping the leading slash makes the node path relative; an absolute right-hand side would
  // make operator/ discard the testbed root.
  std::filesystem::path node = std::filesystem::path(root) / (kDeviceNode + 1);
  g_free(root);
  if (!std::filesystem::exists(node)) {
    std::filesystem::create_directories(node.parent_path());
    // Creates an empty file only if the record did not produce the node.
    std::ofstream{node};
  }
  handler_ = umockdev_ioctl_base_new();
  // The handler holds this raw pointer, so the destructor detaches it before any state is torn
  // down.
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedPrinter::onIoctl), this);
  if (!umockdev_testbed_attach_ioctl(testbed_, kDeviceNode, handler_, &failure)) {
    ADD_FAILURE() << "ioctl handler: " << failure->message;
    g_error_free(failure);
    return;
  }
  ok_ = true;
}

// Detaching first stops new ioctls from reaching handle while interfaces and clients are cleared
// under the lock.
EmulatedPrinter::~EmulatedPrinter() {
  if (testbed_ != nullptr && handler_ != nullptr) {
    umockdev_testbed_detach_ioctl(testbed_, kDeviceNode, nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    interfaces_.clear();
    clients_.clear();
  }
  if (handler_ != nullptr) g_object_unref(handler_);
  if (testbed_ != nullptr) g_object_unref(testbed_);
}

// Adds to a per-endpoint count; each later submit on that endpoint uses up one and halts it.
void EmulatedPrinter::stall(std::uint8_t endpoint, int times) {
  std::lock_guard lock(mutex_);
  stalls_[endpoint] += times;
}

KernelCounts EmulatedPrinter::counts() {
  std::lock_guard lock(mutex_);
  return counts_;
}

// Prunes disconnected clients first, so only descriptors still open are counted.
int EmulatedPrinter::openDescriptors() {
  std::lock_guard lock(mutex_);
  forgetClosedClients();
  return static_cast<int>(clients_.size());
}

bool EmulatedPrinter::driverBound(std::uint8_t interfaceNumber) {
  std::lock_guard lock(mutex_);
  // at() throws for an interface number the layout does not have.
  return interfaces_.at(interfaceNumber)->driverBound;
}

bool EmulatedPrinter::claimed(std::uint8_t interfaceNumber) {
  std::lock_guard lock(mutex_);
  forgetClosedClients();
  return interfaces_.at(interfaceNumber)->holder != nullptr;
}

std::uint8_t EmulatedPrinter::currentSetting(std::uint8_t interfaceNumber) {
  std::lock_guard lock(mutex_);
  return interfaces_.at(interfaceNumber)->current;
}

int EmulatedPrinter::transfersOn(std::uint8_t endpoint) {
  std::lock_guard lock(mutex_);
  // operator[] inserts a zero entry for an endpoint never used, so the answer is 0.
  return transfers_[endpoint];
}

std::string EmulatedPrinter::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Returning TRUE takes every ioctl on the node; handle always completes it, with ENOTTY for
// requests it does not know.
gboolean EmulatedPrinter::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  static_cast<EmulatedPrinter*>(self)->handle(client);
  return TRUE;
}

// The whole request runs under the mutex, so test-thread queries never see an interface halfway
// through a change.
void EmulatedPrinter::handle(UMockdevIoctlClient* ioctlClient) {
  std::lock_guard lock(mutex_);
  forgetClosedClients();
  Client& client = clientFor(ioctlClient);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(ioctlClient);
  // A reaped URB must outlive the completion that hands it to the client.
  std::unique_ptr<Urb> reaped;
  // Results follow the kernel convention of a negative errno; completion turns, say, -EAGAIN into
  // a return of -1 with errno EAGAIN.
  int result = -ENOTTY;
  switch (umockdev_ioctl_client_get_request(ioctlClient)) {
    case USBDEVFS_GET_CAPABILITIES: {
      auto caps = resolve(arg, sizeof(std::uint32_t));
      *caps.as<std::uint32_t>() = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                  USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
      result = 0;
      break;
    }
    case USBDEVFS_GETDRIVER: result = getDriver(arg); break;
    case USBDEVFS_IOCTL: result = driverIoctl(client, arg); break;
    case USBDEVFS_CLAIMINTERFACE: {
      auto number = resolve(arg, sizeof(unsigned));
      result = claim(client, static_cast<std::uint8_t>(*number.as<unsigned>()));
      break;
    }
    case USBDEVFS_RELEASEINTERFACE: {
      auto number = resolve(arg, sizeof(unsigned));
      result = release(client, static_cast<std::uint8_t>(*number.as<unsigned>()));
      break;
    }
    case USBDEVFS_SETINTERFACE: result = setInterface(client, arg); break;
    case USBDEVFS_CLEAR_HALT: result = clearHalt(arg); break;
    case USBDEVFS_SUBMITURB: result = submit(client, arg); break;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
      // Both reap forms are non-blocking here: with nothing done they fail at once, with EAGAIN,
      // or ENODEV once unplugged.
      if (client.done.empty()) {
        result = unplugged_ ? -ENODEV : -EAGAIN;
        break;
      }
      reaped = std::move(client.done.front());
      client.done.pop_front();
      {
        auto pointer = resolve(arg, sizeof(void*));
        // Stores the client's own address of the URB into the pointer argument, which is the value
        // the reaping client expects back.
        umockdev_ioctl_data_set_ptr(pointer.data_, 0, reaped->urb_);
      }
      result = 0;
      break;
    case USBDEVFS_DISCARDURB: result = discard(client, arg); break;
    default: break;
  }
  // After an unplug, requests the switch does not know also report a missing device.
  if (unplugged_ && result == -ENOTTY) result = -ENODEV;
  umockdev_ioctl_client_complete(ioctlClient, result < 0 ? -1 : result, result < 0 ? -result : 0);
}

EmulatedPrinter::Client& EmulatedPrinter::clientFor(UMockdevIoctlClient* client) {
  auto it = clients_.find(client);
  if (it == clients_.end()) it = clients_.emplace(client, std::make_unique<Client>(client)).first;
  return *it->second;
}

// For each disconnected client, drops its claims and its pending URBs, then erases it, destroying
// its completed URBs too. A claim lost this way counts no release and rebinds no driver.
void EmulatedPrinter::forgetClosedClients() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (umockdev_ioctl_client_get_connected(it->first)) {
      ++it;
      continue;
    }
    Client* gone = it->second.get();
    for (auto& [number, interface] : interfaces_) {
      if (interface->holder == gone) interface->holder = nullptr;
      std::erase_if(interface->reads, [gone](const auto& urb) { return urb->owner_ == gone; });
      std::erase_if(interface->writes, [gone](const auto& urb) { return urb->owner_ == gone; });
    }
    it = clients_.erase(it);
  }
}

// The argument is resolved before the unplugged check, as in the other handlers. A usbfs claim is
// reported ahead of a bound driver; with neither, ENODATA.
int EmulatedPrinter::getDriver(UMockdevIoctlData* arg) {
  auto query = resolve(arg, sizeof(usbdevfs_getdriver));
  auto it = interfaces_.find(static_cast<std::uint8_t>(query.as<usbdevfs_getdriver>()->interface));
  if (unplugged_) return -ENODEV;
  if (it == interfaces_.end()) return -EINVAL;
  const char* driver = nullptr;
  if (it->second->holder != nullptr) driver = "usbfs";
  else if (it->second->driverBound) driver = "usblp";
  if (driver == nullptr) return -ENODATA;
  std::strcpy(query.as<usbdevfs_getdriver>()->driver, driver);
  return 0;
}

int EmulatedPrinter::driverIoctl(Client& client, UMockdevIoctlData* arg) {
  auto command = resolve(arg, sizeof(usbdevfs_ioctl));
  auto it = interfaces_.find(static_cast<std::uint8_t>(command.as<usbdevfs_ioctl>()->ifno));
  if (unplugged_) return -ENODEV;
  if (it == interfaces_.end()) return -EINVAL;
  Interface& interface = *it->second;
  int code = command.as<usbdevfs_ioctl>()->ioctl_code;
  if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
    // The kernel unbinds whatever driver has the interface, a claim of
    // usbfs included; libusb asks first and never does that.
    if (interface.holder != nullptr) {
      interface.holder = nullptr;
      return 0;
    }
    if (!interface.driverBound) return -ENODATA;
    interface.driverBound = false;
    ++counts_.detaches;
    return 0;
  }
  // Attaching is refused while claimed. An attach is counted only when the driver was unbound, and
  // the positive 1 becomes the ioctl's return value.
  if (code == static_cast<int>(USBDEVFS_CONNECT)) {
    if (interface.holder != nullptr) return -EBUSY;
    if (!interface.driverBound) ++counts_.attaches;
    interface.driverBound = true;
    return 1;
  }
  // Detaches only if a driver is bound, then claims, which still fails with EBUSY if another
  // client holds the interface.
  if (code == static_cast<int>(USBDEVFS_DISCONNECT_CLAIM)) {
    if (interface.driverBound) {
      interface.driverBound = false;
      ++counts_.detaches;
    }
    return claim(client, interface.spec.number);
  }
  return -EINVAL;
}

int EmulatedPrinter::claim(Client& client, std::uint8_t number) {
  auto it = interfaces_.find(number);
  if (unplugged_) return -ENODEV;
  if (it == interfaces_.end()) return -ENOENT;
  Interface& interface = *it->second;
  // A repeated claim by the holder succeeds without being counted, so claims counts distinct
  // acquisitions.
  if (interface.holder == &client) return 0;
  if (interface.holder != nullptr || interface.driverBound) {
    ++counts_.refusedClaims;
    return -EBUSY;
  }
  interface.holder = &client;
  ++counts_.claims;
  return 0;
}

// Only the holder may release. Releasing does not rebind the kernel driver; that takes a later
// USBDEVFS_CONNECT.
int EmulatedPrinter::release(Client& client, std::uint8_t number) {
  auto it = interfaces_.find(number);
  if (unplugged_) return -ENODEV;
  if (it == interfaces_.end() || it->second->holder != &client) return -EINVAL;
  it->second->holder = nullptr;
  ++counts_.releases;
  return 0;
}

int EmulatedPrinter::setInterface(Client& client, UMockdevIoctlData* arg) {
  auto request = resolve(arg, sizeof(usbdevfs_setinterface));
  auto it = interfaces_.find(static_cast<std::uint8_t>(request.as<usbdevfs_setinterface>()->interface));
  if (unplugged_) return -ENODEV;
  // Selecting a setting needs a claim by the calling client.
  if (it == interfaces_.end() || it->second->holder != &client) return -EINVAL;
  auto alt = static_cast<std::uint8_t>(request.as<usbdevfs_setinterface>()->altsetting);
  const Setting* setting = it->second->setting(alt);
  if (setting == nullptr) return -EINVAL;
  it->second->current = alt;
  // A new setting starts with its endpoints' halts cleared.
  for (std::uint8_t endpoint : setting->endpoints) halted_.erase(endpoint);
  ++counts_.settingSelections;
  return 0;
}

// Clears and counts even if the endpoint was not halted or does not exist.
int EmulatedPrinter::clearHalt(UMockdevIoctlData* arg) {
  auto endpoint = resolve(arg, sizeof(unsigned));
  if (unplugged_) return -ENODEV;
  halted_.erase(static_cast<std::uint8_t>(*endpoint.as<unsigned>()));
  ++counts_.clearedHalts;
  return 0;
}

// A transfer belongs to an interface only if this client holds it and the endpoint is in its
// selected setting, so the same address on an unselected setting is rejected.
EmulatedPrinter::Interface* EmulatedPrinter::interfaceForTransfer(const Client& client,
                                                                  std::uint8_t endpoint) {
  for (auto& [number, interface] : interfaces_) {
    if (interface->holder != &client) continue;
    const Setting* setting = interface->setting(interface->current);
    if (std::find(setting->endpoints.begin(), setting->endpoints.end(), endpoint) !=
        setting->endpoints.end()) {
      return interface.get();
    }
  }
  return nullptr;
}

// Rejections fail the ioctl itself. Accepted URBs return 0 and report their outcome when reaped.
int EmulatedPrinter::submit(Client& client, UMockdevIoctlData* arg) {
  if (unplugged_) return -ENODEV;
  UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
  auto* fields = reinterpret_cast<usbdevfs_urb*>(urbData->data);
  Interface* interface = fields->type == USBDEVFS_URB_TYPE_BULK
                             ? interfaceForTransfer(client, fields->endpoint)
                             : nullptr;
  if (interface == nullptr) {
    ++counts_.rejectedTransfers;
    g_object_unref(urbData);
    return -ENOENT;
  }
  // A negative buffer length is clamped to 0; the buffer is resolved through the URB's own pointer
  // field.
  auto length = static_cast<std::size_t>(std::max(fields->buffer_length, 0));
  UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
      urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer), length, nullptr);
  auto urb = std::make_unique<Urb>(urbData, buffer, &client);
  std::uint8_t endpoint = fields->endpoint;
  ++transfers_[endpoint];
  // A scheduled stall halts the endpoint, and every transfer on it then completes with EPIPE until
  // clearHalt or setInterface removes the halt.
  if (auto it = stalls_.find(endpoint); it != stalls_.end() && it->second > 0) {
    --it->second;
    halted_.insert(endpoint);
  }
  if (halted_.contains(endpoint)) {
    ++counts_.stalls;
    complete(client, std::move(urb), -EPIPE, 0);
    return 0;
  }
  if ((endpoint & kEndpointIn) == 0) {
    std::string request(reinterpret_cast<const char*>(buffer->data), length);
    // A refused write is parked without completion; only a discard or an unplug completes it
    // later.
    if (refuses(*interface, request)) {
      interface->writes.push_back(std::move(urb));
      return 0;
    }
    // Accepted writes complete with their whole length before the device answers, so any reply
    // queues behind the write.
    complete(client, std::move(urb), 0, length);
    answer(*interface, request);
    return 0;
  }
  interface->reads.push_back(std::move(urb));
  // An unplug armed by an earlier reply fires here, failing this read and every other pending
  // transfer with ENODEV.
  if (unplugAtNextRead_) {
    unplug();
  } else {
    serveReads(*interface);
  }
  return 0;
}

bool EmulatedPrinter::refuses(const Interface& interface, const std::string& request) const {
  // A write queues behind one the printer has not taken (libusb cuts a long
  // transfer into several), as the kernel sends the packets in order.
  if (scenario_.stalled || !interface.writes.empty()) return true;
  // On the printing interface, job data is refused while the model does not take it, but requests
  // still go through.
  return interface.spec.number == kPrintingInterface && !model_->takesJobData(scenario_) &&
         jobs_->isJobData(request);
}

int EmulatedPrinter::discard(Client& client, UMockdevIoctlData* arg) {
  // DISCARDURB passes the URB's address as the argument value itself, so it is compared with the
  // client address of each pending URB.
  auto address = *reinterpret_cast<gulong*>(arg->data);
  auto pendingUrb = [&](const std::unique_ptr<Urb>& urb) {
    return urb->owner_ == &client && urb->urb_->client_addr == address;
  };
  for (auto& [number, interface] : interfaces_) {
    for (auto* pending : {&interface->reads, &interface->writes}) {
      auto it = std::find_if(pending->begin(), pending->end(), pendingUrb);
      if (it == pending->end()) continue;
      std::unique_ptr<Urb> urb = std::move(*it);
      pending->erase(it);
      // Read and write discards are counted apart; the write count is what the tests use to see
      // that a write waited on the printer.
      ++(pending == &interface->reads ? counts_.discards : counts_.discardedWrites);
      // A discarded URB is still reaped, with ENOENT; libusb makes that the
      // timeout it asked for.
      complete(client, std::move(urb), -ENOENT, 0);
      return 0;
    }
  }
  // A URB that is no longer pending, for example one already completed, is not found.
  return -EINVAL;
}

void EmulatedPrinter::answer(Interface& interface, const std::string& request) {
  printer::Answer reply;
  if (interface.spec.number == kPrintingInterface) {
    // Job statements and data are taken; what is left is a request.
    pending_ += request;
    for (const auto& statement : jobs_->take(pending_, *model_, scenario_)) {
      requests_ += statement + "\n";
    }
    // With nothing left, or only the start of a data block, the device waits for more bytes and
    // gives no reply.
    if (pending_.empty() || pending_.starts_with(printer::kDataBlock)) return;
    std::string words = std::exchange(pending_, {});
    reply = model_->answerPrinting(words, scenario_);
    for (auto word : printer::splitWords(words)) {
      requests_ += std::string(word) + "\n";
      if (word == "CancelJob?") jobs_->cancel();
    }
  } else {
    reply = model_->answerImaging(request, scenario_);
  }
  // An unplug reply sends nothing now; the device disappears at the next read submission.
  if (reply.unplug) {
    unplugAtNextRead_ = true;
    return;
  }
  if (reply.noReply) return;
  if (!reply.reply.empty()) interface.replies.push_back(reply.reply);
  // Extra chunks are queued as separate replies, each filling at most one read.
  for (std::size_t i = 0; i < reply.extraChunks; ++i) interface.replies.push_back(scenario_.extraChunk);
  serveReads(interface);
}

// Pairs pending reads with replies in order and stops when either runs out. A reply longer than a
// read is split: 100 bytes against 64-byte reads gives 64, then 36 to the next read. A read never
// spans two replies.
void EmulatedPrinter::serveReads(Interface& interface) {
  while (!interface.reads.empty() && !interface.replies.empty()) {
    std::unique_ptr<Urb> urb = std::move(interface.reads.front());
    interface.reads.pop_front();
    std::string& next = interface.replies.front();
    auto room = static_cast<std::size_t>(std::max(urb->fields().buffer_length, 0));
    std::size_t length = std::min(room, next.size());
    std::memcpy(urb->buffer_->data, next.data(), length);
    if (length < next.size()) {
      next.erase(0, length);
    } else {
      interface.replies.pop_front();
    }
    Client& owner = *urb->owner_;
    complete(owner, std::move(urb), 0, length);
  }
}

// Completed URBs stay reapable; pending ones fail with ENODEV and queued replies are dropped.
// Afterwards most requests fail with ENODEV.
void EmulatedPrinter::unplug() {
  unplugged_ = true;
  for (auto& [number, interface] : interfaces_) {
    for (auto* pending : {&interface->reads, &interface->writes}) {
      while (!pending->empty()) {
        std::unique_ptr<Urb> urb = std::move(pending->front());
        pending->pop_front();
        Client& owner = *urb->owner_;
        complete(owner, std::move(urb), -ENODEV, 0);
      }
    }
    interface->replies.clear();
  }
}

// The status goes to the client-visible URB, and the URB joins the given client's done queue,
// which is not always the submitter's view of time but always its owner.
void EmulatedPrinter::complete(Client& client, std::unique_ptr<Urb> urb, int status,
                               std::size_t length) {
  urb->fields().status = status;
  urb->fields().actual_length = static_cast<int>(length);
  client.done.push_back(std::move(urb));
}

}  // namespace testing_support
