// The exit dispatch after each field frame, in its fixed order (battle, map change, world map,
// arena, other mode, gears, picture, movie, menu, Triangle), the in-place map change in its
// seven kinds of picture, and the exits to other modes with their one teardown. A request that
// cannot be taken stays for a later pass. A field that runs on its own returns from field_main
// where the others enter the next mode.
#include "dialogue/field_dialogue.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/movie.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/effects.h"
#include "field/view/screen.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

// console.h disagrees with the dispatch registry on the console's character routine, so the
// one console routine used here is declared on its own.
extern "C" void console_close();

using namespace field_frame;
using namespace field_exits;

namespace {

constexpr u16 kL2R2 = 0x0003;
constexpr u16 kTriangle = 0x0010;
constexpr u16 kSelect = 0x0100;
constexpr u32 kEncounterHeld = 0x800;  // the controlled actor's flag that holds an encounter
constexpr u32 kMenuAndGearsHeld = 0x1800;
constexpr s32 kTriangleMenu = 128;
constexpr u8 kNoGear = 255;
constexpr u32 kCharacters = 11;
constexpr s32 kKinds = 7;
constexpr s32 kKindPlain = 6;        // a fade alone
constexpr s32 kKindKeepPicture = 4;  // the picture at x 704 from before
constexpr s32 kZoomStep = 32;
constexpr s32 kZoomLimit = 8895;
constexpr s32 kShadeStart = 0x800000;
constexpr s32 kPlayFrames = 4;
constexpr s32 kMusicFadeLevel = 127;

enum class Exit : s32 { kBattle = 0, kWorldmap = 1, kArena = 2, kModeChange = 3 };

s32& g(u32 address) { return at<s32>(address); }
GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }
bool blocked() { return field_is_exit_blocked() != 0; }
bool requested(u32 flag) { return g(flag) == kRequested; }
FieldActor& controlled() { return field_script::actor(field::work().controlled); }
FadeChannel& fade_channel0() { return *reinterpret_cast<FadeChannel*>(&field::work().fades[0]); }
u32 overlay_table() { return field::overlay_entry(0); }

// Once freed, the read-ahead is gone: a later pass must not free it again.
void release_read_ahead() {
  if (g(mode::kReadAheadSlot) == -1) return;
  const u32 block = at<u32>(mode::kReadAheadBlock);
  heap_unprotect_block(block);
  heap_free(block);
  g(mode::kReadAheadSlot) = -1;
}

// ---- The in-place map change.

void grow_zoom() {
  s32& scale = g(field::kScreenPiecesScale);
  if (scale <= kZoomLimit) scale += kZoomStep;
}

// The new map loads in the old one's place; the change's kind and length survive the load, which
// resets them.
void load_map(bool block_dialogue) {
  const s32 kind = g(field::kMapChangeKind);
  const s32 frames = g(field::kMapChangeFrames);
  mode_sync_party_files();
  mode_unpack_party_files();
  if (block_dialogue) g(field::kDialogueOpenBlocked) = 1;
  field_load_from_bundle();
  g(field::kMapChangeKind) = kind;
  g(field::kMapChangeFrames) = frames;
}

// A track change the load left pending (the new map's set-up selected it) starts once the map's
// own image has been read: the track's wave bank streams into a ring that only the frames empty,
// so a wait for the disc behind it would never end once the bank is longer than the ring.
void start_pending_track() {
  if (g(field_audio::kLoadPending) == -1) field_music_change_track(g(field_audio::kSelectedTrack));
}

void fade_frames(s32 frames, bool pieces) {
  for (s32 f = 0; f < frames; ++f) {
    field_draw_swap_and_clear_ots();
    field_fade_update_channels(overlay_table());
    if (pieces) field_screen_pieces_draw();
    field_draw_present_overlay();
    qel_loop_poll();
  }
}

void set_fade_channel(s32 level, s32 frames, s32 step) {
  FadeChannel& c = fade_channel0();
  for (s32& l : c.level) l = level;
  c.steps = static_cast<s16>(frames + 1);
  c.active = 1;
  c.abr = 1;
  for (s32& s : c.step) s = step;
}

void play_frame(bool pieces) {
  field_run_pre_frame();
  if (pieces) field_screen_pieces_draw();
  field_run_frame();
  field_run_post_frame();
}

void load_faded(s32 frames, bool pieces) {
  if (pieces) field_screen_pieces_init(0, 0);
  field_fade_out(frames);
  fade_frames(frames, pieces);
  field_draw_swap_and_clear_ots();
  field_draw_present_overlay();
  load_map(false);
  field_map_stream_start();
  field_map_stream_stop();
  start_pending_track();
  field_fade_in(frames);
}

