// The main menu's other commands end to end, on the same booted game program and disc as the
// main menu's run: the status page drawn for its member and its deathblow list drawn through the
// GPU device, boarding a gear, the sound mode window reporting its mode to the host, the new game
// command loading the disc's new-game data, and the title load menu's idle on the second disc.
// The kit's program leaves the windows' tables these visits read as filler; each visit writes
// them in memory once the menu is open.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu/global_addresses.h"
#include "menu_main_disc.h"
#include "qel_core/devices/gpu.h"
#include "qel_testkit/slice/screen_text.h"
#include "system/global_addresses.h"

namespace menu_main_disc_commands_test {
namespace {

using namespace menu_main_disc;
using u16 = std::uint16_t;

// The choice window's images: 32 bytes a row, one row a command cursor, 8 bytes an entry.
constexpr u32 kChoiceImages = game_globals::menu_choice_window_images, kChoiceRowBytes = 32,
              kEmptyEntry = 0xFFFF;
// MenuState's choice cursor and deathblow block; the flag block's shown bytes of the visits.
constexpr u32 kChoiceCursor = 824, kDeathblowBlock = 1080, kPageBlock = 856;
constexpr u32 kDetailPageShown = 7, kChoiceWindowShown = 10, kDeathblowShown = 77;
constexpr u32 kSlotHasGear = 96;
// The main menu's entries and the title load menu's.
constexpr u32 kGearEntry = 2, kStatusEntry = 6;
constexpr u32 kSoundModeEntry = 0, kNewGameEntry = 2;
// The status page's deathblow entry (its first cursor) and the gear page's boarding entry.
constexpr u32 kDeathblowRow = 2, kBoardRow = 3;
constexpr u32 kInGear = kGameData + 8881;
// The gear and sound mode windows' word ids and places.
constexpr u32 kGearCommandLabelIds = game_globals::menu_gear_command_label_ids,
              kGearCommandLabelXOffsets = game_globals::menu_gear_command_label_x_offsets;
constexpr u32 kSoundModeLabelIds = game_globals::menu_sound_mode_label_ids,
              kSoundModeLabelXOffsets = game_globals::menu_sound_mode_label_x_offsets;
constexpr u32 kStatNameImages = game_globals::menu_stat_name_images;
constexpr u32 kPagePositions = game_globals::menu_detail_level_x,
              kPagePartImages = game_globals::menu_detail_part_images,
              kPageTabImages = game_globals::menu_detail_tab_images;
// GameData's names at its start: 31 of 20 bytes.
constexpr u32 kNameBytes = 31 * 20;
// The directory table's disc number and the sound driver's output mode.
constexpr u32 kDirectoryTable = game_globals::cd_directory_table, kDiscNumberEntry = 60;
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
  // The gear and sound mode windows' words, which the kit's program leaves as filler: texts 0
  // to 3 at no offset.
  void window_words() {
    for (u32 k = 0; k < 3; ++k) set(kGearCommandLabelIds + 4 * k, 0x03020100);
    set(kSoundModeLabelIds, 0x03020100);
    for (u32 k = 0; k < 16; ++k) set(kGearCommandLabelXOffsets + 4 * k, 0);
    for (u32 k = 0; k < 4; ++k) set(kSoundModeLabelXOffsets + 4 * k, 0);
  }
  // The detail page's places and cells, filler in the kit: its figures down the right half, the
  // name (place 11) above them, no part images, the kit's command cells for the two tabs.
  static constexpr u32 kNamePlace = 11, kNameWidth = 72, kNameHeight = 13;
  static u32 page_x(u32 p) { return p == kNamePlace ? 160 : 160 + 12 * p; }
  static u32 page_y(u32 p) { return p == kNamePlace ? 84 : 100 + 8 * p; }
  void detail_tables() {
    for (u32 p = 0; p < 12; ++p) {
      set(kPagePositions + 8 * p, page_x(p));
      set(kPagePositions + 8 * p + 4, page_y(p));
    }
    for (u32 k = 0; k < 48; ++k) set(kPagePartImages + 4 * k, kEmptyEntry);
    set(kPageTabImages, 222);
    set(kPageTabImages + 4, 223);
  }
  // The gear page's stat names, filler in the kit: the member page's cells again.
  void gear_stat_names() {
    for (u32 r = 0; r < 7; ++r) set(kStatNameImages + 4 * (7 + r), word(kStatNameImages + 4 * r));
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
  // The pixels an element draws: the shown picture with it against the picture with its shown
  // byte cleared for a few frames; the picture comes back once the byte is set again. The
  // play-time window is hidden meanwhile, as its seconds tick.
  std::vector<bool> drawn_mask(u32 shown) {
    set_flag(kPlayTimeShown, 0);
    idle(4);
    const std::vector<u16> with = shown_picture();
    set_flag(shown, 0);
    idle(4);
    const std::vector<u16> without = shown_picture();
    set_flag(shown, 1);
    idle(4);
    EXPECT_EQ(changed(with, shown_picture()), 0u) << "the picture is steady";
    set_flag(kPlayTimeShown, 1);
    std::vector<bool> mask(with.size());
    for (std::size_t k = 0; k < with.size(); ++k) mask[k] = with[k] != without[k];
    return mask;
  }
  std::size_t drawn_by(u32 shown) {
    const std::vector<bool> mask = drawn_mask(shown);
    return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true));
  }
  // The figures the character page of member `id` draws: its place, its value and the first of
  // the nine places it is right-aligned in (the page's second level and its B experience figures
  // are not drawn). The kit leaves the derived value's fields 0: it shows as 0, its tenths 0 two
  // places on.
  struct Figure {
    u32 position, value, first;
  };
  std::vector<Figure> page_figures(u32 id) {
    const menu_kit::CharacterRecord& r = kit_set.game_data.characters[id];
    return {{0, r.level, 6}, {2, r.hp, 6},        {3, r.maxHp, 6},    {4, r.ep, 7},
            {5, r.maxEp, 7}, {6, r.expTotalA, 1}, {8, r.expNextA, 2}, {10, 0, 6}};
  }
  // Where the character page of member `id` shows on the picture: its portrait's square, its
  // name's image and the 8 x 8 place of every digit of its figures.
  std::vector<bool> character_page_places(u32 id) {
    std::vector<bool> mask(kDisplayWidth * kDisplayHeight);
    auto fill = [&](u32 x0, u32 y0, u32 w, u32 h) {
      for (u32 y = y0; y < y0 + h && y < kDisplayHeight; ++y)
        for (u32 x = x0; x < x0 + w && x < kDisplayWidth; ++x) mask[y * kDisplayWidth + x] = true;
    };
    fill(24, 14, 48, 48);
    fill(page_x(kNamePlace), page_y(kNamePlace), kNameWidth, kNameHeight);
    for (const Figure& f : page_figures(id)) {
      u32 v = f.value;
      for (u32 place = 8; place >= f.first; --place) {
        fill(page_x(f.position) + 8 * (place - f.first), page_y(f.position), 8, 8);
        v /= 10;
        if (v == 0) break;
      }
    }
    fill(page_x(10) + 32, page_y(10), 8, 8);
    return mask;
  }
  void set_flag(u32 offset, u8 value) {
    ASSERT_TRUE(
        runtime().memory().write(word(word(kStateCurrent) + kFlagBlock) + offset, Bytes{value}));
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
  detail_tables();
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
  EXPECT_GT(changed(main_view, shown_picture()), 1000u) << "the view changed";
  // The page of the first member, drawn through the view: exactly its portrait and the digits of
  // its figures, each in its place.
  ASSERT_NE(word(word(kStateCurrent) + kPageBlock), 0u);
  const std::vector<bool> drawn = drawn_mask(kDetailPageShown);
  const u32 member = flag(kPartySlotIds);
  const std::vector<bool> places = character_page_places(member);
  std::size_t in_place = 0, astray = 0;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    in_place += drawn[k] && places[k] ? 1 : 0;
    astray += drawn[k] && !places[k] ? 1 : 0;
  }
  EXPECT_GT(in_place, 48u * 48u) << "the portrait and some digits";
  EXPECT_EQ(astray, 0u) << "the page draws nothing outside its places";
  // Each figure reads as its value on its row, and the name as the member's.
  namespace slice = qel_testkit::slice;
  const Shown page = shown(kDisplayHeight);
  for (const Figure& f : page_figures(member)) {
    const slice::Area row = {page_x(f.position), page_y(f.position), kDisplayWidth,
                             page_y(f.position) + 8};
    const std::string shown = f.position == 10 ? "00" : std::to_string(f.value);
    EXPECT_EQ(slice::screen_text(page, row, slice::sheet_digit), shown) << "place " << f.position;
  }
  const slice::Area name = {page_x(kNamePlace), page_y(kNamePlace), page_x(kNamePlace) + kNameWidth,
                            page_y(kNamePlace) + kNameHeight};
  EXPECT_EQ(slice::screen_text(page, name),
            slice::seen(reinterpret_cast<const char*>(kit_set.game_data.names[member])));

