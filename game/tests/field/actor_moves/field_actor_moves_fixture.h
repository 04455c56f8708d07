// The host side of the field actor movement suite: the actor commands suite's fixture, with runs
// of the running actor's script from where it stands (a frame's run), the slot's move state,
// the animation starts the double logged and rand's answers.
#pragma once

#include <algorithm>
#include <array>

#include "field_actor_moves_entries.h"
#include "tests/field/actor_commands/field_actor_commands_fixture.h"

namespace field_actor_commands_test {

inline constexpr u32 kFacingOnly = 0x8000;
inline constexpr u32 kNoLimit = 0xFFFF;
inline constexpr u32 kMoveModeShift = 23;

class MoveTest : public ActorCommandTest {
 protected:
  // The runner's script run as a frame runs it: from its pc, until it yields or spends its
  // budget of eight instructions.
  Outcome frame() {
    make_current(runner, pc(runner));
    set(kEventYieldRequested, 0);
    set(L::kEventYieldEndsRun, 1);
    call(kRunInstructions, {8});
    return {pc(runner), word(kEventYieldRequested) != 0};
  }
  // The loaded script's first instruction run once from pc 0, as `command` runs it.
  Outcome first_run() { return again(); }

  // The running slot's move state (the slot is 0 unless a test picks another).
  u32 slot_word(u32 i = 0) { return actor(i).slots[actor(i).slot].word; }
  u32 value(u32 i = 0) { return slot_word(i) & 0xFFFF; }
  u32 move_mode(u32 i = 0) { return (slot_word(i) >> kMoveModeShift) & 3; }
  void set_slot(u32 i, u32 value, u32 mode) {
    edit_actor(i, [&](ActorRecord& a) {
      u32& w = a.slots[a.slot].word;
      w = (w & ~0xFFFFu & ~(3u << kMoveModeShift)) | (value & 0xFFFF) | (mode << kMoveModeShift);
    });
  }

  // The animations the actors' animation start was asked for, in order.
  std::vector<u32> animations() const {
    std::vector<u32> out;
    for (const Call& c : calls()) {
      if (c.tag == kCallActorAnimation) out.push_back(c.b);
    }
    return out;
  }
  u32 count_of(u32 tag) const {
    const auto all = calls();
    return static_cast<u32>(
        std::count_if(all.begin(), all.end(), [&](const Call& c) { return c.tag == tag; }));
  }
  void clear_calls() { set(kCalls, 0); }
  // What rand answers, in order, the last one repeated.
  void set_rand(std::vector<s32> values) {
    set(kRandValues, static_cast<u32>(values.size()));
    for (u32 k = 0; k < values.size() && k < kRandCapacity; ++k) {
      set(kRandValues + 4 + 4 * k, static_cast<u32>(values[k]));
    }
    set(kRandNext, 0);
  }

  // Places actor i at whole units, standing, with its position kept as a frame keeps it.
  void stand(u32 i, s32 x, s32 y, s32 z) {
    edit_actor(i, [&](ActorRecord& a) {
      a.place(x, y, z);
      a.last_position[0] = static_cast<s16>(x);
      a.last_position[1] = static_cast<s16>(y);
      a.last_position[2] = static_cast<s16>(z);
    });
  }
  // The move commands' step toward a destination `d` from `p` (whole units) at `speed`: the
  // system layer's unit vector of p - d, scaled to the speed and pointing back.
  std::array<s32, 3> step_toward(std::array<s32, 3> p, std::array<s32, 3> d, s32 speed) {
    std::array<s32, 3> n;
    for (u32 k = 0; k < 3; ++k) set(kArguments + 4 * k, static_cast<u32>(p[k] - d[k]));
    call(kVectorNormal);
    for (u32 k = 0; k < 3; ++k) n[k] = -((sword(kArguments + 4 * k) * (speed >> 8)) >> 4);
    return n;
  }
  std::array<s32, 3> position(u32 i = 0) {
    const ActorRecord a = actor(i);
    return {a.position[0], a.position[1], a.position[2]};
  }
  static s16 facing_only(s32 h) { return static_cast<s16>(h | kFacingOnly); }
};

}  // namespace field_actor_commands_test