void load_brightened(s32 frames) {
  field_screen_pieces_init(0, 0);
  set_fade_channel(0, frames, qel_mips_div(0x10000, frames));
  fade_frames(frames, true);
  field_sync_draw_and_vsync();
  load_map(false);
  field_map_stream_start();
  field_map_stream_stop();
  start_pending_track();
  set_fade_channel(FadeChannel::kFull, frames, qel_mips_div(-0x10000, frames));
}

void load_zoomed(s32 frames) {
  field_screen_pieces_show(1, 1);
  load_map(false);
  field_map_stream_start();
  if (g(field::kMapStreamRunning) == 1) {
    do {
      field_draw_swap_and_clear_ots();
      field_screen_pieces_draw();
      field_draw_present_overlay();
      grow_zoom();
      qel_loop_poll();
    } while (cd_get_pending_read_count() != 0);
    heap_free(at<u32>(field::kMapStreamRing));
    g(field::kMapStreamRunning) = 0;
    field_brighten_text_strip();
  }
  start_pending_track();
  g(field::kDialogueOpenBlocked) = 1;
  field_fade_in(frames);
  const s32 step = qel_mips_div(kShadeStart, frames);
  s32 shade = kShadeStart;
  for (s32 f = 0; f < frames; ++f) {
    play_frame(true);
    field_screen_pieces_set_shade(shade >> 16);
    shade = shade - step < 0 ? 0 : shade - step;
    grow_zoom();
    qel_loop_poll();
  }
}

void load_behind_pieces(bool move_picture) {
  field_screen_pieces_init(0, 0);
  field_map_stream_start();
  field_draw_swap_and_clear_ots();
  field_screen_pieces_draw();
  field_draw_present_overlay();
  load_map(true);
  field_map_stream_stop();
  start_pending_track();
  if (move_picture) {
    RECT saved = {static_cast<s16>(field::kCaptureX), 256, 320, 255};
    MoveImage(address_of(&saved), 320, 255);
  }
  for (s32 f = 0; f < kPlayFrames; ++f) {
    play_frame(true);
    qel_loop_poll();
  }
}

// Moved to the top of the heap, the bundle leaves the freed low heap whole for the new map.
void move_bundle_to_top(s32 kind) {
  const u32 size = static_cast<u32>(g(mode::kReadAheadSize));
  const u32 temporary = heap_alloc(size, heap::kFirstFit);
  libc_memcpy(temporary, at<u32>(mode::kReadAheadBlock), static_cast<s32>(size));
  heap_unprotect_block(at<u32>(mode::kReadAheadBlock));
  heap_free(at<u32>(mode::kReadAheadBlock));
  if (kind != kKindPlain) field_vram_column_relocate(1);
  const u32 block = heap_alloc(size, heap::kFromTop);
  at<u32>(mode::kReadAheadBlock) = block;
  libc_memcpy(block, temporary, static_cast<s32>(size));
  heap_protect_block(block);
  heap_free(temporary);
}

void change_map_in_place() {
  at<u8>(field::kEncountersEnabled) = 0;
  field_event_save_map_and_variables();
  cd_sync_reads(0);
  console_close();
  field_effect_release_all_slots();
  field_sound_clear_emitters_stop_voices();
  field_dialogue_close_all_windows();
  // A kind outside 0 to 6 changes the map as kind 0 does.
  s32 kind = g(field::kMapChangeKind);
  if (kind < 0 || kind >= kKinds) kind = 0;
  if (kind != kKindPlain) {
    field_vram_column_save();
    if (kind != kKindKeepPicture) field_screen_copy_to(field::kCaptureX);
  }
  _sync();
  field_draw_swap_and_clear_ots();
  field_sync_draw_and_vsync();
  field_teardown();
  move_bundle_to_top(kind);
  const s32 frames = g(field::kMapChangeFrames);
  switch (kind) {
    case 1:
      load_brightened(frames);
      break;
    case 2:
    case 4:
      load_zoomed(frames);
      break;
    case 3:
      load_behind_pieces(false);
      break;
    case 5:
      load_behind_pieces(true);
      break;
    case 6:
      load_faded(frames, false);
      break;
    default:
      load_faded(frames, true);
      break;
  }
  if (kind != kKindPlain) field_vram_column_restore();
  g(field::kMapChangeKind) = 2;
  g(field::kMapChangeFrames) = 32;
  g(field::kDialogueOpenBlocked) = 0;
  field_load_text_palette();
  heap_coalesce();
  pad_clear_queue();
  at<u8>(field::kEncountersEnabled) = 1;
}

