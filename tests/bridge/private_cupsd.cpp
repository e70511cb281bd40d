// The private cupsd: configuration, start, stop, queues and jobs.
#include "private_cupsd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/process.h"

namespace bridge_test {
namespace {

namespace fs = std::filesystem;

// A port nobody listens on now (bound to 0, then closed).
int freePort() {
  // Binding to port 0 on loopback makes the kernel pick an unused port, and getsockname reads back
  // which one.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  // sin_port is in network byte order, hence ntohs.
  return ntohs(address.sin_port);
}

// True when a TCP connect to the loopback port succeeds; start uses this to tell that cupsd is
// listening.
bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Truncates before writing, so an empty text leaves an empty file.
void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::trunc);
  out << text;
}

}  // namespace

// The port is chosen once, so cupsd.conf, server() and any rewritten configuration all agree on
// it.
PrivateCupsd::PrivateCupsd() : port_(freePort()) {
  const fs::path d = folder();
  for (const char* sub :
       {"root", "bin/backend", "bin/filter", "bin/daemon", "bin/notifier", "spool", "cache", "state", "log"})
    fs::create_directories(d / sub);
  // A cupsd run as root refuses a backend that group or others may write,
  // and runs one without any permission for others as root.
  for (const char* scheme : {"usb", "socket"}) {
    fs::copy_file(QZ_TEST_BACKEND, d / "bin/backend" / scheme);
    fs::permissions(d / "bin/backend" / scheme, fs::perms::owner_all, fs::perm_options::replace);
  }
  fs::create_symlink(QZ_CUPS_EXEC, d / "bin/daemon/cups-exec");
  // Every path absolute, the printcap inside the folder.
  writeText(d / "root/cups-files.conf",
            "ServerRoot " + (d / "root").string() + "\nServerBin " + (d / "bin").string() +
                "\nRequestRoot " + (d / "spool").string() + "\nTempDir " + (d / "spool").string() +
                "\nCacheDir " + (d / "cache").string() + "\nStateDir " + (d / "state").string() +
                "\nErrorLog " + (d / "log/error_log").string() + "\nAccessLog " +
                (d / "log/access_log").string() + "\nPageLog " + (d / "log/page_log").string() +
                "\nPrintcap " + (d / "state/printcap").string() + "\nFatalErrors none\n");
  // Starts with no extra limits; later policy changes rewrite the whole file.
  writeConfiguration("");
  writeText(d / "document.txt", "QZ3317VT test page\n");
}

PrivateCupsd::~PrivateCupsd() { stop(); }