  // Circle on the deathblow entry: the list opens in its own block and is drawn.
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kDeathblowShown) == 1; }, 100), 0) << error;
  idle(60);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_NE(word(word(kStateCurrent) + kDeathblowBlock), 0u);
  EXPECT_EQ(flag(kDetailPageShown), 0) << "the list replaces the page";
  EXPECT_GT(drawn_by(kDeathblowShown), 100u) << "the list is drawn";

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

TEST_F(MainMenuCommands, TheGearPageBoardsTheMembersGearAndLeavesIt) {
  enter(0);
  ASSERT_TRUE(main_menu_open()) << error;
  ASSERT_EQ(flag(kSlotHasGear), 1) << "the kit's first member has gear 0";
  ASSERT_EQ(byte(kInGear), 0);
  choice_rows(kGearEntry, 4);
  window_words();
  gear_stat_names();
  idle(5);
  cursor_to(kGearEntry);
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kDetailPageShown) == 1; }, 100), 0) << error;
  idle(60);
  // Down from the first entry wraps to the last, boarding.
  tap(kPadDown);
  idle(5);
  ASSERT_EQ(choice_cursor(), kBoardRow);
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(byte(kInGear), 1) << "boarded";
  EXPECT_EQ(byte(kInGear + 1), 0);
  EXPECT_EQ(flag(kDetailPageShown), 1) << "the page is back";
  // Boarding again leaves the gear; a third time boards it for the rest of the run.
  tap(kPadCircle);
  idle(20);
  EXPECT_EQ(byte(kInGear), 0) << "left";
  tap(kPadCircle);
  idle(20);
  EXPECT_EQ(byte(kInGear), 1);
  tap(kPadCross);
  ASSERT_GT(frames_until([&] { return flag(kDetailPageShown) == 0; }, 100), 0) << error;
  idle(40);
  ASSERT_TRUE(main_menu_left()) << error;
  EXPECT_EQ(byte(kInGear), 1) << "the menu keeps the member in the gear";
}

