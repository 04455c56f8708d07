// The field mode's entry: everything a field needs besides its map (the effect bank, the text
// and compass images, the party's sprite blocks and files), the wait for the map bundle read
// ahead, the double-buffered display, the map load with its entry picture, a resumed field's
// restoration, the music choice and the fade-in, then the frame loop with its pauses and the
// soft-reset check. Long-lived blocks come from the heap's bottom, transient ones from its top,
// so the field does not fragment it.
#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/screen.h"
#include "gear_model/gear_model.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace field_frame;

// console.h disagrees with the dispatch registry on the console's character routine, so the
// one console routine used here is declared on its own.
extern "C" void console_close();

namespace {

// The monitor's routine the start-up would call with a debug monitor attached.
constexpr u32 kMonitorStartRoutine = 10;
constexpr s32 kScreenWidth = 320;
constexpr s32 kScreenHeight = 224;
constexpr s32 kFirstEntryTrack = 14;   // the music after a sequence's end
constexpr s32 kShadeStart = 0x800000;  // 16.16: the pieces start at shade 128
// Four shade levels a frame, so 128 runs out in 32 steps, the same number as kFadeFrames.
constexpr s32 kShadeStep = 0x40000;
constexpr s32 kZoomStep = 32;
constexpr s32 kZoomLimit = 8895;
constexpr s32 kFadeFrames = 32;
constexpr s32 kPlainFrames = 8;
constexpr s32 kRideLift = 8;

bool monitor_absent() { return global(field::kMonitorAbsent) == 1; }
bool sequence_end_entry() { return at<u8>(kModeResultCode) == 1; }
bool battle_return_fade() { return at<u8>(mode::kBattleReturnFade) == 1; }
GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }

FieldDescriptor& descriptor(s32 i) {
  return folded<FieldDescriptor>(field::view().components.descriptors +
                                 sizeof(FieldDescriptor) * static_cast<u32>(i));
}
FieldActor& actor_of(s32 i) { return folded<FieldActor>(descriptor(i).actor); }

void select_field_directory() { cd_select_directory(field_audio::kFieldGroup, 0); }

// Both ways end with the bank in a protected block of its own. A preloaded copy is moved into it
// rather than adopted, so the preload's block can go back to the heap.
void load_effect_bank() {
  select_field_directory();
  const s32 size = cd_get_aligned_file_size(mode::kEffectBankFile);
  const u32 bank = heap_alloc(static_cast<u32>(size), 0);
  at<u32>(field_audio::kSoundEffectBank) = bank;
  heap_protect_block(bank);
  if (global(mode::kEffectBankNotPreloaded) == -1) {
    cd_read_file(mode::kEffectBankFile, bank, 0, field_audio::kReadWhole);
    cd_sync_reads(0);
  } else {
    const u32 preloaded = at<u32>(mode::kPreloadedEffectBank);
    libc_memcpy(bank, preloaded, size);
    heap_unprotect_block(preloaded);
    heap_free(preloaded);
  }
  sound_add_effect_bank(bank);
  sound_sync_transfer(sound_driver::kSyncWait);
  select_field_directory();
  // The preloaded block is gone now. Without this mark the next entry would copy from freed memory
  // instead of reading the disc.
  global(mode::kEffectBankNotPreloaded) = -1;
}

void reset_requests() {
  const u32 requests[] = {kArenaExitNotRequested, field::kWorldmapExitNotRequested,
                          field::kScriptedBattleNotRequested, field::kBattleNotRequested,
                          kModeExitNotRequested};
  // Requests are made by writing 0, as field_event_inhibit_encounters tests, so idle is -1.
  // Zeroing these flags would start every exit at once.
  for (const u32 flag : requests) global(flag) = -1;
  const u32 cleared[] = {kModeMusicSeqReadPending,    field::kMapStreamRunning,
                         field_audio::kWaveStreaming, kScratchpadUsedWords,
                         field::kVramColumnSaved,     field::kMoviePresenting};
  for (const u32 c : cleared) global(c) = 0;
  global(field::kFadeMode) = field::kFadeModeRunning;
}

