// The menu mode end to end: the game program booted from a synthetic disc through the real
// runtime, GPU device and CD drive reaches the kernel menu, whose choice enters mode 5 through
// the mode switch; the pad picks the member change screen on the debug selection, its program
// lands at 0x801C5000, the screen's main (a double) runs while the reservation keeps that area,
// and the close frees the menu's blocks and enters the kernel menu again through dispatcher 9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "menu/global_addresses.h"
#include "menu_program_ids.h"
#include "mode/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/text_tables.h"
#include "system/global_addresses.h"
#include "tests/mode/boot/boot_disc.h"
#include "tests/shared/host/heap_blocks.h"

namespace menu_program_test {
namespace {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
constexpr u32 kMenuModeEntry = 0x8001C634;
constexpr u32 kKernelMenu = 0, kMenu = 5, kMovie = 6;
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kKernelMenuFrameCount = game_globals::mode_kernel_menu_frame_count;
constexpr u32 kConsoleCharOutput = game_globals::console_char_output;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kButtonBits = game_globals::pad_button_bits;
constexpr u32 kWidthLimits = game_globals::gpu_width_limits;
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;
constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer;
constexpr u32 kDiscModeWord = 0x8004FB40;
constexpr u32 kConsoleDrawChar = 0x800370DC;
constexpr u32 kScreenNames = game_globals::menu_state_screen_names;
constexpr u32 kNamesText = 0x8004FB00;
constexpr u32 kStateCurrent = game_globals::menu_state_current;
constexpr u32 kScreen = game_globals::menu_state_screen;
constexpr u32 kScreenParameter = game_globals::menu_state_screen_parameter;
constexpr u32 kDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kResourceFile = game_globals::menu_state_resource_file;
constexpr u32 kScreenProgram = game_globals::menu_screen_program;
constexpr u32 kGold = game_globals::game_data + 6436;
constexpr u32 kGameDataBytes = 9048;
// Raw pad bits: the game reads them with their bytes swapped.
constexpr std::uint16_t kPadRight = 0x0020, kPadCircle = 0x2000;

using boot_disc::words;

// Resident modes: the kernel menu for the boot's first mode and the default one, the menu
// mode for mode 5.
Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

Bytes screen_names() {
  Bytes out = words({kNamesText, kNamesText + 8, kNamesText + 16, kNamesText + 24, kNamesText + 32,
                     kNamesText + 40, kNamesText + 48});
  return out;
}
Bytes names_text() {
  Bytes out(56, 0);
  const char* names[] = {"MAIN", "MEMBER", "FIELD", "NAME", "ISHOP", "GSHOP", "DISC"};
  for (u32 i = 0; i < 7; i++)
    std::copy(names[i], names[i] + std::strlen(names[i]), out.begin() + 8 * i);
  return out;
}

// A new game's data with every name empty.
Bytes initial_game_data() {
  Bytes data(kGameDataBytes, 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  return data;
}

Bytes program(u32 screen) { return boot_disc::kit::pattern(0x1800 + 0x100 * screen, 40 + screen); }
const Bytes kResource = boot_disc::kit::pattern(0x2345, 7);

boot_disc::DiscExtras menu_disc() {
  boot_disc::DiscExtras extras;
  extras.executable = {{kModeTable + 16 * kKernelMenu, resident_mode(kKernelMenuEntry)},
                       {kModeTable + 16 * kMenu, resident_mode(kMenuModeEntry)},
                       {kModeTable + 16 * kMovie, resident_mode(kKernelMenuEntry)},
                       {kScreenNames, screen_names()},
                       {kNamesText, names_text()},
                       {kConsoleCharOutput, words({kConsoleDrawChar})},
                       // The graphics library's terminating packet, where ordering tables end.
                       {kOtEnd, words({0x00FFFFFF})},
                       // Its transfer limits by GPU type, and the disc mode in which the debug
                       // selection draws no text (the last drawing mode is then its own).
                       {kWidthLimits, words({1024, 1024, 1024, 1024, 1024})},
                       {kHeightLimits, words({512, 512, 512, 512, 512})},
                       {kDiscModePointer, words({kDiscModeWord})},
                       {kDiscModeWord, words({0xFFFFFFFF})},
                       // The button assignment's bits of the second button byte, each its own.
                       {kButtonBits, words({0x00020001, 0x00080004, 0x00200010, 0x00800040})},
                       // The menu mode starts out as a mode entry until a field calls it.
                       {kDebugStart, {1}}};
  // Directory 16: the resource file, two files the menu mode leaves alone, the new game's data
  // (file 3) and the screens' programs (files 5 to 11).
  std::vector<Bytes> menu_files = {kResource, Bytes(16, 2), initial_game_data(), Bytes(16, 4)};
  for (u32 s = 0; s < 7; s++) menu_files.push_back(program(s));
  extras.directories = {{16, menu_files}};
  // The font and the system text boot unpacks.
  extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                     {7, qel_testkit::lzss::pack(qel_testkit::text::system_text({}))}};
  return extras;
}

class MenuModeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    auto result = disc.boot();
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  std::uint8_t byte(u32 address) { return bytes(address, 1)[0]; }
  void set(u32 address, u32 value) { ASSERT_TRUE(runtime().memory().write_u32(address, value)); }
  Bytes bytes(u32 address, std::size_t size) {
    Bytes out(size);
    EXPECT_TRUE(runtime().memory().read(address, out));
    return out;
  }
  std::vector<u32> used_blocks() { return heap_test::used_blocks(runtime().memory()); }
  void press(std::uint16_t buttons) { runtime().services().pads.ports[0].buttons = buttons; }

