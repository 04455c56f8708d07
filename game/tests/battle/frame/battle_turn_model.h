// A host model of the battle's turn timers, written from their rules: the timer a slot starts
// from (speed against the command's weight, a random part, the mark rule), the countdown of one
// tick, the next-turn search over the turn order and the alive mask with the outcome; and a
// battle of ticks, frame by frame, with the turns a turn logic takes and attributes written by
// number, as the test module's battle entry runs it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle_frame_ids.h"
#include "qel_testkit/battle/records.h"

namespace battle_turn_model {

namespace kit = qel_testkit::battle;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;

// The shared generator: seed x 1103515245 + 12345, the draw 15 bits from bit 16.
inline u32 draw(u32& seed) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

// The status words by the names the rules give them (the kit keeps them as one array).
inline u16& status7A(kit::Combatant& c) { return c.pilot.statusWords[0]; }
inline u16& status7C(kit::Combatant& c) { return c.pilot.statusWords[1]; }
inline u16& status80(kit::Combatant& c) { return c.pilot.statusWords[3]; }
inline u16& status84_low(kit::Combatant& c) { return c.pilot.statusWords[5]; }
inline u16& status84_high(kit::Combatant& c) { return c.pilot.statusWords[6]; }

// Where attribute n lies in a combatant, for each of the two sets.
inline constexpr std::array<u16, 24> kOffsets16 = {78,  76,  124, 126, 128, 130, 132, 134,
                                                   136, 138, 140, 142, 272, 276, 278, 288,
                                                   290, 292, 294, 296, 298, 52,  54,  56};
inline constexpr std::array<u16, 24> kOffsets8 = {4,   86,  224, 227, 88,  89,  90,  45,
                                                  93,  91,  92,  94,  95,  96,  97,  100,
                                                  101, 102, 103, 316, 182, 320, 321, 322};

struct Battle {
  std::array<kit::Combatant, 11> records{};
  std::array<u8, 11> hidden{}, in_gear{};
  std::array<u8, 8> no_reward{};
  kit::TurnQueue queue{};
  std::array<std::array<s8, 38>, 3> party_weights{};
  std::array<std::array<s8, 42>, 3> gear_weights{};
  std::array<u16, 3> saved_seals{};
  u16 counting_while_down = 0;
  u8 command_index = 0;
  u8 turns_active = 1, atb = 1;
  u8 outcome = 0;
  u16 alive = 0;
  u32 seed = 0;
  // Which record and command the last timer came from: a slot, and the command's list and index
  // (list 0 none, 1 the member's own, 2 its gear's).
  u32 attacker = 0;
  u32 command_list = 0, command_member = 0, command = 0;

  u8 timer_for(u32 slot) {
    kit::Combatant& rec = records[slot];
    attacker = slot;
    s32 base;
    if (slot < 3) {
      const bool gear = (rec.battleFlags & 0x80) != 0;
      const s32 speed = gear ? rec.gear.speed : rec.pilot.speed;
      const s32 weight =
          gear ? gear_weights[slot][command_index] : party_weights[slot][command_index];
      command_list = gear ? 2 : 1;
      command_member = slot;
      command = command_index;
      base = weight < speed ? margin_base(speed - weight) : -96;
    } else {
      base = margin_base(rec.pilot.speed);
    }
    const u32 r = draw(seed);
    mark_rule();
    return static_cast<u8>(base - static_cast<s32>(r % 8));
  }

  void reset() {
    for (u32 s = 0; s < 11; ++s) {
      const s16 t = queue.present[s] != 0 ? timer_for(s) : s16{255};
      queue.timers[0][s] = queue.timers[1][s] = t;
      queue.ready[s] = 0;
      queue.timers[2][s] = 0;
    }
  }

  void count_down() {
    if (turns_active == 0 || atb == 0) return;
    for (u32 s = 0; s < 11; ++s) {
      if (queue.present[s] == 0 || queue.ready[s] != 0) continue;
      kit::Combatant& rec = records[s];
      const u16 st = status7C(rec);
      if (st & 0x1000) {
        const s16 was = queue.timers[2][s];
        queue.timers[2][s] = static_cast<s16>(was ^ 1);
        if (was == 0) continue;
      }
      const u8 step = ((status84_low(rec) | status84_high(rec)) & 0x8000) ? 2 : 1;
      if (st & 0x2000) {
        const u8 was = rec.statusTimers[0];
        rec.statusTimers[0] = static_cast<u8>(was - step);
        if (was == step) {
          status7C(rec) = static_cast<u16>(st & ~0x2000);
          rec.statusTimers[0] = 0;
        }
        continue;
      }
      if ((st & 0x0080) || (status80(rec) & 0x1000)) continue;
      queue.timers[1][s] = static_cast<s16>(queue.timers[1][s] - step);
      if (queue.timers[1][s] <= 0) {
        queue.ready[s] = 1;
        queue.timers[1][s] = 0;
      }
    }
  }

