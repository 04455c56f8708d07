// The arena fighting suite's fixture: two fighters facing each other on the kit's flat stage,
// each with the suite's own move slots, move list, model header and event data, and the
// doubles' log read back as calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "arena/fighting.h"
#include "arena/global_addresses.h"
#include "arena_fighting_ids.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "system/pad.h"

namespace arena_fighting_test {

namespace g = game_globals;
namespace kit = qel_testkit::arena;
using s32 = std::int32_t;
using u32 = std::uint32_t;

constexpr u32 kActor = g::arena_first_actor, kOther = g::arena_second_actor;
constexpr s32 kCentre = 16256;

// The suite's records, per side (side 1 at + 0x4000).
constexpr u32 kWorld = 0x80020000;
constexpr u32 kSideStride = 0x4000;
constexpr u32 kMoveSlots = kWorld;         // MoveSlot[15]
constexpr u32 kMoveList = kWorld + 0x100;  // MoveList
constexpr u32 kHeader = kWorld + 0x200;    // SceneHeader, then the event data
constexpr u32 kAnimTable = kHeader + 52;   // s16[35], the frame events' table
constexpr u32 kAnimCount = 35;
constexpr u32 kRunningSlot = kWorld + 0x180;  // the slot of the move now running
constexpr u32 kPoseNow = kWorld + 0x1C0;      // the pose records of this frame
constexpr u32 kPoseMoved = kWorld + 0x1D0;
constexpr u32 kSkeleton = kWorld + 0x3000;  // the node with its Skeleton and 4 parts
constexpr u32 kEtherName = 0x80030000;
constexpr u32 kWorldBytes = 0x8000;
// The arena's globals, the two fighter records among them.
constexpr u32 kArenaGlobalsFirst = 0x80091000, kArenaGlobalsEnd = 0x8009A200;

#define FIELD(f) (kActor + actor::f)
#define OTHER(f) (kOther + actor::f)

// Bits of Actor.flags.
constexpr u32 kAttackStarted = 1u << 0, kGuardHeld = 1u << 1, kGuarding = 1u << 2, kBrake = 1u << 8,
              kHoldMayEnd = 1u << 10, kAnimFinished = 1u << 11, kBusy = 1u << 12,
              kDashHeld = 1u << 15, kCameraSide = 1u << 17, kOnGround = 1u << 18,
              kSkidding = 1u << 19, kKnockedOut = 1u << 23, kStickBack = 1u << 24,
              kAttackLive = 1u << 26, kSecondSide = 1u << 27;
constexpr u32 hit_height(u32 flags) { return (flags >> 20) & 7; }
constexpr u32 guard_raises(u32 flags) { return (flags >> 3) & 7; }

struct Call {
  u32 tag;
  std::vector<u32> words;
};

class Fighting : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    const auto grid = kit::loaded_height_grid({});
    std::memcpy(memory + kGrid, grid.data(), grid.size());
    set(g::system_rand_seed, 0x1234);
    // A case may set up afresh: the arena's globals, the fighters, the world and the log clear
    // (the stage's grid pointer among the globals, so it is set after).
    std::memset(memory + kArenaGlobalsFirst, 0, kArenaGlobalsEnd - kArenaGlobalsFirst);
    set(g::arena_stage_height_grid, kGrid);
    std::memset(memory + kWorld, 0, kWorldBytes);
    std::memset(memory + kArgs, 0, kLog + 4 - kArgs);
    std::memset(memory + pad::kActuators, 0, 2 * pad::kActuatorSize);
    for (const u32 side : {0u, 1u}) {
      const u32 a = side == 0 ? kActor : kOther;
      const u32 w = side * kSideStride;
      set(a + actor::opponent, side == 0 ? kOther : kActor);
      set(a + actor::flags, kOnGround | (side != 0 ? kSecondSide : 0));
      set(a + actor::move_slots, kMoveSlots + w);
      set(a + actor::unk84, kRunningSlot + w);
      set(a + actor::moves, kMoveList + w);
      set(a + actor::header, kHeader + w);
      set(a + actor::unk900, kAnimTable + w);
      set(a + actor::pose, kPoseNow + w);
      set(a + actor::move, kPoseMoved + w);
      set(a + actor::node, kSkeleton + w);
      set_half(a + actor::hp, 300);
      set_half(a + actor::max_hp, 300);
      set_half(a + actor::unkB8, 300);
      set_byte(a + actor::unkC0, 128);
      set_half(a + actor::unk15F0, 256);
      set_half(a + actor::unk15F2, 4096);
      set_byte(kHeader + w + kHeaderRadius, 40);
      // A body axis 300 high.
      vec(a + actor::pos, kCentre, 0, kCentre + (side == 0 ? 0 : 400));
      vec(a + actor::home, kCentre, 0, kCentre + (side == 0 ? 0 : 400));
      vec(a + actor::unk92C, kCentre, -300, kCentre + (side == 0 ? 0 : 400));
      vec(a + actor::core, kCentre, -150, kCentre + (side == 0 ? 0 : 400));
      set_half(a + actor::event_frame, 0xFFFF);
      // The skeleton's four parts, each a model node.
      const u32 node = kSkeleton + w, skeleton = node + 0x100, parts = node + 0x120;
      set(node + kNodeData, skeleton);
      set(skeleton + kSkeletonParts, parts);
      for (u32 p = 0; p < 4; ++p) {
        const u32 part = node + 0x200 + 0x100 * p;
        set(parts + 4 * p, part);
        set(part + kNodeData, part + 0xA0);
      }
    }
    set(g::arena_actor_ether_attack_name, kEtherName);
  }

  void vec(u32 at, s32 x, s32 y, s32 z) {
    set(at, static_cast<u32>(x));
    set(at + 4, static_cast<u32>(y));
    set(at + 8, static_cast<u32>(z));
  }
  std::array<s32, 3> vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  void clear_log() { set(kLog, 0); }
  std::vector<u32> logged() const {
    std::vector<u32> out;
    for (u32 i = 0; i < std::min(word(kLog), kLogLimit); ++i) out.push_back(word(kLog + 4 + 4 * i));
    return out;
  }
  // The logged calls, split by their tags (tags lie far above any logged value but addresses
  // and keys, which never follow a tag's place).
  std::vector<Call> calls() const {
    static const std::array<u32, 10> widths = {4, 8, 6, 1, 9, 7, 1, 3, 6, 2};
    std::vector<Call> out;
    const auto w = logged();
    for (size_t i = 0; i < w.size();) {
      const u32 tag = w[i];
      EXPECT_GE(tag, static_cast<u32>(kSparkle));
      EXPECT_LE(tag, static_cast<u32>(kStopCommandSound));
      if (tag < kSparkle || tag > kStopCommandSound) break;
      const u32 n = widths[tag - kSparkle];
      out.push_back({tag, std::vector<u32>(w.begin() + i + 1, w.begin() + i + 1 + n)});
      i += 1 + n;
    }
    return out;
  }
  std::vector<Call> calls(u32 tag) const {
    std::vector<Call> out;
    for (const auto& c : calls()) {
      if (c.tag == tag) out.push_back(c);
    }
    return out;
  }

  // The combo table: state s goes to transitions[2s] on command 1, [2s + 1] on command 2.
  void transitions(const std::array<u8, 30>& t) {
    for (u32 i = 0; i < 30; ++i) set_byte(arena::kComboTransitions + i, t[i]);
  }
  void slot(u32 side, u32 state, u8 move, u8 lunge, u8 sparkles = 0) {
    const u32 at = kMoveSlots + side * kSideStride + 4 * state;
    set_byte(at, move);
    set_byte(at + 1, lunge);
    set_byte(at + 2, sparkles);
  }
  void move_list(u32 side, s32 strength, std::initializer_list<u8> shares, u8 special) {
    const u32 at = kMoveList + side * kSideStride;
    set_half(at, static_cast<u32>(strength));
    u32 s = 1;
    for (const u8 share : shares) set_byte(at + 9 + s++, share);
    set_byte(at + 24, special);
  }

  // The frame events of a side's model, laid by the kit where the file keeps them.
  void events(u32 side, const std::vector<std::pair<u32, std::vector<kit::EventEntry>>>& lists) {
    const auto data = kit::frame_events(kAnimCount, lists);
    ASSERT_LT(kAnimTable + data.size(), kSkeleton);
    std::memcpy(memory + kAnimTable + side * kSideStride, data.data(), data.size());
  }

  // Fields by their game layout.
  u32 flags(u32 a = kActor) const { return word(a + actor::flags); }
  void set_flags(u32 f, u32 a = kActor) { set(a + actor::flags, f); }
};

}  // namespace arena_fighting_test
