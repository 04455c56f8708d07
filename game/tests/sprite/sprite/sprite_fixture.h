// The host side of the sprite suite: one test module with the geometry tables, the command
// lengths and the heap set up, animation resources the sprite kit lays out, the offsets
// of the sprite records, and callers of the routines under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"
#include "sprite_entries.h"
#include "system/global_addresses.h"

namespace sprite_test {

using qel_core::module::AsyncState;
using qel_testkit::sprite::Animation;
using qel_testkit::sprite::AnimationResource;
using qel_testkit::sprite::Frame;
using qel_testkit::sprite::PlacedResource;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using s8 = std::int8_t;

constexpr u32 kPollCount = cells::kPollCount;
// Sixteen slots fit before kRecords, so a slot number runs from 0 to 15.
constexpr u32 kResources = 0x80020000;  // the tests' animation resources, 0x1000 apart
constexpr u32 kRecords = 0x80030000;    // sprites the tests build in place, 0x200 apart
constexpr u32 kHeapStart = game_globals::heap_boot_first_block;

// The sprite record's offsets and bits as the game lays them out.
namespace off {
constexpr u32 kX = 0, kY = 4, kZ = 8, kSpeedX = 12, kSpeedY = 16, kSpeedZ = 20, kSpeed = 24;
constexpr u32 kGravity = 28, kRenderer = 32, kImage = 36, kRed = 40, kColourFlags = 43;
constexpr u32 kScale = 44, kDepth = 46, kDepthBias = 48, kDirection = 50, kFrame = 52;
constexpr u32 kHeight = 54, kRate = 58, kRender = 60, kFlags = 64, kResourceBlock = 68;
constexpr u32 kAnimations = 72, kResource = 76, kSoundBank = 80, kFrameTable = 84;
constexpr u32 kAnimation = 88, kFacings = 92, kFrameBytes = 96, kScript = 100;
constexpr u32 kCallback = 104, kBlock = 108, kParent = 112, kPartner = 116;
constexpr u32 kGroundTriangle = 120, kSequencer = 124, kFacing = 128, kGravityScale = 130;
constexpr u32 kGround = 132, kSize = 134, kFramesArea = 136, kStackTop = 140;
// The stack takes the 16 bytes from 142 up to the countdown at 158 and fills downwards: the first
// three-byte push moves the top from 16 to 13. A push too many would run into the parent
// animation's byte and the stack top just below it.
constexpr u32 kParentAnimation = 141, kStack = 142, kCountdown = 158, kTargetX = 160;
constexpr u32 kFrameBits = 168, kMotion = 172, kB0 = 176;
// Renderer.
constexpr u32 kAngleX = 0, kScaleX = 6, kScaleY = 8, kScaleZ = 10, kMatrix = 12, kParts = 44;
// The pending list's link lives in the renderer while the list holds sprite addresses, so a walk
// goes from sprite to renderer to the next sprite.
constexpr u32 kEntries = 52, kNextPending = 56, kOffset = 60;
// Image record and sequencer.
constexpr u32 kCells = 0, kTextureX = 4, kTextureY = 6, kPaletteX = 8, kPaletteY = 10;
constexpr u32 kPalettes = 12, kAnimationTable = 16;
constexpr u32 kSeqSpeed = 0, kSeqGravity = 4, kSeqWord8 = 8, kSeqValue = 12, kSeqHome = 14;
constexpr u32 kSeqPages = 24;
// The block of sprite_create.
constexpr u32 kBlockRenderer = 180, kBlockSequencer = 244, kBlockImage = 272;
// The parts follow each other without gaps: sprite 0 to 179, renderer to 243, sequencer to 271,
// image to 291, then eight group entries of 8 bytes, which end at 292 + 64 = 356.
constexpr u32 kBlockEntries = 292, kBlockBytes = 356;
}  // namespace off

// Globals.
constexpr u32 kPendingList = game_globals::sprite_pending_list,
              kFrameSkip = game_globals::sprite_frame_skip,
              kDefaultScale = game_globals::sprite_default_scale;
constexpr u32 kInBattle = game_globals::sprite_in_battle,
              kModuleLoaded = game_globals::sprite_battle_module_loaded,
              kRequestedModule = game_globals::sprite_requested_battle_module;
constexpr u32 kPaletteBank = game_globals::sprite_palette_bank,
              kEffectSource = game_globals::sprite_effect_source;
constexpr u32 kPauseTimer = game_globals::task_main_pause_timer;
constexpr u32 kAlternativeActive = 0x70B00000, kAlternativeList = 0x70B00008;
constexpr u32 kAlternativeSprite = 0x70B0000C;

// A logged call of a routine not built yet.
struct Call {
  // Equality covers all four words, so an expected call must give 0 for the arguments its tag does
  // not use.
  u32 tag, a, b, c;
  bool operator==(const Call&) const = default;
};
// std::hex stays set on a stream, so it is undone at the end to keep later numbers in the same
// message decimal.
inline std::ostream& operator<<(std::ostream& o, const Call& c) {
  return o << "{" << c.tag << ", " << std::hex << c.a << ", " << c.b << ", " << c.c << std::dec
           << "}";
}

class SpriteTest : public qel_testkit::ModuleTest {
 protected:
  // A failed ASSERT returns from this function alone: a derived SetUp still goes on, and gtest
  // then skips the test body.
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(qel_testkit::sprite::install_command_lengths(ram));
    // Has to come before any create, which takes its sprite from this heap.
    call(kHeapInit);
    set(kCallbackAnimation, static_cast<u32>(kCallbackStartsNothing));
  }

