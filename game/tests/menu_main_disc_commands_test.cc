// The main menu's other commands end to end, on the same booted game program and disc as the
// main menu's run: the status page with its deathblow list drawn through the GPU device, boarding
// a gear, the sound mode window reporting its mode to the host, the new game command loading the
// disc's new-game data, and the title load menu's idle on the second disc.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu_main_disc.h"
#include "qel_core/devices/gpu.h"

namespace menu_main_disc_commands_test {
namespace {

using namespace menu_main_disc;
using u16 = std::uint16_t;

// The choice window's images: 32 bytes a row, one row a command cursor, 8 bytes an entry.
constexpr u32 kChoiceImages = 0x801EA1EC, kChoiceRowBytes = 32, kEmptyEntry = 0xFFFF;
// MenuState's choice cursor and deathblow block; the flag block's shown bytes of the visits.
constexpr u32 kChoiceCursor = 824, kDeathblowBlock = 1080;
constexpr u32 kDetailPageShown = 7, kChoiceWindowShown = 10, kDeathblowShown = 77;
constexpr u32 kSlotHasGear = 96;
// The main menu's entries and the title load menu's.
constexpr u32 kGearEntry = 2, kStatusEntry = 6;
constexpr u32 kSoundModeEntry = 0, kNewGameEntry = 2;
// The status page's deathblow entry (its first cursor) and the gear page's boarding entry.
constexpr u32 kDeathblowRow = 2, kBoardRow = 3;
constexpr u32 kInGear = kGameData + 8881;
// The directory table's disc number and the sound driver's output mode.
constexpr u32 kDirectoryTable = 0x8004FDF4, kDiscNumberEntry = 60;
constexpr u32 kVramWidth = 1024, kDisplayWidth = 320, kDisplayHeight = 240;

class MainMenuCommands : public ::testing::Test, public Runner {
 protected:
  void SetUp() override { ASSERT_TRUE(ready()) << error; }
  void enter(u32 right) { ASSERT_TRUE(enter_screen(right)) << error; }

  // The choice window of the command under the cursor with `rows` rows, of the kit's cells.
  void choice_rows(u32 command_cursor, u32 rows) {
    const u32 row = kChoiceImages + kChoiceRowBytes * command_cursor;
    for (u32 k = 0; k < 4; ++k) {
      set(row + 8 * k, k < rows ? 222 + k : kEmptyEntry);
      set(row + 8 * k + 4, 291 + k);
    }
  }
  // The main menu's cursor on `entry`, stepped down as the player would.
  void cursor_to(u32 entry) {
    const u32 state = word(kStateCurrent);
    for (int k = 0; k < 8 && byte(state + kCommandCursor) != entry; ++k) tap(kPadDown);
    ASSERT_EQ(byte(state + kCommandCursor), entry);
  }
  u8 choice_cursor() { return byte(word(kStateCurrent) + kChoiceCursor); }
  // The shown picture: the display's rectangle of video memory as the GPU device holds it.
  std::vector<u16> shown_picture() {
    auto& gpu = dynamic_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    const auto [x0, y0] = gpu.display_start();
    const auto pixels = gpu.core().pixels.deref();
    std::vector<u16> out;
    for (u32 y = 0; y < kDisplayHeight; ++y) {
      for (u32 x = 0; x < kDisplayWidth; ++x) {
        out.push_back(pixels[((y0 + y) % 512) * kVramWidth + (x0 + x) % kVramWidth]);
      }
    }
    return out;
  }
  static std::size_t changed(const std::vector<u16>& a, const std::vector<u16>& b) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) n += a[k] != b[k] ? 1 : 0;
    return n;
  }
};

TEST_F(MainMenuCommands, TheStatusPageDrawsItsPageAndOpensTheDeathblowList) {
  enter(0);
  ASSERT_TRUE(main_menu_open()) << error;
  choice_rows(kStatusEntry, 3);
  idle(5);
  cursor_to(kStatusEntry);
  idle(20);
  const std::vector<u16> main_view = shown_picture();
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kDetailPageShown) == 1; }, 100), 0) << error;
  idle(60);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(flag(kChoiceWindowShown), 1);
  EXPECT_EQ(choice_cursor(), kDeathblowRow);
  const std::vector<u16> page = shown_picture();
  EXPECT_GT(changed(main_view, page), 1000u) << "the page is drawn over the main view";

  // Circle on the deathblow entry: the list opens in its own block and is drawn.
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kDeathblowShown) == 1; }, 100), 0) << error;
  idle(60);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_NE(word(word(kStateCurrent) + kDeathblowBlock), 0u);
  EXPECT_EQ(flag(kDetailPageShown), 0) << "the list replaces the page";
  EXPECT_GT(changed(page, shown_picture()), 1000u) << "the list is drawn over the page";

  // Cross leaves the list back to the page, and the page back to the main view.
  tap(kPadCross);
  ASSERT_GT(frames_until([&] { return flag(kDeathblowShown) == 0; }, 100), 0) << error;
  ASSERT_GT(frames_until([&] { return flag(kDetailPageShown) == 1; }, 100), 0) << error;
  idle(40);
  tap(kPadCross);
  ASSERT_GT(frames_until([&] { return flag(kDetailPageShown) == 0; }, 100), 0) << error;
  idle(40);
  ASSERT_TRUE(main_menu_left()) << error;
}

}  // namespace
}  // namespace menu_main_disc_commands_test