// ---- The exits to other modes.

void release_read_ahead_after_reads() {
  cd_sync_reads(0);
  release_read_ahead();
}

void tear_down_field() {
  field_update_gear_riding_lock();
  field_vram_column_restore();
  field_update_play_record();
  field_effect_release_all_slots();
  field_sound_clear_emitters_stop_voices();
  field_dialogue_close_all_windows();
  _sync();
  VSync(0);
  field_teardown();
  field_party_free_sprite_blocks();
  const u32 bank = at<u32>(field_audio::kSoundEffectBank);
  sound_remove_effect_bank(bank);
  heap_unprotect_block(bank);
  heap_free(bank);
  g(mode::kEffectBankNotPreloaded) = -1;
  g(mode::kPartyFileKind) = 0;
  heap_free(at<u32>(field::kHeapTop));
  at<u8>(mode::kBattleReturnFade) = 0;
}

void keep_track_for_next_mode(s32 track) {
  GameData& data = game_data();
  data.flagWords[0] = static_cast<u16>(track);
  data.entry[2] = data.vars[1];
}

[[noreturn]] void enter_mode(s32 next) {
  mode_select_next_mode(next);
  mode_dispatch(0);
  __builtin_trap();
}

// Returns only when the field runs on its own; otherwise the next mode is entered.
void leave_field(Exit exit) {
  switch (exit) {
    case Exit::kBattle:
      if (g(field::kSkipExitSnapshot) == 0) {
        g(mode::kFieldReturnPending) += 1;
        field_save_snapshot();
      }
      if (g(field::kEncounterMusicStarted) == 1) {
        sound_set_seq_fade(at<u32>(mode::kMusicSeq), kMusicFadeLevel, 0);
      }
      g(field::kEncounterMusicStarted) = 0;
      break;
    case Exit::kWorldmap:
      release_read_ahead_after_reads();
      break;
    case Exit::kArena:
      release_read_ahead_after_reads();
      g(kModeUnreadArenaDepartureCount) += 1;
      field_save_snapshot();
      break;
    case Exit::kModeChange:
      release_read_ahead_after_reads();
      mode_stop_music();
      break;
  }
  tear_down_field();
  const bool standalone = g(field_audio::kFieldStandalone) != 0;
  switch (exit) {
    case Exit::kBattle:
      field_event_save_map_and_variables();
      g(field_audio::kSelectedTrack) = g(kMusicSavedForBattle);
      keep_track_for_next_mode(g(kMusicSavedForBattle));
      if (standalone) return;
      enter_mode(mode::kBattle);
    case Exit::kWorldmap:
      if (at<s16>(field_audio::kSharedNeedsReload) == 1) {
        mode_stop_music();
        field_music_read_shared_wave_bank();
        cd_sync_reads(0);
        field_music_open_shared_wave_bank();
        mode_stop_music();
      }
      if (standalone) return;
      enter_mode(mode::kWorldmap);
    case Exit::kArena:
      keep_track_for_next_mode(g(field_audio::kSelectedTrack));
      if (standalone) return;
      mode_select_next_mode(mode::kBattling);
      g(mode::kFieldReturnPending) += 1;
      mode_dispatch(0);
      __builtin_trap();
    case Exit::kModeChange: {
      g(kModeUnreadArenaDepartureCount) = 0;
      g(mode::kFieldReturnPending) = 0;
      if (standalone) return;
      const s32 next = g(field::kExitGameMode);
      if (next & 0x80) mode_init_game_data();
      enter_mode(next & 0x7F);
    }
  }
}

// ---- The dispatch.

enum class Step { kGoOn, kLeft };

// An encounter first changes to its battle music; the battle is taken in a later pass, once
// the music change no longer blocks it.
Step battle(FieldLoopState& state) {
  if (blocked()) return Step::kGoOn;
  const bool encounter = g(field::kEncounterBattlePending) == 1;
  if (encounter && field::work().jump_mode == 0 && (controlled().flags & kEncounterHeld)) {
    return Step::kGoOn;
  }
  release_read_ahead();
  if (state.encounter_music == 0) g(kMusicSavedForBattle) = g(field_audio::kSelectedTrack);
  field_dialogue_close_all_windows();
  if (!encounter) {
    leave_field(Exit::kBattle);
    return Step::kLeft;
  }
  FieldWork& w = field::work();
  at<u8>(kBattleKind) = w.encounter_battle_sounds;  // the encounter's battle kind
  g(kMusicSavedForBattle) = g(field_audio::kSelectedTrack);
  if (g(mode::kMusicLoadedTrack) != w.battle_music) {
    if (g(mode::kMusicLoadedTrack) != -1) g(mode::kMusicReuseSeq) = 1;
    mode_stop_music();
    g(field_audio::kSelectedTrack) = w.battle_music;
    g(field_audio::kLoadPending) = -1;
    field_music_change_track(w.battle_music);
  }
  g(field::kEncounterBattlePending) = 0;
  g(field::kEncounterMusicStarted) = 1;
  state.encounter_music = 1;
  return Step::kGoOn;
}

