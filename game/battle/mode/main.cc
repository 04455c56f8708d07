// The battle mode's main routine: the entry clears the battle's records and reads the set-up
// archive and the formation; the set-up runs through the start mode's loading transition; the
// cast is built by the loader while battle frames run; the loop gives turns until the battle is
// decided; the defeated enemies' rewards are counted, the results screen shown after a win, and
// the exit frees what the battle took and enters the next mode.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/battle_mode.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/results/results.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "dispatch/routines.h"
#include "field/exits.h"
#include "field/map_load.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle;
using namespace battle_mode;

namespace {

constexpr u32 kFirstEnemySlot = 3;

// The camera's start.
constexpr s32 kCameraEaseFraction = 512;
constexpr s32 kNoFramedSlots = -1;
constexpr s32 kCameraEaseMode = 1;

// The screen fades of the battle's life, with the subtractive rate: a black screen, the fade in
// once turns begin, the dimmed results screen, the fade out at the exit.
constexpr u8 kSubtract = 2;
struct Fade {
  s32 duration;
  u8 level;
};
constexpr Fade kBlack = {0, 255};
constexpr Fade kFadeIn = {20, 0};
constexpr Fade kFadeOut = {40, 255};
constexpr Fade kResultsDim = {64, 64};
// Frames the exit waits for its fade out: the fade's updates run two a frame at most.
constexpr u32 kFadeOutFrames = 2 * 40 + 2;

// The frame buffers: 320 x 224 areas at y 0 and y 224, each shown while the other is drawn.
constexpr s16 kScreenWidth = 320, kScreenHeight = 224;

// The effect sprite pool's records: free, both packets a semi-transparent textured quad.
constexpr u16 kSpritePoolOwnerTag = 4;
constexpr s16 kFreeSprite = -1;
constexpr s32 kSpriteClutX = 0, kSpriteClutY = 461;
constexpr s32 kSpritePageX = 896, kSpritePageY = 0;
constexpr u8 kSpriteU[4] = {0, 0, 15, 15};
constexpr u8 kSpriteV = 193;

// The stage object.
constexpr u32 kStageObject = 31;
constexpr u16 kStageObjectFlags = 0xC4;

// The HUD's images 1 to 4 from the glyph sheet's edge cells; images 1 and 2 move to the spare
// column.
constexpr u32 kEdgeCells[4] = {75, 80, 77, 78};
constexpr s32 kMovedImages[2][2] = {{960, 52}, {968, 52}};
// The message pairs' text images and bands of video memory.
constexpr u32 kMessagePairs = 4;
constexpr s32 kMessageTextWidth = 57;
constexpr s16 kMessageX = 960, kMessageRows = 13, kMessageUnits = 60;
// The battle's own sprite packet queues, as large as the field's: the set-up's transitions, the
// cast and the effects draw from them.
constexpr s32 kSpriteQueueBytes = 15360;

// The results screen's show bytes cleared as it begins.
constexpr u32 kResultsClearedUiBytes[] = {160, 161, 143, 172, 129, 128, 127};
constexpr u16 kSingleRowFlag = 0x8000;  // GameData.flags
constexpr u32 kResultsLevelSound = 91;

// The joint-action turn's prepared action: one entry of type 4 with byte 4 = 23.
constexpr u32 kActionListEntries = 32;
constexpr u8 kJointActionType = 4, kJointActionCode = 23;
constexpr u8 kNoEvent = 255;
constexpr u32 kRestoredStatusGroups[] = {1, 3, 5, 7, 9};
constexpr u16 kKnockedOut = 0x8000;  // status7C

// The five inventory lists the drop categories 1 to 5 name.
constexpr u32 kDropEntries = 8;

GameData& data() { return at<GameData>(mode::kGameData); }
BattleUi& ui() { return folded<BattleUi>(at<u32>(kUi)); }
u8& ui_byte(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }

u32 cleared_block(u32 bytes) {
  const u32 block = battle_heap_alloc(bytes, heap::kFirstFit);
  libc_memset(block, static_cast<s32>(bytes));
  return block;
}

void fade(const Fade& f) {
  battle_screen_fade_start(f.duration, kSubtract, f.level, f.level, f.level);
}

// A whole file of the set-up directory in a battle block, or 0 when the disc has none.
u32 read_setup_file(s32 file, u32* bytes_out) {
  cd_select_directory(kSetupGroup, kSetupSub);
  const s32 size = cd_get_file_size(file);
  if (size <= 0) return 0;
  const u32 bytes = (static_cast<u32>(size) + 3) & ~3u;
  const u32 block = battle_heap_alloc(bytes, heap::kFirstFit);
  if (block == 0) return 0;
  cd_read_file(file, block, 0, 0);
  cd_sync_reads(0);
  if (bytes_out != nullptr) *bytes_out = bytes;
  return block;
}

// Bytes of a read block copied to [from, to), leaving out what overlaps the kept span.
void copy_outside_kept(u32 block, u32 from, u32 to) {
  const u32 cut_from = from < kKeptFrom ? kKeptFrom : from;
  const u32 cut_to = to > kKeptEnd ? kKeptEnd : to;
  if (cut_from >= cut_to) {
    libc_memcpy(from, block, static_cast<s32>(to - from));
    return;
  }
  libc_memcpy(from, block, static_cast<s32>(cut_from - from));
  libc_memcpy(cut_to, block + (cut_to - from), static_cast<s32>(to - cut_to));
}

// The heap's top free block ends below the blocks boot keeps there: a small block taken from
// the top finds its end, and a block from the overlays' base up to it is taken.
bool reserve_high_overlays() {
  constexpr u32 kProbe = 16;
  const u32 probe = battle_heap_alloc(kProbe, heap::kFromTop);
  if (probe == 0) return false;
  const u32 top = probe + kProbe;
  heap_free(probe);
  if (top <= kHighOverlaysEnd) return false;
  const u32 block = battle_heap_alloc(top - kHighOverlaysFrom, heap::kFromTop);
  if (block != kHighOverlaysFrom) {
    if (block != 0) heap_free(block);
    return false;
  }
  heap_shrink_block(block, kHighOverlaysEnd - kHighOverlaysFrom);
  return true;
}

void load_high_overlays() {
  if (!reserve_high_overlays()) return;
  cd_select_directory(kSetupGroup, kSetupSub);
  for (const HighOverlay& o : kHighOverlays) {
    const s32 size = cd_get_file_size(o.file);
    if (size <= 0 || static_cast<u32>(size) > o.end - o.base) continue;
    const u32 block = battle_heap_alloc((static_cast<u32>(size) + 3) & ~3u, heap::kFirstFit);
    if (block == 0) continue;
    cd_read_file(o.file, block, 0, 0);
    cd_sync_reads(0);
    copy_outside_kept(block, o.base, o.base + static_cast<u32>(size));
    heap_free(block);
  }
}

void set_up_frame_buffers() {
  BattleArea& a = area();
  for (u32 b = 0; b < 2; ++b) {
    FrameBuffer& f = a.buffers[b];
    libc_memset(address_of(&f.drawEnv), sizeof(DRAWENV));
    libc_memset(address_of(&f.dispEnv), sizeof(DISPENV));
    const s16 draw_y = b == 0 ? 0 : kScreenHeight;
    f.drawEnv.clip = {0, draw_y, kScreenWidth, kScreenHeight};
    f.drawEnv.ofs[0] = 0;
    f.drawEnv.ofs[1] = draw_y;
    f.drawEnv.dfe = 1;
    f.drawEnv.isbg = 1;
    f.dispEnv.disp = {0, static_cast<s16>(kScreenHeight - draw_y), kScreenWidth, kScreenHeight};
  }
  // The first frame builds buffer 0.
  a.current = area_field(__builtin_offsetof(BattleArea, buffers) + sizeof(FrameBuffer));
}

void fill_formation() {
  const u32 index = at<u8>(field_exits::kFormationSelectedIndex) % kEncounterFormations;
  libc_memcpy(setup::kFormationActive, field::kEncounterSet + sizeof(BattleFormation) * index,
              sizeof(BattleFormation));
}

// ---- After the set-up: the pools, the stage object, the HUD.

void create_sprite_pool(s16 count) {
  SpritePool& pool = at<SpritePool>(kEffectSpritePool);
  pool.records = 0;
  pool.count = 0;
  pool.next = 0;
  if (count < 0) return;
  heap_select_owner_tag(kSpritePoolOwnerTag, 0);
  const u32 bytes = sizeof(EffectSprite) * (static_cast<u32>(count) + 1);
  const u32 records = heap_alloc(bytes, heap::kFirstFit);
  if (records == 0) return;
  const u16 clut = GetClut(kSpriteClutX, kSpriteClutY);
  const u16 tpage = GetTPage(0, 1, kSpritePageX, kSpritePageY);
  for (u32 r = 0; r <= static_cast<u32>(count); ++r) {
    EffectSprite& s = at<EffectSprite>(records + sizeof(EffectSprite) * r);
    s.age = kFreeSprite;
    s.lifetime = 0;
    for (POLY_FT4& p : s.packets) {
      SetPolyFT4(address_of(&p));
      SetSemiTrans(address_of(&p), 1);
      p.clut = clut;
      p.tpage = tpage;
      p.u0 = kSpriteU[0], p.u1 = kSpriteU[1], p.u2 = kSpriteU[2], p.u3 = kSpriteU[3];
      p.v0 = p.v1 = p.v2 = p.v3 = kSpriteV;
    }
    qel_loop_poll();
  }
  pool.records = records;
  pool.count = count;
}

void create_pools() {
  const u32 scene = at<u32>(kSceneData);
  const s16 effects = scene != 0 ? folded<s16>(scene + kSceneEffectCount) : 0;
  const s16 sprites = scene != 0 ? folded<s16>(scene + kSceneSpriteCount) : 0;
  battle_create_effect_pool(battle_objects::kEffectPool, effects);
  create_sprite_pool(sprites);
}

// The stage object from the stage's own script and model files, reset with its own scripts.
void create_stage_object(u32 script_file, u32 model_file) {
  if (script_file == 0 || model_file == 0) return;
  battle_create_object(kStageObject, kStageObjectFlags, script_file, model_file, 0, 0, 0);
  const u32 object = at<u32>(kObjects + 4 * kStageObject);
  if (object == 0) return;
  const u32 record = battle_files::entry(script_file, 1);
  battle_reset_object(object, record + 8, battle_files::entry(record, 1));
}

RECT texel_window(const HudImage& image, s16 extra, s16 w, s16 h) {
  return {static_cast<s16>(2 * (image.x % 64) + extra), static_cast<s16>(image.y), w, h};
}

void set_up_hud() {
  BattleGraphics& g = folded<BattleGraphics>(at<u32>(kGraphics));
  const u32 sheet = at<u32>(kGlyphTable);
  for (u32 k = 0; k < 4; ++k) {
    HudImage& image = g.images[k + 1];
    if (sheet != 0) {
      sprite_sheet_get_texture(sheet, kEdgeCells[k], address_of(&image.part_count),
                               address_of(&image.texture_mode), address_of(&image.clut_x),
                               address_of(&image.clut_y), address_of(&image.x),
                               address_of(&image.y));
    }
  }
  for (u32 k = 0; k < 2; ++k) {
    g.images[k + 1].x = kMovedImages[k][0];
    g.images[k + 1].y = kMovedImages[k][1];
  }
  BattleUi& u = ui();
  u.texture_window = {0, 0, 256, 256};
  u.gauge_texture_window = texel_window(g.images[0], 0, 256, 256);
  u.edge_texture_windows[0] = texel_window(g.images[1], 0, 8, 16);
  u.edge_texture_windows[1] = texel_window(g.images[2], 0, 8, 16);
  u.edge_texture_windows[2] = texel_window(g.images[3], 14, 16, 8);
  u.edge_texture_windows[3] = texel_window(g.images[4], 14, 16, 8);
  const HudImage& first = g.images[0];
  const u16 page = GetTPage(first.texture_mode, 0, first.x, first.y);
  for (u32 b = 0; b < 2; ++b) {
    SetDrawMode(address_of(&g.hud_draw_mode[b]), 0, 0, page, address_of(&u.texture_window));
    SetDrawMode(address_of(&g.gauge_draw_mode[b]), 0, 0, page, address_of(&u.gauge_texture_window));
  }
}

BattleMessage& message_entry(u32 n) {
  return at<BattleMessage>(hud::kMessageEntries + sizeof(BattleMessage) * n);
}

void set_up_message_entries() {
  for (u32 k = 0; k < kMessagePairs; ++k) {
    const u32 pixels = battle_heap_alloc_text_image(kMessageTextWidth);
    BattleMessage& first = message_entry(2 * k);
    BattleMessage& second = message_entry(2 * k + 1);
    first.pixels = pixels;
    second.pixels = pixels;
    first.rect = {kMessageX, static_cast<s16>(kMessageRows * k), kMessageUnits, kMessageRows};
    second.rect = first.rect;
    battle_message_init_quads(address_of(&first), static_cast<s32>(2 * k));
    battle_message_init_quads(address_of(&second), static_cast<s32>(2 * k + 1));
  }
}

// ---- The loop.

// The slot whose turn is due, searched in `order` from the cursor, which stays where it is.
u8 next_due_slot() {
  const TurnQueue& q = turn_queue();
  for (u32 n = 0; n < kSlotCount; ++n) {
    const u8 slot = q.order[(q.cursor + n) % kSlotCount];
    if (slot < kSlotCount && q.ready[slot] == 1) return static_cast<u8>(slot + 1);
  }
  return 0;
}

bool battle_goes_on() {
  return area().outcome == 0 && at<u8>(game_globals::battle_exit_requested) == 0;
}

void prepare_joint_action(u32 slot) {
  libc_memset(ai::kActionList, static_cast<s32>(kActionListEntries * sizeof(BattleAction)));
  BattleArea& a = area();
  for (BattleEvent& e : a.events) e.type = kNoEvent;
  at<u8>(ai::kActionList) = kJointActionType;
  at<u8>(ai::kActionList + 4) = kJointActionCode;
  CharacterRecord& pilot = a.work.records[slot].pilot;
  pilot.hp = pilot.maxHp;
  for (const u32 group : kRestoredStatusGroups) pilot.statusWords[group] = 0;
}

void run_joint_turns() {
  const u16 slots = at<u16>(setup::kJointActionSlots);
  at<u16>(setup::kJointActionSlots) = 0;
  for (u32 slot = kFirstEnemySlot; slot < kSlotCount; ++slot) {
    if ((slots & (1u << slot)) == 0) continue;
    prepare_joint_action(slot);
    turn_state().actorSlot = static_cast<u8>(slot + 1);
    battle_run_actor_turn(1);
    qel_loop_poll();
  }
}

// ---- The results.

u32 card(u32 i) { return at<u32>(game_globals::battle_member_cards + 4 * i); }

// One kind of experience counted into levels of a character's record: each level takes the
// band's step, raises the level and grows that kind's stats.
struct LevelKind {
  u32 CharacterRecord::*total;
  u32 CharacterRecord::*next;
  u8 CharacterRecord::*level;
  bool first;
};
constexpr u8 kLevelCap = 200;
u8* stat_of(CharacterRecord& r, bool first, u32 k) {
  u8* firsts[5] = {&r.attack, &r.defense, &r.speed, &r.hitRate, &r.evasionRate};
  u8* seconds[2] = {&r.ether, &r.etherDefense};
  return first ? firsts[k] : seconds[k];
}

void count_levels(CharacterRecord& r, u8 character, u32 pool, const LevelKind& kind, u32 growth) {
  r.*kind.total += pool;
  for (u32 guard = 0; guard < kLevelCap; ++guard) {
    const u32 next = r.*kind.next;
    if (next == 0 || pool < next || r.*kind.level >= kLevelCap) break;
    pool -= next;
    r.*kind.level = static_cast<u8>(r.*kind.level + 1);
    const u8 level = r.*kind.level;
    const GrowthRecord* g = growth_record(growth, character, level);
    const s32 band_end = level < 100 ? 100 : 200;
    const u32 stats = kind.first ? 5 : 2;
    for (u32 k = 0; k < stats && g != nullptr; ++k) {
      u8* stat = stat_of(r, kind.first, k);
      *stat = battle_results_grow_stat(*stat, kind.first ? g->targetsA[k] : g->targetsB[k],
                                       band_end, level);
    }
    r.*kind.next = g != nullptr ? (kind.first ? g->stepA : g->stepB) : 0;
    battle_results_play_sound_effect(kResultsLevelSound);
    qel_loop_poll();
  }
  // Short of the next level, what is left counts toward it.
  if (r.*kind.level < kLevelCap && r.*kind.next != 0) r.*kind.next -= pool;
}

constexpr LevelKind kFirstKind = {&CharacterRecord::expTotalA, &CharacterRecord::expNextA,
                                  &CharacterRecord::level, true};
constexpr LevelKind kSecondKind = {&CharacterRecord::expTotalB, &CharacterRecord::expNextB,
                                   &CharacterRecord::level2, false};

void share_experience() {
  BattleWork& w = area().work;
  for (u32 i = 0; i < kPartySlotCount; ++i) {
    if (area().slots[i].field2 == kEmptySlot) continue;
    const u8 character = at<u8>(kPartyCharacterIds + i);
    if (character >= 11) continue;
    CharacterRecord& r = mode::character_record(character);
    at<u32>(kResultsRecord) = address_of(&r);
    battle_results_split_exp_into_pools(w.experience, i, kSplitMember);
    count_levels(r, character, at<u32>(kResultsPoolA), kFirstKind, w.growth);
    count_levels(r, character, at<u32>(kResultsPoolB), kSecondKind, w.growth);
    qel_loop_poll();
  }
}

// The drop entries' items into the game data's lists of their categories.
void add_won_items() {
  GameData& d = data();
  const BattleWork& w = area().work;
  for (u32 k = 0; k < kDropEntries; ++k) {
    const u8 id = w.dropIds[k];
    if (id == 0) continue;
    switch (w.dropCategories[k]) {
      case 1:
        battle_results_add_to_inventory_list(id, 1, address_of(d.weaponIds),
                                             address_of(d.weaponCounts), sizeof(d.weaponIds));
        break;
      case 2:
        battle_results_add_to_inventory_list(id, 1, address_of(d.accessoryIds),
                                             address_of(d.accessoryCounts), sizeof(d.accessoryIds));
        break;
      case 3:
        battle_results_add_to_inventory_list(id, 1, address_of(d.itemIds), address_of(d.itemCounts),
                                             sizeof(d.itemIds));
        break;
      case 4:
        battle_results_add_to_inventory_list(id, 1, address_of(d.gearPartIds),
                                             address_of(d.gearPartCounts), sizeof(d.gearPartIds));
        break;
      case 5:
        battle_results_add_to_inventory_list(id, 1, address_of(d.gearAccessoryIds),
                                             address_of(d.gearAccessoryCounts),
                                             sizeof(d.gearAccessoryIds));
        break;
    }
    qel_loop_poll();
  }
}

// ---- The exit.

void wait_for_fade_out() {
  for (u32 n = 0; n < kFadeOutFrames; ++n) {
    const u32 current = at<u32>(battle_effects::kCurrentFade);
    if (current == 0 || folded<ScreenFade>(current).left <= 0) break;
    battle_wait_frame();
  }
}

// The battle's shared effect bank, while the driver lists it; 0 otherwise.
u32 listed_battle_effect_bank() {
  const u32 bank = at<u32>(sprite::kScriptSoundBank);
  return bank != 0 && sound_find_effect_bank(bank) == bank ? bank : 0;
}

// The results' fanfare is held until stopped: the exit ends the bank's effects as it begins.
void stop_battle_effects() {
  if (const u32 bank = listed_battle_effect_bank()) sound_stop_bank_effects(bank);
}

// The bank lives in a battle block: the driver lists it no more before the block is freed.
void remove_battle_effect_bank() {
  if (const u32 bank = listed_battle_effect_bank()) sound_remove_effect_bank(bank);
  at<u32>(sprite::kScriptSoundBank) = 0;
}

}  // namespace

