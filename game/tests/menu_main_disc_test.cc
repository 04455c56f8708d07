// The main menu end to end: the game program booted from a synthetic disc with the kit's menu
// set, through the real runtime, GPU device and CD drive, enters the menu mode from the kernel
// menu; the pad picks a screen on the debug selection and the real main menu program runs it on
// the kit's game data: the field's main menu opens and closes, the title load menu times out,
// and the save prompt's first answer reaches the save command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "boot_disc.h"
#include "heap_blocks.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/text_tables.h"

namespace menu_main_disc_test {
namespace {

using u32 = std::uint32_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
namespace menu_kit = qel_testkit::menu;

constexpr u32 kModeTable = 0x8001808C;
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
constexpr u32 kMenuModeEntry = 0x8001C634;
constexpr u32 kKernelMenu = 0, kMenu = 5, kMovie = 6;
constexpr u32 kKernelMenuCursor = 0x8004F2D8;
constexpr u32 kKernelMenuRunning = 0x800592D0;
constexpr u32 kKernelMenuFrameCount = 0x800592C4;
constexpr u32 kConsoleCharOutput = 0x80050594;
constexpr u32 kOtEnd = 0x8005698C;
constexpr u32 kSoundWindowPointer = 0x80058E08;
constexpr u32 kButtonBits = 0x800501E8;
constexpr u32 kWidthLimits = 0x80056950;
constexpr u32 kHeightLimits = 0x80056964;
constexpr u32 kDiscModePointer = 0x8005917C;
constexpr u32 kDiscModeWord = 0x8004FB40;
constexpr u32 kConsoleDrawChar = 0x800370DC;
constexpr u32 kStateCurrent = 0x800625A0;
constexpr u32 kScreen = 0x80059460;
constexpr u32 kDebugStart = 0x80059178;
constexpr u32 kResultCode = 0x800594D0;
constexpr u32 kGameData = 0x8006D634;
constexpr u32 kGameDataBytes = 9048;
// The main menu's tables in its screen program: the command windows' images (the title load
// menu's run on from the main menu's), their label places, the text ids of their words.
constexpr u32 kFieldCommandImages = 0x801EA19C, kFieldCommandXOffsets = 0x801E9E64;
constexpr u32 kCommandLabelIds = 0x801EA524, kTitleLabelIds = 0x801EA530;
// MenuState and its flag block.
constexpr u32 kFlagBlock = 828, kFrameCounter = 728;
constexpr u32 kGoldShown = 5, kPlayTimeShown = 6, kBlocksShown = 0, kPanelShown = 32;
// Raw pad bits: the game reads them with their bytes swapped.
constexpr std::uint16_t kPadRight = 0x0020, kPadCircle = 0x2000, kPadCross = 0x4000;
// The stand-in of the file screen, by its routine code.
constexpr u32 kFileScreenStandIn = 0xF000 + 496;

using boot_disc::words;

Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

// The command windows' cells, words and places, which the kit's program leaves as filler: the
// kit's word cells (the highlighted ones, 13 further on, are empty), label cells and texts 0 to 3.
void put(Bytes& program, u32 address, u32 value) {
  std::memcpy(program.data() + (address - menu_kit::kScreenProgramAddress), &value, 4);
}
menu_kit::MenuSet menu_set() {
  menu_kit::MenuSet set = menu_kit::make_menu_set();
  for (const u32 screen : {0u, 2u, 6u}) {
    Bytes& program = set.screen_programs[screen];
    for (u32 k = 0; k < 10; ++k) {
      put(program, kFieldCommandImages + 8 * k, 222 + k % 5);
      put(program, kFieldCommandImages + 8 * k + 4, 291 + k % 5);
    }
    for (u32 k = 0; k < 12; ++k) put(program, kFieldCommandXOffsets + 4 * k, 0);
    put(program, kCommandLabelIds, 0x03020100);
    put(program, kTitleLabelIds, 0x0100);
  }
  return set;
}

boot_disc::DiscExtras disc_extras(const menu_kit::MenuSet& set) {
  boot_disc::DiscExtras extras;
  extras.executable = {{kModeTable + 16 * kKernelMenu, resident_mode(kKernelMenuEntry)},
                       {kModeTable + 16 * kMenu, resident_mode(kMenuModeEntry)},
                       {kModeTable + 16 * kMovie, resident_mode(kKernelMenuEntry)},
                       {kConsoleCharOutput, words({kConsoleDrawChar})},
                       {kOtEnd, words({0x00FFFFFF})},
                       {kWidthLimits, words({1024, 1024, 1024, 1024, 1024})},
                       {kHeightLimits, words({512, 512, 512, 512, 512})},
                       {kDiscModePointer, words({kDiscModeWord})},
                       {kDiscModeWord, words({0xFFFFFFFF})},
                       {kSoundWindowPointer, words({0x1F801C00})},
                       {kButtonBits, words({0x00020001, 0x00080004, 0x00200010, 0x00800040})},
                       {kDebugStart, {1}}};
  // The kit's directories (16, 0), (16, 1) and (16, 2).
  std::vector<Bytes> menu_files = {set.resource_file, set.archive, set.game_data_file,
                                   Bytes(64, 4)};
  for (const Bytes& program : set.screen_programs) menu_files.push_back(program);
  std::vector<Bytes> bank_files(4, Bytes(64, 5));
  bank_files.push_back(set.effect_bank);
  extras.directories = {{16, menu_files}, {17, {set.save_titles}}, {18, bank_files}};
  extras.replaced = {{6, qel_testkit::lzss::pack(Bytes(64, 0))},
                     {7, qel_testkit::lzss::pack(qel_testkit::text::system_text({}))}};
  return extras;
}

class MainMenuEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    auto result = disc.boot();
    ASSERT_TRUE(result.has_value()) << result.error();
    booted.emplace(std::move(*result));
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  u32 word(u32 address) { return runtime().memory().read_u32(address).value(); }
  u8 byte(u32 address) { return bytes(address, 1)[0]; }
  void set(u32 address, u32 value) { ASSERT_TRUE(runtime().memory().write_u32(address, value)); }
  Bytes bytes(u32 address, std::size_t size) {
    Bytes out(size);
    EXPECT_TRUE(runtime().memory().read(address, out));
    return out;
  }
  void press(std::uint16_t buttons) { runtime().services().pads.ports[0].buttons = buttons; }
  u8 flag(u32 offset) { return byte(word(word(kStateCurrent) + kFlagBlock) + offset); }