// cupsd listens only on loopback at port_ and allows everyone at "/". The given limits are
// inserted into the default policy ahead of its catch-all Limit All, and cupsd reads the file when
// it starts.
void PrivateCupsd::writeConfiguration(const std::string& limits) {
  writeText(folder() / "root/cupsd.conf",
            "Listen 127.0.0.1:" + std::to_string(port_) +
                "\nBrowsing No\nWebInterface No\nLogLevel info\nDefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n" + limits + "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
}

void PrivateCupsd::limitQueueOperationsToTheAdministrator() {
  // As the stock policy: a job's owner may release or cancel it; pausing
  // and resuming a queue takes a password of the system group.
  writeConfiguration(
      "  <Limit Hold-Job Release-Job Cancel-Job Restart-Job>\n    Require user @OWNER @SYSTEM\n"
      "    Order deny,allow\n  </Limit>\n"
      "  <Limit Pause-Printer Resume-Printer Enable-Printer Disable-Printer>\n    AuthType Basic\n"
      "    Require user @SYSTEM\n    Order deny,allow\n  </Limit>\n");
}

// Overwrites any backend already installed under the same scheme and gives it owner-only
// permissions, as the constructor does.
void PrivateCupsd::addBackend(const std::string& scheme, const fs::path& program) {
  fs::path target = folder() / "bin/backend" / scheme;
  fs::copy_file(program, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
  // lpinfo asks cupsd, which runs the backends through cups-deviced.
  fs::path deviced = folder() / "bin/daemon/cups-deviced";
  // The link is made only once, so several backends can be added. cups-deviced is taken from
  // cups-exec's folder.
  if (!fs::exists(deviced)) fs::create_symlink(fs::path(QZ_CUPS_EXEC).parent_path() / "cups-deviced", deviced);
}

void PrivateCupsd::addNotifier(const std::string& scheme) {
  // cupsd runs notifiers as its unprivileged user, which must reach them.
  for (const fs::path& folder : {folder(), folder() / "bin", folder() / "bin/notifier"})
    fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  // Notifiers are looked for in a "notifier" folder two levels above cups-exec.
  fs::create_symlink(fs::path(QZ_CUPS_EXEC).parent_path().parent_path() / "notifier" / scheme,
                     folder() / "bin/notifier" / scheme);
}

void PrivateCupsd::addDriver(const fs::path& filter, const fs::path& ppd) {
  const fs::path d = folder();
  // Filters and cups-driverd run as the server's unprivileged user: they
  // must reach the folder, and the driver cache must take their writes.
  fs::permissions(d, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec, fs::perm_options::add);
  // The cache becomes writable by everyone, so the unprivileged filters and cups-driverd can write
  // to it.
  fs::permissions(d / "cache", fs::perms::all, fs::perm_options::replace);
  // The stock filters (cups-filters, ghostscript) where this server looks.
  for (const auto& entry : fs::directory_iterator("/usr/lib/cups/filter")) {
    fs::create_symlink(entry.path(), d / "bin/filter" / entry.path().filename());
  }
  // The driver's filter is copied beside the stock links and given mode 0755, so the unprivileged
  // user can run it.
  fs::copy_file(filter, d / "bin/filter" / filter.filename());
  fs::permissions(d / "bin/filter" / filter.filename(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  // The data folder: the system's, with our model beside its own.
  fs::create_directories(d / "data/model/qz3317vt");
  // Everything in the system data folder except "model" is linked in, so the private model folder
  // offers only the test PPD.
  for (const auto& entry : fs::directory_iterator("/usr/share/cups")) {
    if (entry.path().filename() != "model") {
      fs::create_symlink(entry.path(), d / "data" / entry.path().filename());
    }
  }
  fs::copy_file(ppd, d / "data/model/qz3317vt" / ppd.filename());
  fs::path driverd = d / "bin/daemon/cups-driverd";
  if (!fs::exists(driverd)) fs::create_symlink(fs::path(QZ_CUPS_EXEC).parent_path() / "cups-driverd", driverd);
  // DataDir is appended to cups-files.conf, which cupsd reads when it starts.
  std::ofstream out(d / "root/cups-files.conf", std::ios::app);
  out << "DataDir " << (d / "data").string() << "\n";
}

// Appends a SetEnv line to cups-files.conf, which cupsd reads when it starts.
void PrivateCupsd::setEnv(const std::string& name, const std::string& value) {
  std::ofstream out(folder() / "root/cups-files.conf", std::ios::app);
  out << "SetEnv " << name << " " << value << "\n";
}

bool PrivateCupsd::start() {
  if (::access(QZ_CUPSD, X_OK) != 0) {
    ADD_FAILURE() << "no cupsd at " << QZ_CUPSD << " (make deps installs cups-daemon)";
    return false;
  }
  // -f keeps cupsd in the foreground, so pid_ is cupsd itself. -c and -s point it at the two
  // private configuration files.
  pid_ = testing_support::spawnToFiles(
      {QZ_CUPSD, "-f", "-c", (folder() / "root/cupsd.conf").string(), "-s",
       (folder() / "root/cups-files.conf").string()},
      folder() / "log/cupsd.out", folder() / "log/cupsd.err");
  // Polls up to 500 times at 10 ms, about 5 seconds, until the port accepts connections.
  for (int i = 0; i < 500; ++i) {
    if (accepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Attaches cupsd's error log, where a rejected configuration is reported.
  ADD_FAILURE() << "cupsd does not listen on " << server() << ": "
                << testing_support::readFile(folder() / "log/error_log");
  return false;
}

// Resets pid_, so the destructor after an explicit stop does nothing and start can run again.
void PrivateCupsd::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  testing_support::waitExit(pid_);
  pid_ = -1;
}

std::string PrivateCupsd::server() const { return "127.0.0.1:" + std::to_string(port_); }

// Writes the scenario beside the server's folder and passes its path in the device URI's file=
// parameter. It returns that path so a test can rewrite it later.
fs::path PrivateCupsd::addQueue(const std::string& name, const std::string& scheme,
                                const std::string& scenario) {
  fs::path file = folder() / (name + ".scenario");
  writeText(file, scenario);
  std::string uri = scheme == "usb" ? "usb://Maker/QZ3317VT?file=" + file.string()
                                    : "socket://127.0.0.1:9/QZ3317VT?file=" + file.string();
  // -E enables the new queue and makes it accept jobs.
  auto result = testing_support::runProgram({QZ_LPADMIN, "-h", server(), "-p", name, "-E", "-v", uri});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return file;
}

void PrivateCupsd::deleteQueue(const std::string& name) {
  auto result = testing_support::runProgram({QZ_LPADMIN, "-h", server(), "-x", name});
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Prints document.txt as raw with the given title and number of copies, and returns the job
// number, or 0 when lp's output names none.
int PrivateCupsd::print(const std::string& queue, const std::string& title, int copies) {
  auto result = testing_support::runProgram({QZ_LP, "-h", server(), "-d", queue, "-o", "raw", "-t", title,
                                             "-n", std::to_string(copies), (folder() / "document.txt").string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // "request id is QUEUE-N (1 file(s))"
  auto dash = result.out.find(queue + "-");
  // For example, queue "q" and the output "request id is q-12 (1 file(s))": find locates "q-",
  // atoi starts after the hyphen and stops at the space, giving 12.
  return dash == std::string::npos ? 0 : std::atoi(result.out.c_str() + dash + queue.size() + 1);
}

// Empties the file at the given path; it touches only that file, so the method is const.
void PrivateCupsd::release(const fs::path& path) const { writeText(path, ""); }

}  // namespace bridge_test
