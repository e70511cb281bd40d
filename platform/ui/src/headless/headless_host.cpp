// The headless host: window state, painting, the line protocol and the
// event loop on a descriptor and a clock.
#include "ui/headless_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "common/address_text.h"
#include "common/box_report.h"
#include "headless/line_format.h"

namespace platform::ui {

using headless::number;
using headless::quote;
using headless::words;

namespace {

constexpr Size kScreen{1920, 1080};
constexpr int kTaskbarHeight = 40;
constexpr Point kCursor{1880, 1060};

// What a control holds after a text was set: address fields keep their
// dotted rendering.
std::string controlTextOf(ControlKind kind, const std::string& text) {
  // Text given to an address field is parsed into fields and rendered back, so every address field
  // holds the same rendering whatever form the text came in.
  return kind == ControlKind::AddressField ? addressText(addressFields(text)) : text;
}

bool isButton(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton ||
         kind == ControlKind::OwnerDrawnButton;
}

// Records what a paint request drew; the last image drawn is the picture.
class RecordingPainter final : public Painter {
 public:
  // Each draw overwrites the picture, e.g. image 7 drawn at 0 0 with size 32 by 32 gives "7 0 0 32
  // 32".
  void drawImage(const Image& image, const Rect& target) override {
    picture = std::to_string(image.id) + " " + std::to_string(target.x) + " " +
              std::to_string(target.y) + " " + std::to_string(target.width) + " " +
              std::to_string(target.height);
  }
  // Stays "none" when the dialog draws no image.
  std::string picture = "none";
};

std::string windowLine(const HeadlessState& s) {
  return !s.visible ? "window hidden" : s.minimised ? "window minimised" : "window shown";
}

std::string colourText(const std::optional<Rgb>& colour) {
  if (!colour) return "default";
  return std::to_string(colour->red) + " " + std::to_string(colour->green) + " " +
         std::to_string(colour->blue);
}

// The lines that take `before` to `after`; with `before` empty, every line.
std::vector<std::string> differences(const HeadlessState* before, const HeadlessState& after) {
  std::vector<std::string> lines;
  // The lambda takes a pointer to member, so one test serves every field of the state. With no
  // before every field counts as changed.
  auto changed = [&](auto member) { return !before || before->*member != after.*member; };
  if (changed(&HeadlessState::visible) || changed(&HeadlessState::minimised))
    lines.push_back(windowLine(after));
  // A zero icon id is never printed.
  if (changed(&HeadlessState::iconId) && after.iconId != 0)
    lines.push_back("window icon " + std::to_string(after.iconId));
  if (changed(&HeadlessState::position))
    lines.push_back("position " + std::to_string(after.position.x) + " " +
                    std::to_string(after.position.y));
  if (changed(&HeadlessState::topmost))
    lines.push_back(std::string("topmost ") + (after.topmost ? "on" : "off"));
  // Controls come only from the template in the window's constructor, so before and after always
  // hold the same controls in the same order and index i matches.
  for (std::size_t i = 0; i < after.controls.size(); ++i) {
    const auto& c = after.controls[i];
    const HeadlessControl* old = before ? &before->controls[i] : nullptr;
    auto id = std::to_string(c.id);
    if (!old || old->visible != c.visible)
      lines.push_back("control " + id + (c.visible ? " shown" : " hidden"));
    if (!old || old->enabled != c.enabled)
      lines.push_back("control " + id + (c.enabled ? " enabled" : " disabled"));
    if (!old || old->text != c.text) lines.push_back("text " + id + " " + quote(c.text));
    // On a full listing a colour or picture is only printed when set. Buttons that are not owner
    // drawn keep an empty picture and so never print one.
    if ((!old && c.colour) || (old && old->colour != c.colour))
      lines.push_back("colour " + id + " " + colourText(c.colour));
    if ((!old && !c.picture.empty()) || (old && old->picture != c.picture))
      lines.push_back("picture " + id + " " + c.picture);
  }
  // Icons are matched by id, not position: a new id prints "added", a different entry with the
  // same id prints "changed".
  for (const auto& icon : after.icons) {
    auto was = before ? std::find_if(before->icons.begin(), before->icons.end(),
                                     [&](const auto& i) { return i.id == icon.id; })
                      : after.icons.end();
    bool existed = before && was != before->icons.end();
    if (!existed) {
      lines.push_back("icon added " + std::to_string(icon.id) + " " + quote(icon.tip));
    } else if (!(*was == icon)) {
      lines.push_back("icon changed " + std::to_string(icon.id) + " " + quote(icon.tip));
    }
  }
  if (before) {
    for (const auto& icon : before->icons) {
      bool stays = std::any_of(after.icons.begin(), after.icons.end(),
                               [&](const auto& i) { return i.id == icon.id; });
      if (!stays) lines.push_back("icon removed " + std::to_string(icon.id));
    }
  }
  // The menu line lists each item as its command id and quoted text after the screen point it
  // opened at.
  bool menuWas = before && before->menu.has_value();
  if (after.menu && !menuWas) {
    std::string line = "menu open " + std::to_string(after.menuAt.x) + " " +
                       std::to_string(after.menuAt.y);
    for (const auto& item : after.menu->items)
      line += " " + std::to_string(item.commandId) + " " + quote(item.text);
    lines.push_back(line);
  } else if (!after.menu && menuWas) {
    lines.push_back("menu closed");
  }
  // The end line is printed once, on the change to ended.
  if (after.ended && (!before || !before->ended))
    lines.push_back("end " + std::to_string(after.result));
  return lines;
}

}  // namespace

const HeadlessControl* HeadlessState::control(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

class HeadlessHost::Window final : public HostWindow {
 public:
  Window(HeadlessHost& host, const DialogTemplate& dialog, WindowEvents& events)
      : host_(host), template_(dialog), events_(events) {
    // The dialog's size in template units becomes the client size in pixels.
    client_ = {unitsToPixelsX(dialog.units.width), unitsToPixelsY(dialog.units.height)};
    auto metrics = host.screen();
    // The window is centred in the work area, e.g. a 400 by 300 client in the 1920 by 1040 work
    // area sits at 760 370.
    state_.position = {(metrics.workArea.width - client_.width) / 2,
                       (metrics.workArea.height - client_.height) / 2};
    for (const auto& c : dialog.controls)
      state_.controls.push_back({c.id, c.kind, unitsToPixels(c.units), controlTextOf(c.kind, c.text),
                                 c.visible, c.enabled, std::nullopt,
                                 c.kind == ControlKind::OwnerDrawnButton ? "none" : ""});
    write("dialog " + std::to_string(dialog.id) + " " + quote(dialog.caption) + " " +
          std::to_string(client_.width) + "x" + std::to_string(client_.height));
    // The dialog line stands for the first state, so the first flush prints only what changed
    // after construction.
    printed_ = state_;
    printedOnce_ = true;
  }
  ~Window() override {
    // Changes made since the last flush still reach the output before the window goes.
    flush();
    // The window this one was modal to becomes the host's window again, which lets one more modal
    // window be created over it.
    host_.window_ = below_;
    host_.below_ = nullptr;
  }
  Window* below_ = nullptr;  // the window this one is modal to

  const HeadlessState& state() const { return state_; }
  bool finished() const { return state_.ended; }

  // Paints what needs it, then writes the lines of every change.
  void flush() {
    // Painting first lets the dialog's colours and pictures reach the lines of the same flush.
    paint();
    // printed_ is what the output has already been told, so each line is written once.
    for (const auto& line : differences(printedOnce_ ? &printed_ : nullptr, state_)) write(line);
    printed_ = state_;
    printedOnce_ = true;
  }

  void write(const std::string& line) {
    out() << line << '\n';
    out().flush();
  }

  // One input line; false when refused.
  bool handle(std::string_view line);
  void fireDueTimers();
  int loop();

  // HostWindow.
  int runModal() override { return loop(); }
  void endDialog(int result) override {
    state_.visible = false;
    // An open menu closes with the window.
    state_.menu.reset();
    state_.ended = true;
    state_.result = result;
  }
  void postQuit() override { endDialog(-1); }
  void watchEndRequest(int fd) override {
    endFd_ = fd;
    // A new descriptor is watched afresh even if an earlier one was heard.
    endHeard_ = false;
  }
  void show(ShowMode mode) override {
    if (mode == ShowMode::Hide) {
      state_.visible = false;
      return;
    }
    // Only a change from hidden or minimised to shown asks for a repaint.
    if (!state_.visible || state_.minimised) needsPaint_ = true;
    state_.visible = true;
    state_.minimised = false;
  }
  bool isVisible() const override { return state_.visible; }
  bool isMinimised() const override { return state_.minimised; }
  void move(Point topLeft) override { state_.position = topLeft; }
  void setTopmost(bool topmost) override { state_.topmost = topmost; }
  void bringToForeground() override {}
  Size clientSize() const override { return client_; }
  bool setIcon(int imageId) override {
    // The id is recorded for the window icon line, while the caller is told false.
    state_.iconId = imageId;
    return false;
  }
  void invalidate() override { needsPaint_ = true; }
  void showControl(int id, bool visible) override {
    if (auto* c = control(id)) {
      if (visible && !c->visible) needsPaint_ = true;
      c->visible = visible;
    }
  }
  void enableControl(int id, bool enabled) override {
    if (auto* c = control(id)) c->enabled = enabled;
  }
  bool isControlEnabled(int id) const override {
    auto* c = state_.control(id);
    return c && c->enabled;
  }
  void setControlText(int id, const std::string& text) override {
    if (auto* c = control(id)) c->text = controlTextOf(c->kind, text);
  }
  std::string controlText(int id) const override {
    auto* c = state_.control(id);
    return c ? c->text : "";
  }
  void setTimer(int id, std::chrono::milliseconds period) override {
    // emplace keeps an existing entry, so the old timer is erased first; setting a running id
    // restarts it with the new period.
    timers_.erase(id);
    timers_.emplace(id, base::RepeatingTimer(timerClock(), period));
  }
  void killTimer(int id) override { timers_.erase(id); }
  bool addNotifyIcon(const NotifyIcon& icon) override {
    // Ids are unique: a second add with the same id is refused, and a missing image is recorded as
    // 0.
    if (findIcon(icon.id) != state_.icons.end()) return false;
    state_.icons.push_back({icon.id, icon.image ? icon.image->id : 0, icon.tip});
    return true;
  }
  bool modifyNotifyIcon(const NotifyIcon& icon) override {
    auto it = findIcon(icon.id);
    if (it == state_.icons.end()) return false;
    *it = {icon.id, icon.image ? icon.image->id : 0, icon.tip};
    return true;
  }
  bool removeNotifyIcon(int id) override {
    auto it = findIcon(id);
    if (it == state_.icons.end()) return false;
    state_.icons.erase(it);
    return true;
  }
  bool showNotification(const DesktopNotification& notification) override {
    state_.notification = notification;
    ++state_.notificationsShown;
    return true;
  }
  void closeNotification() override { state_.notification.reset(); }
  // Input waits in the descriptor until the work is done, so nothing
  // reaches the window meanwhile; the lines say that it was busy.
  void runBusy(const std::function<void()>& work) override {
    // The flush before and after puts the changes the work made between the busy lines.
    flush();
    write("busy on");
    work();
    flush();
    write("busy off");
  }
  void callOnWindowThread(const std::function<void()>& call) override { call(); }
  bool showPopupMenu(const MenuTemplate& menu, Point screen) override {
    state_.menu = menu;
    state_.menuAt = screen;
    return true;
  }
  Point cursorPosition() const override { return kCursor; }

 private:
  std::ostream& out() { return host_.options_.out ? *host_.options_.out : std::cout; }
  base::Clock& timerClock() const {
    // A driven clock, when given, runs the timers; otherwise the given clock, or else the system
    // clock.
    if (host_.options_.drivenClock) return *host_.options_.drivenClock;
    return host_.options_.clock ? *host_.options_.clock : base::systemClock();
  }
  HeadlessControl* control(int id) {
    for (auto& c : state_.controls)
      if (c.id == id) return &c;
    return nullptr;
  }
  std::vector<HeadlessIcon>::iterator findIcon(int id) {
    return std::find_if(state_.icons.begin(), state_.icons.end(),
                        [&](const auto& i) { return i.id == id; });
  }

  void paint() {
    // Paints only when asked and when the user could see it. needsPaint_ is cleared first, so a
    // request made while painting waits for the next paint.
    if (!needsPaint_ || !state_.visible || state_.minimised || state_.ended) return;
    needsPaint_ = false;
    for (auto& c : state_.controls) {
      if (!c.visible) continue;
      if (c.kind == ControlKind::OwnerDrawnButton) {
        RecordingPainter painter;
        // Owner-drawn buttons are drawn by the dialog into a recorder, with a target rectangle at
        // the origin of the control's own size.
        events_.onDrawItem(c.id, painter, {0, 0, c.pixels.width, c.pixels.height});
        c.picture = painter.picture;
      } else if (c.kind == ControlKind::StaticText) {
        c.colour = events_.onControlColour(c.id);
      }
    }
  }

  // The end-request descriptor while it is watched and not yet heard.
  int watchedEndFd() const { return endHeard_ ? -1 : endFd_; }
  void hearEndRequest() {
    endHeard_ = true;
    // The dialog is told only while it has not ended; the flush still prints what the request
    // changed.
    if (!state_.ended) events_.onEndRequested();
    flush();
  }

  bool refuse(const std::string& why) {
    write("error " + why);
    return false;
  }
  using Words = std::vector<std::string_view>;
  struct Verb;
  static const Verb kVerbs[];
  bool handleSync(const Words& w);
  bool handleDump(const Words& w);
  bool handleTick(const Words& w);
  bool handleClick(const Words& w);
  bool handleKey(const Words& w);
  bool handleType(const Words& w);
  bool handleSystemMenu(const Words& w);
  bool handleAnswer(const Words& w);
  bool handleIcon(const Words& w);
  bool handlePick(const Words& w);
  bool handleDismiss(const Words& w);
  bool handleAction(const Words& w);
  bool handleClose(const Words& w);
  bool handleMinimise(const Words& w);
  void dump();

  HeadlessHost& host_;
  const DialogTemplate& template_;
  WindowEvents& events_;
  Size client_;
  HeadlessState state_;
  HeadlessState printed_;
  bool printedOnce_ = false;
  int endFd_ = -1;
  bool endHeard_ = false;
  bool needsPaint_ = false;
  std::map<int, base::RepeatingTimer> timers_;
};

// Each input verb: whether the user needs the window shown for it, whether
// it closes an open menu (as a click elsewhere does), and its handler.
struct HeadlessHost::Window::Verb {
  std::string_view word;
  bool needsShownWindow;
  bool closesMenu;
  bool (Window::*handler)(const Words& w);
};

// Lookup is by word, so order in this table has no effect. Verbs that need a shown window are
// refused while it is hidden or minimised.
const HeadlessHost::Window::Verb HeadlessHost::Window::kVerbs[] = {
    {"sync", false, false, &Window::handleSync},
    {"dump", false, false, &Window::handleDump},
    {"tick", false, false, &Window::handleTick},
    {"pick", false, false, &Window::handlePick},
    {"answer", false, false, &Window::handleAnswer},
    {"dismiss", false, false, &Window::handleDismiss},
    {"action", false, true, &Window::handleAction},
    {"icon", false, true, &Window::handleIcon},
    {"click", true, true, &Window::handleClick},
    {"key", true, true, &Window::handleKey},
    {"type", true, true, &Window::handleType},
    {"sysmenu", true, true, &Window::handleSystemMenu},
    {"close", true, true, &Window::handleClose},
    {"minimise", true, true, &Window::handleMinimise},
};

bool HeadlessHost::Window::handle(std::string_view line) {
  auto w = words(line);
  // Blank lines and lines starting with # are accepted without effect, even after the window
  // ended.
  if (w.empty() || w[0].front() == '#') return true;
  if (state_.ended) return refuse("the window has ended");
  auto verb = std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& v) { return v.word == w[0]; });
  // An unknown line is a click elsewhere for an open menu too.
  if (verb == std::end(kVerbs) || verb->closesMenu) state_.menu.reset();
  if (verb == std::end(kVerbs)) return refuse("unknown input: " + std::string(line));
  if (verb->needsShownWindow && (!state_.visible || state_.minimised))
    return refuse(std::string(verb->word) + ": the window is not shown");
  return (this->*(verb->handler))(w);
}

