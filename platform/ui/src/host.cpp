// The process's dialog host: chosen once from QZ3317VT_UI, or set by a test.
// The desktop host lives in a module that is loaded only here, so a program
// that never shows a window never loads the toolkit.
#include "ui/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "base/diagnostics.h"
#include "ui/desktop_module.h"
#include "ui/headless_host.h"

namespace platform::ui {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// Qt's offscreen and minimal platforms need no display.
bool displayAvailable() {
  auto platform = environment("QT_QPA_PLATFORM");
  if (platform.starts_with("offscreen") || platform.starts_with("minimal")) return true;
  return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
}

std::filesystem::path moduleFile() {
  if (auto named = environment("QZ3317VT_UI_MODULE"); !named.empty()) return named;
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  // The build puts the module beside the programs, an install into its own
  // folder beside bin/ (both named in platform/ui/CMakeLists.txt).
  auto beside = program / QZ_DESKTOP_MODULE_FILE;
  if (std::filesystem::exists(beside, error)) return beside;
  return program / ".." / QZ_DESKTOP_MODULE_DIR / QZ_DESKTOP_MODULE_FILE;
}

// The desktop host, or nullptr with the reason on standard error, where
// `who` names what asked for it.
std::unique_ptr<Host> loadDesktopHost(const char* who) {
  if (!displayAvailable()) {
    base::reportProblem(std::string(who) +
                        ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the headless host runs");
    return nullptr;
  }
  auto file = moduleFile();
  // The module stays loaded for the rest of the process: its host and the
  // toolkit's state live as long as the process does.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    base::reportProblem(std::string(who) + ": the desktop module cannot be loaded (" + ::dlerror() +
                        "); the headless host runs");
    return nullptr;
  }
  auto* make = reinterpret_cast<DesktopHostFactory>(::dlsym(module, kDesktopHostFactory));
  if (make == nullptr) {
    base::reportProblem(std::string(who) + ": " + file.string() + " has no " + kDesktopHostFactory +
                        "; the headless host runs");
    return nullptr;
  }
  std::string why;
  std::unique_ptr<Host> desktop(make(why));
  if (!desktop)
    base::reportProblem(std::string(who) + ": " + why + "; the headless host runs");
  return desktop;
}

std::unique_ptr<Host> hostFromEnvironment() {
  auto choice = environment("QZ3317VT_UI");
  if (choice == "desktop") {
    if (auto desktop = loadDesktopHost("QZ3317VT_UI=desktop")) return desktop;
  } else if (choice.empty() && displayAvailable()) {
    if (auto desktop = loadDesktopHost("the desktop host")) return desktop;
  } else if (!choice.empty() && choice != "headless") {
    base::reportProblem("QZ3317VT_UI=" + std::string(choice) + " names no dialog host; the headless host runs");
  }
  return makeProcessHeadlessHost();
}

}  // namespace

Host& host() {
  static std::unique_ptr<Host> chosen = hostFromEnvironment();
  return *chosen;
}

}  // namespace platform::ui
