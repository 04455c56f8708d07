// The object the animation-event cases fire on (trails, image animations, a sound record, a
// sprite file and a new task to hand out), and the run of a looping track holding one event of
// each of the nine kinds over 300 frames whose pace changes every 25 frames: each frame fires
// the events of the track steps it takes, and the log is the golden's. Both the objects' own
// frame entry and the real battle frame run the track through this.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_objects_frame_world.h"
#include "sprite/global_addresses.h"

namespace battle_objects_frame_test {

constexpr u32 kEventAt = 0x80016000;
constexpr u32 kSpriteFile = 0x80014000;
constexpr u32 kTask = 0x80015000;
constexpr u32 kSharedSource = game_globals::sprite_shared_source;
constexpr u32 kEffectSource = game_globals::sprite_effect_source;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite;
constexpr u32 kStageRemainder = game_globals::battle_stage_frame_remainder;

// Object 2 at the origin, ready for every kind of event.
inline u32 make_event_object(ObjectsFrameWorld& w) {
  const u32 o = w.make_object(2, {0, 0, 0});
  w.set_byte(o + obj::kTrailCount, 2);
  w.set(o + obj::kTrails, o + obj::kTrailsAt);
  w.set_byte(o + obj::kAnimCount, 2);
  w.set(o + obj::kAnims, o + obj::kAnimsAt);
  w.set_shalf(o + obj::kImagePlace, 0);
  w.set_half(o + obj::kImageX, 100);
  w.set_half(o + obj::kImageY, 200);
  w.set(o + obj::kSound, o + 0x800);
  w.set(o + 0x808, o + 0x840);
  w.set_half(o + 0x840 + 20, 0x33);
  w.set_byte(o + obj::kShade, 107);
  w.set_byte(kScene + 863, 0);
  // A sprite file of two sprites whose headers say kind 3, a new task that takes 240 bytes.
  w.set(kSharedSource + 16, kSpriteFile);
  w.set(kEffectSource + 16, kSpriteFile);
  w.set_half(kSpriteFile, 2);
  w.set_half(kSpriteFile + 2, 8);
  w.set_half(kSpriteFile + 4, 8);
  w.set_byte(kSpriteFile + 8, 3);
  for (u32 a = kTask; a < kTask + 0x200; a += 4) w.set(a, 0);
  w.set(kNewTask, kTask);
  w.set_half(kTask + 56 + 134, 240);
  w.set(kTask + 8, 0x80123456);  // the task's own update
  w.set(kActingSprite, 0);
  return o;
}

inline u32 event_object_trail(u32 o, u32 i) { return o + obj::kTrailsAt + 112 * i; }

// The pace of frame f: frame ticks 0 to 3, changing every 25 frames.
inline u32 nine_kinds_ticks(u32 f) { return f / 25 % 4; }

// A looping track of ten frames holding one event of each kind on frames 0 to 8 on object `o`
// (made by make_event_object), run for 300 frames: `frame(f)` runs frame f at the pace
// nine_kinds_ticks(f). Checks each frame's events against the rule and the log against the
// golden. Where the battle's own results display runs (`real_results`), no menu is open and
// kind 6 calls nothing: the golden's results calls are left out of what the log must be.
inline void run_nine_kinds_track(ObjectsFrameWorld& w, u32 o, const std::function<void(u32)>& frame,
                                 bool real_results = false) {
  const u32 target = w.make_object(1);
  w.set_half(o + obj::kTargets, 1 << 1);
  w.set_bytes(kEvents + 24, {0, 0});
  const std::vector<std::vector<int>> events = {
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {2, 0, 1, 0, 1, 255, 128, 0, 0, 0, 0, 0, 0, 0, 1, 0},
      {3, 0, 1, 1, 2, 10, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {4, 1, 1, 1, 2, 10, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {5, 5, 0, 1, 6, 0},
      {6},
      {7, 0, 0, 1},
      {8, 0, 1, 11, 12, 13, 14, 15},
      {9, 0, 1, 1, 0, 1, 10, 0, 20, 0, 30, 0, 40, 0},
  };
  const u32 sizes[] = {20, 18, 28, 28, 8, 4, 6, 10, 28};
  u32 a = kTracks;
  for (u32 k = 0; k < events.size(); k++) {
    for (u32 b = 0; b < sizes[k]; b++) w.set_byte(a + b, 0);
    w.set_shalf(a, static_cast<s16>(k));
    for (u32 b = 0; b < events[k].size(); b++) {
      w.set_byte(a + 2 + b, static_cast<u8>(events[k][b]));
    }
    a += sizes[k];
  }
  w.set_shalf(o + obj::kFrame, 0);
  w.set_shalf(o + obj::kLoop, 10);
  w.set_shalf(o + obj::kCount, 9);
  w.set(o + obj::kNext, kTracks);
  w.set(o + obj::kFirst, kTracks);
  w.set(kStageRemainder, 0);
  w.set_half(kSelectedIndex, 2);
  w.set_byte(w.entry(o, 0) + part::kShown, 0);

  std::string log;
  u32 track_step = 0;
  for (u32 f = 0; f < 300; f++) {
    w.set(kTask + 8, 0x80123456);
    w.clear_log();
    frame(f);
    if (::testing::Test::HasFatalFailure()) return;
    u32 steps = 0;
    std::vector<u32> kinds;
    log += "frame " + std::to_string(f) + " ticks " + std::to_string(nine_kinds_ticks(f)) + ":";
    for (const Call& c : w.calls()) {
      u32 kind = 0;
      switch (c.tag) {
        case kCallScript:
          if (c.args[0] == o) steps = c.args[3];
          break;
        case kCallSprite:
          kind = 1;
          break;
        case kCallStopFade:
          kind = c.args[0] == event_object_trail(o, 0) ? 3 : 4;
          break;
        case kCallBank:
          kind = 5;
          break;
        case kCallResults:
          kind = 6;
          break;
        case kCallStartScript:
          kind = 8;
          break;
        case kCallStartImage:
          kind = 9;
          break;
        default:
          break;
      }
      if (c.tag != kCallGround && c.tag != kCallPose && c.tag != kCallScript) {
        log += " " + std::to_string(c.tag);
      }
      if (kind != 0) kinds.push_back(kind);
    }
    log += " | steps " + std::to_string(steps) + " counter " +
           std::to_string(w.shalf(o + obj::kFrame)) + "\n";
    // The rules: track step n stands on frame n mod 10, where the event of kind n mod 10 + 1
    // lies (none on frame 9); kinds 2 and 7 call nothing.
    std::vector<u32> expected;
    for (u32 n = track_step; n < track_step + steps; n++) {
      const u32 kind = n % 10 + 1;
      if (kind > 9 || kind == 2 || kind == 7 || (real_results && kind == 6)) continue;
      expected.push_back(kind);
    }
    track_step += steps;
    EXPECT_EQ(kinds, expected) << "frame " << f;
  }
  EXPECT_GT(track_step, 300u);  // the catch-up took more than one step a frame
  EXPECT_EQ(w.byte(w.entry(o, 0) + part::kShown), 1);  // kind 7 showed part 0
  EXPECT_EQ(w.shalf(kTrackers + 6), 1);                // kind 2 switched tracker 0 on

  const std::string golden_path =
      std::string(QEL_OBJECTS_FRAME_GOLDEN_DIR) + "/battle_objects_frame_track.txt";
  std::ifstream in(golden_path);
  std::stringstream golden_text;
  golden_text << in.rdbuf();
  std::string golden = golden_text.str();
  ASSERT_FALSE(golden.empty()) << golden_path;
  if (real_results) {
    // Each line's calls lie between its colon and its bar.
    const std::string results = " " + std::to_string(kCallResults);
    std::string kept;
    std::istringstream lines(golden);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t colon = line.find(':'), bar = line.find(" |");
      std::string calls = line.substr(colon + 1, bar - colon - 1) + " ";
      for (std::size_t at = calls.find(results + " "); at != std::string::npos;
           at = calls.find(results + " ", at)) {
        calls.erase(at, results.size());
      }
      calls.pop_back();
      kept += line.substr(0, colon + 1) + calls + line.substr(bar) + "\n";
    }
    golden = kept;
  }
  if (golden != log) {
    std::ofstream(golden_path + ".new") << log;
    ADD_FAILURE() << "the log differs from " << golden_path << "; the actual log is in .new";
  }
  (void)target;
}

}  // namespace battle_objects_frame_test
