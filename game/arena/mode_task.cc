// The arena task's body: everything that stays for the whole stay in the arena is prepared
// once (files 0 to 4 through one read list, sound, the height grid, menus, sparks, the select
// data with its roster, textures and packets, portrait slots, the scene's message window), then
// the task yields and repeats match cycles until the mode exits. Heap blocks made here last
// until the mode ends.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/menus.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "arena/task.h"
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/pad.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr s32 kHeapModes[kFilesRead] = {0, 0, 1, 1, 1};

u32 request(u32 k) { return kFiles + sizeof(FileRequest) * k; }
u32 destination(u32 k) { return at<FileRequest>(request(k)).destination; }
// Entry k of an offset table follows its count.
u32 table_entry(u32 table, u32 k) { return folded<u32>(table + 4 + 4 * k); }

struct EmitterLook {
  u8 r, g, b;
  u32 pool;
  s16 spread, speed, speed_range;
};

u32 create_emitter(u32 shape, const EmitterLook& look) {
  const u32 emitter = arena_spark_create_emitter(shape);
  Emitter& e = folded<Emitter>(emitter);
  e.r = look.r, e.g = look.g, e.b = look.b;
  arena_spark_alloc_pool(emitter, look.pool);
  e.gravity = 4;
  e.spread = look.spread;
  e.speed = look.speed;
  e.speed_range = look.speed_range;
  e.unk68 = 0;
  e.life = 32;
  return emitter;
}

void create_emitters() {
  at<u32>(kHitSparkEmitter) = create_emitter(3, {128, 128, 192, 96, 768, 8, 32});
  at<u32>(kBurstEmitter) = create_emitter(1, {255, 160, 112, 256, 96, 4, 96});
}

// The saved options and the defaults; the meaning of each byte is the settings' own.
void set_up_settings() {
  arena_settings_set_up();
  at<s32>(kModeAnimSpeed) = 256;
  at<u32>(kGlowImage) = 0;
  at<u32>(kGlowOldField) = 0;
  at<u32>(kGlowNewField) = 0;
  for (u32 side = 0; side < 2; side++) at<u32>(kModelFiles + 4 * side) = 0;
  at<Actor>(kFirstActor).object = 0;
  at<Actor>(kSecondActor).object = 0;
}

void start_sound() {
  sound_add_effect_bank(at<u32>(kSoundBank));
  if (at<s32>(kOwnSeq) != 0) {
    const u32 seq = sound_create_seq(destination(kMusicRequest));
    at<s32>(kMusicSeq) = static_cast<s32>(seq);
    sound_play_seq(seq, 127);
  } else {
    at<s32>(kMusicSeq) = at<s32>(mode::kMusicSeq);
  }
}

void load_height_grid() {
  const u32 packed = destination(kStageHeightsRequest);
  const u32 grid = at<u32>(kHeightGrid);
  text_unpack_lzss(packed, grid);
  heap_free(packed);
}

void scale_height_grid() {
  const u32 grid = at<u32>(kHeightGrid);
  for (u32 k = 0; k < kHeightGridEntries; k++) {
    s16& height = folded<s16>(grid + 4 * k);
    height = static_cast<s16>(height * kHeightScale);
    qel_loop_poll();
  }
  at<u32>(kSpanRightColumns) = kScratchSpanRight;
  at<u32>(kSpanLeftColumns) = kScratchSpanLeft;
}

void load_select_data() {
  const u32 packed = destination(kSelectDataRequest);
  const u32 data = text_unpack_lzss_alloc(packed, 0);
  heap_free(packed);
  text_relocate_offset_table(data);
  at<u32>(kCaptionTexts) = table_entry(data, 1);
  at<u32>(kSelectRosterRules) = table_entry(data, 2);
}

