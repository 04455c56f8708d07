// The arena rounds suite's fixture: the duel's world (both fighters with the fighting suite's
// moves, rules, events and points), the mode task's round start, the pad states the queue
// delivers, the bout's log and banners read back, and a model of the game's random sequence.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arena_rounds_ids.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/arena/fighting/arena_duel_world.h"

namespace arena_rounds_test {

using namespace arena_fighting_test;
namespace g = game_globals;
using u8 = std::uint8_t;
using u16 = std::uint16_t;

constexpr u32 kBrains[2] = {g::arena_brain_for_first_actor, g::arena_brain_for_second_actor};
constexpr u32 kActors[2] = {kActor, kOther};
constexpr u32 kSettings = g::arena_settings;
constexpr u32 kLevel = kSettings + 0, kFrameRate = kSettings + 2, kComputerFirst = kSettings + 5,
              kComputerSecond = kSettings + 6, kCommand = kSettings + 10;
constexpr u32 kComputer = 1u << 6, kKnockedOut = 1u << 23;
constexpr u32 kRollCoin = 1u << 12, kRollDefending = 1u << 13;
constexpr u32 kRoster = 0x80045000;
constexpr u32 kGameDataBytes = 9048;  // GameData

// The game's random sequence on the host.
struct Rand {
  u32 seed;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

struct LogRecord {
  u32 tag, a, b, c;
};

class Rounds : public DuelWorld {
 protected:
  void SetUp() override {
    DuelWorld::SetUp();
    std::memset(memory + kPadStates, 0, 0x4000);
    // The game data too: a won bout marks progress there, which the next bout must not see.
    std::memset(memory + g::game_data, 0, kGameDataBytes);
    set(kLevel, 0);
    set(g::arena_select_roster, kRoster);
    for (const u32 side : {0u, 1u}) {
      set(kActors[side] + actor_more::brain, kBrains[side]);
      set(kBrains[side] + brain::owner, kActors[side]);
      // Chances A to D of the duel's moves.
      set_byte(kMoveList + side * kSideStride + 6, 60);
      set_byte(kMoveList + side * kSideStride + 7, 80);
      set_byte(kMoveList + side * kSideStride + 8, 100);
      set_byte(kMoveList + side * kSideStride + 9, 40);
      // The header's base speed and walk factor, which the round reset takes.
      set_half(kHeader + side * kSideStride + 0x0C, 256);
      set_byte(kHeader + side * kSideStride + 0x0F, 56);
    }
    set(kPadKinds, 1);
    set(kPadKinds + 4, 1);
  }

  // The round start of the mode task: resets, places, the countdown of 90.
  void round_start() {
    call(kRoundStart);
    set(g::arena_bout_countdown_timer, 90);
    for (const u32 w : {g::arena_bout_round_over, g::arena_bout_round_over_frame_count,
                        g::arena_bout_frame_count, g::arena_bout_winner_side}) {
      set(w, 0);
    }
    set_byte(g::arena_bout_running, 0);
    set_byte(g::arena_bout_scene_running, 0);
    set_byte(g::mode_arena_bout_outcome, 0);
  }

  // The pad states the next bout frame's queue delivers.
  void pads(const std::vector<PadState>& states) {
    set(kPadStates, static_cast<u32>(states.size()));
    set(kPadStates + 4, 0);
    for (u32 i = 0; i < states.size(); ++i) {
      const u32 at = kPadStates + 8 + kPadStateBytes * i;
      set_half(at, states[i].pressed0);
      set_half(at + 2, states[i].held0);
      set_half(at + 4, states[i].pressed1);
      set_half(at + 6, states[i].held1);
    }
  }
  void one_state(u16 pressed0 = 0, u16 pressed1 = 0) { pads({{pressed0, 0, pressed1, 0}}); }

  void clear_bout_log() {
    set(kBoutLog, 0);
    set_byte(kBanners, 0);
  }
  std::vector<LogRecord> bout_log() const {
    std::vector<LogRecord> out;
    for (u32 i = 0; i < std::min(word(kBoutLog), kBoutLogLimit); ++i) {
      const u32 r = kBoutLog + 4 + 16 * i;
      out.push_back({word(r), word(r + 4), word(r + 8), word(r + 12)});
    }
    return out;
  }
  std::vector<LogRecord> bout_log(u32 tag) const {
    std::vector<LogRecord> out;
    for (const auto& l : bout_log()) {
      if (l.tag == tag) out.push_back(l);
    }
    return out;
  }
  std::string banners() const {
    std::string s;
    for (u32 i = 0; i < kBannerBytes && memory[kBanners + i] != 0; ++i)
      s += char(memory[kBanners + i]);
    return s;
  }
  // One bout frame with the log cleared first.
  void frame() {
    clear_bout_log();
    clear_log();
    call(kBoutUpdate);
  }

  u32 brain(u32 side, u32 field) const { return kBrains[side] + field; }
  Rand rand_now() const { return {word(g::system_rand_seed)}; }
  std::uint64_t bout_hash() const {
    std::uint64_t h = hash();
    for (u32 i = g::game_data; i < g::game_data + kGameDataBytes; ++i) {
      h = (h ^ memory[i]) * 1099511628211ull;
    }
    return h;
  }
};

}  // namespace arena_rounds_test
