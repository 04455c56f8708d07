// The script commands that leave the field or hand it to another mode: map changes, the world
// map, battles, the menus, the arena task, movies, screen transitions, the end of field mode and
// the soft reset, with the waits for their service. None does the work: each writes request
// globals that field_main serves after the frame. Beside them the departure record, the
// field's state written into the game data, and the exit block test.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "field/movie.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/cd.h"

using namespace field_script;
using namespace field_exits;

namespace {

// A waiting command runs again because the script position is not moved past it. Plain commands
// just yield and return, while those behind the extended prefix must step back by this amount so
// that the prefix is read again too. Using the wrong form would resume the script on the wrong
// byte.
constexpr u32 kBack = 0xFFFF;  // one step back, onto the extended prefix
// Given as the map operand of field_event_request_battle_field, this value leaves the field's map
// and entry alone.
constexpr u16 kNoMapChange = 0x7FFF;
constexpr u32 kMovieWidth = 320;
constexpr u32 kMovieHeight = 256;
// Compared with the whole mode operand before it is cut to four bits: 254 & 0xF is 14, which would
// no longer match.
constexpr u32 kWindowMovieMode = 254;

// Variables by byte offset.
constexpr u32 kEntryVariable = 2;            // 1
constexpr u32 kPreviousMapVariable = 4;      // 2
constexpr u32 kFacingVariable = 6;           // 3
constexpr u32 kCameraVariable = 8;           // 4
constexpr u32 kDepartureCountVariable = 18;  // 9
constexpr u32 kElevationVariable = 36;       // 18
constexpr u32 kMapVariable = 60;             // 30
constexpr u32 kTurnCountVariable = 68;       // 34
constexpr u32 kResultVariable = 70;          // 35

s32& g(u32 address) { return at<s32>(address); }
GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }
FieldMovieRequest& movie() { return field_movie::request(); }
// Offsets count from the current script position, so operands must be read before advance moves
// it. Each operand takes two bytes, hence the offsets 1, 3, 5 and lengths such as 1 + 2 * 2 = 5.
s32 iv(u32 offset) { return field_event_read_imm_or_var(offset); }
u8 low(s32 v) { return static_cast<u8>(v); }

void yield() { yield_requested() = 1; }
void wait_extended() {
  yield();
  advance(kBack);
}
void count_menu_request() { g(kMenuRequestCount) += 1; }
void inhibit_encounters() { field::work().encounter_inhibition = -1; }

// The four waits build on one another: exit_wait adds the actor block load, and map_change_wait
// and battle_wait each add one more condition. Despite their names, the NotRequested globals hold
// kRequested while a request stands. Only a pending load of -1 holds a command here, whereas
// field_is_exit_blocked refuses any value but 0.
bool arena_wait() {
  return g(field::kBattleNotRequested) == kRequested ||
         g(field::kWorldmapExitNotRequested) == kRequested || g(field_audio::kStreamRunning) != 0 ||
         g(field_audio::kLoadPending) == -1;
}
bool exit_wait() { return arena_wait() || g(field::kActorBlockLoading) != 0; }
bool map_change_wait() { return exit_wait() || g(field::kMovieRequested) != 0; }
bool battle_wait() { return exit_wait() || g(field::kMapChangeNotRequested) == kRequested; }
bool movie_wait() { return g(field::kBattleNotRequested) == kRequested; }

// The departure record must come first, since it stores kFieldMapId as the previous map and would
// otherwise store the destination. It also writes script variables, so callers pass map and entry
// already read.
void take_map_and_entry(s32 map, s32 entry) {
  field_event_record_departure();
  field_event_write_variable(kEntryVariable, entry);
  g(mode::kFieldMapId) = map;
}

// Leaves the script position alone because its two callers differ in length. The pending flag set
// at the end is what field_event_wait_battle_request watches.
void request_battle() {
  at<u8>(kBattleKind) = field::work().event_battle_sounds;  // the scripted battle's kind
  at<u8>(kFormationSelectedIndex) = low(iv(1));
  at<u8>(mode::kBattleStandalone) = 0;
  g(field::kBattleNotRequested) = kRequested;
  g(field::kScriptedBattleNotRequested) = kRequested;
  g(field::kExitRequestPending) = 1;
}

// The caller advances afterwards, by the length of its own command. The count raised here keeps
// field_event_wait_menus_done waiting until it is back at 0.
void open_menu(s32 screen) {
  g(field::kMenuRequest) = screen;
  yield();
  count_menu_request();
}

void open_menu_with_parameter(s32 screen) {
  at<u8>(menu::kStateScreenParameter) = low(iv(1));
  open_menu(screen);
  advance(3);
}