// With the menus (start byte 1) a gear waits for its place in the story; an arranged match
// offers every gear.
void build_roster() {
  const u8 start = at<u8>(kStartByte);
  const u32 roster = heap_alloc(kRosterBytes, 1);
  at<u32>(kSelectRoster) = roster;
  s32& count = at<s32>(kSelectRosterCount);
  count = 0;
  const s32 story = at<u16>(mode::game_data_field(kStoryVariable));
  const u32 rules = at<u32>(kSelectRosterRules);
  for (u32 k = 0; k < kSelectGearCount; k++) {
    const s16 threshold = folded<s16>(rules + kRosterRuleBytes * k + kRosterThreshold);
    if (start != 1 || story >= threshold) {
      folded<u32>(roster + 4 * static_cast<u32>(count)) = kSelectGears + kSelectGearBytes * k;
      count += 1;
    }
    qel_loop_poll();
  }
  if (start == 1) arena_progress_add_unlocked_entry();
}

void upload_texture_bank() {
  const u32 packed = destination(kTextureBankRequest);
  const u32 bank = text_unpack_lzss_alloc(packed, 1);
  heap_free(packed);
  text_relocate_offset_table(bank);
  arena_mode_upload_texture_bank(bank);
  heap_free(bank);
}

void lay_portrait_slots() {
  const u32 slots = heap_alloc(kPortraitSlotBytes, 0);
  at<u32>(kPortraitSlots) = slots;
  for (u32 n = 0; n < kSelectGearCount; n++) {
    PortraitSlot& s = folded<PortraitSlot>(slots + sizeof(PortraitSlot) * n);
    const s16 row = static_cast<s16>(n / kPortraitRowSlots);
    const s16 column = static_cast<s16>(n % kPortraitRowSlots);
    s.clut = {kPortraitClutX, static_cast<s16>(kPortraitClutTop - static_cast<s16>(n)), 128, 1};
    s.image = {static_cast<s16>(kPortraitImageX + 32 * row), static_cast<s16>(64 * column),
               kPortraitWords, kPortraitRows};
    qel_loop_poll();
  }
}

// Steps 1 to 27 of the set-up, in their order; returns the scene rig.
u32 set_up() {
  at<s16>(kDebugFlags) = 0;
  at<u8>(kDriverFlags) |= kDriverScreenTile;
  at<u32>(kHeightGrid) = heap_alloc(kHeightGridBytes, 0);
  const u32 rig = arena_node_alloc_light_rig(arena_display_alloc_layer(kSceneLayerLength));
  model_relocate_sprite_model(kExtraPartModel);
  for (u32 k = 0; k < kFilesRead; k++) arena_mode_alloc_file(request(k), kHeapModes[k]);
  cd_read_file_list(kFiles, 0);
  at<u32>(kSoundBank) = destination(kEffectBankRequest);
  arena_display_set_resolution(320);
  for (u32 k = 0; k < kDebugLineCount; k++) {
    at<s16>(kDebugLines + kDebugLineBytes * k + kDebugLineTimer) = 0;
    qel_loop_poll();
  }
  model_set_envmap_mapping(1, 1);
  at<s32>(kGlowInVblank) = 0;
  pad_set_vblank_hook(kVblankHookCode);
  console_load_font_cluts(0x8000);
  text_load_palette(320, 255);
  for (u32 k = 0; k < kMenuPageCount; k++) {
    arena_menu_layout_page(menu_page(k));
    qel_loop_poll();
  }
  at<u32>(kCurrentMenu) = 0;
  at<s32>(kSelectFirstPick) = 0;
  at<s32>(kSelectSecondPick) = 1;
  arena_mode_prepare_captions();
  create_emitters();
  set_up_settings();
  arena_menu_free_screen_copy(1);
  cd_sync_reads(0);
  start_sound();
  load_height_grid();
  arena_mode_prepare_screen_packets();
  scale_height_grid();
  arena_mode_prepare_mesh_buffers();
  load_select_data();
  build_roster();
  upload_texture_bank();
  lay_portrait_slots();
  at<s32>(kSceneShownMessageNumber) = -1;
  at<s32>(kSceneMessageNumber) = 0;
  window_open(kSceneMessageWindow, 320, 48, 28, 154, 64, 4);
  return rig;
}

}  // namespace

extern "C" {

void arena_mode_task() {
  const u32 rig = set_up();
  arena_task_yield();
  at<s32>(kNodeDrawMode) = 0;
  arena_mode_run_match_cycles(rig);
}

}  // extern "C"
