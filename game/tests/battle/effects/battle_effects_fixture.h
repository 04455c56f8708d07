// The host side of the battle effects suite: one test module with the heap, the geometry, the
// synthetic battle overlay, a sprite with its renderer and anchor table, a partner and a parent,
// an ordering table and a packet area; readers and writers of module memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_effects_ids.h"
#include "field/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_effects_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using s8 = std::int8_t;

// Sprite offsets.
namespace sprite {
// Positions are 16.16 fixed point, as set_position writes them.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20;
// kColourFlags is the top byte of the word at kRed: a word of 0x40808080 puts 0x80 in the three
// colour bytes and 0x40 here.
constexpr u32 kRenderer = 32, kRed = 40, kColourFlags = 43, kScale = 44, kDepth = 46;
constexpr u32 kFrame = 52, kHeight = 54, kRate = 58, kRender = 60, kScript = 100;
constexpr u32 kBlock = 108, kParent = 112, kPartner = 116, kTargetX = 160, kTargetY = 162;
// kBytes is the span that reset_sprite clears, not the offset of a field.
constexpr u32 kTargetZ = 164, kFrameBits = 168, kMotion = 172, kBytes = 180;
constexpr u32 kRunning = 1u << 29, kMirror = 1u << 2, kNoView = 1u << 24;
}  // namespace sprite

// Where the suite puts things.
constexpr u32 kSprite = 0x80020000, kPartner = 0x80024000, kParent = 0x80028000;
// The renderer ends at 0x254, just below the anchor table at 0x260.
constexpr u32 kRendererOffset = 0x200;  // from a sprite: its renderer, 84 bytes
constexpr u32 kTableOffset = 0x260;     // from a sprite: its anchor table, 16 entries of 8
constexpr u32 kParams = 0x80021000;
constexpr u32 kOt = 0x80100000, kOtEntries = 4096;
// The area is 32 KB and ends at 0x80118000; queue_used counts from its start.
constexpr u32 kQueue = 0x80110000, kQueueBytes = 0x8000;
constexpr u32 kWeights = 0x800C37E8;
// Console globals.
constexpr u32 kSpriteOtBase = game_globals::sprite_ot,
              kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix,
              kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kAnchorIndices = game_globals::battle_trail_anchor_indices,
              kScreenSpaceMatrix = game_globals::battle_screen_space_matrix;
constexpr u32 kCellWeights = game_globals::battle_curve_cell_weights,
              kCorners = game_globals::battle_trail_last_corner_x2,
              kTrailBlend = game_globals::battle_trail_blend;
constexpr u32 kTrailCount = game_globals::battle_trail_color_count,
              kSegmentsDrawn = game_globals::battle_curve_segments_drawn,
              kTrailColors = game_globals::battle_trail_colors;
constexpr u32 kTrailDepth = game_globals::battle_trail_depth,
              kPaused = game_globals::sprite_battle_sprites_paused,
              kMainList = game_globals::task_main_list;
constexpr u32 kDrawList = game_globals::task_draw_list;

// Comparison by value lets a test check both coordinates in one expectation.
struct Xy {
  s32 x, y;
  bool operator==(const Xy&) const = default;
};
// GoogleTest finds this operator through the namespace of Xy and prints the point in failure
// messages instead of its raw bytes.
inline std::ostream& operator<<(std::ostream& o, const Xy& p) {
  return o << "(" << p.x << ", " << p.y << ")";
}