bool HeadlessHost::Window::handleSync(const Words& w) {
  // The optional token is echoed, e.g. "sync 3" writes "sync 3", so a driver can tell that every
  // earlier line was handled.
  write("sync" + (w.size() > 1 ? " " + std::string(w[1]) : std::string()));
  return true;
}

bool HeadlessHost::Window::handleDump(const Words& /*w*/) {
  dump();
  return true;
}

bool HeadlessHost::Window::handleDismiss(const Words& /*w*/) {
  if (!state_.menu) return refuse("dismiss: no menu is open");
  state_.menu.reset();
  return true;
}

bool HeadlessHost::Window::handleAction(const Words& w) {
  // The number names one of the notification's actions and also the button it presses, which must
  // be visible and enabled.
  if (!state_.notification) return refuse("action: no notification shows");
  auto id = w.size() > 1 ? number(w[1]) : std::nullopt;
  const auto& actions = state_.notification->actions;
  if (!id || std::none_of(actions.begin(), actions.end(), [&](const MenuItem& a) { return a.commandId == *id; }))
    return refuse("action: the notification has no action " + std::string(w.size() > 1 ? w[1] : ""));
  auto* c = control(*id);
  if (!c || !c->visible || !c->enabled) return refuse("action: button " + std::to_string(*id) + " cannot be clicked now");
  events_.onCommand(*id);
  return true;
}

