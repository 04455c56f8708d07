// The arena's match cycle: the screen and menus reset, the arranged pair the field asked for or
// the title and select menus with their idle demonstration, the two fighters loaded and built,
// and each round's start before the frame loop of the mode states.
#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/scene_script.h"
#include "arena/task.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace arena;

namespace {

// Runs matches end to end, passing state between its steps through fixed game addresses rather
// than arguments. arena_mode_run_match_cycles resets that state, and arrange_by_start_byte then
// either sets up a pair at once or leaves the choice to the menus. run_select_loop draws frames
// until the file reads are over, or hands over to start_demonstration. build_fighters relies on
// this wait, since it unpacks what the reads left in kModelFiles. Rounds then repeat on the same
// two actors until the frame loop reports something other than a next round.
ArenaSettings& settings() { return at<ArenaSettings>(kSettings); }
Actor& first() { return at<Actor>(kFirstActor); }
Actor& second() { return at<Actor>(kSecondActor); }
// Follows the rig's layer pointer to its pair of ordering tables and picks the one for the buffer
// now being built. Entries are 4 bytes, so entry 2 lies 8 bytes past the table's start.
u32 layer_table(u32 rig, u32 entry) {
  const OtPair& layer = folded<OtPair>(folded<u32>(rig + kSceneLayer));
  return layer.ot[at<u8>(kBufferIndex)] + 4 * entry;
}

void clear_glow_buffers() {
  // Only the image pointer is tested, so the three buffers have to be allocated and released
  // together.
  if (at<u32>(kGlowImage) == 0) {
    at<u32>(kGlowImage) = heap_alloc(kGlowImageBytes, 1);
    at<u32>(kGlowOldField) = heap_alloc(kGlowFieldBytes, 1);
    at<u32>(kGlowNewField) = heap_alloc(kGlowFieldBytes, 1);
  }
  // The offset is signed and counts down by halfwords; an unsigned one would never fall below 0
  // and end the loop.
  for (s32 offset = kGlowFieldClearedBytes - 2; offset >= 0; offset -= 2) {
    folded<s16>(at<u32>(kGlowOldField) + static_cast<u32>(offset)) = 0;
    folded<s16>(at<u32>(kGlowNewField) + static_cast<u32>(offset)) = 0;
    qel_loop_poll();
  }
  for (u32 k = 0; k < kGlowImageBytes; k++) {
    folded<u8>(at<u32>(kGlowImage) + k) = 0;
    qel_loop_poll();
  }
  // 255 entries: the last one stays as the disc has it.
  for (u32 k = 0; k < 256; k++) {
    // On the PlayStation a colour of 0x0000 is not drawn at all. Setting the top bit turns it into
    // 0x8000, which is drawn, and marks the other colours for blending.
    at<u16>(kGlowPalette + 2 * k) |= 0x8000;
    qel_loop_poll();
  }
  RECT rect{0, 509, 255, 1};
  LoadImage(address_of(&rect), kGlowPalette);
}

void start_cycle() {
  // Flushing on both sides of the tree frees releases blocks queued earlier as well as any the
  // trees queue, before the select file and glow buffers take their memory.
  heap_flush_delayed_frees();
  arena_node_free_tree(first().object);
  arena_node_free_tree(second().object);
  heap_flush_delayed_frees();
  sound_stop_all_effects();
  // arena_menu_show_page saves the current page as the previous one, so clearing it first keeps a
  // page of the last match from becoming the way back.
  at<u32>(kCurrentMenu) = 0;
  arena_menu_show_page(kTitlePage);
  at<Menu>(menu_page(kTitlePage)).cursor = 0;
  at<Menu>(menu_page(kTitlePage + 1)).cursor = 0;
  at<s32>(kMatchKind) = 0;
  at<u8>(game_globals::arena_menu_paused) = 0;
  arena_menu_hide_captions();
  // A request left over from the last match would end the menu phase on its first frame.
  at<s32>(kStartRequested) = 0;
  arena_menu_free_screen_copy(0);
  at<s32>(kPortraitsLoaded) = 0;
  at<u32>(kSelectScreenFile) = arena_load_whole_file(kSelectScreenFileNumber);
  at<s16>(kFadeLevel) = 255;
  at<s32>(kGlowInVblank) = 0;
  clear_glow_buffers();
  // arena_mode_start_round adds 1 before it uses this number, so the first round of a cycle is
  // number 1.
  at<s32>(kMatchNumber) = 0;
  first().unkF2 = 0;
  second().unkF2 = 0;
  at<s32>(kDrawCount) = 0;
  at<s32>(kMatchTime) = 0;
  at<u8>(kMenuPadPort) = 0;
  window_reset(kSceneMessageWindow);
  at<s32>(kNextState) = -1;
  at<u8>(kBoutSpecialRules) = 0;
  at<u8>(kStageIndex) = 0;
}

// The arranged pair's two portraits, read straight from the select-screen file's sectors.
void show_arranged_portraits() {
  const u32 block = heap_alloc(2 * kPortraitBytes, 0);
  const u32 sector = cd_get_file_sector(kSelectScreenFileNumber);
  const s32 ids[2] = {at<s32>(kFirstModelId), at<s32>(kSecondModelId)};
  // Each portrait starts two sectors after the one before it, so id 5 is read from 10 sectors into
  // the file.
  for (u32 side = 0; side < 2; side++)
    cd_read_raw_sectors(static_cast<s32>(sector) + 2 * ids[side], block + kPortraitBytes * side,
                        kPortraitBytes);
  at<s32>(kSelectFirstPick) = at<s32>(kSelectFirstPreviousPick) = ids[0];
  at<s32>(kSelectSecondPick) = at<s32>(kSelectSecondPreviousPick) = ids[1];
  // Bit 0 stands for the first side and bit 1 for the second, so 3 marks both as confirmed.
  at<u32>(kSelectConfirmedSides) = 3;
  // The uploads below read the block, so both sector reads must have finished by here.
  cd_sync_reads(0);
  for (u32 side = 0; side < 2; side++) {
    const PortraitSlot& slot =
        folded<PortraitSlot>(at<u32>(kPortraitSlots) + sizeof(PortraitSlot) * ids[side]);
    const u32 portrait = block + kPortraitBytes * side;
    // Each portrait holds its palette first and its pixels right after it.
    LoadImage(address_of(&slot.clut), portrait);
    LoadImage(address_of(&slot.image), portrait + kPortraitPaletteBytes);
  }
  // LoadImage only queues the transfer, so the block has to outlive this call.
  heap_delay_free(block, 2);
}

// Starts the loading of both models. run_select_loop has to see the reads through before
// build_fighters touches the files.
void load_fighters() {
  arena_actor_load_model(0, static_cast<u32>(at<s32>(kFirstModelId)));
  arena_actor_load_model(1, static_cast<u32>(at<s32>(kSecondModelId)));
  at<s32>(kStartRequested) = 0;
  at<s16>(kVsyncMode) = 2;
}

// Returns whether the select loop starts in its menu phase.
bool arrange_by_start_byte() {
  u8& start = at<u8>(kStartByte);
  // The byte stays 1 on this path, which also makes arena_mode_start_round choose the stage by
  // round number.
  if (start == 1) {
    at<s16>(kVsyncMode) = 0;
    return true;
  }
  if (start == 2) {
    at<u8>(kBoutSpecialRules) = 1;
    at<u8>(kBoutRubberBand) = 0;
  }
  // With the byte at 0, arena_mode_start_round leaves kStageIndex alone, so the stage chosen below
  // survives into each round.
  start = 0;
  settings().level = at<u8>(kLevel);
  settings().rounds_to_win = at<u8>(kOption6);
  arena_select_drop_portraits();
  settings().computer_first = 0;
  at<s32>(kFirstModelId) = at<u8>(kFirstModel);
  at<s32>(kSecondModelId) = at<u8>(kSecondModel);
  // An entry kind outside 0 to 2 sets no mode state and keeps match kind 0 from start_cycle, but
  // its two fighters are still loaded.
  switch (at<u8>(kEntryKind)) {
    case 0:
      settings().computer_second = 1;
      arena_mode_set_state(kStateRunning);
      at<s32>(kMatchKind) = kMatchPlayerComputer;
      show_arranged_portraits();
      if (at<s32>(kSecondModelId) == kStoryModelId) at<u8>(kStageIndex) = 1;
      break;
    case 1:
      settings().computer_second = 1;
      arena_mode_set_state(kStateRunning);
      at<s32>(kMatchKind) = kMatchPractice;
      break;
    case 2:
      // The tutorial is the one arranged kind whose second side is not given to the computer.
      settings().computer_second = 0;
      arena_mode_set_state(kStateTutorial);
      at<s32>(kMatchKind) = kMatchTutorial;
      arena_scene_start_tutorial();
      break;
    default:
      break;
  }
  load_fighters();
  return false;
}

// Tests bit `id` of the mask. The range check comes first because shifting a 32-bit value by a
// negative count or by 32 and more is undefined.
bool replaced_in_demonstration(s32 id) {
  return id >= 0 && id < 32 && (kDemonstrationReplaced >> id & 1) != 0;
}

// The idle demonstration: the picked pair, with the ids it cannot show played by 0 or 1.
void start_demonstration() {
  const u32 roster = at<u32>(kSelectRoster);
  // The roster is a table of pointers, and the first word of the record behind each pointer is the
  // model id.
  const s32 a = folded<s32>(folded<u32>(roster + 4 * static_cast<u32>(at<s32>(kSelectFirstPick))));
  const s32 b = folded<s32>(folded<u32>(roster + 4 * static_cast<u32>(at<s32>(kSelectSecondPick))));
  const s32 first_model = replaced_in_demonstration(a) ? (b == 0 ? 1 : 0) : a;
  arena_actor_load_model(0, static_cast<u32>(first_model));
  const s32 second_model = replaced_in_demonstration(b) ? (first_model == 1 ? 0 : 1) : b;
  arena_actor_load_model(1, static_cast<u32>(second_model));
  // A fade level of 0 also makes build_fighters skip its last block, so neither the glow nor the
  // music tempo is changed for the demonstration.
  at<s16>(kFadeLevel) = 0;
  // run_select_loop returns straight after this function without its own check of the reads, so
  // both models have to be waited for here.
  cd_sync_reads(0);
  at<u8>(kDriverFlags) &= static_cast<u8>(~kDriverScreenTile);
  arena_display_clear_buffers();
  arena_mode_set_state(kStateDemonstration);
  settings().computer_second = 1;
  settings().computer_first = 1;
  at<s32>(kMatchKind) = kMatchDemonstration;
}

// One select-loop iteration a frame until the fighters' files are read or a demonstration
// begins.
void run_select_loop(u32 rig, bool menu_phase) {
  if (arena_mode_is_exiting() != 0) {
    // build_fighters unpacks the files even when the mode is exiting, so the reads are finished
    // before the loop is skipped.
    cd_sync_reads(0);
    return;
  }
  s32 idle = kIdleFrames;
  s32 held_l2 = 0;
  for (;;) {
    const u16 held0 = at<u16>(pad::kPort0Held), held1 = at<u16>(pad::kPort0Held + pad::kPortStride);
    // L2 is bit 0, so a value of 1 is L2 alone and does not restart the idle count; any other
    // button does.
    if (held0 > 1 || held1 > 1) idle = kIdleFrames;
    bool check = false;
    if ((held0 & kButtonL2) != 0 && at<u32>(kCurrentMenu) == menu_page(kTitlePage)) {
      held_l2 += 1;
      // Equality makes one hold count once. If the fade level is 0 on that frame, L2 must be
      // released and held again.
      if (held_l2 == kL2HoldFrames) check = true;
    } else {
      held_l2 = 0;
    }
    // The counter rests at 0, so the check is repeated each frame until the fade level allows the
    // demonstration.
    if (idle == 0) {
      check = true;
    } else {
      idle -= 1;
    }
    if (check && at<s16>(kFadeLevel) != 0) {
      start_demonstration();
      return;
    }
    const u32 layer = folded<u32>(rig + kSceneLayer);
    arena_display_start_layer(layer);
    bool done = false;
    if (menu_phase) {
      arena_menu_update();
      // The change of phase takes effect on the next frame, which then starts polling the reads
      // instead of updating the menu.
      if (at<s32>(kStartRequested) != 0) {
        at<s16>(kVsyncMode) = 2;
        menu_phase = false;
      }
      if (at<u32>(kFrameCounter) & 1) arena_glow_step();
    } else {
      // arena_menu_update merges the pad states itself; the loading phase does not call it and has
      // to do so here.
      pad_merge_queued_states();
      if (arena_mode_is_exiting() == 0) {
        arena_glow_step();
        arena_select_draw_wheels();
      }
      done = cd_sync_reads(1) == 0;
    }
    arena_glow_draw(layer_table(rig, 2), 192, 0);
    arena_menu_draw_overlay(layer_table(rig, 1));
    arena_display_link_layer(layer);
    arena_hud_link_overlay_tpage();
    arena_task_yield();
    qel_loop_poll();
    // Leaving only now lets the frame already begun be linked and shown.
    if (done) return;
  }
}

// Packs three channels into a 15-bit colour with the top bit set, keeping only what exceeds 128.
// Channels 255, 128 and 192 give 31, 0 and 16, which pack to 0xC01F.
u16 side_colour(const Actor& a) {
  u32 entry = 0x8000;
  for (u32 c = 0; c < 3; c++) {
    const s32 v = a.colour[c] > 128 ? a.colour[c] - 128 : 0;
    entry |= static_cast<u32>(v >> 2) << (5 * c);
  }
  return static_cast<u16>(entry);
}

void build_fighters() {
  at<s16>(kVsyncMode) = 0;
  if (arena_mode_is_exiting() != 0) {
    // Zeroing the fade level keeps the block at the end from switching the glow back on after its
    // buffers are freed here.
    at<s16>(kFadeLevel) = 0;
    at<s32>(kGlowInVblank) = 0;
    arena_glow_free_buffers();
    arena_select_drop_portraits();
  }
  for (u32 side = 0; side < 2; side++) {
    const u32 packed = at<u32>(kModelFiles + 4 * side);
    // The packed and unpacked copies exist side by side until the free below, so the heap needs
    // room for both. The slot is then pointed at the unpacked file that the actors are built from.
    const u32 file = text_unpack_lzss_alloc(packed, 0);
    heap_free(packed);
    at<u32>(kModelFiles + 4 * side) = file;
    arena_mode_draw_fade_frame();
  }
  arena_actor_init_from_model_file(kFirstActor, at<u32>(kModelFiles), 0);
  arena_mode_draw_fade_frame();
  arena_actor_init_from_model_file(kSecondActor, at<u32>(kModelFiles + 4), 1);
  arena_mode_draw_fade_frame();

  // The colours come from the actors, so this has to follow both initialisations.
  at<u16>(kSidePalette) = side_colour(first());
  at<u16>(kSidePalette + 2) = side_colour(second());
  at<u16>(kSidePalette + 4) = 0;
  at<u16>(kSidePalette + 6) = 0x1111;
  // The row is 16 entries wide and the palette only four: the upload takes a row of its own,
  // the rest 0, kept until the queue has run.
  const u32 row = heap_alloc(2 * kSidePaletteRowEntries, 0);
  for (u32 k = 0; k < kSidePaletteRowEntries; k++)
    folded<u16>(row + 2 * k) = k < 4 ? at<u16>(kSidePalette + 2 * k) : 0;
  const s16 x = at<s16>(kSidePaletteX), y = at<s16>(kSidePaletteY);
  RECT rect{x, y, static_cast<s16>(kSidePaletteRowEntries), 1};
  LoadImage(address_of(&rect), row);
  heap_delay_free(row, 2);
  // A palette id holds y above six bits of x / 16, so x must be a multiple of 16. For example, x
  // 320 and y 480 give 480 << 6 | 20 = 0x7814.
  at<u16>(kSidePaletteClut) = static_cast<u16>(y << 6 | ((x >> 4) & 0x3F));

  // Both display buffers get the same tile, from row 96 to the bottom edge; a display height of
  // 240 gives a tile 144 high.
  for (u32 b = 0; b < 2; b++) {
    TILE& tile =
        folded<TILE>(address_of(&at<ArenaDisplayBuffer>(display_buffer(b)).screen_tile[0]));
    tile.r0 = tile.g0 = tile.b0 = 127;
    tile.y0 = 96;
    tile.h = static_cast<s16>(at<s16>(kDisplayHeight) - 96);
  }
  if (at<s16>(kFadeLevel) != 0) {
    at<s32>(kGlowInVblank) = 1;
    sound_set_seq_tempo(static_cast<u32>(at<s32>(kMusicSeq)), 344, 0);
    at<s32>(kModeAnimSpeed) = 512;
  }
}

}  // namespace

