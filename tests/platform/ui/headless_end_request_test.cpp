// The end request on the headless host: a descriptor it watches beside its
// input and its timers; once it is readable the dialog hears it, once, and
// by default the modal run ends as after a quit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "base/fake_clock.h"
#include "base/unique_fd.h"
#include "ui/dialog.h"
#include "ui/headless_host.h"

namespace platform::ui {
namespace {

const DialogTemplate kDialog{3, "End", {60, 30}, "MS Shell Dlg", 8, false, false, {}, {}};

// A dialog with one long timer that ends the run with 7 when it fires.
class Ending : public Dialog {
 public:
  Ending(Host& host, std::chrono::milliseconds period) : Dialog(kDialog, host), period_(period) {}
  int requests = 0;
  bool quitOnRequest = true;

 protected:
  void onInitDialog() override { setTimer(1, period_); }
  void onTimer(int) override { endDialog(7); }
  void onEndRequested() override {
    ++requests;
    if (quitOnRequest) Dialog::onEndRequested();
  }

 private:
  std::chrono::milliseconds period_;
};

struct Pipe {
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read.reset(ends[0]);
    write.reset(ends[1]);
  }
  void signal() { EXPECT_EQ(::write(write.get(), "x", 1), 1); }
  base::UniqueFd read;
  base::UniqueFd write;
};

TEST(HeadlessEndRequest, EndsTheRunWhileTheInputStaysOpen) {
  Pipe input, end;
  base::FakeClock clock;
  std::ostringstream out;
  HeadlessHost host{{input.read.get(), &out, nullptr, &clock}};
  Ending dialog(host, std::chrono::hours(1));
  dialog.watchEndRequest(end.read.get());
  end.signal();
  EXPECT_EQ(dialog.doModal(), -1);
  EXPECT_EQ(dialog.requests, 1);
  EXPECT_NE(out.str().find("end -1\n"), std::string::npos) << out.str();
}

TEST(HeadlessEndRequest, CutsTheWaitForTheNextTimerShortWithoutInput) {
  Pipe end;
  std::ostringstream out;
  // Real-clock timers and no input, as a monitor started by the driver
  // runs: the loop waits for the timer, which would end the run with 7.
  HeadlessHost host{{-1, &out, nullptr, nullptr}};
  Ending dialog(host, std::chrono::seconds(3));
  dialog.watchEndRequest(end.read.get());
  end.signal();
  EXPECT_EQ(dialog.doModal(), -1) << "the end request, not the timer, ended the run";
}

TEST(HeadlessEndRequest, IsHeardOnceThoughTheDescriptorStaysReadable) {
  Pipe input, end;
  base::FakeClock clock;
  std::ostringstream out;
  HeadlessHost host{{input.read.get(), &out, nullptr, &clock}};
  Ending dialog(host, std::chrono::hours(1));
  dialog.quitOnRequest = false;
  dialog.watchEndRequest(end.read.get());
  end.signal();
  ASSERT_EQ(::write(input.write.get(), "sync a\nsync b\n", 14), 14);
  input.write.reset();
  // The input's end ends a driven run.
  EXPECT_EQ(dialog.doModal(), -1);
  EXPECT_EQ(dialog.requests, 1);
  EXPECT_NE(out.str().find("sync b\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace platform::ui
