// The main menu end to end, shared by its tests and its benchmark: the kit's menu set with the
// command windows' tables the kit leaves as filler, its figures, lists and names legible, a
// synthetic disc 1 carrying it, the gear model program at (4, 1721) and the slice's font, system
// text and text palettes, and a runner over the booted game program that enters the menu mode
// from the kernel menu and picks a screen on the debug selection.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dialogue/global_addresses.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/slice/font.h"
#include "qel_testkit/slice/system_text.h"
#include "system/global_addresses.h"
#include "tests/mode/boot/boot_disc.h"

namespace menu_main_disc {

using u32 = std::uint32_t;
using u8 = std::uint8_t;
using Bytes = std::vector<std::uint8_t>;
namespace menu_kit = qel_testkit::menu;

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
constexpr u32 kStateCurrent = game_globals::menu_state_current;
constexpr u32 kScreen = game_globals::menu_state_screen;
constexpr u32 kDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kResultCode = game_globals::mode_result_code;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameDataBytes = 9048;
// The main menu's tables in its screen program: the command windows' images (the title load
// menu's run on from the main menu's), their label places, the text ids of their words.
constexpr u32 kFieldCommandImages = game_globals::menu_field_command_images,
              kFieldCommandXOffsets = game_globals::menu_field_command_label_x_offsets;
constexpr u32 kCommandLabelIds = game_globals::menu_command_label_ids,
              kTitleLabelIds = game_globals::menu_title_load_label_ids;
// MenuState and its flag block.
constexpr u32 kFlagBlock = 828, kFrameCounter = 728;
constexpr u32 kGoldShown = 5, kPlayTimeShown = 6, kBlocksShown = 0, kPanelShown = 32;
// Raw pad bits: the game reads them with their bytes swapped.
constexpr std::uint16_t kPadRight = 0x0020, kPadCircle = 0x2000, kPadCross = 0x4000;
constexpr std::uint16_t kPadDown = 0x0040, kPadUp = 0x0010;
// The main menu's cursor and entries; the equipment screen's shown byte; GameData's weapons.
constexpr u32 kCommandCursor = 822, kEquipmentEntry = 5, kEquipShown = 8, kPartySlotIds = 48;
constexpr u32 kWeaponCounts = 7480, kWeaponIds = 7580;
// The flag block's shown byte of the file screen.
constexpr u32 kFileScreenShown = 11;

using boot_disc::words;

inline Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

// The command windows' cells, words and places, which the kit's program leaves as filler: the
// kit's word cells (the highlighted ones, 13 further on, are empty), label cells and texts 0 to 3.
inline void put(Bytes& program, u32 address, u32 value) {
  std::memcpy(program.data() + (address - menu_kit::kScreenProgramAddress), &value, 4);
}
// An offset table of packed entries, as the kit packs its archive: the count, the offsets, the
// entries each padded to a word.
inline Bytes packed_archive(const std::vector<Bytes>& entries) {
  const u32 count = static_cast<u32>(entries.size() - 1);
  Bytes out(4 + 4 * count);
  std::memcpy(out.data(), &count, 4);
  for (u32 k = 1; k <= count; ++k) {
    const u32 offset = static_cast<u32>(out.size());
    std::memcpy(out.data() + 4 * k, &offset, 4);
    Bytes p = qel_testkit::lzss::pack(entries[k]);
    p.resize((p.size() + 3) & ~std::size_t{3}, 0);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The weapon the equipment visit equips: weapon 3, the one weapon in the kit's inventory, made
// one every character may hold, of kind 1 with attack 25; every other weapon and accessory
// record is empty but the shops' stock, which keeps the kit's records (the shop reads their
// prices and kinds).
constexpr u32 kVisitWeapon = 3, kWeaponEntry = 2, kAccessoryEntry = 3;
constexpr u32 kWeaponRecordBytes = 16, kWeapons = 100, kAccessories = 200;

// The item and the art the target window's visits use: item 1 (two held, in slot 1) a potion of
// 50 HP for one member; character 0's first art a healing art of power 3 for 4 EP, usable from
// the menu, in an art table long enough for its twelve records; the arts screen's panel and cost
// places and the target panels' allocated byte (clear, or the arts screen builds into panels it
// never allocated), which the kit's program leaves as filler.
constexpr u32 kVisitItem = 1, kItemArchiveEntry = 1, kItemRecordBytes = 16;
constexpr u32 kArtArchiveEntry = 4, kArtRecords = 880, kArtRecordBytes = 40;
constexpr u32 kArtTableBytes = kArtRecords + 12 * kArtRecordBytes;
constexpr u8 kHealPower = 3, kHealCost = 4;
constexpr u32 kPanel6Widths = game_globals::menu_arts_screen_panel6_widths,
              kPanel4X = game_globals::menu_arts_screen_panel4_x_table,
              kPanel4Widths = game_globals::menu_arts_screen_panel4_widths;
constexpr u32 kUsableArtMasks = game_globals::menu_arts_screen_usable_art_masks,
              kCostX = game_globals::menu_arts_screen_cost_x_table,
              kCostY = game_globals::menu_arts_screen_cost_y_table;
constexpr u32 kTargetPanelsAllocated = game_globals::menu_target_panels_allocated;

inline void put_arts_tables(Bytes& program) {
  program[kTargetPanelsAllocated - menu_kit::kScreenProgramAddress] = 0;
  const u32 widths6[3] = {292, 292, 160}, x4[3] = {150, 150, 180}, widths4[3] = {100, 100, 120};
  for (u32 k = 0; k < 3; ++k) {
    put(program, kPanel6Widths + 4 * k, widths6[k]);
    put(program, kPanel4X + 4 * k, x4[k]);
    put(program, kPanel4Widths + 4 * k, widths4[k]);
  }
  for (u32 c = 0; c < 12; c += 2) put(program, kUsableArtMasks + 2 * c, 0x0FFF0FFF);
  for (u32 n = 0; n < 14; ++n) {
    put(program, kCostX + 4 * n, 120 + 136 * (n % 2));
    put(program, kCostY + 4 * n, 18 + 16 * (n / 2));
  }
}

inline void put_visit_item_and_art(menu_kit::MenuSet& set) {
  u8* item = set.archive_entries[kItemArchiveEntry].data() + kItemRecordBytes * kVisitItem;
  item[4] = item[5] = 0;  // one member
  item[6] = 0x80;         // usable from the menu
  item[8] = 1;            // 50 HP
  item[10] = 0, item[11] = 0x80;
  Bytes& arts = set.archive_entries[kArtArchiveEntry];
  arts.resize(kArtTableBytes, 0);
  u8* art = arts.data() + kArtRecords;
  std::memset(art, 0, kArtRecordBytes);
  art[17] = kHealPower;
  art[19] = kHealCost;
}

// The members and gears named in letters ("MEMBER A" on, "GEAR A" on, gear g's name 11 + g), as
// the kit's names are marks and figures: the disc's new game data holds them in text codes, the
// game data the runs put in memory as a loaded game holds them, in game text (the code table
// gives each letter's code its own byte).
constexpr u32 kMembers = 11, kGears = 20;
inline void put_names(menu_kit::MenuSet& set) {
  menu_kit::GameData file_data = set.game_data;
  for (u32 n = 0; n < kMembers + kGears; ++n) {
    const bool gear = n >= kMembers;
    const char letter = static_cast<char>('A' + (gear ? n - kMembers : n));
    const std::string name = std::string(gear ? "GEAR " : "MEMBER ") + letter;
    qel_testkit::slice::put_name(file_data, n, name);
    std::fill(std::begin(set.game_data.names[n]), std::end(set.game_data.names[n]), 0);
    std::copy(name.begin(), name.end(), set.game_data.names[n]);
  }
  std::memcpy(set.game_data_file.data(), &file_data, sizeof file_data);
}

inline menu_kit::MenuSet menu_set() {
  menu_kit::MenuSet set = menu_kit::make_menu_set(qel_testkit::slice::legible_menu());
  put_names(set);
  put_visit_item_and_art(set);
  const auto blank_but_stock = [&set](u32 entry, u32 records, u32 first_stocked) {
    Bytes& table = set.archive_entries[entry];
    Bytes blank(kWeaponRecordBytes * records, 0);
    const u32 from = kWeaponRecordBytes * first_stocked;
    const u32 to = kWeaponRecordBytes * (first_stocked + menu_kit::kShopStockIds);
    std::copy(table.begin() + from, table.begin() + to, blank.begin() + from);
    table = std::move(blank);
  };
  blank_but_stock(kWeaponEntry, kWeapons, menu_kit::kShopFirstWeapon);
  blank_but_stock(kAccessoryEntry, kAccessories, menu_kit::kShopFirstAccessory);
  Bytes& weapons = set.archive_entries[kWeaponEntry];
  u8* w = weapons.data() + kWeaponRecordBytes * kVisitWeapon;
  w[0] = w[1] = 0xFF;  // equip mask
  w[6] = 1;            // kind
  w[12] = 25;          // attack
  set.archive = packed_archive(set.archive_entries);
  for (const u32 screen : {0u, 2u, 6u}) {
    Bytes& program = set.screen_programs[screen];
    for (u32 k = 0; k < 10; ++k) {
      put(program, kFieldCommandImages + 8 * k, 222 + k % 5);
      put(program, kFieldCommandImages + 8 * k + 4, 291 + k % 5);
    }
    for (u32 k = 0; k < 12; ++k) put(program, kFieldCommandXOffsets + 4 * k, 0);
    put(program, kCommandLabelIds, 0x03020100);
    put(program, kTitleLabelIds, 0x0100);
    put_arts_tables(program);
  }
  return set;
}

// What the game's texts are drawn from: the slice's font (file 6), its system text with the code
// table the menus' figures pass through and the shops' names (file 7), and the message text's
// palettes in the executable.
constexpr u32 kFontFile = 6, kSystemTextFile = 7;
inline void put_text(boot_disc::DiscExtras& extras) {
  extras.replaced.push_back({kFontFile, qel_testkit::lzss::pack(qel_testkit::slice::font())});
  extras.replaced.push_back(
      {kSystemTextFile, qel_testkit::lzss::pack(qel_testkit::slice::system_text())});
  extras.executable.push_back({game_globals::text_palette, qel_testkit::slice::text_palettes()});
}

// Directory 4 from file 1721: the gear model program, then the gear shop's model files.
inline std::vector<Bytes> gear_model_files(const menu_kit::MenuSet& set) {
  std::vector<Bytes> files = {set.gear_model_program};
  files.insert(files.end(), set.gear_models.begin(), set.gear_models.end());
  return files;
}

inline boot_disc::DiscExtras disc_extras(const menu_kit::MenuSet& set) {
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
                       {kButtonBits, words({0x00020001, 0x00080004, 0x00200010, 0x00800040})},
                       {kDebugStart, {1}}};
  // The kit's directories (16, 0), (16, 1) and (16, 2).
  std::vector<Bytes> menu_files = {set.resource_file, set.archive, set.game_data_file,
                                   Bytes(64, 4)};
  for (const Bytes& program : set.screen_programs) menu_files.push_back(program);
  std::vector<Bytes> bank_files(4, Bytes(64, 5));
  bank_files.push_back(set.effect_bank);
  extras.directories = {{16, menu_files},
                        {17, {set.save_titles}},
                        {18, bank_files},
                        {menu_kit::kGearModelDirectory, gear_model_files(set)}};
  extras.padded = {{menu_kit::kGearModelDirectory, menu_kit::kGearModelFile - 1}};
  put_text(extras);
  return extras;
}

inline boot_disc::DiscExtras extras_with(const menu_kit::MenuSet& set,
                                         const std::function<void(boot_disc::DiscExtras&)>& more) {
  boot_disc::DiscExtras extras = disc_extras(set);
  if (more) more(extras);
  return extras;
}

// The display's picture as the player sees it, in 8-bit colour, rows top to bottom.
struct Shown {
  u32 width = 0, height = 0;
  Bytes rgba;
};

// The booted game program on the kit's disc, run frame by frame.
class Runner {
 public:
  // `more` adds to the disc what a suite needs beyond the menu set.
  explicit Runner(const qel_game::boot::BootOptions& options = {},
                  const std::function<void(boot_disc::DiscExtras&)>& more = {})
      : disc(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras_with(kit_set, more)) {
    auto result = disc.boot(options);
    if (!result) {
      error = result.error();
      return;
    }
    booted.emplace(std::move(*result));
  }
  bool ready() const { return booted.has_value(); }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  u8 byte(u32 address) {
    Bytes out(1);
    return runtime().memory().read(address, out) ? out[0] : 0;
  }
  bool set(u32 address, u32 value) {
    return runtime().memory().write_u32(address, value).has_value();
  }
  void press(std::uint16_t buttons) { runtime().services().pads.ports[0].buttons = buttons; }
  Bytes bytes(u32 address, std::size_t size) {
    Bytes out(size);
    return runtime().memory().read(address, out) ? out : Bytes{};
  }
  // The display's rectangle of video memory, 320 pixels by `rows` from the display's start.
  Shown shown(u32 rows) {
    constexpr u32 kVramWidth = 1024, kVramHeight = 512, kWidth = 320;
    auto& gpu = dynamic_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    const auto [x0, y0] = gpu.display_start();
    const auto pixels = gpu.core().pixels.deref();
    Shown out{kWidth, rows, {}};
    for (u32 y = 0; y < rows; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const std::uint16_t p =
            pixels[((y0 + y) % kVramHeight) * kVramWidth + (x0 + x) % kVramWidth];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = p >> (5 * i) & 31;
          out.rgba.push_back(static_cast<u8>(c << 3 | c >> 2));
        }
        out.rgba.push_back(255);
      }
    }
    return out;
  }
  u8 flag(u32 offset) { return byte(word(word(kStateCurrent) + kFlagBlock) + offset); }
  bool in_mode(u32 mode) { return runtime().services().mode == mode; }