bool HeadlessHost::Window::handleClose(const Words& /*w*/) {
  events_.onClose();
  return true;
}

bool HeadlessHost::Window::handleMinimise(const Words& /*w*/) {
  // Only a template with a minimise box can be minimised; the flag is set before the dialog hears
  // of it.
  if (!template_.minimiseBox) return refuse("minimise: the window has no minimise box");
  state_.minimised = true;
  events_.onMinimised();
  return true;
}

bool HeadlessHost::Window::handleTick(const Words& w) {
  auto* clock = host_.options_.drivenClock;
  if (!clock) return refuse("tick: the real clock drives the timers");
  // No count means one step; "tick 0" or a count that is not a number is refused.
  int times = w.size() > 1 ? number(w[1]).value_or(0) : 1;
  if (times < 1) return refuse("tick: a count of 1 or more");
  for (int i = 0; i < times && !state_.ended; ++i) {
    // The check runs on every step, so a handler that stops the last timer ends the ticks with a
    // refusal after the steps already made.
    if (timers_.empty()) return refuse("tick: no timer runs");
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                  return a.second.nextDue() < b.second.nextDue();
                })->second.nextDue();
    // The driven clock jumps straight to the earliest due time, rounded up to whole milliseconds,
    // e.g. with timers due in 250 and 1000 ms one tick advances 250 ms and fires the first.
    auto step = std::chrono::ceil<std::chrono::milliseconds>(next - clock->now());
    clock->advance(step);
    fireDueTimers();
  }
  return true;
}