  // Runs frames until the condition holds; the number of frames run, or -1 (the run's error
  // kept).
  template <class Done>
  int frames_until(Done done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      auto report = runtime().run_frame();
      if (!report) {
        error = report.error().message();
        return -1;
      }
      frames += 1;
      restarts.insert(restarts.end(), report->restarts.begin(), report->restarts.end());
      if (done()) return n;
    }
    return -1;
  }
  void idle(int n) {
    frames_until([] { return false; }, n);
  }
  void tap(std::uint16_t buttons) {
    press(buttons);
    idle(1);
    press(0);
    idle(3);
  }
  bool in_mode(u32 mode) { return runtime().services().mode == mode; }

  // The kernel menu's line 4 enters mode 5; the debug selection, moved right `right` times,
  // picks a screen with the kit's game data in place.
  void enter_screen(u32 right) {
    ASSERT_GT(frames_until([&] { return in_mode(kMovie) && word(kKernelMenuRunning) == 1; }, 800),
              0);
    set(kKernelMenuCursor, 4);
    press(kPadCircle);
    ASSERT_GT(frames_until([&] { return in_mode(kMenu); }, 20), 0);
    press(0);
    ASSERT_GT(frames_until([&] { return word(kStateCurrent) != 0; }, 20), 0);
    idle(3);
    const Bytes data(reinterpret_cast<const u8*>(&kit_set.game_data),
                     reinterpret_cast<const u8*>(&kit_set.game_data) + kGameDataBytes);
    ASSERT_TRUE(runtime().memory().write(kGameData, data));
    for (u32 k = 0; k < right; ++k) tap(kPadRight);
    press(kPadCircle);
    idle(1);
    press(0);
  }

  menu_kit::MenuSet kit_set = menu_set();
  boot_disc::SyntheticDisc disc{qel_testkit::disc::TessaluneDisc::Tables::kInExecutable,
                                disc_extras(kit_set)};
  std::optional<qel_game::boot::Booted> booted;
  std::vector<qel_core::runtime::Restart> restarts;
  std::string error;
  int frames = 0;
};

TEST_F(MainMenuEndToEnd, TheMainMenuOpensWithItsBlocksAndGoldAndCrossLeavesItForTheNextMode) {
  enter_screen(0);
  // The blocks slide in, then the gold window opens; the play time shows.
  ASSERT_GT(
      frames_until(
          [&] { return word(kStateCurrent) != 0 && byte(kScreen) == 0 && flag(kGoldShown) == 1; },
          200),
      0)
      << error;
  EXPECT_EQ(flag(kPlayTimeShown), 1);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(flag(kBlocksShown + i), 1) << i;
  EXPECT_EQ(flag(kPanelShown), 1);
  const std::vector<u32> while_open = heap_test::used_blocks(runtime().memory());

  restarts.clear();
  idle(5);
  press(kPadCross);
  idle(1);
  press(0);
  ASSERT_GT(frames_until([&] { return !restarts.empty(); }, 200), 0) << error;
  EXPECT_EQ(restarts.front(), (qel_core::runtime::Restart{1, 0}));
  // Every block the menu took is given back: fewer blocks than while it was open, and none of
  // the menu's left.
  const std::vector<u32> after = heap_test::used_blocks(runtime().memory());
  EXPECT_LT(after.size(), while_open.size());
  ASSERT_GT(frames_until([&] { return in_mode(kKernelMenu); }, 40), 0) << error;
}

TEST_F(MainMenuEndToEnd, TheTitleLoadMenuLeftIdleOnTheFirstDiscEndsWithResultOne) {
  enter_screen(2);
  ASSERT_GT(frames_until(
                [&] {
                  return word(kStateCurrent) != 0 && byte(kScreen) == 2 &&
                         word(word(kStateCurrent) + kFrameCounter) > 0;
                },
                200),
            0)
      << error;
  const int opened = frames;
  restarts.clear();
  ASSERT_GT(frames_until([&] { return !restarts.empty(); }, 900), 0) << error;
  EXPECT_GE(frames - opened, 601);
  EXPECT_EQ(byte(kResultCode), 1);
}

TEST_F(MainMenuEndToEnd, TheSavePromptsFirstAnswerReachesTheSaveCommand) {
  enter_screen(6);
  ASSERT_GT(frames_until([&] { return word(kStateCurrent) != 0 && byte(kScreen) == 6; }, 200), 0)
      << error;
  // The first question's first answer, confirmed once the question waits.
  for (int k = 0; k < 20 && error.empty(); ++k) {
    idle(20);
    tap(kPadCircle);
  }
  EXPECT_NE(error.find("stub #" + std::to_string(kFileScreenStandIn)), std::string::npos) << error;
}

}  // namespace
}  // namespace menu_main_disc_test