// Requests no yield itself, so a script that needs the transition to finish has to wait by other
// means.
void request_transition(s32 kind) {
  g(field::kTransitionFrames) = iv(1);
  g(field::kTransitionKind) = kind;
  advance(3);
}

// The waits request a yield whether they wait or go on.
void wait_while(bool waiting) {
  yield();
  advance(waiting ? kBack : 1);
}

}  // namespace

extern "C" {

// If a map change already stands, the operands are skipped and the first destination is kept, but
// the script still moves on by 5.
void field_event_change_map_entry() {
  if (map_change_wait()) {
    yield();
    return;
  }
  inhibit_encounters();
  if (g(field::kMapChangeNotRequested) != kRequested) {
    // Both operands are read before the departure record, which writes variables that an operand
    // may name.
    const s32 entry = iv(3);
    const s32 map = iv(1);
    field_event_record_departure();
    g(field::kMapChangeNotRequested) = kRequested;
    field_event_write_variable(kEntryVariable, entry);
    g(mode::kFieldMapId) = map;
  }
  yield();
  advance(5);
}

void field_event_change_map_menu() {
  inhibit_encounters();
  const s32 entry = iv(3);
  const s32 map = iv(1);
  take_map_and_entry(map, entry);
  g(field::kMenuRequest) = 1;
  yield();
  count_menu_request();
  advance(5);
}

// The wait is tested here as well as in the nested command: if that one returned without
// advancing, the reads below would start on the opcode instead of the kind.
void field_event_change_map_transition() {
  if (map_change_wait()) {
    yield();
    return;
  }
  field_event_change_map_entry();
  // The nested command has already advanced by 5, so offsets 0 and 2 are bytes 5 and 7 of this
  // command, and the last advance brings its length to 9.
  g(field::kMapChangeKind) = iv(0);
  g(field::kMapChangeFrames) = iv(2);
  advance(4);
}

// Requests the world map exit, not a change to another field map. Byte 9 holds one selection bit
// for each of the four operands, from 0x80 down to 0x10.
void field_event_change_map() {
  if (exit_wait()) {
    yield();
    return;
  }
  field_update_play_record();
  inhibit_encounters();
  g(field::kWorldmapExitNotRequested) = kRequested;
  const u32 flags = operand_byte(9);
  GameData& data = game_data();
  data.map = static_cast<u16>(field_event_read_selected_operand_80(1, flags));
  data.entry[1] = static_cast<u16>(field_event_read_selected_operand_40(3, flags));
  u32 heading = field_event_read_selected_operand_20(5, flags);
  // A heading of 0xFFFF stands for the view's current one. The mask lets a sign-extended -1 match
  // as well.
  if ((heading & 0xFFFF) == 0xFFFF) heading = static_cast<u16>(field::view().heading_angles.vy);
  // With 0x1000 to a full turn, flipping 0x800 turns the heading by half: 0x200 becomes 0xA00 and
  // 0xC00 becomes 0x400.
  data.entry[0] = static_cast<u16>((heading & 0xFFF) ^ 0x800);
  data.entry[2] = static_cast<u16>(field_event_read_selected_operand_10(7, flags));
  at<u8>(field::kPlayRecordStopped) = 1;
  yield();
  advance(10);
}

void field_event_record_departure() {
  // The mask drops the two top bits of the map number, so 0x4005 is recorded as 5.
  field_event_write_variable(kPreviousMapVariable, g(mode::kFieldMapId) & 0x3FFF);
  field_event_write_variable(kFacingVariable, field_actor_get_controlled_facing_octant());
  field_event_write_variable(kCameraVariable, field_camera_get_octant());
  field_event_write_variable(kDepartureCountVariable,
                             field_event_read_variable(kDepartureCountVariable) + 1);
}

void field_event_read_map_ahead() {
  const s32 slot = operand_byte(1);
  const s32 map = field_event_read_u16(2);
  // A nonzero result leaves the position unchanged, so the same read is tried again when the
  // script next runs.
  if (mode_read_map_ahead(map, slot) != 0) return;
  advance(4);
}

void field_event_request_battle() {
  if (battle_wait()) {
    yield();
    return;
  }
  request_battle();
  yield();
  advance(3);
}

void field_event_request_battle_field() {
  if (battle_wait()) {
    wait_extended();
    return;
  }
  request_battle();
  const s32 map = iv(5);
  if (map != kNoMapChange) {
    const s32 entry = iv(7);
    take_map_and_entry(map, entry);
    // Makes leave_field skip the snapshot and the field return count, which belong to a battle
    // that comes back to the map it left.
    g(field::kSkipExitSnapshot) = 1;
  }
  yield();
  advance(9);
}

// Requests the arena exit, not a menu. Six operands at offsets 1, 3 and so on to 11 are cut to
// their low bytes, so 0x0105 is passed as 5. The length is 1 + 6 * 2 = 13.
void field_event_open_menu_task() {
  if (arena_wait()) {
    wait_extended();
    return;
  }
  mode_set_arena_task();
  for (u32 k = 0; k < 6; ++k) at<u8>(kArenaTaskParameters + k) = low(iv(1 + 2 * k));
  g(field::kExitRequestPending) = 1;
  g(field_frame::kArenaExitNotRequested) = kRequested;
  advance(13);
}

void field_event_open_menu0() {
  yield();
  g(field::kMenuRequest) = 0;
  at<u8>(menu::kStateScreenParameter) = low(at<u16>(field::kMenuParameter));
  count_menu_request();
  advance(1);
}

// The value goes to the game data's variable 1, its third entry word and the live script variable,
// so that the three agree before the menu opens.
void field_event_open_menu1() {
  const s32 v = iv(1);
  g(field::kMenuRequest) = 1;
  yield();
  GameData& data = game_data();
  data.vars[1] = static_cast<u16>(v);
  data.entry[2] = static_cast<u16>(v);
  field_event_write_variable(kEntryVariable, v);
  count_menu_request();
  advance(3);
}

void field_event_open_menu2() {
  open_menu(2);
  advance(1);
}

void field_event_open_menu3() { open_menu_with_parameter(3); }
void field_event_open_menu4() { open_menu_with_parameter(4); }
void field_event_open_menu5() { open_menu_with_parameter(5); }

void field_event_open_menu6() {
  at<u8>(menu::kStateScreenParameter) = 1;
  open_menu(6);
  advance(1);
}

void field_event_set_menu_parameter() {
  // Stored with its lowest bit flipped: operand 0 gives 1 and 1 gives 0. Both
  // field_event_open_menu0 and the Triangle menu read it.
  at<u16>(field::kMenuParameter) = static_cast<u16>(operand_byte(1) ^ 1);
  advance(2);
}

// The mode operand carries two things: its low four bits choose the placement and 0xC0 holds the
// fade bits. For example, 0x41 gives mode 1 with fade bits 0x40.
void field_event_play_movie() {
  if (movie_wait()) {
    wait_extended();
    return;
  }
  FieldMovieRequest& r = movie();
  r.file = static_cast<s16>(iv(1));
  r.unk2A = static_cast<u16>(iv(3));
  r.unk2E = static_cast<u16>(iv(5));
  const s32 m = iv(7);
  r.mode = static_cast<u16>(m);
  r.width = kMovieWidth;
  r.height = kMovieHeight;
  r.mode &= 0xF;
  g(kMovieFadeBits) = m & 0xC0;
  r.sound_start = 1;
  switch (r.mode) {
    case 0:
      r.x = 320;
      r.y = 0;
      r.source_x = 320;
      r.source_y = 256;
      // This global is what field_event_wait_movie_mode watches: mode 0 sets 1 and window movies
      // set 2, both of which hold that wait, while modes 1 and 2 set 0.
      g(field::kMovieMode) = 1;
      r.depth24 = 0;
      break;
    case 1:
    case 2:
      r.x = r.y = r.source_x = 0;
      r.source_y = 256;
      g(field::kMovieMode) = 0;
      r.depth24 = r.mode == 2 ? 1 : 0;
      break;
    default:
      break;
  }
  r.sound_bank = field_movie::kNoSoundBank;
  r.unk3A = 0;
  g(field::kMovieRequested) = 1;
  yield();
  advance(9);
}

// Takes no mode operand: the request keeps the low four bits of the mode it already had, and the
// fade bits are fixed at 0x40. Byte 11 selects how each of the five operands is read.
void field_event_play_movie_sound() {
  if (movie_wait()) {
    wait_extended();
    return;
  }
  FieldMovieRequest& r = movie();
  const u32 flags = operand_byte(11);
  r.file = static_cast<s16>(field_event_read_selected_operand_80(1, flags));
  r.unk2A = static_cast<u16>(field_event_read_selected_operand_40(3, flags));
  r.sound_start = static_cast<u16>(field_event_read_selected_operand_20(5, flags));
  r.unk2E = static_cast<u16>(field_event_read_selected_operand_10(7, flags));
  r.sound_bank = static_cast<s16>(field_event_read_selected_operand_08(9, flags));
  r.width = kMovieWidth;
  g(kMovieFadeBits) = 0x40;
  r.height = kMovieHeight;
  r.source_x = 0;
  r.depth24 = 1;
  r.y = 0;
  r.x = 0;
  r.source_y = 256;
  r.unk3A = 0;
  r.mode &= 0xF;
  g(field::kMovieMode) = 0;
  g(field::kMovieRequested) = 1;
  yield();
  advance(12);
}

// Neither waits nor yields, so the script runs on beside the movie. Nine operands make the length
// 1 + 9 * 2 = 19.
void field_event_play_movie_window() {
  FieldMovieRequest& r = movie();
  r.file = static_cast<s16>(iv(1));
  r.unk2A = static_cast<u16>(iv(3));
  r.sound_start = static_cast<u16>(iv(5));
  r.unk2E = static_cast<u16>(iv(7));
  const s32 m = iv(9);
  r.mode = static_cast<u16>(m);
  r.unk3A = m == static_cast<s32>(kWindowMovieMode) ? 1 : 0;
  r.x = r.source_x = static_cast<u16>(iv(11));
  r.y = r.source_y = static_cast<u16>(iv(13));
  r.width = static_cast<u16>(iv(15));
  r.height = static_cast<u16>(iv(17));
  g(kMovieFadeBits) = m & 0x40;
  r.sound_bank = field_movie::kNoSoundBank;
  g(field::kMovieMode) = 2;
  r.depth24 = 0;
  r.mode &= 0xF;
  g(field::kMovieRequested) = 1;
  advance(19);
}

void field_event_end_window_movie() {
  yield();
  g(field::kMovieEndCount) += 1;
  advance(1);
}

void field_event_enable_movie_overlay() {
  g(kStaffRollEnabled) = 1;
  advance(1);
}

void field_event_request_transition1() { request_transition(1); }
void field_event_request_transition2() { request_transition(2); }
void field_event_request_transition3() { request_transition(3); }

// Only the first next mode of a map counts.
void field_event_end_field_mode() {
  if (g(field_frame::kModeExitNotRequested) != kRequested) {
    inhibit_encounters();
    g(field_frame::kModeExitNotRequested) = kRequested;
    // leave_field splits this value: bit 0x80 starts new game data and the low seven bits name the
    // mode, so 0x83 resets the data and enters mode 3.
    g(field::kExitGameMode) = iv(1);
  }
  advance(3);
}

void field_event_soft_reset() {
  boot_restart();
  yield();
  advance(1);
}

// The arena command sets the same pending flag, so this wait covers it as well as battles.
void field_event_wait_battle_request() { wait_while(g(field::kExitRequestPending) != 0); }
void field_event_wait_menus_done() { wait_while(g(kMenuRequestCount) != 0); }
void field_event_wait_movie_mode() { wait_while(g(field::kMovieMode) != 0); }

// One presentation releases one waiting command.
void field_event_wait_movie_start() {
  s32& presenting = g(field::kMoviePresenting);
  // Kept before the clear below, because presenting refers to the global itself and would read 0
  // afterwards, making the script wait for another presentation.
  const bool started = presenting != 0;
  if (started) presenting = 0;
  wait_while(!started);
}

// The live values are written to the script variables first and the whole set is copied into the
// game data last, so anything added here must be written before the loop to be included.
void field_event_save_map_and_variables() {
  GameData& data = game_data();
  data.map = static_cast<u16>(g(mode::kFieldMapId));
  data.flagWords[0] = static_cast<u16>(g(field_audio::kSelectedTrack));
  // These two lines read the game data's variables as they stood before this call, since the loop
  // below replaces them. The shift turns an eighth of a turn into an angle: 3 << 9 is 0x600 out of
  // 0x1000.
  data.entry[2] = data.vars[1];
  data.entry[0] = static_cast<u16>(data.vars[4] << 9);
  field_event_write_variable(kTurnCountVariable, at<u16>(mode::kBattleTurnCount));
  field_event_write_variable(kResultVariable, at<u8>(field_frame::kModeResultCode));
  field_event_write_variable(kFacingVariable, field_actor_get_controlled_facing_octant());
  field_event_write_variable(kCameraVariable, field_camera_get_octant());
  field_event_write_variable(kElevationVariable, field::view().elevation);
  field_event_write_variable(kMapVariable, g(mode::kFieldMapId));
  field_event_store_party_members();
  for (u32 i = 0; i < 512; ++i) {
    game_data().vars[i] = at<u16>(field::kEventVariables + 2 * i);
    qel_loop_poll();
  }
}

// Returns -1 while any load, disc read or saved video memory column is outstanding, and 0 when the
// field may be left. The dispatch leaves a blocked request standing and asks again in a later
// pass. The party sprite load is compared with kNone, not with 0 as the others are.
s32 field_is_exit_blocked() {
  if (g(field_audio::kStreamRunning) != 0) return -1;
  if (cd_get_pending_read_count() != 0) return -1;
  if (g(field_audio::kLoadPending) != 0) return -1;
  if (g(field::kActorBlockLoading) != 0) return -1;
  if (g(field::kVramColumnSaved) != 0) return -1;
  if (g(field::kPartySpriteLoadPending) != field_party::kNone) return -1;
  return 0;
}

}  // extern "C"