namespace battle_mode {

u32 read_growth_file() {
  u32 bytes = 0;
  const u32 file = read_setup_file(kGrowthFile, &bytes);
  if (file == 0) return 0;
  u32& count = folded<u32>(file);
  const u32 room = bytes < 4 ? 0 : (bytes - 4) / sizeof(GrowthRecord);
  if (count > room) count = room;
  if (count > kMostGrowthRecords) count = kMostGrowthRecords;
  return file;
}

const GrowthRecord* growth_record(u32 file, u8 character, u8 level) {
  if (file == 0) return nullptr;
  const u32 index = 2u * character + (level < 100 ? 0u : 1u);
  if (index >= folded<u32>(file)) return nullptr;
  return &folded<GrowthRecord>(file + 4 + sizeof(GrowthRecord) * index);
}

}  // namespace battle_mode

extern "C" {

void battle_mode_enter() {
  at<u8>(sprite::kInBattle) = 1;
  at<s32>(battle_camera::kEaseFraction) = kCameraEaseFraction;
  at<s32>(battle_camera::kFramedSlots) = kNoFramedSlots;
  at<u8>(battle_camera::kSpriteCount) = 0;
  at<s32>(battle_camera::kEaseMode) = kCameraEaseMode;
  battle_clear_camera_channels();
  battle_camera_set_mode(battle_camera::kFixed);
  task_clear_lists();
  load_high_overlays();
  at<u8>(setup::kStartMode) = at<u8>(field_exits::kBattleKind);
  at<u32>(kWorkPointer) = kWork;
  at<u32>(kGraphics) = cleared_block(kGraphicsBytes);
  at<u32>(kUi) = cleared_block(kUiBytes);
  at<u32>(kTurnState) = cleared_block(kTurnStateBytes);
  at<u32>(setup::kSetupArchive) = read_setup_file(kArchiveFile, nullptr);
  fill_formation();
  if ((setup::formation_active().flags & setup::kEventScript) != 0) {
    battle_load_event_script(setup::formation_active().battle);
  }
  set_up_frame_buffers();
  // A mode takes its queues as it starts and gives them back as it ends; the mode before may
  // have left none, or stale ones in a freed block.
  sprite_alloc_queues(kSpriteQueueBytes);
}

void battle_mode_set_up() {
  cd_sync_reads(0);
  switch (at<u8>(setup::kStartMode)) {
    case 1:
      battle_setup_run_shatter_load_mode();
      break;
    case 2:
      battle_setup_run_burst_load_mode();
      break;
    case 3:
      at<u8>(setup::kBurstVariant) = 1;
      battle_setup_run_burst_load_mode();
      break;
    case 4:
      at<u8>(setup::kShatterInPlace) = 1;
      battle_setup_run_shatter_load_mode();
      break;
    default:
      battle_setup_run_screen_shatter_load_mode();
      break;
  }
  fade(kBlack);
  area().work.growth = read_growth_file();
  create_pools();
  u32 script = 0, model = 0;
  read_stage_object_files(setup::formation_active().battle, &script, &model);
  create_stage_object(script, model);
  set_up_hud();
  set_up_message_entries();
  battle_setup_create_loader();
  at<u8>(kFrameMode) = 2;
}

void battle_mode_run_turns() {
  if (at<u8>(game_globals::battle_exit_requested) == 0) at<u8>(kFrameMode) = 1;
  // The transition left the display off; the battle's frames show through the fade in.
  SetDispMask(1);
  fade(kFadeIn);
  battle_update_alive_mask();
  battle_read_input();
  while (battle_goes_on()) {
    if (at<u8>(kTurnsActive) == 0) {
      battle_wait_frame();
      continue;
    }
    if (at<u16>(setup::kJointActionSlots) != 0) {
      run_joint_turns();
      continue;
    }
    u8& forced = at<u8>(setup::kForcedNextTurn);
    u8 actor = 0;
    if (forced != 0 && forced <= kSlotCount) {
      actor = forced;
      TurnQueue& q = turn_queue();
      q.ready[actor - 1] = 1;
      q.timers[1][actor - 1] = 0;
    } else {
      actor = next_due_slot();
    }
    forced = 0;
    if (actor == 0) {
      battle_wait_frame();
      continue;
    }
    turn_state().actorSlot = actor;
    battle_run_actor_turn(0);
    qel_loop_poll();
  }
}

void battle_mode_collect_rewards() {
  BattleArea& a = area();
  const TurnQueue& q = turn_queue();
  u32 money = 0;
  for (u32 slot = kFirstEnemySlot; slot < kSlotCount; ++slot) {
    const Combatant& c = a.work.records[slot];
    if (q.present[slot] == 0 || a.slots[slot].hidden != 0) continue;
    if ((c.pilot.status7C & kKnockedOut) == 0) continue;
    if (setup::enemy_reaction(slot - kFirstEnemySlot).unk3 != 0) continue;
    a.work.experience += static_cast<u32>(c.expReward);
    money += c.moneyReward;
  }
  u32& gold = data().gold;
  gold = gold + money > kGoldCap || gold + money < gold ? kGoldCap : gold + money;
}

void battle_mode_run_results() {
  at<u8>(kFrameMode) = 0;
  for (const u32 b : kResultsClearedUiBytes) ui_byte(b) = 0;
  for (u32 i = 0; i < kCardCount; ++i) {
    at<u32>(game_globals::battle_member_cards + 4 * i) = cleared_block(kCardBytes);
  }
  at<u32>(kSummaryPrims) = cleared_block(kSummaryBytes);
  folded<u8>(card(0) + kCardSecondRowsShown) = (data().flags & kSingleRowFlag) == 0 ? 1 : 0;
  at<u32>(kResultsGameData) = mode::kGameData;
  at<u32>(kResultsWork) = kWork;
  fade(kResultsDim);
  battle_results_build_card_levels(0);
  battle_results_build_card_exp_totals();
  battle_results_build_card_exp_to_count();
  ui_byte(kUiShowCards) = 1;
  if (ui_byte(kUiShowSummary) == 0) ui_byte(kUiShowHeader) = 1;
  ui_byte(kUiShowSummary) = 1;
  ui_byte(kUiShowLists) = 1;
  share_experience();
  battle_results_build_card_exp_to_count();
  battle_results_build_card_levels(1);
  // The shares are in the cards' counters: the tick counts them into the totals, a point a tick,
  // while the fanfare plays and the button is awaited.
  folded<u8>(card(0) + kCardCounting) = 1;
  battle_results_wait_for_cross_with_fanfare();
  add_won_items();
  battle_write_party_to_game_data();
}

s32 battle_mode_next_mode() {
  const u8 outcome = area().outcome;
  if (outcome == kDefeated && at<u8>(game_globals::battle_defeat_allowed_by_event_script) == 0) {
    return mode::kKernelMenu;
  }
  if (at<u8>(game_globals::battle_continue_to_movie_mode) != 0) return mode::kMovie;
  if (at<s32>(mode::kFieldReturnPending) != 0) return mode::kField;
  return mode::kWorldmap;
}

void battle_mode_leave() {
  stop_battle_effects();
  fade(kFadeOut);
  wait_for_fade_out();
  task_destroy_all();
  for (u32 index = kFirstEnemySlot; index < kSlotCount; ++index) battle_free_object(index);
  battle_free_effect_pool(battle_objects::kEffectPool);
  battle_free_sprite_pool(kEffectSpritePool);
  u32& arrows = at<u32>(kDirectionArrows);
  if (arrows != 0) heap_free(arrows);
  arrows = 0;
  _sync();
  sprite_free_queues();
  remove_battle_effect_bank();
  qel_adapt_heap_free_tag_void_i32(kHeapOwnerTag);
  task_clear_lists();
  at<u8>(sprite::kInBattle) = 0;
  const s32 next = battle_mode_next_mode();
  if (next == mode::kField) {
    at<u8>(mode::kBattleReturnFade) = 1;
    // The party's files are the field directory's: the battle's loads left their own selected.
    // The field's text images and effect bank come back with them, so the resumed field finds
    // them read.
    cd_select_directory(field::kFieldDirectory, 0);
    mode_reload_party_files(1);
  } else {
    mode_load_overlay_block(next);
  }
  mode_select_next_mode(next);
}

void mode_run_battle() {
  battle_mode_enter();
  battle_mode_set_up();
  battle_mode_run_turns();
  battle_mode_collect_rewards();
  if (area().outcome == kWon && at<u8>(game_globals::battle_skip_result_screens) == 0) {
    battle_mode_run_results();
  }
  battle_mode_leave();
  mode_dispatch(0);
}

}  // extern "C"
