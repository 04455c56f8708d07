// The host side of the popups suite and its benchmark: the module with the geometry tables,
// the heap, the battle code the task lists reach, a synthetic glyph sheet whose every part
// carries its cell number as its u coordinate, the x table, the matrices and two sprites.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "battle/global_addresses.h"
#include "battle_popups_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/dispatch/dispatch/dispatch_map_reader.h"

namespace battle_popups_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

constexpr u32 kCurrentMenu = game_globals::battle_current_menu,
              kPopups = game_globals::battle_damage_popups,
              kFirstGlyphX = game_globals::battle_popup_first_glyph_x_table;
constexpr u32 kPopupView = game_globals::battle_popup_view_matrix,
              kGlyphTable = game_globals::battle_glyph_table,
              kCameraView = game_globals::battle_camera + 32;
constexpr u32 kSuppressed = game_globals::battle_total_popup_suppressed,
              kTotal = game_globals::battle_total_popup,
              kCurrentTotal = game_globals::battle_current_total_popup;
constexpr u32 kShownValue = game_globals::battle_total_popup_shown_value,
              kRunningTotal = game_globals::battle_running_total,
              kColourKind = game_globals::battle_popup_color_kind;
constexpr u32 kQueueEnd = game_globals::sprite_queue_block_end,
              kQueueNext = game_globals::sprite_queue_next_free,
              kSpriteOt = game_globals::sprite_ot;
constexpr u32 kSourceKind = 0x70000004, kPowersOfTen = game_globals::battle_powers_of_ten;
constexpr u32 kMainList = game_globals::task_main_list, kDrawList = game_globals::task_draw_list;
constexpr u32 kMainCount = game_globals::task_main_count,
              kDrawCount = game_globals::task_draw_count;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count,
              kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kSheet = 0x80100000, kSpriteA = 0x80120000, kSpriteB = 0x80120100;
constexpr u32 kQueue = 0x80140000, kQueueBytes = 0x10000, kOtEntry = 0x80160000;
constexpr s16 kXTable[5] = {-4, -9, -14, -19, -24};
// Task and popup offsets.
constexpr u32 kTaskData = 4, kTaskUpdate = 8, kTaskNext = 24;
constexpr u32 kNext = 56, kX = 72, kSprite = 120, kColour = 128, kTimer = 136, kCount = 140;
constexpr u32 kGlyphs = 144, kPartBytes = 24;
constexpr u32 kTotalColour = 96, kTotalCount = 100, kTotalGlyphs = 104;
constexpr u32 kNumberAngles = 56, kNumberScale = 64, kNumberTimer = 96, kNumberSpin = 100;
constexpr u32 kNumberColour = 104, kNumberCount = 108, kNumberGlyphs = 112;
// Routines by code address.
constexpr u32 kDrift = 0x800BDC78, kHold = 0x800BDC14, kFadeOut = 0x800BDB74, kFade = 0x800BDB08;
constexpr u32 kEmpty = 0x800BDD34, kTotalDraw = 0x800BDD3C, kNumberUpdate = 0x800BE11C;

