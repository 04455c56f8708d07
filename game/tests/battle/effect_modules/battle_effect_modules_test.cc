// The effect modules and the effect commands: the debris, the held and scrolling bands, the
// waving strips and the screen tiles drawn into the sprite ordering table under a view that puts
// a point (x, y, 0) at screen (160 + x, 120 + y), and the commands' tasks; the modules' routines
// reached through the dispatch while the battle kit's image of their module is resident.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_effect_modules_ids.h"
#include "field/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_effect_modules_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::battle;

namespace sprite {
// Byte offsets into a sprite. Positions and speeds are words in 16.16 fixed point, so 0x00018000
// is one and a half units.
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20, kSpeed = 24;
// kRenderer is a pointer; the colour flags are one byte, and depth, depth bias and frame are
// halfwords.
constexpr u32 kRenderer = 32, kColourFlags = 43, kDepth = 46, kDepthBias = 48, kFrame = 52;
constexpr u32 kRender = 60, kFlags = 64, kBlock = 108, kParent = 112, kPartner = 116;
constexpr u32 kFrameBits = 168, kMotion = 172, kBytes = 180;
// A bit of the kMotion word, set by the band commands and left clear by the waving strips command.
constexpr u32 kOwnsChildren = 1u << 5;
}  // namespace sprite
namespace node {
// Byte offsets into a task node of 28 bytes. A two-node task has its update node at 0 and its draw
// node at 28, and the draw routine sits in the second node's kUpdate slot. The task's own data
// starts at 56.
constexpr u32 kOwner = 0, kData = 4, kUpdate = 8, kDestroy = 12;
}

// The sprites lie 0x4000 apart, which leaves room for the renderer at 0x200 and keeps the frame
// parts at 0x80022000 clear of both neighbours.
constexpr u32 kSprite = 0x80020000, kPartner = 0x80024000, kParent = 0x80028000;
constexpr u32 kRendererOffset = 0x200;
constexpr u32 kParts = 0x80022000;        // the sprite's frame, 24 bytes a part
constexpr u32 kSpriteBlock = 0x80030000;  // the sprite's task block: only its address matters
// 4096 words, one list head per depth; entry 0 and entry 4095 are both used by the tests.
constexpr u32 kOt = 0x80100000, kOtEntries = 4096;
constexpr u32 kQueue = 0x80110000, kQueueBytes = 0x8000;
constexpr u32 kSpriteOtBase = game_globals::sprite_ot,
              kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix,
              kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kMainList = game_globals::task_main_list, kDrawList = game_globals::task_draw_list;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite;
// Offsets inside the battle area: the pressed buttons that end the tiles, and the number of the
// draw buffer, 0 or 1.
constexpr u32 kArea = game_globals::battle_area, kPressed2 = kArea + 35934, kBuffer = kArea + 35972;
constexpr u32 kOperands = 0x80021000;
// The destroy routine a task made by the strips command is expected to carry.
constexpr u32 kDefaultDestroy = 0x8001D19C;
// The modules' console addresses.
namespace at {
// kBandUpdate serves both the held and the scrolling band, and 0x801FC000 is both the strips' and
// the tiles' update. The modules occupy the same memory in turn, so an address names a routine
// only together with the module that is resident.
constexpr u32 kSpinUpdate = 0x801FC000, kSpinDraw = 0x801FC020, kBandUpdate = 0x801FC0EC;
constexpr u32 kHoldDraw = 0x801FC508, kScrollDraw = 0x801FC5C4;
constexpr u32 kTilesUpdate = 0x801FC000, kTilesDraw = 0x801FC064, kTilesDestroy = 0x801FC278;
constexpr u32 kDebrisUpdate = 0x801FC0CC, kDebrisDraw = 0x801FC1A8, kDebrisDestroy = 0x801FC074;
}  // namespace at
// These lie outside the module area, so they do not depend on which module is resident.
constexpr u32 kTrailUpdate = 0x800B5588, kLinkUpdate = 0x800B5B3C;
constexpr u32 kModuleBytes = 0xE80;  // room for every module's rows
// The depth is a quarter of z: 256 / 4 = 64. Most drawing tests look for their packets at this
// entry.
constexpr s32 kSpriteDepth = 64;     // a point at z 256 under the view

// A screen point, compared as a whole so that a failed expectation reports both coordinates.
struct Xy {
  s32 x, y;
  bool operator==(const Xy&) const = default;
};
// Lets GoogleTest print a point as (x, y) instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Xy& p) {
  return o << "(" << p.x << ", " << p.y << ")";
}

// One rectangle of a sprite's frame: its corner relative to the sprite's origin, its texture
// corner and its size. Flag 0x10 mirrors it left to right and 0x20 top to bottom.
struct Part {
  s16 x, y;
  u8 u, v, w, h;
  u32 flags = 0;
};

// Runs the routines inside the module's memory. A test writes sprites, matrices and task data
// there, calls an entry, then reads the packets back from the ordering table. The helpers keep no
// state of their own, so calling SetUp again in a loop gives a fresh start.
class EffectModulesTest : public qel_testkit::ModuleTest {
 protected:
  // The tables, heap and task lists come first because the later steps and the tests' tasks build
  // on them. InitGeom precedes the offset and screen distance since it gives both its own
  // defaults.
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    call(kHeapInit);
    call(kClearLists);
    call(kInitGeom);
    call(kSetGeomOffset, {160, 120});
    // Screen distance 256 equals the matrices' z of 256, so x * 256 / 256 leaves x unscaled: a
    // point at x 8 lands at 160 + 8 = 168.
    call(kSetGeomScreen, {256});
    // All three sprites are reset, so a second SetUp also removes what a test wrote to the partner
    // or parent.
    for (const u32 s : {kSprite, kPartner, kParent}) reset_sprite(s);
    set(kOtDepthShift, 0);
    // The view matrix and the matrix loaded by the sprite draw-matrix double agree, so a sprite
    // drawn by either path lands at the same place and depth.
    set_matrix(kViewMatrix, 256);
    set_matrix(kDrawMatrix, 256);
    set(kSpriteOtBase, kOt);
    // 0x00FFFFFF is the end mark of a primitive list. Here each entry is an empty list of its own,
    // not chained to its neighbour, which lets linked() stop at the end of one depth.
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + kQueueBytes);
    set(kBuffer, 0);
    set_half(kPressed2, 0);
    // Zeroes the doubles' counters, so a test counts only its own calls.
    for (const u32 a : {kOrientations, kGroupEntries, kCameraMoves, kFreedLater}) set(a, 0);
  }
  // Clears a sprite and its renderer, then gives it an identity rotation, the shared parts address
  // and a block address of its own. The clearing must come first, as it would wipe those fields.
  // The blocks are 0x400 apart (0x4000 / 16), so an owner field tells the sprites' tasks apart.
  void reset_sprite(u32 s) {
    for (u32 k = 0; k < sprite::kBytes; ++k) memory[s + k] = 0;
    for (u32 k = 0; k < 84; ++k) memory[s + kRendererOffset + k] = 0;
    set(s + sprite::kRenderer, s + kRendererOffset);
    set(s + sprite::kBlock, kSpriteBlock + (s - kSprite) / 16);
    // The diagonal of a 3 by 3 halfword matrix at offset 12; 4096 is 1.0.
    for (u32 i = 0; i < 3; ++i) set_half(s + kRendererOffset + 12 + 8 * i, 4096);
    set(s + kRendererOffset + 48, kParts);
  }
  // Rotation identity, translation (0, 0, z).
  void set_matrix(u32 m, s32 z) {
    // Clears all 32 bytes, so the off-diagonal terms and the x and y translation are zero.
    for (u32 k = 0; k < 32; ++k) memory[m + k] = 0;
    // Elements 0, 4 and 8 of nine halfwords lie at bytes 0, 8 and 16. The translation follows at
    // byte 20, which puts its z at 28.
    for (u32 i = 0; i < 3; ++i) set_half(m + 8 * i, 4096);
    set(m + 28, static_cast<u32>(z));
  }
  // Writes the parts and points the sprite at them. The flags word carries the count from bit 2
  // and the scale shift from bit 8, so two parts with shift 1 give 0x108. An empty list stores a
  // count of 0. A second sprite with parts of its own needs another base, or it overwrites the
  // first one's.
  void set_parts(std::initializer_list<Part> parts, u32 shift = 0, u32 of = kSprite,
                 u32 base = kParts) {
    u32 i = 0;
    for (const Part& p : parts) {
      // i is already counted up when the words below use it, so the first part gets 1.
      const u32 a = base + 24 * i++;
      for (u32 k = 0; k < 24; ++k) memory[a + k] = 0;
      set_half(a, static_cast<u16>(p.x));
      set_half(a + 2, static_cast<u16>(p.y));
      memory[a + 4] = p.u;
      memory[a + 5] = p.v;
      memory[a + 6] = p.w;
      memory[a + 7] = p.h;
      // The page, clut and colour words differ from part to part (0x1001, 0x2001 and 0x2C808081
      // for the first), so a packet shows which part it came from.
      set_half(a + 10, static_cast<u16>(0x1000 + i));  // tpage
      set_half(a + 12, static_cast<u16>(0x2000 + i));  // clut
      set(a + 16, 0x2C808080u + i);                    // colour word with its code
      set(a + 20, p.flags);
    }
    set(of + sprite::kFlags, (i << 2) | (shift << 8));
    set(of + kRendererOffset + 48, base);
  }

  // A packet or vertex stores x in the low halfword and y in the next, both signed.
  Xy xy(u32 a) const { return {shalf(a), shalf(a + 2)}; }

  // Stores the arguments from kArgs on and calls the entry. A trap comes back as a value, for
  // tests that expect one; more than eight arguments would run past the block.
  std::expected<u32, qel_core::module::Trap> run(u32 entry, std::initializer_list<u32> args) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    return qel_testkit::call_test(module, entry);
  }
  // For calls that must succeed: a trap is reported as a failure with its text, and 0xDEADDEAD is
  // answered so the test can go on.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    auto result = run(entry, args);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  void command(u32 number, u32 sprite, u32 argument = kOperands) {
    call(kCommand, {number, sprite, argument});
  }

  // The primitives linked at an entry, in the order the GPU meets them.
  std::vector<u32> linked(u32 entry) const {
    // The low 24 bits of a tag hold the next address, and the top byte holds the packet's length.
    // Each address gets its 0x80000000 back before it is read or returned.
    std::vector<u32> out;
    u32 p = word(kOt + 4 * entry) & 0xFFFFFF;
    // The guard ends the walk after 1024 packets if the links form a loop.
    for (u32 guard = 0; p != 0xFFFFFF && guard < 1024; ++guard) {
      out.push_back(0x80000000u | p);
      p = word(0x80000000u | p) & 0xFFFFFF;
    }
    return out;
  }
  // Every linked primitive with its entry.
  std::vector<std::pair<u32, u32>> all_linked() const {
    // Walks the whole table, which also finds packets linked at a depth the test did not expect.
    std::vector<std::pair<u32, u32>> out;
    for (u32 e = 0; e < kOtEntries; ++e)
      for (const u32 p : linked(e)) out.push_back({e, p});
    return out;
  }
  // The packets of one entry in the order they were queued (AddPrim puts each in front).
  std::vector<u32> queued(u32 entry) const {
    auto l = linked(entry);
    // Reversing the list restores the order of the AddPrim calls, the order in which the tests
    // state copies and strips.
    return {l.rbegin(), l.rend()};
  }
  // In the textured quads the corners lie 8 bytes apart from offset 8, so 8 gives corner 0's x and
  // 16 gives corner 1's.
  std::vector<s32> xs_of(const std::vector<u32>& packets, u32 offset) const {
    std::vector<s32> out;
    for (const u32 p : packets) out.push_back(shalf(p + offset));
    return out;
  }
  // Follows the next-node word at offset 24. For the draw list n must be the draw node, the
  // block's address plus 28.
  bool in_list(u32 head, u32 n) const {
    for (u32 at = word(head), guard = 0; at != 0 && guard < 1000; at = word(at + 24), ++guard)
      if (at == n) return true;
    return false;
  }
  // Counts the bytes taken from the queue, including packets that were built but not linked.
  u32 queue_used() const { return word(kQueueNextFree) - kQueue; }
  // The count can exceed the addresses kept, so reading stops at the record's capacity.
  std::vector<u32> freed_later() const {
    std::vector<u32> out;
    for (u32 i = 0; i < word(kFreedLater) && i < kFreedLaterMost; ++i)
      out.push_back(word(kFreedLater + 4 + 4 * i));
    return out;
  }
  // The size covers both nodes, 56 bytes, plus the task's data: a held band's 76 leaves 20 bytes,
  // with the sprite pointer in the last word.
  u32 two_node(u32 size, u32 owner, u32 update, u32 draw, u32 destroy) {
    const u32 block = call(kAllocTwoNode, {size, owner, update, draw, destroy});
    EXPECT_NE(block, 0u);
    return block;
  }
  // Makes the kit's image of the module resident, with the digests of the given modules known.
  void make_resident(const char* overlay, std::initializer_list<const char*> known) {
    // Installs the digests first, then copies the image over the module area, replacing whatever
    // module was there. An ASSERT in here leaves this helper but not the calling test.
    auto ram = module.memory();
    for (const char* k : known) {
      auto m = kit::BattleOverlay::effect_module(k, kModuleBytes);
      ASSERT_TRUE(m) << m.error();
      ASSERT_TRUE(kit::BattleOverlay::install_digests(ram, m->digests));
    }
    auto m = kit::BattleOverlay::effect_module(overlay, kModuleBytes);
    ASSERT_TRUE(m) << m.error();
    for (u32 i = 0; i < m->bytes.size(); ++i)
      memory[game_globals::battle_module_area + i] = m->bytes[i];
  }
};