void set_up_pointer() {
  heap_select_owner_tag(kFieldOwnerTag, 0);
  select_field_directory();
  at<u32>(field::kPointerPads) = pad::kReceiveBuffers;
  at<u32>(field::kPointerPads + 4) = pad::kReceiveBuffers + pad::kReceiveBufferSize;
  // update_pointer divides the pointer's position by these two before reporting it: x 240 becomes
  // 80 and y 200 becomes 50.
  at<u16>(field::kPointerXDivisor) = 3;
  at<u16>(field::kPointerYDivisor) = 4;
  field_pointer_set_bounds(320, 0, 224);
  field_pointer_set_position(0, 80);
  field_pointer_set_position(1, 250);
  field_pointer_set_bounds(300, 10, 220);
}

void enter_game_data() {
  // Must come first, since game_data() goes through this pointer.
  at<u32>(mode::kGameCurrentData) = mode::kGameData;
  GameData& data = game_data();
  global(mode::kFieldMapId) = data.map;
  data.vars[1] = data.entry[2];
  data.vars[4] = static_cast<u16>(data.entry[0] >> 9);
  // Only a later entry has a saved track to take up. The first one selects no track and clears the
  // result code, so sequence_end_entry() is false for it.
  if (global(kModeFieldEnteredOnce) != 0) {
    global(field_audio::kSelectedTrack) = data.flagWords[0];
  } else {
    at<u8>(kModeResultCode) = 0;
    global(field_audio::kSelectedTrack) = field_audio::kNoTrack;
  }
  if (monitor_absent()) {
    // Set both in the game data and in the live event variables, so the two agree before the map's
    // scripts run.
    data.vars[40] = 1;
    at<s16>(field::kEventVariables + kMonitorAbsentVariable) = 1;
  }
}

// The eight text and compass images go to their places; the compass palette is read back.
void load_text_images() {
  if (global(mode::kTextImagesPreloaded) == 0) {
    const s32 size = cd_get_aligned_file_size(mode::kTextImagesFile);
    const u32 block = heap_alloc(static_cast<u32>(size), 1);
    at<u32>(mode::kPreloadedTextImages) = block;
    heap_protect_block(block);
    cd_read_file(mode::kTextImagesFile, block, 0, field_audio::kReadWhole);
    cd_sync_reads(0);
  }
  const u32 block = at<u32>(mode::kPreloadedTextImages);
  heap_unprotect_block(block);
  // The block is freed at the end of this function, so the next entry has to read the images again
  // unless they are preloaded anew.
  global(mode::kTextImagesPreloaded) = 0;
  at<u32>(kUnreadTextPair1) = 0;
  at<u32>(kUnreadTextPair2) = 0;
  // Has to precede the loop, which takes the table's entries as the addresses of the TIMs.
  text_relocate_offset_table(block);
  for (u32 i = 0; i < kTextImageCount; ++i) {
    // Six s16 per image: x, y, then the palette's x, y, width and height. In field_load_tim_at a
    // palette y of -1 keeps the TIM's own palette place, and a zero width or height keeps its
    // size.
    const s16* place = &at<s16>(kTextImagePlaces + 12 * i);
    field_load_tim_at(folded<u32>(block + 4 + 4 * i), place[0], place[1], place[2], place[3],
                      place[4], place[5]);
    _sync();
  }
  at<RECT>(kCompassPaletteRect) = {0, 251, 16, 1};
  StoreImage(kCompassPaletteRect, kCompassColors);
  // StoreImage only queues the transfer, so the colours can be relied on after this wait.
  _sync();
  heap_free(block);
  global(mode::kPartyUsesGearFiles) = 0;
}

void wait_for_map_bundle() {
  // Bundle numbers are even and the map id wraps at 4096: map 5 gives 10, and so does 4101.
  const s32 bundle = (global(mode::kFieldMapId) * 2) & 0x1FFE;
  while (mode_read_map_ahead(bundle, 0) != 0) qel_loop_poll();
}

void start_up() {
  global(field::kMonitorAbsent) = at<s32>(mode::kExecutableFirstWord) == -1 ? 1 : 0;
  field_sync_and_flush_cache();
  at<u32>(field_audio::kWaveBankSlots + 4) = at<u32>(field_audio::kSharedWaveBank);
  at<u32>(field_audio::kWaveBankSlots + 12) = at<u32>(field_audio::kWaveBank5);
  heap_select_owner_tag(kFieldOwnerTag, 0);
  // A fresh entry forgets which party files were loaded before mode_sync_party_files runs. A
  // resumed field keeps the record.
  if (global(mode::kFieldReturnPending) == 0) {
    for (u32 i = 0; i < mode::kPartySlots; ++i) {
      at<u32>(mode::kPartyFileIds + 4 * i) = mode::kNoMember;
    }
  }
  load_effect_bank();
  field_party_alloc_sprite_blocks();
  reset_requests();
  if (!monitor_absent()) {
    qel_missing(kMonitorStartRoutine);
    __builtin_trap();
  }
  set_up_pointer();
  enter_game_data();
  load_text_images();
  mode_sync_party_files();
  mode_unpack_party_files();
  // This small block marks the heap's top for field_layer_load, which sizes the layer module from
  // it. It is taken after the text images' block has been freed, so that block does not push it
  // down.
  at<u32>(field::kHeapTop) = heap_alloc(4, 1);
  field_load_text_palette();
  field_vram_column_save();
  select_field_directory();
  cd_sync_reads(0);
  wait_for_map_bundle();
}

