// The quit confirmation of the running program, driven from outside by xdotool's synthetic
// keys on the private X server: Escape opens the panel, Tab reaches Quit, Return opens the
// dialog (its backdrop probed in a screen capture), Escape closes only the dialog; opened again,
// Tab, Tab and Return on the dialog's Quit end the program with status 0.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>

#include "desktop_fixture.h"

extern char** environ;

namespace qel_desktop::testing {
namespace {

// The test build playing the disc found in the data directory, ended with the test.
class Running {
 public:
  explicit Running(const std::string& known_discs) {
    std::vector<std::string> args{"env", "QEL_DESKTOP_TEST_DISCS=" + known_discs,
                                  QEL_DESKTOP_TEST_PROGRAM};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  // The exit status once the program has ended, looked at up to `tries` times a tenth of a
  // second apart; none while it still runs.
  std::optional<int> ended(long tries) {
    for (long i = 0; i < tries && !status_; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else {
        ::usleep(100'000);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

bool xdotool(const std::string& arguments) {
  const std::string command = "timeout " + std::to_string(qel_testkit::kPatience.count()) + " " +
                              shell_quoted(QEL_XDOTOOL) + " " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

using Rgb = std::array<int, 3>;

// The panel's background and the dialog's backdrop as the bridge blends them, each channel
// between its value over black and over white (the game's picture shows through both).
struct Range {
  Rgb low, high;
  bool holds(const Rgb& c) const {
    for (int k = 0; k < 3; ++k) {
      if (c[k] < low[k] - 2 || c[k] > high[k] + 2) return false;
    }
    return true;
  }
};

Range over(const Rgb& colour, double alpha, const Range& under) {
  Range out;
  for (int k = 0; k < 3; ++k) {
    out.low[k] = int(std::floor(colour[k] * alpha + under.low[k] * (1 - alpha)));
    out.high[k] = int(std::ceil(colour[k] * alpha + under.high[k] * (1 - alpha)));
  }
  return out;
}

const Range kPicture{{0, 0, 0}, {255, 255, 255}};
const Range kPanel = over({0x15, 0x17, 0x1C}, 0xF7 / 255.0, kPicture);
const Range kBackdrop = over({0x0A, 0x0B, 0x0E}, 0xB8 / 255.0, kPanel);

class QuitByXdotool : public DesktopTest {
 protected:
  // A screen pixel of the panel's body right of the dialog's card and below the section's
  // cards (the 640 x 560 panel centred in the 1280 x 800 window).
  std::optional<Rgb> probe() {
    auto screen = server_->capture_root();
    if (!screen || screen->width < 1280 || screen->height < 800) return std::nullopt;
    const std::uint8_t* p = &screen->rgba[(std::size_t{120 + 400} * screen->width + 320 + 600) * 4];
    return Rgb{p[0], p[1], p[2]};
  }
  // Whether the probed pixel comes into the range, captured again and again with a bound.
  ::testing::AssertionResult shows(const Range& range, const char* what) {
    std::optional<Rgb> last;
    const auto deadline = std::chrono::steady_clock::now() + qel_testkit::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      last = probe();
      if (last && range.holds(*last)) return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << what << " never showed";
    if (last)
      failure << ": the probe reads " << (*last)[0] << ", " << (*last)[1] << ", " << (*last)[2];
    return failure;
  }
  ::testing::AssertionResult keys(const std::string& names) {
    if (!xdotool("key --delay 50 " + names))
      return ::testing::AssertionFailure() << "xdotool key " << names << " failed";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(QuitByXdotool, EscapeTabReturnThenQuitInTheDialogEndsWithStatusZero) {
  write_disc(data_ / "discs" / "game.bin");
  Running running(known_[0] + ";" + known_[1]);
  ASSERT_TRUE(running.started());
  // The game's window, focused, so that XTEST's keys reach it.
  ASSERT_TRUE(xdotool("search --sync --onlyvisible --name 'Tessalune Ostravel' windowfocus --sync"))
      << "the window never appeared";
  ASSERT_FALSE(running.ended(1)) << "the program ended on its own";

  ASSERT_TRUE(keys("Escape"));
  ASSERT_TRUE(shows(kPanel, "the panel"));
  ASSERT_TRUE(keys("Tab Tab Return"));
  ASSERT_TRUE(shows(kBackdrop, "the dialog's backdrop"));

  ASSERT_TRUE(keys("Escape"));
  ASSERT_TRUE(shows(kPanel, "the panel without the dialog"));
  EXPECT_FALSE(running.ended(5)) << "Escape in the dialog ends nothing";

  ASSERT_TRUE(keys("Tab Tab Return"));
  ASSERT_TRUE(shows(kBackdrop, "the dialog's backdrop again"));
  ASSERT_TRUE(keys("Tab Tab Return"));
  EXPECT_EQ(running.ended(qel_testkit::kPatience.count() * 10), 0)
      << "Quit in the dialog ends the program with status 0";
}

}  // namespace
}  // namespace qel_desktop::testing