bool HeadlessHost::Window::handleClick(const Words& w) {
  auto id = w.size() > 1 ? number(w[1]) : std::nullopt;
  auto* c = id ? control(*id) : nullptr;
  if (!c || !isButton(c->kind)) return refuse("click: no button " + std::string(w.size() > 1 ? w[1] : ""));
  if (!c->visible) return refuse("click: control " + std::to_string(*id) + " is hidden");
  if (!c->enabled) return refuse("click: control " + std::to_string(*id) + " is disabled");
  events_.onCommand(*id);
  return true;
}

bool HeadlessHost::Window::handleKey(const Words& w) {
  // Only esc and enter are known keys.
  auto key = w.size() > 1 ? w[1] : "";
  if (key == "esc") {
    events_.onKey(DialogKey::Escape);
    return true;
  }
  if (key != "enter") return refuse("key: esc or enter");
  // The focus rests on no push button here: the dialog chooses the command.
  events_.onKey(DialogKey::Enter);
  return true;
}

bool HeadlessHost::Window::handleType(const Words& w) {
  auto id = w.size() > 1 ? number(w[1]) : std::nullopt;
  auto* c = id ? control(*id) : nullptr;
  if (!c || c->kind != ControlKind::AddressField)
    return refuse("type: no address field " + std::string(w.size() > 1 ? w[1] : ""));
  if (!c->visible || !c->enabled)
    return refuse("type: control " + std::to_string(*id) + " is hidden or disabled");
  std::string_view typed = w.size() > 2 ? w[2] : "";
  // Fields start at zero, so typing fewer parts, e.g. "1.2", leaves the last two at zero.
  AddressFields fields{};
  for (auto& field : fields) {
    auto dot = typed.find('.');
    if (!typedOctet(typed.substr(0, dot), field))
      return refuse("type: the field refuses \"" + std::string(typed.substr(0, dot)) + "\"");
    if (dot == std::string_view::npos) break;
    typed.remove_prefix(dot + 1);
    // A dot after the fourth part means a fifth, which is refused.
    if (&field == &fields.back()) return refuse("type: an address has four parts");
  }
  c->text = addressText(fields);
  return true;
}