void set_up_display() {
  // Read here because load_map_behind_entry_picture sets the flag soon afterwards.
  const bool first_entry = global(kModeFieldEnteredOnce) == 0;
  field_sync_draw_and_vsync();
  if (first_entry) field_screen_convert_24bit_to_15bit();
  global(sprite::kFrameSkip) = 1;
  _sync();
  VSync(0);
  InitGeom();
  SetGeomOffset(160, 112);
  for (u32 b = 0; b < 2; ++b) {
    FieldDrawBlock& block = field::draw_block(b);
    // Each buffer draws in one area while showing the other: buffer 0 draws at row 0 and displays
    // row kBufferRowStep, buffer 1 the reverse.
    const s32 y = field::kBufferRowStep * static_cast<s32>(b);
    SetDefDrawEnv(address_of(&block.draw), y, kScreenWidth, kScreenHeight);
    SetDefDrawEnv(address_of(&block.draw2), y, kScreenWidth, kScreenHeight);
    SetDefDispEnv(address_of(&block.disp), field::kBufferRowStep - y, kScreenWidth, kScreenHeight);
  }
  field_draw_set_clip_areas(0, 0, kScreenWidth, kScreenHeight);
  field_draw_set_display_areas();
  for (u32 b = 0; b < 2; ++b) {
    DRAWENV& draw = field::draw_block(b).draw;
    draw.r0 = draw.g0 = draw.b0 = 0;
    draw.dtd = 1;
  }
  VSync(0);
  // Buffer 1 displays row 0, which is where the first entry's picture is copied from the lower
  // area just below.
  PutDispEnv(address_of(&field::draw_block(1).disp));
  PutDrawEnv(address_of(&field::draw_block(1).draw));
  model_set_screen_bounds(320, 240);
  if (first_entry) {
    RECT lower = {0, 256, kScreenWidth, kScreenHeight};
    MoveImage(address_of(&lower), 0, 0);
  }
  // Matches the environments just put, so the swap that follows starts from the right buffer.
  field::draw_buffer_index() = 1;
  field_screen_copy_to(field::kCaptureX);
  field_screen_copy_to(0);
  _sync();
  field_draw_swap_and_clear_ots();
  field_sync_draw_and_vsync();
}

// One frame of the entry picture alone, drawn over the overlay table.
void present_pieces_frame() {
  field_draw_swap_and_clear_ots();
  field_screen_pieces_draw();
  field_draw_present_overlay();
}

s32 zoom_step() {
  if (sequence_end_entry() || battle_return_fade()) return 0;
  return kZoomStep;
}

void grow_zoom(s32 step) {
  // The limit is tested before the step, so a scale of 8895 still grows to 8927 and then stays.
  s32& scale = global(field::kScreenPiecesScale);
  if (scale <= kZoomLimit) scale += step;
}

// Applies the shade it is given and returns the next one, held at 0. The first call sets 128 and
// returns 0x7C0000, which is 124.
s32 darken(s32 shade) {
  field_screen_pieces_set_shade(shade >> 16);
  return shade - kShadeStep < 0 ? 0 : shade - kShadeStep;
}