  // Runs frames until the condition holds; the number of frames run, or -1 (the run's error
  // kept). After an error no frame runs, so the first error is the one kept.
  template <class Done>
  int frames_until(Done done, int limit) {
    if (!error.empty()) return -1;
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

  // The kernel menu's line 4 enters mode 5; the debug selection, moved right `right` times,
  // picks a screen with the kit's game data in place. False when a step never came.
  bool enter_screen(u32 right) {
    if (frames_until([&] { return in_mode(kMovie) && word(kKernelMenuRunning) == 1; }, 800) < 0)
      return false;
    set(kKernelMenuCursor, 4);
    press(kPadCircle);
    if (frames_until([&] { return in_mode(kMenu); }, 20) < 0) return false;
    press(0);
    if (frames_until([&] { return word(kStateCurrent) != 0; }, 20) < 0) return false;
    idle(3);
    const Bytes data(reinterpret_cast<const u8*>(&kit_set.game_data),
                     reinterpret_cast<const u8*>(&kit_set.game_data) + kGameDataBytes);
    if (!runtime().memory().write(kGameData, data)) return false;
    for (u32 k = 0; k < right; ++k) tap(kPadRight);
    press(kPadCircle);
    idle(1);
    press(0);
    return true;
  }
  // The field's main menu open: its blocks in, its gold shown.
  bool main_menu_open() {
    return frames_until(
               [&] {
                 return word(kStateCurrent) != 0 && byte(kScreen) == 0 && flag(kGoldShown) == 1;
               },
               200) > 0;
  }
  // Cross leaves it; the next mode's restart comes.
  bool main_menu_left() {
    restarts.clear();
    press(kPadCross);
    idle(1);
    press(0);
    return frames_until([&] { return !restarts.empty(); }, 200) > 0;
  }

  menu_kit::MenuSet kit_set = menu_set();
  boot_disc::SyntheticDisc disc;
  std::optional<qel_game::boot::Booted> booted;
  std::vector<qel_core::runtime::Restart> restarts;
  std::string error;
  int frames = 0;
};

}  // namespace menu_main_disc