class BattleEffectsTest : public qel_testkit::ModuleTest {
 protected:
  // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so no test runs
  // on a half-built world.
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    const auto overlay = qel_testkit::battle::BattleOverlay::load();
    ASSERT_TRUE(overlay) << overlay.error();
    const auto installed = overlay->install(ram);
    ASSERT_TRUE(installed) << installed.error();
    // The heap and the task lists come first, since the start entries allocate tasks from them.
    call(kHeapInit);
    call(kClearLists);
    call(kInitGeom);
    call(kSetGeomOffset, {160, 120});
    call(kSetGeomScreen, {256});
    for (const u32 s : {kSprite, kPartner, kParent}) reset_sprite(s);
    set(kOtDepthShift, 0);
    // With the offset at (160, 120) and the screen at 256, a point at x = 100, z = 0 taken through
    // this matrix lands at 160 + 100 * 256 / 1024 = 185. Changing any of these numbers moves the
    // expected coordinates.
    set_matrix(kViewMatrix, 0, 0, 1024);
    set_matrix(kDrawMatrix, 0, 0, 1024);
    set_matrix(kScreenSpaceMatrix, 0, 0, 512);
    set(kSpriteOtBase, kOt);
    // 0x00FFFFFF is the end mark of a GPU list, so every entry starts out empty and linked()
    // returns nothing for it.
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + kQueueBytes);
    // The indices are 0 to 4 in order, so index i picks the table entry that set_anchor(s, i, ...)
    // writes.
    for (u32 i = 0; i < 5; ++i) set_byte(kAnchorIndices + i, static_cast<u8>(i));
    set(kCellWeights, kWeights);
    // These are forty rows of four words, all zero; a test that needs a curve has to write its
    // weights after SetUp.
    for (u32 i = 0; i < 160; ++i) set(kWeights + 4 * i, 0);
    set(kTicks, 0);
    set(kTickEndsScript, 0);
    set_byte(kPaused, 0);
  }
  // Brings a sprite back to the origin at scale 4096 with its links cleared, so set_position,
  // partner or parent must be set after it. The renderer and table pointers lead into the sprite's
  // own block.
  void reset_sprite(u32 s) {
    for (u32 k = 0; k < sprite::kBytes; ++k) memory[s + k] = 0;
    for (u32 k = 0; k < 84 + 128; ++k) memory[s + kRendererOffset + k] = 0;
    set_half(s + sprite::kScale, 4096);
    set(s + sprite::kRenderer, s + kRendererOffset);
    set(s + kRendererOffset + 52, s + kTableOffset);
    set(s + sprite::kRender, 1);  // parts sprite
    set(s + sprite::kFrameBits, sprite::kRunning);
    set(s + sprite::kScript, 0x80030000);
    set(s + sprite::kFrame, 1);
  }
  // Rotation identity, translation (x, y, z).
  void set_matrix(u32 m, s32 x, s32 y, s32 z) {
    // All 32 bytes are cleared first, which leaves the off-diagonal terms and the padding before
    // the translation at +20 zero.
    for (u32 k = 0; k < 32; ++k) memory[m + k] = 0;
    for (u32 i = 0; i < 3; ++i) set_half(m + 8 * i, 4096);
    set(m + 20, w(x));
    set(m + 24, w(y));
    set(m + 28, w(z));
  }
  // Only the first two bytes of the 8-byte entry change; a dx of -5 is stored as 0xFB.
  void set_anchor(u32 s, u32 index, s8 dx, s8 dy) {
    set_byte(s + kTableOffset + 8 * index, static_cast<u8>(dx));
    set_byte(s + kTableOffset + 8 * index + 1, static_cast<u8>(dy));
  }
  // Takes whole units and clears the fraction: x = -3 becomes 0xFFFD0000.
  void set_position(u32 s, s32 x, s32 y, s32 z) {
    set(s + sprite::kX, w(x) << 16);
    set(s + sprite::kY, w(y) << 16);
    set(s + sprite::kZ, w(z) << 16);
  }

  // Converting before the shifts above keeps them on unsigned words, where a negative coordinate
  // wraps in a defined way.
  static u32 w(s32 v) { return static_cast<u32>(v); }
  // Two signed halfwords side by side, x at the lower address, as in a GPU packet's vertex.
  Xy xy(u32 a) const { return {shalf(a), shalf(a + 2)}; }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    // With no arguments kArgs keeps the words of the last call.
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    // This failure does not stop the test, so the caller goes on with 0xDEADDEAD as its result.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  // The primitives linked at an ordering-table entry, in the order the GPU meets them.
  std::vector<u32> linked(u32 entry) const {
    std::vector<u32> out;
    // The low 24 bits of a tag hold the next address and the top byte the packet length, so a tag
    // of 0x04110020 leads to 0x110020, read at 0x80110020.
    u32 p = word(kOt + 4 * entry) & 0xFFFFFF;
    // The guard ends a list that loops back on itself, and also cuts a longer one off at 64
    // primitives.
    for (u32 guard = 0; p != 0xFFFFFF && guard < 64; ++guard) {
      out.push_back(0x80000000u | p);
      p = word(0x80000000u | p) & 0xFFFFFF;
    }
    return out;
  }
  // Every linked primitive: (entry, address), by entry.
  std::vector<std::pair<u32, u32>> all_linked() const {
    std::vector<std::pair<u32, u32>> out;
    // Entries are walked upwards from 0, so results are sorted by entry and keep link order within
    // one.
    for (u32 e = 0; e < kOtEntries; ++e)
      for (const u32 p : linked(e)) out.push_back({e, p});
    return out;
  }
  bool in_list(u32 head, u32 node) const {
    // The head word holds the first node, and each node's next pointer is at +24. The walk ends at
    // 0 or after 1000 nodes, so a looped list gives false instead of hanging.
    u32 n = word(head);
    for (u32 guard = 0; n != 0 && guard < 1000; ++guard, n = word(n + 24))
      if (n == node) return true;
    return false;
  }
  // Counts all bytes taken since SetUp; to measure one draw, subtract the reading made before it.
  u32 queue_used() const { return word(kQueueNextFree) - kQueue; }
};

}  // namespace battle_effects_test
