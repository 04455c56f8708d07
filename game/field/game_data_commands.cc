// The script commands that read and set game state outside the script variables: random
// encounters allowed or held off and the draw of their steps, the play clock, the Start pause,
// the world map's vehicle, flight and ferry places with the vehicle flags, the last arena bout,
// the disc number and the running field movie's frame. Only the encounter hold ever waits.
#include "dispatch/routines.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/movie.h"
#include "field/script/script.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "worldmap/worldmap.h"

using namespace field_script;

namespace {

constexpr u32 kArenaBoutOutcome =
    game_globals::field_arena_bout_outcome;  // u8 mode_arena_bout_outcome
constexpr u32 kPlayClockVariable = 10;       // variable 5, by byte offset
constexpr s32 kClockStopped = 255;
constexpr s32 kMaxEntries = 32;
constexpr u16 kUnused = 0xFFFF;
constexpr s32 kRequested = 0;

GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }
WorldmapReturn& worldmap_return() {
  return *reinterpret_cast<WorldmapReturn*>(game_data().worldmap);
}
FlightSave& flight() { return game_data().flight; }

s32 iv(u32 offset) { return field_event_read_imm_or_var(offset); }
void store(u32 offset, s32 value) {
  field_event_write_variable(field_event_read_u16(offset), value);
}
u16 low(u32 v) { return static_cast<u16>(v); }

void stop_clock() {
  at<s32>(field_frame::kPlayClockFrameCount) = 0;
  at<s32>(field_frame::kPlayClockFlags) = kClockStopped;
}

// A count past cycle length + 1 asks for more distinct steps than the draw can give, and the
// redraw would never end: the draw takes cycle length + 1 entries at most (none for a negative
// cycle). A cycle past 0xFFFF, which only a restored state can hold, reaches fewer values still;
// there the redraw of one entry gives up after kRedrawLimit tries, which a reachable value
// outlasts with a chance below 1 in 10^14.
constexpr s32 kRedrawLimit = 1024;
s32 drawable_count(s32 cycle, s32 n) { return n > cycle + 1 ? cycle + 1 : n; }

u16 draw_step(s32 cycle) {
  const u32 product = static_cast<u32>(cycle + 1) * static_cast<u32>(libc_rand());
  return static_cast<u16>(product >> 15);
}

// Every entry is compared, those not drawn yet holding the mark.
bool already_drawn(const FieldWork& w, u16 v) {
  bool same = false;
  for (s32 k = 0; k < kMaxEntries; ++k) {
    same = same || w.encounter_steps[k] == v;
    qel_loop_poll();
  }
  return same;
}

}  // namespace

extern "C" {

void field_encounter_draw_steps() {
  FieldWork& w = field::work();
  w.encounter_window = w.encounter_period;
  const s32 stored = w.encounter_count;
  if (stored == 0) {
    w.encounter_period = 0;
    return;
  }
  for (s32 k = 0; k < kMaxEntries; ++k) {
    if (k != 0) qel_loop_poll();
    w.encounter_steps[k] = kUnused;
  }
  s32 n = drawable_count(w.encounter_period, stored);
  for (s32 i = 0; i < n; ++i) {
    u16 v = 0;
    s32 tries = 0;
    do {
      v = draw_step(w.encounter_period);
    } while (already_drawn(w, v) && ++tries < kRedrawLimit);
    if (tries == kRedrawLimit) {
      n = i;
      break;
    }
    w.encounter_steps[i] = v;
    qel_loop_poll();
  }
  for (s32 i = 0; i < n; ++i) {
    w.encounter_steps[i] = static_cast<u16>(w.encounter_steps[i] + 1);
    qel_loop_poll();
  }
}

void field_event_allow_encounters() {
  field::work().encounter_inhibition = 0;
  advance(1);
}

void field_event_inhibit_encounters() {
  if (at<s32>(field::kBattleNotRequested) == kRequested ||
      at<s32>(field::kWorldmapExitNotRequested) == kRequested) {
    yield_requested() = 1;
    return;
  }
  field::work().encounter_inhibition = -1;
  advance(1);
}

void field_event_draw_random_picks() {
  FieldWork& w = field::work();
  w.encounter_period = iv(1);
  const s32 count = iv(3);
  w.encounter_count = count > kMaxEntries ? kMaxEntries : count;
  field_encounter_draw_steps();
  advance(5);
}

void field_event_set_play_clock() {
  stop_clock();
  const s32 high = iv(1);
  const s32 low_byte = iv(3) & 0xFF;
  field_event_write_variable(kPlayClockVariable, (high << 8) | low_byte);
  advance(5);
}

void field_event_set_play_clock_mode() {
  at<s32>(field_frame::kPlayClockFlags) = operand_byte(1);
  advance(2);
}

void field_event_stop_play_clock() {
  stop_clock();
  advance(1);
}

void field_event_set_pause_disabled() {
  at<u8>(field_frame::kWorkNoStartPause) = operand_byte(1);
  advance(2);
}

void field_event_set_vehicle_flags() {
  worldmap_return().flags = low(field_event_read_selected_operand_80(1, operand_byte(3)));
  advance(4);
}

void field_event_set_vehicle_place() {
  const u32 flags = operand_byte(9);
  WorldmapReturn& p = worldmap_return();
  p.flying_x = static_cast<s16>(field_event_read_selected_operand_80(1, flags));
  p.flying_y = static_cast<s16>(field_event_read_selected_operand_40(3, flags));
  p.flying_z = static_cast<s16>(field_event_read_selected_operand_20(5, flags));
  p.vehicle_heading = low(field_event_read_selected_operand_10(7, flags));
  advance(10);
}

// Its flag byte lies at +9, past the command's own six bytes.
void field_event_set_flight_place() {
  const u32 flags = operand_byte(9);
  FlightSave& f = flight();
  f.x = static_cast<s16>(field_event_read_selected_operand_80(1, flags));
  f.z = static_cast<s16>(field_event_read_selected_operand_40(3, flags));
  f.count = 0;
  f.z_frac = 0;
  game_data().unk1856 = 1;
  advance(6);
}

void field_event_store_bout_outcome() {
  store(1, at<u8>(kArenaBoutOutcome));
  advance(3);
}

void field_event_store_disc_number() {
  store(1, cd_get_disc_number());
  advance(3);
}

void field_event_store_ferry_place() {
  store(1, game_data().unk1844[0]);
  store(3, game_data().unk1844[1]);
  advance(5);
}

void field_event_store_flight_place() {
  store(1, flight().x);
  store(3, flight().z);
  advance(5);
}

void field_event_store_movie_frame() {
  store(1, at<s32>(field_movie::kMovieFrame) & 0xFFFF);
  advance(3);
}

void field_event_store_vehicle_flags() {
  store(1, worldmap_return().flags);
  advance(3);
}

void field_event_store_vehicle_place() {
  const WorldmapReturn& p = worldmap_return();
  store(1, static_cast<u16>(p.flying_x));
  store(3, static_cast<u16>(p.flying_y));
  store(5, static_cast<u16>(p.flying_z));
  store(7, p.vehicle_heading);
  advance(9);
}

}  // extern "C"