bool HeadlessHost::Window::handleSystemMenu(const Words& w) {
  auto id = w.size() > 1 ? number(w[1]) : std::nullopt;
  const auto& items = template_.systemMenu;
  // The id must be an item of the template's system menu.
  bool listed = id && std::any_of(items.begin(), items.end(),
                                  [&](const auto& item) { return item.commandId == *id; });
  if (!listed)
    return refuse("sysmenu: the system menu has no item " + std::string(w.size() > 1 ? w[1] : ""));
  events_.onSystemCommand(*id);
  return true;
}

bool HeadlessHost::Window::handleAnswer(const Words& w) {
  auto what = w.size() > 1 ? w[1] : "";
  if (what != "yes" && what != "no") return refuse("answer: yes or no");
  // Answers queue in order for later questions from ask.
  host_.answers_.push_back(what == "yes");
  return true;
}

bool HeadlessHost::Window::handleIcon(const Words& w) {
  if (state_.icons.empty()) return refuse("icon: no icon is shown");
  // Without an id in the third word the first icon is clicked, e.g. "icon rclick 5" right-clicks
  // icon 5.
  int id = state_.icons.front().id;
  if (w.size() > 2) {
    auto given = number(w[2]);
    if (!given || findIcon(*given) == state_.icons.end()) return refuse("icon: no icon " + std::string(w[2]));
    id = *given;
  }
  auto what = w.size() > 1 ? w[1] : "";
  if (what == "dblclick") {
    events_.onIconClick(id, IconClick::Double);
  } else if (what == "click") {
    events_.onIconClick(id, IconClick::Left);
  } else if (what == "rclick") {
    events_.onIconClick(id, IconClick::Right);
  } else {
    return refuse("icon: dblclick, click or rclick");
  }
  return true;
}