  u8 next_turn(u8 skip) const {
    u8 best = 0;
    s32 best_timer = 255;
    for (u32 n = 0; n < 11; ++n) {
      const u8 t = queue.order[(queue.cursor + n) % 11];
      const s16 timer = queue.timers[1][t];
      if (timer < best_timer && t != skip) {
        best = t;
        best_timer = static_cast<u8>(timer);
      }
    }
    return best;
  }

  void update_alive() {
    u16 mask = 0;
    for (u32 s = 0; s < 3; ++s) {
      if (queue.present[s] == 0) continue;
      kit::Combatant& rec = records[s];
      if (status7C(rec) < 0x4000) {
        if (hidden[s] == 0) mask |= static_cast<u16>(1u << s);
      } else {
        if (status7C(rec) & 0x8000) rec.pilot.hp = 0;
        queue.ready[s] = 255;
      }
    }
    for (u32 s = 3; s < 11; ++s) {
      if (queue.present[s] == 0) continue;
      kit::Combatant& rec = records[s];
      const u16 st = in_gear[s] ? rec.gear.status7C : status7C(rec);
      if (st < 0x4000) {
        if (hidden[s] == 0 && no_reward[s - 3] == 0) mask |= static_cast<u16>(1u << s);
      } else if (counting_while_down & (1u << s)) {
        mask |= static_cast<u16>(1u << s);
      } else {
        if (in_gear[s]) {
          rec.gear.hp = 0;
        } else {
          rec.pilot.hp = 0;
        }
        queue.ready[s] = 255;
      }
    }
    alive = mask;
    if ((mask & 0x07F8) == 0) outcome = 1;
    if ((mask & 0x0007) == 0) {
      outcome = 0x81;
      return;
    }
    if (outcome != 0) return;
    for (u32 s = 0; s < 11; ++s) {
      if ((mask & (1u << s)) && (status80(records[s]) & 0x1000) == 0) return;
    }
    for (u32 s = 0; s < 11; ++s) {
      if (mask & (1u << s)) {
        status80(records[s]) = static_cast<u16>(status80(records[s]) & ~0x1000);
        return;
      }
    }
  }

  // An attribute written by number; numbers past the tables change nothing.
  void write_attribute(const battle_frame_test::BattleFrameStep& step) {
    if (step.attribute >= 24 || step.slot >= 11) return;
    auto* bytes = reinterpret_cast<u8*>(&records[step.slot]);
    if (step.kind == 1) std::memcpy(bytes + kOffsets16[step.attribute], &step.value, 2);
    if (step.kind == 2) bytes[kOffsets8[step.attribute]] = static_cast<u8>(step.value);
  }

  struct Turn {
    u32 frame;
    u8 slot, timer;
    bool operator==(const Turn&) const = default;
  };

  std::vector<Turn> run(u32 ticks, const std::vector<battle_frame_test::BattleFrameStep>& steps) {
    std::vector<Turn> turns;
    reset();
    update_alive();
    u32 done = 0;
    for (u32 frame = 0; done < ticks && frame < steps.size(); ++frame) {
      const auto& step = steps[frame];
      const u32 catch_up = std::min<u32>(step.catch_up, ticks - done - 1);
      for (u32 k = 0; k <= catch_up; ++k) count_down();
      done += 1 + catch_up;
      write_attribute(step);
      const u8 next = next_turn(step.skip);
      if (queue.ready[next] == 1) {
        command_index = step.command;
        const u8 t = timer_for(next);
        queue.timers[0][next] = queue.timers[1][next] = t;
        queue.ready[next] = 0;
        turns.push_back({frame, next, t});
      }
      update_alive();
    }
    return turns;
  }

 private:
  static s32 margin_base(s32 d) { return static_cast<u16>(9 * d) < 166 ? -9 * d - 87 : -247; }

  void mark_rule() {
    u32 down = 0, marked = 0;
    for (u32 m = 0; m < 3; ++m) {
      down += status7C(records[m]) > 0x3FFF;
      marked += (status7C(records[m]) & 0x0002) != 0;
    }
    if (down != 1 || marked != 2) return;
    for (u32 m = 0; m < 3; ++m) {
      if ((status7C(records[m]) & 0x0002) == 0) continue;
      status7C(records[m]) = static_cast<u16>(status7C(records[m]) & ~0x0002);
      status7A(records[m]) = saved_seals[m];
    }
  }
};

}  // namespace battle_turn_model