// ---- Commands.

using CommandTest = EffectModulesTest;

TEST_F(CommandTest, WavingStripsTakeTheirSixParametersFromTheRelativeBlock) {
  const u32 block = kOperands + 0x40;
  // The operand is an offset relative to its own address: 0x40 leads to kOperands + 0x40.
  set_half(kOperands, 0x40);
  // The stored values are 0x10 x 16 = 256 for the phase, 3 for the amplitude, 0xFF as -1 x 8 = -8,
  // 2 x 8 = 16, 0x80 as -128 x 8 = -1024, and 9 for the speed.
  const u8 bytes[6] = {0x10, 3, 0xFF, 2, 0x80, 9};
  for (u32 i = 0; i < 6; ++i) memory[block + i] = bytes[i];
  command(25, kSprite);
  const u32 t = word(kMainList);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(word(t + node::kOwner), word(kSprite + sprite::kBlock));
  EXPECT_EQ(word(t + node::kUpdate), at::kSpinUpdate);
  // The draw node follows 28 bytes after the update node in the same block.
  EXPECT_EQ(word(t + 28 + node::kUpdate), at::kSpinDraw);
  EXPECT_EQ(word(t + node::kDestroy), kDefaultDestroy);
  EXPECT_EQ(word(t + 56), kSprite);
  // The offsets are in the order of the bytes, not of the task's fields: the first byte goes to
  // the phase at 76.
  const std::vector<std::pair<u32, s32>> stored = {{76, 256}, {60, 3},     {64, -8},
                                                   {68, 16},  {72, -1024}, {80, 9}};
  for (const auto& [offset, value] : stored) EXPECT_EQ(sword(t + offset), value) << offset;
  // Unlike the bands, the strips leave the sprite's ownership bit alone.
  EXPECT_EQ(word(kSprite + sprite::kMotion) & sprite::kOwnsChildren, 0u);
}

TEST_F(CommandTest, BandsHoldTheSpriteAndMarkItAsOwningChildren) {
  set(kSprite + sprite::kX, 0x00050000);
  set(kSprite + sprite::kY, 0xFFFE8000);
  set(kSprite + sprite::kZ, 0x00070001);
  struct Case {
    u32 command, bytes, draw, sprite_at;
  };
  // Both commands give the same update address and differ in the draw routine and the place of the
  // sprite pointer.
  for (const Case c : {Case{36, 76, at::kHoldDraw, 72}, Case{37, 92, at::kScrollDraw, 88}}) {
    SCOPED_TRACE(c.command);
    set(kSprite + sprite::kMotion, 0x100);
    command(c.command, kSprite);
    const u32 t = word(kMainList);
    EXPECT_EQ(word(t + node::kUpdate), at::kBandUpdate);
    EXPECT_EQ(word(t + 28 + node::kUpdate), c.draw);
    EXPECT_EQ(word(t + node::kOwner), word(kSprite + sprite::kBlock));
    EXPECT_EQ(word(t + c.sprite_at), kSprite);
    // The 0x100 put there beforehand survives, which shows that the bit is added and the word not
    // replaced.
    EXPECT_EQ(word(kSprite + sprite::kMotion), 0x100 | sprite::kOwnsChildren);
    // The three scroll words start at zero although the sprite itself stands elsewhere.
    for (const u32 k : {56u, 60u, 64u}) EXPECT_EQ(word(t + k), 0u);
  }
  // Command 37 ran last and new tasks go to the head, so this is the scrolling band. It also
  // copies the sprite's position to 72, 76 and 80, the anchor its draw returns the sprite to.
  const u32 scroll = word(kMainList);
  EXPECT_EQ(word(scroll + 72), 0x00050000u);
  EXPECT_EQ(word(scroll + 76), 0xFFFE8000u);
  EXPECT_EQ(word(scroll + 80), 0x00070001u);
}

TEST_F(CommandTest, TrailWidthComesFromTheResolvedParametersWithFourForZero) {
  // A width byte of 0 means the default of 4; other values are taken as they are.
  for (const auto& [byte, width] : std::vector<std::pair<u8, s32>>{{0, 4}, {7, 7}}) {
    SCOPED_TRACE(static_cast<int>(byte));
    // An empty list before each pass guarantees that the head is the trail just made.
    call(kClearLists);
    const u32 params = kOperands + 0x80;
    memory[params] = byte;
    set(kResolved, params);
    set(kGroupEntries, 0);
    command(1, kSprite, kOperands + 3);
    // The operand reaches the variable lookup unchanged, and the parameters are read from the
    // address the lookup answers.
    EXPECT_EQ(word(kResolvedFrom), kOperands + 3);
    EXPECT_EQ(word(kGroupEntries), 1u);
    const u32 t = word(kMainList);
    EXPECT_EQ(word(t + node::kUpdate), kTrailUpdate);
    EXPECT_EQ(word(t + 76), params);
    EXPECT_EQ(sword(t + 72), width);
  }
}

TEST_F(CommandTest, StopTrailEndsTheFirstTrailFoundAndLeavesTheSecond) {
  set(kResolved, kOperands);
  command(1, kSprite);
  const u32 first = word(kMainList);
  command(1, kSprite);
  const u32 second = word(kMainList);
  ASSERT_NE(first, second);
  command(2, kSprite);
  // New tasks go to the list's head, so the later trail is met first.
  EXPECT_FALSE(in_list(kMainList, second));
  // Both nodes of the older trail must survive; a task removed from one list alone would be
  // updated without being drawn, or the reverse.
  EXPECT_TRUE(in_list(kMainList, first));
  EXPECT_TRUE(in_list(kDrawList, first + 28));
  command(2, kSprite);
  EXPECT_FALSE(in_list(kMainList, first));
  command(2, kSprite);  // none left: nothing happens
  EXPECT_EQ(word(kMainList), 0u);
}

