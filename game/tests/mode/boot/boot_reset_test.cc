// The soft reset in the real runtime: holding the chord in a frame loop restarts the module at
// its boot, which waits for the chord to be released and runs to the mode switch again.
#include "boot_disc.h"
#include "boot_ids.h"
#include "qel_testkit/console_memory.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"

namespace boot_test {
namespace boot_reset_test {
namespace {

using u32 = std::uint32_t;

constexpr std::uint16_t kChordButtons = 0x0C09;  // Select, Start, L1, R1
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kEvents = cells::kEvents;

class RuntimeReset : public ::testing::Test {
 protected:
  void SetUp() override {
    auto result = disc.boot();
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
    set(kFrameLoop, 1);
    // Data of the executable the synthetic one lacks: the sound register window and the
    // bits of the second button byte that the button assignment remaps.
    set(game_globals::system_window_pointer, 0x1F801C00);
    for (u32 i = 0; i < 8; i += 2)
      set(game_globals::pad_button_bits + 2 * i, (1u << i) | (2u << i) << 16);
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  void set(u32 address, u32 value) { ASSERT_TRUE(runtime().memory().write_u32(address, value)); }
  u32 open_events(u32 event_class) {
    u32 n = 0;
    for (u32 e = 0; e < 16; ++e) {
      n += word(kEvents + 28 * e) == event_class && word(kEvents + 28 * e + 16) == 1;
    }
    return n;
  }
  // Runs frames until the condition holds; the number of frames run, or -1.
  template <class Done>
  int frames_until(Done done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      auto report = runtime().run_frame();
      EXPECT_TRUE(report.has_value()) << (report ? "" : report.error().message());
      if (!report) return -1;
      restarts += report->restarts.size();
      if (!report->restarts.empty()) asked = report->restarts.back();
      if (done()) return n;
    }
    return -1;
  }

  boot_disc::SyntheticDisc disc{qel_testkit::disc::TessaluneDisc::Tables::kInExecutable};
  std::optional<qel_game::boot::Booted> booted;
  std::size_t restarts = 0;
  std::optional<qel_core::runtime::Restart> asked;
};

TEST_F(RuntimeReset, TheChordRestartsTheModuleCleanlyAtItsBoot) {
  ASSERT_GT(frames_until([&] { return word(kModeSwitchArrivals) == 1; }, 400), 0);
  EXPECT_EQ(open_events(0xF0000009), 1u);
  EXPECT_EQ(open_events(0xF2000002), 1u);
  const u32 blanks = word(kVblankCount);

  auto& pad = runtime().services().pads.ports[0];
  pad.buttons = kChordButtons;
  ASSERT_GT(frames_until([&] { return restarts == 1; }, 5), 0);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->kind, 0u);
  EXPECT_EQ(asked->arg, 0u);
  // Still held: the new boot waits before its logo (longer than its logo would take) and does
  // not reset again.
  EXPECT_EQ(frames_until([] { return false; }, 150), -1);
  EXPECT_EQ(restarts, 1u);
  EXPECT_EQ(word(kModeSwitchArrivals), 1u);

  pad.buttons = 0;
  ASSERT_GT(frames_until([&] { return word(kModeSwitchArrivals) == 2; }, 400), 0);
  EXPECT_EQ(restarts, 1u);
  // The teardown closed what boot opens again: one transfer event and one sound tick event.
  EXPECT_EQ(open_events(0xF0000009), 1u);
  EXPECT_EQ(open_events(0xF2000002), 1u);
  // The one-time callback reset did not repeat: the vertical-blank count went on.
  EXPECT_GT(word(kVblankCount), blanks);
}

}  // namespace
}  // namespace boot_reset_test
}  // namespace boot_test