bool HeadlessHost::Window::handlePick(const Words& w) {
  if (!state_.menu) return refuse("pick: no menu is open");
  auto id = w.size() > 1 ? number(w[1]) : std::nullopt;
  const auto& items = state_.menu->items;
  bool listed = id && std::any_of(items.begin(), items.end(),
                                  [&](const auto& item) { return item.commandId == *id; });
  if (!listed) return refuse("pick: the menu has no item " + std::string(w.size() > 1 ? w[1] : ""));
  // The menu closes before the command runs, so the command's handler may open a new one.
  state_.menu.reset();
  events_.onCommand(*id);
  return true;
}

void HeadlessHost::Window::dump() {
  paint();
  // Every line is written regardless of what was printed; printed_ stays, so the next flush still
  // compares with the last flush.
  for (const auto& line : differences(nullptr, state_)) write(line);
}

void HeadlessHost::Window::fireDueTimers() {
  // Due ids are collected before any handler runs, so a handler that sets or kills timers cannot
  // disturb the walk over timers_.
  std::vector<int> due;
  for (auto& [id, timer] : timers_)
    if (timer.fireIfDue()) due.push_back(id);
  // The dialog drops the ones a handler stopped before their turn.
  for (int id : due) events_.onTimerDue(id);
  flush();
}