TEST_F(CommandTest, LinkTakesBothAnchorsFromOneByteAndClearLinksEndsEverySpritesLinks) {
  // The bit is set on both sprites, since the partner starts a link of its own further down.
  constexpr u32 kScriptRunning = 1u << 29;  // a link lives while its sprite's script runs
  set(kSprite + sprite::kFrameBits, kScriptRunning);
  set(kPartner + sprite::kFrameBits, kScriptRunning);
  set(kSprite + sprite::kPartner, kPartner);
  set_half(kSprite + sprite::kFrame, 9);
  set(kSprite + sprite::kMotion, 0xFE000000);
  // The low digit 2 becomes the first anchor and the high digit 5 the second.
  memory[kOperands] = 0x52;
  command(3, kSprite);
  const u32 link = word(kMainList);
  EXPECT_EQ(word(link + node::kUpdate), kLinkUpdate);
  EXPECT_EQ(word(link + 28), kSprite);
  EXPECT_EQ(word(link + 32), kPartner);
  EXPECT_EQ(sword(link + 36), 2);
  EXPECT_EQ(sword(link + 40), 5);
  EXPECT_EQ(sword(link + 44), 9);
  // The top byte of the motion word read as signed: 0xFE is -2.
  EXPECT_EQ(sword(link + 48), -2);
  set(kPartner + sprite::kMotion, 0xFE000000);
  command(3, kPartner);
  set(kResolved, kOperands);
  command(1, kSprite);  // a trail stays
  // Called with kSprite, yet the partner's link must end too; the trail with the same owner stays
  // because its update routine is a different one.
  command(4, kSprite);
  std::vector<u32> updates;
  // Collects the update routine of each remaining task, with a guard against a list that loops.
  for (u32 t = word(kMainList), guard = 0; t != 0 && guard < 10; t = word(t + 24), ++guard)
    updates.push_back(word(t + node::kUpdate));
  EXPECT_EQ(updates, std::vector<u32>{kTrailUpdate});
}

TEST_F(CommandTest, CameraMovesFrameTheActingSpritesOrThePartnersSlot) {
  // Slot 5: motion bits 0-1 hold 1, frame bits 30-31 hold 1.
  set(kPartner + sprite::kMotion, 1);
  set(kPartner + sprite::kFrameBits, 0x40000000);
  set(kActingSprite, kPartner);
  // kSprite is passed, but the slot comes from the acting sprite, here the partner: 4 x 1 + 1 = 5,
  // and 1 << 5 is 0x20.
  command(6, kSprite);
  EXPECT_EQ(word(kCameraMask), 0x20u);
  set(kParent + sprite::kMotion, 3);
  set(kParent + sprite::kFrameBits, 0xC0000000);
  set(kSprite + sprite::kPartner, kParent);
  // This time the slot comes from kSprite's own partner: 4 x 3 + 3 = 15, and 1 << 15 is 0x8000.
  command(7, kSprite);
  EXPECT_EQ(word(kCameraMask), 0x8000u);
  EXPECT_EQ(word(kCameraMoves), 2u);
}

TEST_F(CommandTest, RedirectionsRewriteTheSpritesOwnNodes) {
  struct Case {
    u32 command, node_offset, routine;
    bool line;
  };
  // Commands 5, 30 and 44 replace the draw routine, at node offset 28; 32 replaces the update
  // routine at 0.
  for (const Case c : {Case{5, 28, 0x800B5DF4, true}, Case{30, 28, 0x800B6004, true},
                       Case{32, 0, 0x800B5CC0, false}, Case{44, 28, 0x80025A88, false}}) {
    SCOPED_TRACE(c.command);
    // The sprite's block serves as two real nodes here, so both are cleared before each command.
    for (u32 k = 0; k < 56; ++k) memory[kSpriteBlock + k] = 0;
    set_half(kSprite + sprite::kFrame, 7);
    memory[kSprite + sprite::kColourFlags] = 0x2C;
    command(c.command, kSprite);
    EXPECT_EQ(word(kSpriteBlock + c.node_offset + node::kUpdate), c.routine);
    // 28 minus the offset selects the other node, which must stay untouched.
    EXPECT_EQ(word(kSpriteBlock + (28 - c.node_offset) + node::kUpdate), 0u);
    // The frame starts at 7; command 44 keeps it and the others set it to 1.
    EXPECT_EQ(half(kSprite + sprite::kFrame), c.command == 44 ? 7 : 1);
    // The two line commands change the code from 0x2C, a textured quad, to 0x40, a line.
    EXPECT_EQ(memory[kSprite + sprite::kColourFlags], c.line ? 0x40 : 0x2C);
  }
}

TEST_F(CommandTest, DestroyOwnedTasksEndsOnlyTheSpritesTasks) {
  command(36, kSprite);
  const u32 own = word(kMainList);
  // The second band has the partner's block as owner; ownership is decided by that address, not by
  // the kind of task.
  command(36, kPartner);
  const u32 other = word(kMainList);
  command(26, kSprite);
  EXPECT_FALSE(in_list(kMainList, own));
  EXPECT_FALSE(in_list(kDrawList, own + 28));
  EXPECT_TRUE(in_list(kMainList, other));
}

// ---- The held band.

using HoldTest = EffectModulesTest;

TEST_F(HoldTest, BoundsOfAFrameWithoutPartsLeaveTheBoxAndAnswerZero) {
  const u32 out = 0x80040000;
  set_parts({});
  EXPECT_EQ(call(kBounds, {kSprite, out, out + 4, out + 8}), 0u);
  // With no part the box keeps its starting limits, so the size comes out as -1024 - 1024 = -2048.
  // A caller has to test the answer for 0 before using the width.
  EXPECT_EQ(sword(out), -2048);
  EXPECT_EQ(sword(out + 4), -2048);
  EXPECT_EQ((std::vector<s32>{shalf(out + 8), shalf(out + 10), shalf(out + 12), shalf(out + 14)}),
            (std::vector<s32>{1024, 1024, -1024, -1024}));
  set_parts({{-10, -30, 0, 0, 20, 30}, {4, -40, 0, 0, 12, 8}});
  // The answer is now the number of parts, and the box spans them all.
  EXPECT_EQ(call(kBounds, {kSprite, out, out + 4, out + 8}), 2u);
  EXPECT_EQ(sword(out), 26);      // -10 to 16
  EXPECT_EQ(sword(out + 4), 40);  // -40 to 0
  // The box is stored as top, left, bottom, right.
  EXPECT_EQ((std::vector<s32>{shalf(out + 8), shalf(out + 10), shalf(out + 12), shalf(out + 14)}),
            (std::vector<s32>{-40, -10, 0, 16}));
}

TEST_F(HoldTest, CellsMirrorTheirCornersButNotTheirTextureAndScaleByTheShift) {
  struct Case {
    u32 flags, shift;
    // The corners go round the rectangle, while the packet stores them row by row; its last two
    // are therefore compared in swapped order below.
    Xy c0, c1, c2, c3;  // xy0, xy1, xy3, xy2 of the packet
  };
  // The part from (2, -8) to (12, -2), queued at (3, 1).
  const Case cases[] = {
      {0x00, 0, {165, 113}, {175, 113}, {175, 119}, {165, 119}},
      {0x10, 0, {175, 113}, {165, 113}, {165, 119}, {175, 119}},
      {0x20, 0, {165, 119}, {175, 119}, {175, 113}, {165, 113}},
      {0x30, 0, {175, 119}, {165, 119}, {165, 113}, {175, 113}},
      {0x00, 1, {170, 106}, {190, 106}, {190, 118}, {170, 118}},
  };
  // Unscaled, x runs from 2 + 3 = 5 to 15 and y from -8 + 1 = -7 to -1, on screen (165, 113) to
  // (175, 119). With shift 1 the offset is added first and the sum doubled: (2 + 3) x 2 = 10 gives
  // 170.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.shift);
    // Each case starts over, so its packet is the only one at its depth.
    SetUp();
    set_parts({{2, -8, 40, 50, 10, 6, c.flags}}, c.shift);
    // The cells are projected through the matrix already in the GTE, so it has to be loaded first.
    call(kLoadMatrix, {kDrawMatrix});
    call(kQueueCells, {kParts, 1, 3, 1, 9, kSprite});
    const auto packets = linked(9);
    ASSERT_EQ(packets.size(), 1u);
    const u32 p = packets[0];
    // Nine words after the tag make a packet of 40 bytes, the unit in which the queue tests count.
    EXPECT_EQ(memory[p + 3], 9);
    EXPECT_EQ(word(p + 4), 0x2C808081u);
    EXPECT_EQ(half(p + 14), 0x2001);
    EXPECT_EQ(half(p + 22), 0x1001);
    EXPECT_EQ(xy(p + 8), c.c0);
    EXPECT_EQ(xy(p + 16), c.c1);
    EXPECT_EQ(xy(p + 32), c.c2);
    EXPECT_EQ(xy(p + 24), c.c3);
    // The last texel is inclusive: 40 + 10 - 1 = 49 (0x31) and 50 + 6 - 1 = 55 (0x37). These
    // values stay the same for every flag; the picture is mirrored because the corners trade
    // places.
    EXPECT_EQ((std::vector<u16>{half(p + 12), half(p + 20), half(p + 28), half(p + 36)}),
              (std::vector<u16>{0x3228, 0x3231, 0x3728, 0x3731}));
  }
}