void map_change() {
  if (!requested(field::kMapChangeNotRequested) || g(field_audio::kLoadPending) != 0 ||
      g(field::kPartySpriteLoadPending) != field_party::kNone ||
      g(field::kActorBlockLoading) != 0) {
    return;
  }
  const s32 bundle = (g(mode::kFieldMapId) * 2) & 0x1FFE;
  if (mode_read_map_ahead(bundle, 0) != 0) return;
  if (cd_get_pending_read_count() != 0 || fade_channel0().steps != 0) return;
  change_map_in_place();
}

u8 gear_of(s32 character) {
  if (static_cast<u32>(character) >= kCharacters) return kNoGear;
  return mode_get_character_gear_id(static_cast<u32>(character));
}

void board_or_leave_gears(FieldLoopState& state) {
  const u16 held = at<u16>(field::kPadPort0Held) & kL2R2;
  if (held == 0) {
    state.gear_latch = 0;
    return;
  }
  if (held != kL2R2 || g(field::kPlayerControlPolled) != 1 || state.gear_latch != 0) return;
  field_update_gear_riding_lock();
  state.gear_latch = 1;
  if (g(field::kMenuRequest) != kNoMenu || (controlled().flags & kMenuAndGearsHeld) ||
      at<u8>(kModeGearRidingLock) != 0) {
    return;
  }
  for (u32 i = 0; i < mode::kPartySlots; ++i) at<s16>(field_party::kGearRefreshFlags + 2 * i) = 0;
  const u8* in_gear = game_data().inGear;
  const u8 first = in_gear[0];
  const u8 wanted = first == 0 ? 0 : 1;  // boarding, else leaving
  for (u32 i = first > 1 ? 1 : 0; i < mode::kPartySlots; ++i) {
    if (in_gear[i] == wanted && gear_of(field_party::member(i)) != kNoGear) {
      at<s16>(field_party::kGearRefreshFlags + 2 * i) = 1;
    }
  }
  field_party_board_or_leave_gears(1);
}

}  // namespace

extern "C" s32 field_run_requests(u32 loop_state) {
  FieldLoopState& state = at<FieldLoopState>(loop_state);
  if (field::draw_buffer_index() == 1 && requested(field::kBattleNotRequested) &&
      battle(state) == Step::kLeft) {
    return 1;
  }
  map_change();
  if (field::draw_buffer_index() == 1) {
    if (requested(field::kWorldmapExitNotRequested) && !blocked()) {
      leave_field(Exit::kWorldmap);
      return 1;
    }
    if (requested(kArenaExitNotRequested) && !blocked()) {
      leave_field(Exit::kArena);
      return 1;
    }
    if (requested(kModeExitNotRequested) && !blocked()) {
      leave_field(Exit::kModeChange);
      return 1;
    }
  }
  const u32 gate[] = {kModeExitNotRequested, field::kBattleNotRequested,
                      field::kWorldmapExitNotRequested, field::kMapChangeNotRequested};
  for (const u32 flag : gate) {
    if (g(flag) != kNotRequested) return 0;
  }
  if (blocked()) return 0;
  board_or_leave_gears(state);
  const u16 repeated = at<u16>(field::kPadPort0Repeated);
  if ((repeated & kSelect) && g(field::kMapChangeNotRequested) == kNotRequested &&
      g(field::kPlayerControlPolled) == 1 && at<u32>(field_movie::kPictureTable) != 0xFFFF) {
    field_run_picture();
  }
  if (g(field::kMovieRequested) != 0 && field::draw_buffer_index() == 1) field_run_movie();
  const bool menu_pending = g(field::kMenuRequest) != kNoMenu;
  if (menu_pending && field::draw_buffer_index() == 0 &&
      (controlled().flags & kMenuAndGearsHeld) == 0) {
    field_run_menu_exit();
  }
  if ((repeated & kTriangle) && !menu_pending && field::work().script_control[0] == 0 &&
      g(field::kPlayerControlPolled) == 1) {
    g(field::kMenuRequest) = kTriangleMenu;
    at<u8>(menu::kStateScreenParameter) = static_cast<u8>(at<u16>(field::kMenuParameter));
  }
  return 0;
}