int HeadlessHost::Window::loop() {
  flush();
  // With a driven clock timers fire only on tick, so the loop never waits for them.
  bool driven = host_.options_.drivenClock != nullptr;
  // A modal window over this one may read input first and leave lines for
  // this one: the input's state belongs to the host.
  int fd = host_.inputEnded_ ? -1 : host_.options_.inputFd;
  std::string& pending = host_.pending_;
  while (!state_.ended) {
    int timeout = -1;
    // On the real clock the wait ends at the earliest due time, and at zero when that time has
    // passed.
    if (!driven && !timers_.empty()) {
      auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                    return a.second.nextDue() < b.second.nextDue();
                  })->second.nextDue();
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - timerClock().now());
      timeout = static_cast<int>(std::max<long long>(0, wait.count()));
    }
    // Lines already queued, some perhaps read by a modal window over this one, are handled before
    // any more are read.
    if (auto queued = pending.find('\n'); queued != std::string::npos) {
      auto line = pending.substr(0, queued);
      pending.erase(0, queued + 1);
      handle(line);
      flush();
    } else if (fd < 0) {
      // No input left: only timers can act, and only on the real clock;
      // an end request cuts the wait short.
      if (driven || timeout < 0) {
        endDialog(-1);
        break;
      }
      if (watchedEndFd() < 0) {
        timerClock().sleepFor(std::chrono::milliseconds(timeout));
      } else {
        pollfd p{watchedEndFd(), POLLIN, 0};
        if (::poll(&p, 1, timeout) > 0) hearEndRequest();
      }
    } else {
      // A negative descriptor is left out by poll.
      pollfd p[2] = {{fd, POLLIN, 0}, {watchedEndFd(), POLLIN, 0}};
      int ready = ::poll(p, 2, timeout);
      // A failed poll other than an interrupt stops input for this window only.
      if (ready < 0 && errno != EINTR) fd = -1;
      if (ready > 0 && p[1].revents != 0) hearEndRequest();
      if (ready > 0 && p[0].revents != 0 && !state_.ended) {
        char buffer[4096];
        auto n = ::read(fd, buffer, sizeof buffer);
        // End of input or a read error ends input for the host, so a window below sees it too.
        if (n <= 0) {
          fd = -1;
          host_.inputEnded_ = true;
        } else {
          pending.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t nl;
        // Lines after the one that ended the window stay in pending for the window below.
        while (!state_.ended && (nl = pending.find('\n')) != std::string::npos) {
          auto line = pending.substr(0, nl);
          pending.erase(0, nl + 1);
          handle(line);
          flush();
        }
      }
    }
    if (!driven && !state_.ended) fireDueTimers();
  }
  flush();
  return state_.result;
}

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(options) {}