TEST_F(HoldTest, ACopyWithoutRoomForAllItsPartsQueuesNothing) {
  set_parts({{0, 0, 0, 0, 4, 4}, {4, 0, 0, 0, 4, 4}});
  set(kQueueBlockEnd, kQueue + 80);  // 80 bytes must end before the queue's end
  // Two cells need 2 x 40 = 80 bytes. Neither is queued when they do not both fit, so a copy is
  // not drawn in part.
  call(kQueueCells, {kParts, 2, 0, 0, 9, kSprite});
  EXPECT_EQ(queue_used(), 0u);
  set(kQueueBlockEnd, kQueue + 81);
  call(kQueueCells, {kParts, 2, 0, 0, 9, kSprite});
  EXPECT_EQ(queue_used(), 80u);
  EXPECT_EQ(linked(9).size(), 2u);
  // A count whose room wraps to 24 bytes is more parts than a frame holds: refused.
  set(kQueueBlockEnd, kQueue + kQueueBytes);
  // 107374183 x 40 is 2^32 + 24, so a check of the 32-bit byte count alone would accept it.
  call(kQueueCells, {kParts, 107374183, 0, 0, 9, kSprite});
  EXPECT_EQ(queue_used(), 80u);
}

TEST_F(HoldTest, SweepsKeepACopyAtScreenXThreeTwentyAndStopAtThreeTwentyOne) {
  set_parts({{0, -16, 0, 0, 32, 16}});
  // Called directly with addresses, the task needs no resident module; the sprite pointer at 72 is
  // the part of its data this test must fill in.
  const u32 t = two_node(76, 0, at::kBandUpdate, at::kHoldDraw, 0);
  set(t + 72, kSprite);
  struct Case {
    s32 scroll;
    std::vector<s32> xs;  // corner 0's screen x, in queued order
  };
  // At scroll 0 the right sweep runs 160, 192 ... 320, and the left one starts at 160 again and
  // ends at -32, where the copy's right edge is 0. At scroll 1 the copy at 321 is dropped and the
  // last one at -31 ends at 1. The copy at the scroll itself is queued twice.
  const Case cases[] = {
      {0, {160, 192, 224, 256, 288, 320, 160, 128, 96, 64, 32, 0, -32}},
      {1, {161, 193, 225, 257, 289, 161, 129, 97, 65, 33, 1, -31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(t + 56, static_cast<u32>(c.scroll) << 16);
    call(kHoldDraw, {t + 28});
    EXPECT_EQ(xs_of(queued(kSpriteDepth), 8), c.xs);
    // No copy may have landed at another depth.
    EXPECT_EQ(all_linked().size(), c.xs.size());
  }
}

TEST_F(HoldTest, ASpriteAtSpeedStaysAndItsBandMovesOneUnitAFrame) {
  set_parts({{0, -16, 0, 0, 32, 16}});
  set(kSprite + sprite::kX, 0x00070000);
  set(kSprite + sprite::kSpeedX, 0x10000);
  const u32 t = two_node(76, 0, at::kBandUpdate, at::kHoldDraw, 0);
  set(t + 72, kSprite);
  // Each frame first moves the sprite by its speed, as its own motion would, and then runs the
  // band's update.
  for (s32 frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    set(kSprite + sprite::kX, word(kSprite + sprite::kX) + 0x10000);  // the sprite's own motion
    // The update takes the step back from the sprite and adds it to the scroll: after three frames
    // the sprite is still at 7 and the scroll is 3.
    call(kHoldUpdate, {t});
    EXPECT_EQ(word(kSprite + sprite::kX), 0x00070000u);
    EXPECT_EQ(word(t + 56), static_cast<u32>(frame) << 16);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    call(kHoldDraw, {t + 28});
    // The first copy of each sweep sits at the scroll itself.
    const auto xs = xs_of(queued(kSpriteDepth), 8);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(xs.front(), 160 + frame);
  }
}

// A frame of zero width would make the sweep's step 0, and the sweep would never reach the edge of
// the screen.
TEST_F(HoldTest, AFrameWithoutPartsOrWidthIsNotSwept) {
  const u32 t = two_node(76, 0, at::kBandUpdate, at::kHoldDraw, 0);
  set(t + 72, kSprite);
  set_parts({});
  call(kHoldDraw, {t + 28});
  set_parts({{5, -16, 0, 0, 0, 16}});
  call(kHoldDraw, {t + 28});
  EXPECT_EQ(queue_used(), 0u);
  // The depth is stored even when nothing is swept, so code that reads the sprite's depth sees a
  // current value.
  EXPECT_EQ(half(kSprite + sprite::kDepth), kSpriteDepth);  // the sprite was still projected
}

// The depth and matrices the band and the strips share: the sprite's own projected depth, its
// parent's, or with no view its bias or the table's last entry; outside 1 to 4095 nothing.
TEST_F(HoldTest, TheDrawingDepthFollowsTheRenderBits) {
  struct Case {
    u32 render;
    s16 bias, parent_depth;
    s32 entry;  // 0: nothing drawn
    u32 orientations;
  };
  // Bias 4031 gives 64 + 4031 = 4095, the last entry, and 4032 gives 4096, which is not drawn. Bit
  // 29 takes the parent's depth, bit 24 the bias alone, and bits 24 and 25 together the last
  // entry.
  const Case cases[] = {
      {0, 0, 0, kSpriteDepth, 0}, {0, 4031, 0, 4095, 0},
      {0, 4032, 0, 0, 0},         {1u << 29, 0, 77, 77, 0},
      {1u << 29, 0, 0, 0, 0},     {1u << 24, 5, 0, 5, 1},
      {1u << 24, 0, 0, 0, 1},     {(1u << 24) | (1u << 25), 0, 0, 4095, 1},
  };
  set_parts({{-8, -16, 0, 0, 16, 16}});
  // The strips stand in for both users of this rule; their part of height 16 yields three packets.
  const u32 t = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(t + 56, kSprite);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.render << std::dec << " " << c.bias);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kOrientations, 0);
    set(kSprite + sprite::kRender, c.render);
    set_half(kSprite + sprite::kDepthBias, static_cast<u16>(c.bias));
    set(kSprite + sprite::kParent, kParent);
    set_half(kParent + sprite::kDepth, static_cast<u16>(c.parent_depth));
    call(kSpinDraw, {t + 28});
    // The sprite's own projected depth is stored in each case, even when the drawing uses another:
    // with bit 24 and bias 5 the strips go to entry 5 while the sprite keeps 69.
    EXPECT_EQ(shalf(kSprite + sprite::kDepth), static_cast<s16>(c.bias + kSpriteDepth));
    EXPECT_EQ(word(kOrientations), c.orientations);
    const auto l = all_linked();
    if (c.entry == 0) {
      EXPECT_TRUE(l.empty());
    } else {
      ASSERT_EQ(l.size(), 3u);
      // All three strips share one depth, so none can sort in front of another sprite on its own.
      for (const auto& [entry, p] : l) EXPECT_EQ(entry, static_cast<u32>(c.entry));
    }
  }
}

// ---- The scrolling band.

using ScrollTest = EffectModulesTest;