// The map loads while the entry picture shows; after a battle it darkens to black meanwhile.
void load_map_behind_entry_picture() {
  if (sequence_end_entry() || battle_return_fade()) {
    field_screen_pieces_show(0, 0);
  } else {
    field_screen_pieces_show(1, 1);
  }
  global(kModeFieldEnteredOnce) = 1;
  cd_sync_reads(0);
  select_field_directory();
  field_load_from_bundle();
  field_map_stream_start();
  // Dialogue stays blocked until run_fade_in has finished. The instant keyframes below are
  // likewise switched off there.
  global(field::kDialogueOpenBlocked) = 1;
  if (field::work().unk2264 != 0) global(gear_model::kInstantKeyframes) = 1;
  const s32 step = zoom_step();
  s32 shade = kShadeStart;
  // Frames are drawn for as long as disc reads are pending, so the number of zoom or shade steps
  // depends on the load time.
  while (cd_get_pending_read_count() != 0) {
    present_pieces_frame();
    if (battle_return_fade()) {
      shade = darken(shade);
    } else {
      grow_zoom(step);
    }
    qel_loop_poll();
  }
  _sync();
  // The ring may be freed only now that no read is pending, or the disc would still be writing
  // into it.
  heap_free(at<u32>(field::kMapStreamRing));
  global(field::kMapStreamRunning) = 0;
  field_brighten_text_strip();
  if (battle_return_fade()) {
    // A quick load can end before the picture is black, so the darkening is finished here. The
    // test looks at the shade before the step, so the last pass is the one that sets 0.
    for (bool last = false; !last;) {
      present_pieces_frame();
      last = shade < kShadeStep;
      shade = darken(shade);
      qel_loop_poll();
    }
  }
  if (sequence_end_entry()) {
    RECT screen = {0, 0, kScreenWidth, kScreenHeight};
    MoveImage(address_of(&screen), 512, 0);
  }
}

void release_worldmap_music() {
  // The load count also tells whether there is world map music to let go. The sequence is stopped
  // before it and its wave bank are released.
  if (global(mode::kWorldmapAreaLoadCount) == 0) return;
  const u32 seq = at<u32>(mode::kMusicSeq);
  sound_stop_seq(seq);
  sound_release_seq(seq);
  sound_release_wave_bank(at<u32>(mode::kMusicWaveBank));
  global(mode::kWorldmapAreaLoadCount) = 0;
}

// A field resumed after another mode puts back what its snapshot could not keep.
void restore_resumed_field() {
  field_event_run_actor0_event(2);
  const FieldWork& w = field::work();
  if (w.unk2268 != 0) {
    for (u32 i = 0; i < mode::kPartySlots; ++i) {
      const s32 a = at<s32>(field::kModePartyActors + 4 * i);
      // An empty party slot holds kNoActor, which must be caught before it is used as a descriptor
      // index.
      if (a == field::kNoActor || game_data().inGear[i] != 1) continue;
      FieldActor& actor = actor_of(a);
      actor.flags |= 0x200;
      actor.flags &= ~0x500u;
    }
  }
  for (s32 i = 0; i < w.unk2264; ++i) {
    gear_model_select_and_call_entry(i, 0,
                                     at<s16>(kWorkLayerGearArguments + 2 * static_cast<u32>(i)));
  }
  FieldActor& controlled = actor_of(w.controlled);
  if (controlled.ridden_actor != FieldActor::kNoActor) controlled.position[1] -= kRideLift;
  const u32 drift = w.piece_drift_mode & 0x7F;
  const s32* displacement = &at<s32>(kWorkReturnDisplacement);
  const s32 count = field::view().components.descriptor_count;
  for (s32 i = 0; i < count; ++i) {
    const bool script_actor = i < global(field::kEventActorCount);
    FieldDescriptor& d = descriptor(i);
    // Descriptors from kEventActorCount upward have no script actor, so their actor address is not
    // followed here.
    if (script_actor && (folded<u8>(d.actor + __builtin_offsetof(FieldActor, state)) & 3) != 0) {
      continue;
    }
    // Drift 1 moves both kinds, drift 0 only the descriptors without a script actor, and 2 or more
    // moves none. The top bit is masked off above, so 0x81 counts as 1.
    const bool moved = script_actor ? drift == 1 : drift <= 1;
    if (!moved) continue;
    for (u32 k = 0; k < 3; ++k) d.matrix.t[k] += displacement[k];
    qel_loop_poll();
  }
}

void choose_music() {
  field_sync_draw_and_vsync();
  pad_clear_queue();
  global(field_audio::kLoadPending) = 0;
  if (sequence_end_entry()) {
    global(field_audio::kSelectedTrack) = kFirstEntryTrack;
    field_music_release_cached_seq();
  }
  const s32 track = global(field_audio::kSelectedTrack);
  // When the wanted track is already loaded the music plays on untouched. Otherwise the old music
  // is stopped before the change, and a cached sequence is marked for reuse.
  if (track != global(mode::kMusicLoadedTrack)) {
    mode_stop_music();
    global(field_audio::kLoadPending) = -1;
    if (global(mode::kMusicCachedSeq) != 0) global(mode::kMusicReuseSeq) = 1;
    field_music_change_track(track);
  } else {
    field_music_release_cached_seq();
  }
  field_update_play_record();
}