  // Memory.
  void fill(u32 address, u32 count, u8 v) { std::memset(memory + address, v, count); }
  // Returns a copy, so a range taken before a call can be compared with the same range after it.
  std::vector<u8> bytes(u32 address, u32 count) const {
    return {memory + address, memory + address + count};
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    // Arguments go into the block in order, one word each and eight at most. Cells past the end of
    // the list keep what an earlier call left there.
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    set(kPollCount, 0);  // no yield to the host inside one call
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    // A failed run has already been reported above; the marker lets the test carry on with its
    // other checks.
    return result.value_or(0xDEADDEAD);
  }
  // Narrow signed values are sign-extended on the way: a direction of -1024 reaches the module as
  // 0xFFFFFC00.
  static u32 u(s32 v) { return static_cast<u32>(v); }

  std::vector<Call> calls() const {
    std::vector<Call> out;
    // The second bound keeps the reads inside the log should the count be larger than its
    // capacity.
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      // The count takes 4 bytes and a record 16, so record 2 starts at 0x80040024.
      const u32 e = kCalls + 4 + 16 * i;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }
  // Keeps the order in which the calls were made, which the build order tests rely on.
  std::vector<Call> calls_of(u32 tag) const {
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag == tag) out.push_back(c);
    }
    return out;
  }
  // Zeroing the count is enough, since calls() reads no record past it.
  void clear_calls() { set(kCalls, 0); }

  // Resources and sprites.
  PlacedResource place(const AnimationResource& r, u32 slot = 0) {
    auto ram = module.memory();
    auto placed = r.place(ram, kResources + 0x1000 * slot);
    EXPECT_TRUE(placed) << (placed ? "" : placed.error());
    return placed.value_or(PlacedResource{});
  }
  u32 create(u32 resource, s16 px = 0, s16 py = 480, s16 tx = 512, s16 ty = 0) {
    return call(kCreate, {resource, u(px), u(py), u(tx), u(ty)});
  }
  u32 renderer(u32 sprite) const { return word(sprite + off::kRenderer); }
  u32 image(u32 sprite) const { return word(sprite + off::kImage); }
  u32 frame_bits(u32 sprite) const { return word(sprite + off::kFrameBits); }
  // A worked word for these fields: 0xC63000 holds index 6 (6 << 11), step 3 (3 << 17) and frame
  // count 3 (3 << 22).
  u32 frame_index(u32 sprite) const { return (frame_bits(sprite) >> 11) & 63; }
  u32 step(u32 sprite) const { return (frame_bits(sprite) >> 17) & 7; }
  u32 frame_count(u32 sprite) const { return (frame_bits(sprite) >> 22) & 63; }
  u32 state(u32 sprite) const { return (frame_bits(sprite) >> 28) & 3; }
  u32 motion(u32 sprite) const { return word(sprite + off::kMotion); }
  // The sprite's mirroring, the frame's own flip and the flip used for drawing are three separate
  // bits. Showing a frame sets the last to the exclusive or of the first two, so a mirrored sprite
  // with a flipped frame is drawn unflipped.
  bool mirrored(u32 sprite) const { return (motion(sprite) & 4) != 0; }
  bool frame_flipped(u32 sprite) const { return (motion(sprite) & 8) != 0; }
  bool render_flipped(u32 sprite) const { return (word(sprite + off::kRender) & 8) != 0; }
  u16 frame(u32 sprite) const { return half(sprite + off::kFrame); }
  u32 script(u32 sprite) const { return word(sprite + off::kScript); }
  u16 countdown(u32 sprite) const { return half(sprite + off::kCountdown); }
  s32 stack_top(u32 sprite) const { return static_cast<s8>(byte(sprite + off::kStackTop)); }
  // The divisor sits in bits 7 to 18 and is not masked here, so it must stay below 4096. The other
  // motion bits, such as the mirror and the flip, are kept.
  void set_divisor(u32 sprite, u32 divisor) {
    set(sprite + off::kMotion, (motion(sprite) & ~(0xFFFu << 7)) | divisor << 7);
  }
};

}  // namespace sprite_test