class PopupWorld : public qel_testkit::ModuleHost {
 public:
  // The module set up as the suite needs it; false when a table or the map will not load.
  bool prepare() {
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) return false;
    if (!run(kHeapInit) || !run(kInitGeom) || !run(kSetGeomOffset, {160, 120}) ||
        !run(kSetGeomScreen, {256})) {
      return false;
    }
    if (!place_battle_code()) return false;
    write_sheet();
    u32 power = 10;  // the number format's table of powers of ten, disc data
    for (u32 k = 0; k < 9; ++k, power *= 10) set(kPowersOfTen + 4 * k, power);
    for (u32 k = 0; k < 5; ++k) set_half(kFirstGlyphX + 2 * k, static_cast<u16>(kXTable[k]));
    identity(kPopupView, 0, 0, 0);
    identity(kCameraView, 0, 0, 1024);
    set(kCurrentMenu, 1);
    set(kQueueNext, kQueue);
    set(kQueueEnd, kQueue + kQueueBytes);
    set(kSpriteOt, kOtEntry);
    set(kOtEntry, 0x00FFFFFF);
    place_sprite(kSpriteA, 10, -40, 30, false);
    place_sprite(kSpriteB, -50, -40, 60, true);
    return true;
  }

  // Code bytes with their digests at the routines the task lists reach, as the loaded battle
  // overlay has them.
  bool place_battle_code() {
    auto m = qel_dispatch_test::read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES,
                                                  QEL_DISPATCH_DIGEST_GROUPS);
    if (!m) return false;
    const std::pair<const char*, const char*> rows[] = {
        {"0x800BD7A0", "0x800BD7A0"}, {"0x800BDA1C", "0x800BDA1C"}, {"0x800BDB08", "0x800BDB08"},
        {"0x800BDB74", "0x800BDB74"}, {"0x800BDC14", "0x800BDC14"}, {"0x800BDC78", "0x800BDC78"},
        {"0x800BDCF8", "0x800BDCF8"}, {"0x800BDD3C", "0x800BDD3C"}, {"0x800BE11C", "0x800BE11C"},
        {"0x800BE1C4", "0x800BE1C4"}, {"0x800BDD34", "empty"}};
    for (const auto& [routine, group] : rows) {
      const u32 address = static_cast<u32>(std::stoul(routine, nullptr, 16));
      const u32 bytes = std::string(group) == "empty" ? 8 : 32;
      qel_dispatch_test::place_known_code(
          memory, address, qel_dispatch_test::code_of_address(address, bytes), m->groups.at(group));
    }
    return true;
  }

  // Every cell holds `parts` parts of 8 x 12 pixels; each part's u is its cell number and its v
  // its index in the cell, so a popup's parts tell which cell and part they came from.
  void write_sheet(u32 cells = 160) {
    u32 at = kSheet + 4 + 2 * cells;
    for (u32 c = 0; c < cells; ++c) {
      const u32 n = c == 129 ? 2 : parts_of_cell[c];
      set_half(kSheet + 4 + 2 * c, static_cast<u16>(at - kSheet));
      set_half(at, static_cast<u16>(n));
      const u32 written = n < 16 ? n : 0;  // a count of 16 or more is a broken cell
      for (u32 k = 0; k < written; ++k) {
        const u32 p = at + 4 + 28 * k;
        for (u32 b = 0; b < 28; b += 4) set(p + b, 0);
        set_half(p + 0, static_cast<u16>(c));
        set_half(p + 2, static_cast<u16>(k));
        set_half(p + 4, 8);
        set_half(p + 6, 12);
        set_half(p + 8, static_cast<u16>(16 * k));
        set_half(p + 18, 0);
        set_half(p + 20, 480);
        set_half(p + 22, 640);
      }
      at += 4 + 28 * written;
    }
    set(kGlyphTable, kSheet);
  }

  void identity(u32 m, s32 tx, s32 ty, s32 tz) {
    for (u32 k = 0; k < 32; k += 4) set(m + k, 0);
    for (u32 d = 0; d < 3; ++d) set_half(m + 8 * d, 4096);
    set(m + 20, static_cast<u32>(tx));
    set(m + 24, static_cast<u32>(ty));
    set(m + 28, static_cast<u32>(tz));
  }
  void place_sprite(u32 at, s32 x, s32 y, s32 z, bool mirrored) {
    for (u32 k = 0; k < 180; k += 4) set(at + k, 0);
    set(at, static_cast<u32>(x) << 16);
    set(at + 4, static_cast<u32>(y) << 16);
    set(at + 8, static_cast<u32>(z) << 16);
    memory[at + 172] = mirrored ? 4 : 0;
  }

  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }

  std::optional<u32> run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::fresh_call(module, entry);
    if (!result) return std::nullopt;
    return *result;
  }

  std::array<u32, 160> parts_of_cell = [] {
    std::array<u32, 160> a;
    a.fill(1);
    return a;
  }();
};

}  // namespace battle_popups_test