// Screen 2, the title load menu, open and counting its idle frames.
class TitleLoadCommands : public MainMenuCommands {
 protected:
  void open_title_load_menu() {
    enter(2);
    ASSERT_GT(frames_until(
                  [&] {
                    return word(kStateCurrent) != 0 && byte(kScreen) == 2 &&
                           word(word(kStateCurrent) + kFrameCounter) > 0;
                  },
                  200),
              0)
        << error;
  }
  // The title load menu's cursor on `entry`, stepped down over its three entries.
  void title_cursor_to(u32 entry) {
    const u32 state = word(kStateCurrent);
    for (int k = 0; k < 4 && byte(state + kCommandCursor) != entry; ++k) tap(kPadDown);
    ASSERT_EQ(byte(state + kCommandCursor), entry);
  }
  void disc_number(u16 n) {
    const u32 entry = word(kDirectoryTable) + 2 * kDiscNumberEntry;
    Bytes b(2);
    std::memcpy(b.data(), &n, 2);
    ASSERT_TRUE(runtime().memory().write(entry, b));
  }
};

TEST_F(TitleLoadCommands, TheSoundModeWindowSetsTheNextRowsModeAndReportsItToTheHost) {
  constexpr u32 kModeOfRow[3] = {0, 2, 1};  // mono, wide, stereo
  open_title_load_menu();
  choice_rows(kSoundModeEntry, 3);
  window_words();
  title_cursor_to(kSoundModeEntry);
  runtime().services().chosen_sound_mode.reset();
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kChoiceWindowShown) == 1; }, 100), 0) << error;
  idle(20);
  const u32 first = choice_cursor();
  ASSERT_LT(first, 3u);
  EXPECT_FALSE(runtime().services().chosen_sound_mode) << "nothing reported while it is open";
  // Up steps to the next row; Circle applies its mode and closes the window.
  tap(kPadUp);
  idle(5);
  const u32 row = (first + 1) % 3;
  ASSERT_EQ(choice_cursor(), row);
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(runtime().services().chosen_sound_mode, std::optional<u32>{kModeOfRow[row]});
  EXPECT_EQ(runtime().services().wanted_sound_mode, std::optional<u32>{kModeOfRow[row]});
  EXPECT_EQ(flag(kChoiceWindowShown), 0);
  // The title load menu stays, its cursor on the entry.
  EXPECT_EQ(byte(kScreen), 2);
  EXPECT_EQ(byte(word(kStateCurrent) + kCommandCursor), kSoundModeEntry);

  // Opened again, the window starts on the row of the mode in effect; Cross reports it again,
  // which the host takes as no change.
  runtime().services().chosen_sound_mode.reset();
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kChoiceWindowShown) == 1; }, 100), 0) << error;
  idle(20);
  EXPECT_EQ(choice_cursor(), row);
  tap(kPadCross);
  idle(20);
  ASSERT_EQ(flag(kChoiceWindowShown), 0);
  EXPECT_EQ(runtime().services().wanted_sound_mode, std::optional<u32>{kModeOfRow[row]});
  EXPECT_FALSE(runtime().services().chosen_sound_mode) << "the same mode is no new choice";
}