// The draw reduces the scroll to a remainder of the width, starts one width to the left of it and
// queues sixteen copies. A copy that crosses the sprite's origin has its left edge moved to it,
// and one wholly to the left is not linked.
TEST_F(ScrollTest, PhaseKeepsTheScrollsSignAndSixteenCopiesAreCutAtTheOrigin) {
  struct Case {
    s16 scroll;
    u8 width;
    u32 flags;
    std::vector<s32> x0, x1;  // corners 0 and 1 of the linked copies, in queued order
  };
  // Builds n values at a fixed step: from(187, 32, 3) is 187, 219, 251.
  auto from = [](s32 first, s32 step, u32 n) {
    std::vector<s32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(first + step * static_cast<s32>(i));
    return v;
  };
  // Puts the cut copy's x of 160 in front of the evenly spaced rest.
  auto cat = [](std::vector<s32> a, const std::vector<s32>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      // phase -5: copies from -37; the first lies left of the origin, the second is cut.
      {-5, 32, 0, cat({160}, from(187, 32, 14)), from(187, 32, 15)},
      // phase 5: copies from -27, 5, 37, ... 453; the first is cut.
      {37, 32, 0, cat({160}, from(165, 32, 15)), from(165, 32, 16)},
      // width 0: every copy at the scroll itself.
      {7, 0, 0, from(167, 0, 16), from(167, 0, 16)},
      // mirrored: corner 1 is the left edge, so a copy is kept whole or not at all.
      {-5, 32, 0x10, from(219, 32, 14), from(187, 32, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scroll << " " << int(c.width) << " " << c.flags);
    // The full reset also empties the queue, which the byte count below relies on.
    SetUp();
    set_parts({{0, -16, 0, 0, c.width, 16, c.flags}});
    set(kSprite + sprite::kX, 0x00450000);  // the draw puts it back at the anchor
    const u32 t = two_node(92, 0, at::kBandUpdate, at::kScrollDraw, 0);
    set(t + 88, kSprite);
    set(t + 56, static_cast<u32>(static_cast<u16>(c.scroll)) << 16);
    call(kScrollDraw, {t + 28});
    // The task's anchor is zero here, so the 0x45 units given to the sprite are gone after the
    // draw.
    EXPECT_EQ(word(kSprite + sprite::kX), 0u);
    EXPECT_EQ(word(kOrientations), 1u);
    // Room is taken for all sixteen copies, 640 bytes, even where fewer are linked.
    EXPECT_EQ(queue_used(), 16u * 40);
    const auto packets = queued(kSpriteDepth);
    EXPECT_EQ(xs_of(packets, 8), c.x0);
    EXPECT_EQ(xs_of(packets, 16), c.x1);
    EXPECT_EQ(all_linked().size(), c.x1.size());
    // Corner 1's u stays at width - 1 even for the cut copy: 31 for a width of 32. For width 0 it
    // wraps to 255 in its byte.
    for (const u32 p : packets) EXPECT_EQ(half(p + 20) & 0xFF, (c.width + 255) & 0xFF);
  }
}

TEST_F(ScrollTest, TheScrollRunsBackByTheSpeedAndTheAnchorPinsTheSprite) {
  set_parts({{0, -16, 0, 0, 32, 16}});
  const u32 t = two_node(92, 0, at::kBandUpdate, at::kScrollDraw, 0);
  set(t + 88, kSprite);
  set(t + 72, 0x00100000);  // anchor x 16
  set(kSprite + sprite::kSpeed, 0x00030000);
  // Unlike the held band, this update uses the sprite's single speed value and subtracts it: two
  // steps of 3 units give -6.
  for (u32 k = 0; k < 2; ++k) call(kScrollUpdate, {t});
  EXPECT_EQ(sword(t + 56), -0x60000);
  call(kScrollDraw, {t + 28});
  EXPECT_EQ(word(kSprite + sprite::kX), 0x00100000u);
  // Phase -6, sx -38: the first copy lies left of the sprite's origin and the second is cut
  // there, in the sprite's own frame, which the anchor then moves 16 to the right.
  const auto packets = queued(kSpriteDepth);
  // Sixteen copies less the first, which ends at -6.
  ASSERT_EQ(packets.size(), 15u);
  EXPECT_EQ(shalf(packets[0] + 8), 160 + 16);
  EXPECT_EQ(shalf(packets[0] + 16), 160 + 16 + 26);
}

// ---- The waving strips.

using SpinTest = EffectModulesTest;

// A part of height h gives h / 4 - 1 strips: 15 for 64, 7 for 32, 3 for 16 and none for 4.
TEST_F(SpinTest, APartOfHeightFourOrLessDrawsNothing) {
  const u32 t = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(t + 56, kSprite);
  for (const u8 h : {u8{4}, u8{3}, u8{0}}) {
    SCOPED_TRACE(static_cast<int>(h));
    set_parts({{0, -4, 0, 0, 16, h}});
    call(kSpinDraw, {t + 28});
    EXPECT_EQ(queue_used(), 0u);
  }
}

TEST_F(SpinTest, AStraightColumnOfFifteenStripsCoversThePartFromTheBottomUp) {
  set_parts({{-8, -64, 10, 20, 16, 64}});
  // The data after the nodes is the sprite at 56, then amplitude, amplitude step, phase step,
  // growth of the phase step, phase, and the phase's speed at 80.
  const u32 t = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(t + 56, kSprite);
  set(t + 68, 64);  // phase steps do nothing without amplitude
  set(t + 76, 300);
  call(kSpinDraw, {t + 28});
  const auto strips = queued(kSpriteDepth);
  ASSERT_EQ(strips.size(), 15u);
  for (u32 k = 0; k < strips.size(); ++k) {
    SCOPED_TRACE(k);
    const u32 p = strips[k];
    // Strip 0 runs from y 116 to 120, at the part's foot, and each following strip lies 4 higher.
    // Strip 14 has its top at 60, so 60 of the 64 rows are drawn.
    const s32 top = 120 - 4 - 4 * static_cast<s32>(k);
    EXPECT_EQ(xy(p + 8), (Xy{152, top}));
    EXPECT_EQ(xy(p + 16), (Xy{168, top}));
    EXPECT_EQ(xy(p + 32), (Xy{168, top + 4}));
    EXPECT_EQ(xy(p + 24), (Xy{152, top + 4}));
    // The texture runs with the strips: v is 80 to 84 for strip 0 and 76 to 80 for strip 1.
    // Neighbours share the edge value, and the right edge is 10 + 16 = 26, without the minus one
    // the cells use.
    const u8 v = static_cast<u8>(20 + 60 - 4 * k);
    EXPECT_EQ(half(p + 12), (v << 8) | 10);
    EXPECT_EQ(half(p + 20), (v << 8) | 26);
    EXPECT_EQ(half(p + 28), ((v + 4) << 8) | 10);
    EXPECT_EQ(half(p + 36), ((v + 4) << 8) | 26);
    EXPECT_EQ(memory[p + 3], 9);
  }
}

TEST_F(SpinTest, EachStripsLowerEdgeTakesThePushOfTheStripBelow) {
  set_parts({{0, -16, 0, 0, 8, 16}});
  const u32 t = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(t + 56, kSprite);
  struct Case {
    // The amplitude step and the growth count in 1/256: a step of 256 adds one whole unit a strip,
    // so an amplitude of 2 goes 2, 3, 4.
    s32 amplitude, amplitude_step, phase_step, growth;
    std::vector<s32> pushes;  // strip k's push; the first strip's lower edge takes the first value
  };
  // Phase 1024 is a quarter turn: sin 1.0.
  const Case cases[] = {
      {10, 0, 0, 0, {10, 10, 10, 10}},
      {2, 256, 0, 0, {2, 2, 3, 4}},
      {-6, 0, 0, 0, {-6, -6, -6, -6}},
      // A quarter turn a strip: sin 1, 0, -1.
      {8, 0, 8, 0, {8, 8, 0, -8}},
      // The step grows from nothing to a half turn.
      {8, 0, 0, 2048 * 256, {8, 8, 8, -8}},
      // sin(1024 + 256) x 8 = 7.39: truncated.
      {8, 0, 2, 0, {8, 8, 7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.amplitude << " " << c.amplitude_step << " " << c.phase_step);
    set(kQueueNextFree, kQueue);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(t + 60, static_cast<u32>(c.amplitude));
    set(t + 64, static_cast<u32>(c.amplitude_step));
    set(t + 68, static_cast<u32>(c.phase_step * 128));  // an advance of 128 x phase_step a strip
    set(t + 72, static_cast<u32>(c.growth));
    set(t + 76, 1024);
    call(kSpinDraw, {t + 28});
    const auto s = queued(kSpriteDepth);
    // Height 16 gives 16 / 4 - 1 = 3 strips.
    ASSERT_EQ(s.size(), 3u);
    for (u32 k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      // The upper corners take this strip's push and the lower ones that of the strip below, so
      // neighbouring strips meet without a gap. Strip 0 has none below and uses its own push at
      // both edges.
      EXPECT_EQ(shalf(s[k] + 8), 160 + c.pushes[k + 1]);
      EXPECT_EQ(shalf(s[k] + 16), 168 + c.pushes[k + 1]);
      EXPECT_EQ(shalf(s[k] + 24), 160 + c.pushes[k]);
      EXPECT_EQ(shalf(s[k] + 32), 168 + c.pushes[k]);
    }
  }
}

TEST_F(SpinTest, TheUpdateRunsThePhaseAndAFullQueueEndsTheColumn) {
  set_parts({{0, -64, 0, 0, 8, 64}});
  const u32 t = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(t + 56, kSprite);
  set(t + 76, 100);
  set(t + 80, static_cast<u32>(-30));
  call(kSpinUpdate, {t});
  call(kSpinUpdate, {t});
  // Two updates add the signed speed twice: 100 - 30 - 30 = 40.
  EXPECT_EQ(sword(t + 76), 40);
  set(kQueueBlockEnd, kQueue + 5 * 40 + 1);
  // The queue has room for five packets and one spare byte. The strips reserve one at a time, so
  // those that fit are drawn, where a held copy would be refused whole.
  call(kSpinDraw, {t + 28});
  EXPECT_EQ(queued(kSpriteDepth).size(), 5u);
}

// ---- The screen tiles.

using TilesTest = EffectModulesTest;

// Two nodes and the frame counter at 56 take 60 bytes, followed by 512 tiles of 116 bytes each.
constexpr u32 kTilesBytes = 60 + 512 * 116;

TEST_F(TilesTest, OnlyTheCurrentBuffersPacketsTakeTheCornersMovedBySixtyFour) {
  const u32 t = two_node(kTilesBytes, 0, at::kTilesUpdate, at::kTilesDraw, at::kTilesDestroy);
  for (u32 i = 0; i < 512; ++i) {
    // A tile holds two 32-byte packets at 8 and 40, one for each draw buffer, and its three
    // corners at 96, 104 and 112.
    const u32 tile = t + 60 + 116 * i;
    // The fill pattern makes a write outside the corners visible.
    for (u32 k = 0; k < 116; ++k) memory[tile + k] = 0xAA;
    set(tile + 96, 0);  // corner 0 at (0, 0)
    set(tile + 104, (static_cast<u32>(static_cast<u16>(-64)) << 16) | i);
    set(tile + 112, (5u << 16) | static_cast<u16>(-3));
  }
  // Values unlike the fixture's and unlike the tiles' own 64, so a draw that leaves its GTE
  // settings behind is caught at the end of each pass.
  call(kSetGeomOffset, {11, 12});
  call(kSetGeomScreen, {300});
  for (const u32 buffer : {0u, 1u}) {
    SCOPED_TRACE(buffer);
    set(kBuffer, buffer);
    set(kOt, 0x00FFFFFF);
    call(kTilesDraw, {t + 28});
    // The tiles are linked at entry 0, in the order of their index.
    const auto drawn = queued(0);
    ASSERT_EQ(drawn.size(), 512u);
    for (const u32 i : {0u, 1u, 511u}) {
      const u32 tile = t + 60 + 116 * i;
      const u32 p = tile + 8 + 32 * buffer, other = tile + 8 + 32 * (1 - buffer);
      EXPECT_EQ(drawn[i], p);
      EXPECT_EQ(xy(p + 8), (Xy{64, 64}));
      // Corner 1 is (i, -64), so 64 is added to both coordinates and y becomes 0; x shows which
      // tile the packet belongs to.
      EXPECT_EQ(xy(p + 16), (Xy{64 + static_cast<s32>(i), 0}));
      EXPECT_EQ(xy(p + 24), (Xy{61, 69}));
      EXPECT_EQ(word(p + 4), 0xAAAAAAAAu);
      // Checked on the first pass alone: on the second, the other packet already holds the corners
      // written by the first.
      if (buffer == 0) {
        EXPECT_EQ(word(other + 8), 0xAAAAAAAAu);
      }
    }
    EXPECT_EQ(call(kGeomOffsetX), 11u);
    EXPECT_EQ(call(kGeomScreen), 300u);
  }
}

// ---- The debris.

using DebrisTest = EffectModulesTest;

// The primitive list starts 0x40 past the object, and the object stores that distance, not an
// address.
constexpr u32 kObject = 0x80150000, kPrimitives = kObject + 0x40;
constexpr u32 kPackets0 = 0x80170000, kPackets1 = 0x80171000;

// The header bytes of a model primitive: the packet's length and the primitive's own length, both
// in words without their first word, and the mode that selects the kind.
struct Primitive {
  u8 olen, ilen, mode;
};

// Adds debris tasks to the shared setup, built by hand in the layout the routines read.
class DebrisFixture : public EffectModulesTest {
 protected:
  // A debris task of pieces at (3k, -k, 0) whose vertices are (0, 0), (10, 0), (0, 10), (10, 10)
  // around them, one per primitive.
  u32 make(const std::vector<Primitive>& prims, s32 countdown) {
    // The count of primitives is also the count of pieces; the draw goes through both lists side
    // by side.
    const u32 count = static_cast<u32>(prims.size());
    const u32 pieces = 0x80180000;
    const u32 t = two_node(116, 0, at::kDebrisUpdate, at::kDebrisDraw, at::kDebrisDestroy);
    // The identity matrix goes into the cleared data at 56, so its translation is zero and a
    // piece's position alone moves it.
    for (u32 k = 56; k < 116; ++k) memory[t + k] = 0;
    for (u32 i = 0; i < 3; ++i) set_half(t + 56 + 8 * i, 4096);
    set(t + 88, count);
    set(t + 92, static_cast<u32>(countdown));
    set(t + 100, kPackets0);
    set(t + 104, kPackets1);
    set(t + 108, kObject);
    set(t + 112, pieces);
    set(kObject + 16, kPrimitives - kObject);
    u32 prim = kPrimitives;
    for (u32 i = 0; i < count; ++i) {
      memory[prim] = prims[i].olen;
      memory[prim + 1] = prims[i].ilen;
      memory[prim + 3] = prims[i].mode;
      // A primitive is its header word plus ilen words: ilen 3 takes 16 bytes.
      prim += 4 * prims[i].ilen + 4;
      // A piece of 84 bytes holds angles at 0, spin at 8, position at 16, velocity at 32, gravity
      // at 48 and four vertices of 8 bytes from 52.
      const u32 p = pieces + 84 * i;
      for (u32 k = 0; k < 84; ++k) memory[p + k] = 0;
      set(p + 16, static_cast<u32>(3 * static_cast<s32>(i)) << 16);
      set(p + 20, static_cast<u32>(-static_cast<s32>(i)) << 16);
      const s16 v[4][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
      for (u32 k = 0; k < 4; ++k) {
        set_half(p + 52 + 8 * k, static_cast<u16>(v[k][0]));
        set_half(p + 54 + 8 * k, static_cast<u16>(v[k][1]));
      }
    }
    // A different pattern in each buffer shows which one a draw wrote to.
    for (u32 k = 0; k < 0x1000; k += 4)
      set(kPackets0 + k, 0xAAAAAAAA), set(kPackets1 + k, 0xBBBBBBBB);
    return t;
  }
};

TEST_F(DebrisFixture, EachKindTakesItsCornersAtItsOffsetsAndThePacketsWalkByLength) {
  // Each row gives the corner offsets for one value of mode bits 2 to 4: bit 2 adds texture, bit 3
  // a fourth corner and bit 4 a colour per corner. A flat triangle has its corners at 8, 12, 16;
  // texture and colours together spread them to 8, 20, 32.
  const u8 offsets[8][4] = {{8, 12, 16, 0}, {8, 16, 24, 0}, {8, 12, 16, 20}, {8, 16, 24, 32},
                            {8, 16, 24, 0}, {8, 20, 32, 0}, {8, 16, 24, 32}, {8, 20, 32, 44}};
  // The lengths differ from kind to kind, so a walk with a fixed or wrong stride would misplace
  // each packet after the first.
  std::vector<Primitive> prims;
  for (u8 kind = 0; kind < 8; ++kind)
    prims.push_back(
        {static_cast<u8>(6 + kind), static_cast<u8>(3 + kind), static_cast<u8>(kind << 2)});
  const u32 t = make(prims, 5);
  call(kDebrisDraw, {t + 28});
  const auto drawn = queued(0);
  ASSERT_EQ(drawn.size(), 8u);
  u32 packet = kPackets0;
  for (u32 kind = 0; kind < 8; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(drawn[kind], packet);
    const bool quad = (kind & 2) != 0;
    const s32 x = 160 + 3 * static_cast<s32>(kind), y = 120 - static_cast<s32>(kind);
    const Xy expected[4] = {{x, y}, {x + 10, y}, {x, y + 10}, {x + 10, y + 10}};
    std::vector<u32> written;
    for (u32 k = 0; k < (quad ? 4u : 3u); ++k) {
      EXPECT_EQ(xy(packet + offsets[kind][k]), expected[k]) << k;
      written.push_back(offsets[kind][k]);
    }
    // Everything after the tag that is not a corner, such as colours and texture words, must be
    // left as it was.
    for (u32 o = 4; o < 4 * (6 + kind) + 4; o += 4) {
      if (std::find(written.begin(), written.end(), o) == written.end()) {
        EXPECT_EQ(word(packet + o), 0xAAAAAAAAu) << o;
      }
    }
    packet += 4 * (6 + kind) + 4;
  }
}

TEST_F(DebrisFixture, PacketsAlternateWithTheBufferAndNoPiecesDrawNothing) {
  const u32 t = make({{3, 3, 0}}, 5);
  set(kBuffer, 1);
  call(kDebrisDraw, {t + 28});
  EXPECT_EQ(queued(0), std::vector<u32>{kPackets1});
  // The packet for buffer 0 is untouched while buffer 1 is drawn.
  EXPECT_EQ(word(kPackets0 + 8), 0xAAAAAAAAu);
  set(kOt, 0x00FFFFFF);
  set(kBuffer, 0);
  call(kDebrisDraw, {t + 28});
  EXPECT_EQ(queued(0), std::vector<u32>{kPackets0});
  set(kOt, 0x00FFFFFF);
  set(t + 88, 0);
  call(kDebrisDraw, {t + 28});
  EXPECT_TRUE(all_linked().empty());
  // With no pieces left to move, the update still counts down, from 5 to 4.
  call(kDebrisUpdate, {t});
  EXPECT_EQ(sword(t + 92), 4);
}

TEST_F(DebrisFixture, PiecesMoveSpinAndFallAndCountdownZeroEndsAfterOneUpdate) {
  // The task's end goes through its destroy address in the module area, which the dispatch can
  // resolve only while the module is resident.
  make_resident("module_debris", {"module_debris"});
  const u32 t = make({{3, 3, 0}, {3, 3, 0}}, 0);
  // The second piece is used, so that a wrong stride between pieces would show.
  const u32 p = word(t + 112) + 84;
  set(p + 0, 0x7FFF0010);  // angles x 16, y 32767
  set(p + 8, 0x00020003);  // spin x 3, y 2
  set(p + 32, 0x8000);     // velocity x
  set(p + 36, 0x10000);    // velocity y
  set(p + 48, 0x4000);     // gravity
  call(kDebrisUpdate, {t});
  // The position takes the old velocity first, and gravity is added afterwards: y moves by 0x10000
  // and the velocity becomes 0x14000.
  EXPECT_EQ(word(p + 16), (3u << 16) + 0x8000);
  EXPECT_EQ(word(p + 20), (static_cast<u32>(-1) << 16) + 0x10000);
  EXPECT_EQ(word(p + 36), 0x14000u);
  EXPECT_EQ(half(p + 0), 19);
  EXPECT_EQ(half(p + 2), 0x8001);  // 16-bit wrap
  // A countdown of 0 is checked after the pieces have moved, so the last update still counts as a
  // step.
  EXPECT_FALSE(in_list(kMainList, t));
  EXPECT_FALSE(in_list(kDrawList, t + 28));
  // One block is handed over for later freeing, named by the address of buffer 0's packets.
  EXPECT_EQ(freed_later(), std::vector<u32>{kPackets0});
}

TEST_F(DebrisFixture, ACountdownOfNMovesThePiecesNPlusOneTimes) {
  make_resident("module_debris", {"module_debris"});
  for (const s32 n : {1, 3}) {
    SCOPED_TRACE(n);
    call(kClearLists);
    const u32 t = make({{3, 3, 0}}, n);
    const u32 p = word(t + 112);
    set(p + 32, 0x10000);
    u32 runs = 0;
    // The list is run until the task leaves it, with a limit of ten runs in case it does not end.
    while (in_list(kMainList, t) && runs < 10) {
      call(kRunMainList);
      ++runs;
    }
    EXPECT_EQ(runs, static_cast<u32>(n + 1));
    // Each run moves the piece by one unit, so the distance confirms the number of runs: countdown
    // 3 gives 4 units.
    EXPECT_EQ(word(p + 16), static_cast<u32>(n + 1) << 16);
  }
}

// ---- Residency.

using ResidencyTest = EffectModulesTest;

TEST_F(ResidencyTest, TheSharedAddressReachesTheResidentModulesRoutine) {
  set_parts({{0, -16, 0, 0, 32, 16}});
  // Both digests are registered here, so the later switch to the other module only has to replace
  // the image.
  make_resident("module_hold", {"module_hold", "module_scroll"});
  command(36, kSprite);
  const u32 hold = word(kMainList);
  set(kSprite + sprite::kSpeedX, 0x20000);
  set(kSprite + sprite::kSpeed, 0x10000);
  call(kRunMainList);
  // The hold module adds the x speed. The two speeds differ in size and direction of effect, so
  // the scroll value tells which routine ran.
  EXPECT_EQ(word(hold + 56), 0x20000u);
  // The held task must go before its module is replaced, or its update address would reach the
  // scroll routine.
  call(kClearLists);
  make_resident("module_scroll", {});
  command(37, kSprite);
  const u32 scroll = word(kMainList);
  call(kRunMainList);
  // The same address now runs the scroll module's update, which subtracts the single speed.
  EXPECT_EQ(sword(scroll + 56), -0x10000);
  call(kRunDrawList);
  EXPECT_FALSE(queued(kSpriteDepth).empty());
}

TEST_F(ResidencyTest, ACallbackOfAModuleNotResidentStopsTheGame) {
  set_parts({{0, -16, 0, 0, 32, 16}});
  make_resident("module_scroll", {"module_hold", "module_scroll"});
  // The command stores the hold module's draw address although the scroll module is in memory.
  command(36, kSprite);
  imports.clear();
  // Uses run() because the trap is the expected result; call() would report it as a failure.
  const auto result = run(kRunDrawList, {});
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(queue_used(), 0u);
}

TEST_F(ResidencyTest, TilesEndedByAFirstFramePressRestoreTheDepthShift) {
  make_resident("module_tiles", {"module_tiles"});
  const u32 t = two_node(kTilesBytes, 0, at::kTilesUpdate, at::kTilesDraw, at::kTilesDestroy);
  set(t + 56, 0);
  // The press is already there on the first update, which counts the frame and ends the task in
  // the same run.
  set_half(kPressed2, 0x0100);
  set(kOtDepthShift, 2);
  call(kRunMainList);
  EXPECT_EQ(word(t + 56), 1u);
  EXPECT_FALSE(in_list(kMainList, t));
  EXPECT_FALSE(in_list(kDrawList, t + 28));
  // The block is handed over for later freeing, not released during its own update.
  EXPECT_EQ(freed_later(), std::vector<u32>{t});
  // The shift ends at 4, not at the 2 stored before the run.
  EXPECT_EQ(word(kOtDepthShift), 4u);
}

// ---- Many frames.

// 120 frames of a held band, waving strips and falling debris, drawn into alternating buffers:
// every band copy's, strip's and piece's corners against a model of the rules.
TEST_F(DebrisFixture, BandStripsAndDebrisOverManyFramesFollowTheModel) {
  // The strips' numbers: amplitude 5 falling by 40/256 a strip, and a phase step of 768 growing by
  // 16/256 a strip.
  constexpr s32 kA = 5, kStep = -40, kPhaseStep = 96 * 8, kGrowth = 16, kSpeed = 64;
  constexpr s32 kPartX = -8, kPartW = 16, kPartY = -32, kPartH = 32;
  set_parts({{kPartX, kPartY, 0, 0, kPartW, kPartH}});
  // The band: the partner at one and a half units a frame right and a little up, a frame of two
  // parts spanning x -6 to 10, drawn 10 entries behind the strips.
  constexpr s32 kBandSpeed[3] = {0x18000, -0x6000, 0x10000};
  // The two parts span -6 to 4 and 2 to 10, so the frame is 16 wide. With the bias of 10 the band
  // goes to entry 74, and the packets at 64 are the strips alone.
  constexpr s32 kBandLeft = -6, kBandWidth = 16, kBandDepth = kSpriteDepth + 10;
  const Part band_parts[2] = {{-6, -20, 0, 0, 10, 12}, {2, -14, 0, 0, 8, 6}};
  // Eight part slots further on, so the strips' own part is not overwritten.
  set_parts({band_parts[0], band_parts[1]}, 0, kPartner, kParts + 24 * 8);
  set_half(kPartner + sprite::kDepthBias, kBandDepth - kSpriteDepth);
  for (u32 i = 0; i < 3; ++i)
    set(kPartner + sprite::kSpeedX + 4 * i, static_cast<u32>(kBandSpeed[i]));
  const u32 hold = two_node(76, 0, at::kBandUpdate, at::kHoldDraw, 0);
  set(hold + 72, kPartner);
  const u32 spin = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(spin + 56, kSprite);
  set(spin + 60, kA);
  set(spin + 64, static_cast<u32>(kStep));
  set(spin + 68, kPhaseStep);
  set(spin + 72, kGrowth);
  set(spin + 76, 0x300);
  set(spin + 80, kSpeed);
  // Two flat triangles with a flat quad between them; the countdown of 1000 outlasts the 120
  // frames.
  const u32 debris = make({{4, 3, 0x00}, {5, 4, 0x08}, {4, 3, 0x00}}, 1000);
  const u32 pieces = word(debris + 112);
  const s32 velocity[3][2] = {{0x18000, -0x30000}, {-0x9000, -0x20000}, {0x4000, 0}};
  for (u32 i = 0; i < 3; ++i) {
    set(pieces + 84 * i + 32, static_cast<u32>(velocity[i][0]));
    set(pieces + 84 * i + 36, static_cast<u32>(velocity[i][1]));
    set(pieces + 84 * i + 48, 0x2000);
  }
  // The mask keeps the angle within one turn of 4096 steps, also for sums that run past it.
  auto sine = [](s32 angle) {
    return static_cast<s32>(qel_testkit::geometry_tables::sine(static_cast<u32>(angle) & 4095));
  };
  // By frame 120 gravity has carried the third piece's lowest corner to y 1020, close to the GTE's
  // screen limit of 1023; the plain sums below would not hold for a longer run.
  for (s32 frame = 0; frame < 120; ++frame) {
    SCOPED_TRACE(frame);
    set(kQueueNextFree, kQueue);
    set(kBuffer, static_cast<u32>(frame & 1));
    set(kOt + 4 * kSpriteDepth, 0x00FFFFFF);
    set(kOt, 0x00FFFFFF);
    set(kOt + 4 * kBandDepth, 0x00FFFFFF);
    // The partner's own motion, which the band's update takes back into its scroll.
    for (u32 i = 0; i < 3; ++i) {
      const u32 a = kPartner + sprite::kX + 4 * i;
      set(a, word(a) + static_cast<u32>(kBandSpeed[i]));
    }
    // Updates come before draws, so frame 0 already shows one step and the model counts n = frame
    // + 1.
    call(kHoldUpdate, {hold});
    call(kSpinUpdate, {spin});
    call(kDebrisUpdate, {debris});
    call(kHoldDraw, {hold + 28});
    call(kSpinDraw, {spin + 28});
    call(kDebrisDraw, {debris + 28});
    // The band: copies a frame's width apart from the scroll's whole units, rightwards while a
    // copy's left edge is on screen (x 320 or less), then leftwards from the scroll again while
    // its right edge is (x 0 or more); both parts of each copy.
    for (u32 i = 0; i < 3; ++i) ASSERT_EQ(word(kPartner + sprite::kX + 4 * i), 0u) << i;
    {
      // The shift rounds down: after one frame 1.5 becomes 1 and -0.375 becomes -1.
      const s32 n = frame + 1, start = (n * kBandSpeed[0]) >> 16, dy = (n * kBandSpeed[1]) >> 16;
      std::vector<s32> copies;
      // The model repeats the draw's two sweeps, including the second copy at the start position,
      // so the lists match index by index.
      for (s32 x = start; 160 + x + kBandLeft <= 320; x += kBandWidth) copies.push_back(x);
      for (s32 x = start; 160 + x + kBandLeft + kBandWidth >= 0; x -= kBandWidth)
        copies.push_back(x);
      const auto cells = queued(kBandDepth);
      ASSERT_EQ(cells.size(), 2 * copies.size());
      for (std::size_t k = 0; k < cells.size(); ++k) {
        // The parts of one copy are queued together: packet k is part k % 2 of copy k / 2.
        const Part& part = band_parts[k % 2];
        const s32 x0 = 160 + part.x + copies[k / 2], y0 = 120 + part.y + dy;
        const u32 p = cells[k];
        ASSERT_EQ(xy(p + 8), (Xy{x0, y0})) << k;
        ASSERT_EQ(xy(p + 16), (Xy{x0 + part.w, y0})) << k;
        ASSERT_EQ(xy(p + 32), (Xy{x0 + part.w, y0 + part.h})) << k;
        ASSERT_EQ(xy(p + 24), (Xy{x0, y0 + part.h})) << k;
      }
    }
    // The strips, from the bottom up.
    const auto strips = queued(kSpriteDepth);
    ASSERT_EQ(strips.size(), 7u);
    // Amplitude and phase step are kept in 1/256, so the small changes per strip add up before
    // they show.
    s32 angle = 0x300 + kSpeed * (frame + 1), amp = 256 * kA, step = 256 * kPhaseStep;
    // The first strip has no strip below it, so its lower edge starts from its own push.
    s32 previous = sine(angle) * kA / 4096;
    for (u32 k = 0; k < 7; ++k) {
      // The amplitude is rounded down to whole units first, 1240 / 256 giving 4, and the product
      // is then truncated towards zero.
      const s32 push = sine(angle) * (amp >> 8) / 4096, top = 120 - 4 - 4 * static_cast<s32>(k);
      const u32 p = strips[k];
      ASSERT_EQ(xy(p + 8), (Xy{160 + kPartX + push, top})) << k;
      ASSERT_EQ(xy(p + 16), (Xy{160 + kPartX + kPartW + push, top})) << k;
      ASSERT_EQ(xy(p + 32), (Xy{160 + kPartX + kPartW + previous, top + 4})) << k;
      ASSERT_EQ(xy(p + 24), (Xy{160 + kPartX + previous, top + 4})) << k;
      amp += kStep;
      // The angle advances by the current step before the step grows; swapping the two would shift
      // each strip from the second on.
      angle += step >> 8;
      previous = push;
      step += kGrowth;
    }
    // The pieces: n + 1 moves, the velocity's y growing by the gravity after each.
    const auto drawn = queued(0);
    ASSERT_EQ(drawn.size(), 3u);
    const s32 n = frame + 1;
    // The packet address is chosen by the same buffer number the draw reads.
    u32 packet = word(debris + 100 + 4 * static_cast<u32>(frame & 1));
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(drawn[i], packet);
      const s32 x = static_cast<s32>(3 * i << 16) + n * velocity[i][0];
      // Gravity acts after each move, so after n moves it has been added 0 + 1 + ... + (n - 1)
      // times: n = 3 gives 3 x 0x2000.
      const s32 y = (-static_cast<s32>(i) << 16) + n * velocity[i][1] + 0x2000 * n * (n - 1) / 2;
      const Xy at0 = {160 + (x >> 16), 120 + (y >> 16)};
      ASSERT_EQ(xy(packet + 8), at0) << i;
      ASSERT_EQ(xy(packet + 16), (Xy{at0.x, at0.y + 10})) << i;  // the third corner of both
      // Five words and a tag for the quad, four and a tag for the triangles.
      packet += i == 1 ? 24 : 20;
    }
  }
}

// ---- The picture.

// A held band across the top, a waving column below it and eight debris pieces over both, in
// the module's ordering table chained from its last entry: walked and drawn by the reference
// rasteriser it is the golden, and handed to the GPU device it draws the same pixels.
class ModulesPicture : public DebrisFixture {
 protected:
  // The picture is smaller than the screen the band sweeps, which still reaches to x 320.
  static constexpr u32 kWidth = 192, kHeight = 128;
  static constexpr u32 kPageX = 640, kPaletteRow = 480;
  // Runs the base setup first and then replaces its offset and its separate table entries.
  void SetUp() override {
    DebrisFixture::SetUp();
    // Puts the origin at the centre of the picture, (96, 64).
    call(kSetGeomOffset, {kWidth / 2, kHeight / 2});
    set(kOt, 0x00FFFFFF);
    // Each entry links to the one before it, so drawing starts at the deepest and entry 0 comes
    // last, in front. linked() would run on through lower entries here and cannot be used to read
    // one depth.
    for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
  }
  // A texture of diagonal stripes in sixteen colours and a palette from teal to amber.
  void load(gpu_picture::PictureMemory& p) {
    p.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>((3 + y / 12) | (4 + x / 20) << 5 | (10 + y / 9) << 10);
    });
    // The indices run from 1 to 15 in diagonal stripes 3 texels wide; index 0 does not occur.
    p.load_page_4bit(kPageX, [](u32 u, u32 v) { return static_cast<u16>(((u + v) / 3) % 15 + 1); });
    p.load_palettes(1, kPaletteRow, [](u32, u32 i) {
      // With i up to 15 no channel goes below zero: the smallest green is 20 - 15 = 5.
      return static_cast<u16>((4 + i) | (20 - i) << 5 | (28 - i) << 10);
    });
  }
  // Replaces the page, clut and colour words that set_parts numbers for the other tests, so it
  // must run after set_parts.
  void textured(u32 part_index) {
    const u32 a = kParts + 24 * part_index;
    set_half(a + 10, gpu_picture::words::page_word(0, 0, kPageX, 0));
    set_half(a + 12, gpu_picture::words::clut_word(0, kPaletteRow));
    set(a + 16, 0x2C808080);
  }
};