  // Runs frames until the condition holds; the number of frames run, or -1.
  template <class Done>
  int frames_until(Done done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      auto report = runtime().run_frame();
      EXPECT_TRUE(report.has_value()) << (report ? "" : report.error().message());
      if (!report) return -1;
      restarts.insert(restarts.end(), report->restarts.begin(), report->restarts.end());
      if (done()) return n;
    }
    return -1;
  }
  // One frame with the buttons held, then a few without.
  void tap(std::uint16_t buttons) {
    press(buttons);
    frames_until([] { return false; }, 1);
    press(0);
    frames_until([] { return false; }, 3);
  }
  bool in_mode(u32 mode) { return runtime().services().mode == mode; }

  boot_disc::SyntheticDisc disc{qel_testkit::disc::TessaluneDisc::Tables::kInExecutable,
                                menu_disc()};
  std::optional<qel_game::boot::Booted> booted;
  std::vector<qel_core::runtime::Restart> restarts;
};

TEST_F(MenuModeEndToEnd, TheKernelMenuEntersTheMenuModeWhichRunsTheChosenScreenAndLeaves) {
  // The boot's first mode runs the kernel menu; its line 4 starts mode 5.
  ASSERT_GT(frames_until([&] { return in_mode(kMovie) && word(kKernelMenuRunning) == 1; }, 800), 0);
  set(kKernelMenuCursor, 4);
  press(kPadCircle);
  ASSERT_GT(frames_until([&] { return in_mode(kMenu); }, 20), 0);
  press(0);
  ASSERT_GT(frames_until([&] { return word(kStateCurrent) != 0; }, 20), 0);
  // The debug selection draws no text in this disc mode, yet the pad chooses: right, circle.
  frames_until([] { return false; }, 3);
  tap(kPadRight);
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return word(kScreenArrivals) == 1; }, 60), 0);

  // The screen runs: its program read to its area, byte for byte, the area kept for it.
  EXPECT_EQ(byte(kScreen), 1u);
  EXPECT_EQ(byte(kScreenParameter), 0u);
  EXPECT_EQ(word(kGold), 999'999'999u);
  EXPECT_EQ(bytes(kScreenProgram, program(1).size()), program(1));
  EXPECT_EQ(bytes(word(kResourceFile), kResource.size()), kResource);
  EXPECT_LE(word(kProbeBlock) + kProbeBytes, kScreenProgram);
  const std::vector<u32> while_running = used_blocks();

  // The display as the selection's last frame left it: one buffer drawn while the other is
  // shown, dithered; both drawing areas cleared to black, the kernel menu's blue left below
  // them (its second buffer reaches down to line 463).
  const auto& core = gpu().core();
  EXPECT_FALSE(core.display_disabled);
  EXPECT_NE(core.draw_mode & 0x200, 0u) << "dithering";
  struct Buffer {
    u32 display_start, top_left, bottom_right, offset;
  };
  auto point = [](u32 x, u32 y) { return x | y << 10; };
  const Buffer buffers[] = {{point(0, 224), point(0, 0), point(319, 223), 0},
                            {point(0, 0), point(0, 224), point(319, 447), 224u << 11}};
  const Buffer& shown = core.display_start == 0 ? buffers[1] : buffers[0];
  EXPECT_EQ(core.display_start, shown.display_start);
  EXPECT_EQ(core.area_top_left, shown.top_left);
  EXPECT_EQ(core.area_bottom_right, shown.bottom_right);
  EXPECT_EQ(core.drawing_offset, shown.offset);
  const auto vram = gpu().vram();
  auto pixel = [&](u32 x, u32 y) { return vram[1024 * y + x]; };
  for (u32 y : {0u, 100u, 223u, 224u, 300u, 447u}) EXPECT_EQ(pixel(300, y), 0u) << y;
  for (u32 y : {448u, 463u}) EXPECT_EQ(pixel(300, y), 0x1000u) << y;

  // The close: the screen freed MenuState and the resource file, the menu mode its program's
  // reservation and marker; then the mode switch enters the kernel menu through dispatcher 9.
  const u32 state = word(kStateCurrent);
  const u32 resource = word(kResourceFile);
  const u32 kernel_frames = word(kKernelMenuFrameCount);
  restarts.clear();
  set(kRelease, 1);
  ASSERT_GT(frames_until([&] { return !restarts.empty(); }, 20), 0);
  EXPECT_EQ(word(kScreenLeft), 1u);
  EXPECT_EQ(byte(kDebugStart), 1u);
  std::vector<u32> freed;
  const std::vector<u32> after = used_blocks();
  for (u32 b : while_running) {
    if (std::find(after.begin(), after.end(), b) == after.end()) freed.push_back(b);
  }
  EXPECT_EQ(freed.size(), 4u);
  for (u32 b : {state, resource}) EXPECT_NE(std::find(freed.begin(), freed.end(), b), freed.end());
  EXPECT_TRUE(std::any_of(freed.begin(), freed.end(), [](u32 b) {
    return b <= kScreenProgram && b + 0x100 > kScreenProgram;
  })) << "the program's reservation";
  ASSERT_GT(
      frames_until(
          [&] { return in_mode(kKernelMenu) && word(kKernelMenuFrameCount) > kernel_frames; }, 20),
      0);
  EXPECT_EQ(restarts.front(), (qel_core::runtime::Restart{1, 0}));
}

}  // namespace
}  // namespace menu_program_test
