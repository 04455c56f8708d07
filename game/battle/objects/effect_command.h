// The effect script command being run, as its handlers see it: its argument words, its object
// and how it ends. Shared by the files of the command table.
//
// The files of the table:
// - effect_commands.cc: commands 1 to 41 in one table by number (40 and 41 one handler).
// - effect_motion_commands.cc: commands 42 to 80: distance and task waits, handlers armed from
//   the arming command's address, counted loops, jumps, the replay of queued requests (never past
//   level 5), the root's turns, spin, velocity, placement and approach speed.
// - effect_stage_commands.cc: commands 81 to 117: target points, radii, the script depth, the
//   camera channels' moves with the camera reset and wait, disc and busy waits, the single action
//   handed to the sprite side and the hit count; element numbers past the hierarchy and slots
//   past the eleven change nothing.
#pragma once

#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace effect_script {

struct Command {
  EffectRun& run;
  BattleObject& o;
  u32 p;
  u8 a;

  s16 w(u32 i) const { return folded<s16>(p + 2 * i); }
  u16 uw(u32 i) const { return folded<u16>(p + 2 * i); }
  u8 lo(u32 i) const { return static_cast<u8>(uw(i)); }
  u8 hi(u32 i) const { return static_cast<u8>(uw(i) >> 8); }
  u32 object() const { return run.object; }
  u32 hierarchy() const { return o.hierarchy; }
  bool first_run() const { return run.done_flags == 0xFFFFFFFF; }

  void go_on(u32 length) {
    run.end = kContinue;
    run.next = p + 2 * length;
  }
  void jump(s32 offset) {
    run.end = kContinue;
    run.next = p + static_cast<u32>(offset);
  }
  void wait() {
    run.end = kEndAt;
    run.next = p;
  }
  void end_at(u32 address) {
    run.end = kEndAt;
    run.next = address;
  }
  void leave() { run.end = kReturn; }
  // Starts `script` on `object`; its first run nests in this one.
  void start(u32 object, u32 source, u32 script) {
    start_nested(object, source, run.pool, script, address_of(&run));
  }
};

// The replay of the queued start requests (commands 61 and 91): ends the run.
void replay_requests(Command& c, u32 depth);

// Commands 42 to 80 and 81 to 117.
void run_from_42(Command& c, u32 command);
void run_from_81(Command& c, u32 command);

}  // namespace effect_script