TEST_F(ModulesPicture, BandStripsAndDebrisDrawTheGoldenPicture) {
  // The band: a part of 24 by 14 texels held 50 above the origin, scrolled by 7.
  set_parts({{-12, -58, 8, 16, 24, 14}});
  textured(0);
  const u32 hold = two_node(76, 0, at::kBandUpdate, at::kHoldDraw, 0);
  set(hold + 72, kSprite);
  set(hold + 56, 7u << 16);
  call(kHoldDraw, {hold + 28});
  // The strips: a second sprite with a part of 40 by 48 standing on y 52, waving.
  constexpr u32 kStrips = kPartner, kStripParts = 0x80023000;
  set(kStrips + kRendererOffset + 48, kStripParts);
  set(kStrips + sprite::kFlags, 1u << 2);
  set(kStrips + sprite::kY, 52u << 16);
  // The strips' part is written by hand at an address of its own, since the band's part already
  // occupies kParts.
  for (u32 k = 0; k < 24; ++k) memory[kStripParts + k] = 0;
  set_half(kStripParts, static_cast<u16>(-20));
  set_half(kStripParts + 2, static_cast<u16>(-48));
  memory[kStripParts + 4] = 40;
  memory[kStripParts + 5] = 60;
  memory[kStripParts + 6] = 40;
  memory[kStripParts + 7] = 48;
  set_half(kStripParts + 10, gpu_picture::words::page_word(0, 0, kPageX, 0));
  set_half(kStripParts + 12, gpu_picture::words::clut_word(0, kPaletteRow));
  set(kStripParts + 16, 0x2C808080);
  // Changed after the band has been queued, so only the strips move down.
  set_matrix(kDrawMatrix, 256);
  set(kDrawMatrix + 24, 40);  // the strips' sprite stands 40 below the band's
  const u32 spin = two_node(84, 0, at::kSpinUpdate, at::kSpinDraw, 0);
  set(spin + 56, kStrips);
  set(spin + 60, 5);
  set(spin + 64, static_cast<u32>(-40));
  set(spin + 68, 96 * 8);
  set(spin + 76, 0x300);
  // Height 48 gives 48 / 4 - 1 = 11 strips, with their foot at 64 + 40 = 104.
  call(kSpinDraw, {spin + 28});
  // The debris: flat triangles and quads scattered over both, in four colours.
  std::vector<Primitive> prims;
  // Triangles and quads alternate; the packets' lengths and strides below must follow the same
  // order.
  for (u32 i = 0; i < 8; ++i)
    prims.push_back(i % 2 == 0 ? Primitive{4, 3, 0x00} : Primitive{5, 4, 0x08});
  const u32 debris = make(prims, 5);
  // The debris draw writes corners and links, so the test supplies the length, code and colour of
  // each packet.
  u32 packet = kPackets0;
  for (u32 i = 0; i < 8; ++i) {
    const u32 piece = word(debris + 112) + 84 * i;
    set(piece + 16, static_cast<u32>(static_cast<s32>(22 * i) - 80) << 16);
    set(piece + 20, static_cast<u32>(static_cast<s32>(i % 3) * 18 - 20) << 16);
    set(piece + 4, static_cast<u32>(300 * i) & 0xFFFF);  // a turn about z
    set(piece + 0, static_cast<u32>(200 * i) << 16);     // and about y
    const bool quad = i % 2 != 0;
    set(packet, 0);
    // The tag's top byte is the length the list walk needs: a quad has its colour word and four
    // corners, a triangle three.
    memory[packet + 3] = quad ? 5 : 4;
    // The low byte is red, so 0x2020E0 is a red and 0xE06020 a blue.
    const u32 colours[4] = {0x2020E0, 0x20C0F0, 0xE06020, 0xF0F0F0};
    set(packet + 4, (quad ? 0x28000000u : 0x20000000u) | colours[i % 4]);
    packet += quad ? 24 : 20;
  }
  // Linked at entry 0, the end of the chain, so the pieces are drawn over the band and the strips.
  call(kDebrisDraw, {debris + 28});

  gpu_picture::PictureMemory p{kWidth, kHeight};
  load(p);
  auto ram = module.memory();
  // The walk starts at the last entry, as the hardware would, with a limit of the table's length
  // plus 128 packets.
  const u32 drawn = p.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 128);
  // The band has 10 copies to the right, at x 91 to 307, and 5 to the left, from 91 again down to
  // -5.
  EXPECT_EQ(drawn, 15u + 11u + 8u) << "fifteen copies, eleven strips, eight pieces";
  // The same list goes to the GPU device, and no pixel may differ from the reference rasteriser's
  // picture.
  p.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(p.differing(), 0u);
  p.expect_golden(
      std::filesystem::path(QEL_BATTLE_EFFECT_MODULES_GOLDEN_DIR) / "battle_modules.png",
      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
}

}  // namespace
}  // namespace battle_effect_modules_test