extern "C" {

// Before each round; the frame loop follows in the same frame.
void arena_mode_start_round() {
  first().unkCC = 1024;
  second().unkCC = -1024;
  arena_actor_reset_for_round(kFirstActor);
  arena_actor_reset_for_round(kSecondActor);
  arena_spark_stop_all(at<u32>(kHitSparkEmitter));
  arena_effect_clear_ground_effects();
  arena_effect_clear_sparkles();
  // The first random number sets the distance and the second the angle; reordering the calls
  // changes the camera a given seed produces.
  const s32 r = libc_rand();
  // Full turns are 4096 units, so the angle runs from 1280 to 2815, around the half turn at 2048.
  // The distance runs from 2048 to 10239.
  const s32 a = libc_rand() % 1536 + 1280;
  const s32 d = (r & 0x1FFF) + 2048;
  VECTOR& eye = at<VECTOR>(kCameraPosition);
  // Sine and cosine are scaled by 4096, hence the shift. An angle of 2048 with distance 2048 puts
  // the eye at x 16384 and z 14336.
  eye.vx = ((gpu_get_sin(a) * d) >> 12) + 0x4000;
  eye.vz = ((gpu_get_cos(a) * d) >> 12) + 0x4000;
  // The height falls between -1024 and -3071.
  eye.vy = -(libc_rand() & 0x7FF) - 1024;
  at<s32>(kCameraRadius) = 256;
  at<s32>(kCameraPairLift) = 64;
  at<u8>(kCameraEaseDivisor) = 64;
  at<s32>(kCameraSideOffset) = -1;
  at<u8>(kCameraMirrored) = 1;
  at<s32>(kBurstStrength) = 0;
  at<s32>(kRoundOver) = 0;
  at<s32>(kRoundOverFrames) = 0;
  at<s32>(kBoutWinnerSide) = 0;
  at<s32>(kCountdown) = 90;
  at<s32>(kBoutFrameCount) = 0;
  at<s32>(kHitSparkCount) = 0;
  arena_menu_hide_captions();
  at<u8>(kBoutOutcome) = 0;
  arena_sound_reset();
  at<u8>(kBoutSceneRunning) = 0;
  at<u8>(kBoutRunning) = 0;
  at<u8>(kSelectWheelsByte) = 0;
  at<u16>(kAnimRules + 2 * 10) = 0;
  at<u8>(kFrameSkipTimer) = 0;
  at<s32>(kMatchNumber) += 1;
  window_reset(kSceneMessageWindow);
  settings().frame_rate = 0;
  if (at<u8>(kStartByte) != 0) {
    // The count goes up each round, so stages repeat every five rounds: rounds 1 to 3 use stage 0,
    // round 4 stage 1, round 5 stage 2, and round 6 stage 0 again.
    const s32 n = qel_mips_rem(at<s32>(kMatchNumber) - 1, 5);
    at<u8>(kStageIndex) = n == 4 ? 2 : (n == 3 ? 1 : 0);
  }
  // The fighters start 512 apart on one line, midway at x 16256. The pad word is carried over
  // because the whole vector is assigned.
  first().pos = {16000, 0, 16256, first().pos.pad};
  second().pos = {16512, 0, 16256, second().pos.pad};
}

// The outer loop has no exit, so this does not return to its caller. Each cycle plays at least one
// round, and further rounds reuse the fighters without rebuilding them.
void arena_mode_run_match_cycles(u32 rig) {
  for (;;) {
    start_cycle();
    const bool menu_phase = arrange_by_start_byte();
    run_select_loop(rig, menu_phase);
    build_fighters();
    do {
      arena_mode_start_round();
    } while (arena_mode_run_frames(rig) == kFramesNextRound);
  }
}

}  // extern "C"