HeadlessHost::~HeadlessHost() = default;

std::unique_ptr<HostWindow> HeadlessHost::createWindow(const DialogTemplate& dialog,
                                                       WindowEvents& events) {
  // At most two windows stand at once: one, and a modal one over it; a third is refused.
  if (below_) return nullptr;
  auto window = std::make_unique<Window>(*this, dialog, events);
  window->below_ = window_;
  below_ = window_;
  window_ = window.get();
  return window;
}

ScreenMetrics HeadlessHost::screen() const {
  // The work area is the screen less the taskbar, 1920 by 1040.
  return {kScreen, kScreen.height, {0, 0, kScreen.width, kScreen.height - kTaskbarHeight}};
}

void HeadlessHost::show(const MessageBoxRequest& request) {
  const char* kind = iconWord(request.icon);
  // With a window the box becomes a message line on the output; without one it is reported
  // instead.
  if (window_) {
    window_->write(std::string("message ") + kind + " " + quote(request.caption) + " " +
                   quote(request.text));
    return;
  }
  reportBox(request);
}

bool HeadlessHost::ask(const MessageBoxRequest& request) {
  if (!window_) {
    // Without a window no one can answer: the box closes unanswered.
    reportQuestion(request);
    return false;
  }
  window_->write("message question " + quote(request.caption) + " " + quote(request.text));
  // Each question takes the oldest queued answer; with none queued the answer is no.
  bool yes = !answers_.empty() && answers_.front();
  if (!answers_.empty()) answers_.pop_front();
  window_->write(std::string("answered ") + (yes ? "yes" : "no"));
  return yes;
}

bool HeadlessHost::dispatch(std::string_view line) {
  if (!window_) return false;
  bool handled = window_->handle(line);
  // The handler may have destroyed the window, which hands window_ to the one below or to none, so
  // it is checked again.
  if (window_) window_->flush();
  return handled;
}

void HeadlessHost::flush() {
  if (window_) window_->flush();
}

const HeadlessState* HeadlessHost::state() const { return window_ ? &window_->state() : nullptr; }

std::unique_ptr<Host> makeProcessHeadlessHost() {
  class ProcessHeadlessHost final : public Host {
   public:
    ProcessHeadlessHost() {
      const char* ticks = std::getenv("QZ3317VT_UI_TICKS");
      HeadlessOptions options;
      options.inputFd = STDIN_FILENO;
      // Timers run on the process's own fake clock only when the environment variable reads
      // "driven"; input comes from standard input.
      if (ticks && std::string_view(ticks) == "driven") options.drivenClock = &clock_;
      host_ = std::make_unique<HeadlessHost>(options);
    }
    std::unique_ptr<HostWindow> createWindow(const DialogTemplate& d, WindowEvents& e) override {
      return host_->createWindow(d, e);
    }
    ScreenMetrics screen() const override { return host_->screen(); }
    void show(const MessageBoxRequest& request) override { host_->show(request); }
    bool ask(const MessageBoxRequest& request) override { return host_->ask(request); }

   private:
    // Declared before host_, so the clock outlives the host that may point to it.
    base::FakeClock clock_;
    std::unique_ptr<HeadlessHost> host_;
  };
  return std::make_unique<ProcessHeadlessHost>();
}

}  // namespace platform::ui