// Unlike a pass of run_frame_loop, this runs neither transitions nor requests, so an exit asked
// for during the fade-in waits for the loop.
void run_entry_frame() {
  field_run_pre_frame();
  field_screen_pieces_draw();
  field_run_frame();
  field_run_post_frame();
}

void run_fade_in() {
  if (sequence_end_entry()) {
    for (s32 f = 0; f < kPlainFrames; ++f) {
      run_entry_frame();
      qel_loop_poll();
    }
  } else {
    // After a battle the entry picture is already black, so only the fade is started and no entry
    // frames are run. Otherwise 32 frames follow, with the picture's shade falling from 128 to 4.
    field_fade_in(kFadeFrames);
    if (!battle_return_fade()) {
      const s32 step = zoom_step();
      s32 shade = kShadeStart;
      for (s32 f = 0; f < kFadeFrames; ++f) {
        run_entry_frame();
        shade = darken(shade);
        grow_zoom(step);
        qel_loop_poll();
      }
    }
  }
  if (field::work().unk2264 != 0) gear_model_set_instant_keyframes(0);
  field_vram_column_restore();
  heap_coalesce();
  console_close();
  field_load_text_palette();
  global(field::kDialogueOpenBlocked) = 0;
  at<u8>(field::kEncountersEnabled) = 1;
}

enum class PauseEnd { kControllerAnswers, kStartPressed };

u32 start_pressed() { return qel_field_pause_start(at<u16>(field::kPadPort0Repeated)); }

bool pause_ended(PauseEnd end) {
  if (end == PauseEnd::kControllerAnswers) return pad_get_controller_kind(0) != 0;
  return start_pressed() != 0;
}

// The pad's vertical-blank count is kept across the pause, so no time passes for it.
void pause(PauseEnd end) {
  const s32 vblanks = at<s32>(pad::kVblankCount);
  sound_silence_voices();
  // Places the image in the area being displayed: drawing buffer 0 gives row 0x164 (356), buffer 1
  // gives 0x64 (100).
  const u32 y = ((static_cast<u32>(field::draw_buffer_index()) << 8) & 0x100) ^ 0x164;
  sprite_upload_pause_image(static_cast<s32>(y));
  for (;;) {
    _sync();
    VSync(2);
    // Must run on each pass, because start_pressed() reads the words it fills. Without it the
    // pause could not see a new press.
    field_pad_drain_queue();
    boot_check_soft_reset();
    if (pause_ended(end)) break;
    qel_loop_poll();
  }
  sound_restore_voices();
  at<s32>(pad::kVblankCount) = vblanks;
}

bool start_pause_allowed() {
  // Holding Cross blocks the pause, as does the byte set by field_event_set_pause_disabled. The
  // pause for a missing controller does not ask here.
  return (at<u16>(field::kPadPort0Held) & kCross) == 0 && at<u8>(kWorkNoStartPause) == 0;
}

// Returns only when the field has been left and runs on its own.
void run_frame_loop() {
  FieldLoopState state{};
  for (;;) {
    if (pad_get_controller_kind(0) == 0) pause(PauseEnd::kControllerAnswers);
    if (start_pressed() != 0 && start_pause_allowed()) pause(PauseEnd::kStartPressed);
    // Written again each frame, so a script's own value in this variable does not last.
    if (monitor_absent()) field_event_write_variable(kMonitorAbsentVariable, 1);
    boot_check_soft_reset();
    field_run_pre_frame();
    field_run_frame();
    if (global(field::kTransitionKind) != 0) field_run_transition();
    // Leaving skips the post-frame step. The state lives outside the loop, so a request can be
    // carried over several frames.
    if (field_run_requests(address_of(&state)) != 0) return;
    field_run_post_frame();
    qel_loop_poll();
  }
}

}  // namespace

extern "C" void field_main() {
  start_up();
  set_up_display();
  load_map_behind_entry_picture();
  release_worldmap_music();
  // start_up also reads this flag to decide whether to keep the party file record, so it is
  // cleared only after the restoration.
  if (global(mode::kFieldReturnPending) != 0) restore_resumed_field();
  global(kModeUnreadArenaDepartureCount) = 0;
  global(mode::kFieldReturnPending) = 0;
  choose_music();
  run_fade_in();
  run_frame_loop();
}