TEST_F(TitleLoadCommands, TheNewGameCommandLoadsTheDiscsNewGameDataAndEndsTheMenu) {
  open_title_load_menu();
  // Game data unlike the disc's, so that the load shows.
  ASSERT_TRUE(runtime().memory().write(kGameData, Bytes(kGameDataBytes, 0x5A)));
  title_cursor_to(kNewGameEntry);
  restarts.clear();
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return !restarts.empty(); }, 200), 0) << error;
  EXPECT_EQ(byte(kResultCode), 0) << "a new game";
  const Bytes loaded = bytes(kGameData, kGameDataBytes);
  const Bytes& image = kit_set.game_data_file;
  ASSERT_GE(image.size(), loaded.size());
  // The image as it is, past its names, which the load turns from text codes into letters.
  EXPECT_TRUE(std::equal(loaded.begin() + kNameBytes, loaded.end(), image.begin() + kNameBytes))
      << "the game data is the disc's new-game image";
  for (u32 k = 0; k < kNameBytes; ++k) ASSERT_NE(loaded[k], 0x5A) << "name byte " << k;
}

TEST_F(TitleLoadCommands, TheIdleGivesNoResultOnTheSecondDiscAndResultOneBackOnTheFirst) {
  open_title_load_menu();
  disc_number(2);
  restarts.clear();
  idle(700);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(restarts.empty()) << "the menu stays";
  EXPECT_EQ(byte(kScreen), 2);
  EXPECT_GE(word(word(kStateCurrent) + kFrameCounter), 601u);
  EXPECT_EQ(byte(kResultCode), 0);
  // The first disc back in the drive: the idle, long past, ends the menu at once.
  disc_number(1);
  ASSERT_GT(frames_until([&] { return !restarts.empty(); }, 20), 0) << error;
  EXPECT_EQ(byte(kResultCode), 1);
}

}  // namespace
}  // namespace menu_main_disc_commands_test
