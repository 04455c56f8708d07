// The battle loader: a main-list task whose six steps, one per frame at most, turn the files
// the set-up read into the battle's cast (the enemies' sprites and objects, the members'
// sprites, the shared battle files, the gear loads) and then let turns begin. Each step returns
// at once while what it waits for is not ready and names the next step by its code address.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/setup/setup.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle;
using namespace battle::setup;

// These are in running order. Each step stores the next address in the task's update field, and
// the last step destroys the task.
constexpr u32 kBuildEnemies = 0x801E6FEC;
constexpr u32 kCreateMembers = 0x801E6F00;
constexpr u32 kInstallBattleFiles = 0x801E6E48;
constexpr u32 kStartGearLoads = 0x801E6D6C;
constexpr u32 kWaitGearLoads = 0x801E6D34;
constexpr u32 kWaitMembersGrounded = 0x801E6C80;

constexpr u32 kEnemyScratchBytes = 16384, kImageScratchBytes = 8192;
constexpr u32 kSetHeaderBytes = 8, kSetEntryBytes = 12;
constexpr u32 kUploadRefs = 8;  // image references below this name an earlier upload
constexpr u32 kUploadTable = 16;
constexpr s32 kFirstColumnX = 320, kColumnWidth = 64, kLastColumnX = 704, kEnemyImageY = 256;
// Sources 0 to 2 belong to the party, so entry i of the enemy set uses source 3 + i. The same
// number is also used as the first enemy slot.
constexpr u32 kFirstEnemySource = 3;
constexpr u32 kWrapColumns = 12;
constexpr u32 kFirstEnemyPaletteRow = 451;
constexpr u16 kLoneObject = 0x80, kFirstOfMany = 0x82, kFollowing = 0x87, kLastOfMany = 0x85;
constexpr u8 kHighestCharacter = 16;
constexpr u32 kMemberGroup = 44, kMemberSub = 1, kBattleSub = 0;
constexpr s16 kMemberImageY = 448, kMemberImageLeft = 256;
constexpr u32 kMemberPartsBytes = 768;
constexpr s32 kGroundedAnimation = 23;
constexpr u16 kBattleImages = 1, kBattleSprites = 2, kBattleSounds = 3;
constexpr u32 kSharedPaletteWord = 896, kSharedTextureWord = 0x1D10000;
constexpr s32 kFootingFrames = 16;

// Offsets count from the start of the set, header and table included. A small imageRef is no
// offset: in a sprite entry it names an earlier upload, in a model entry the entry whose model is
// shared.
struct EnemySetEntry {
  u32 dataOffset;
  u32 imageRef;
  u8 isModel;
  u8 unread[2];
  u8 variant;
};
static_assert(sizeof(EnemySetEntry) == kSetEntryBytes);

BattleLoaderTask& loader(u32 task) { return at<BattleLoaderTask>(task); }
EnemySetEntry entry_of(u32 set, u32 i) {
  return at<EnemySetEntry>(set + kSetHeaderBytes + kSetEntryBytes * i);
}
bool is_model_alias(const EnemySetEntry& e) { return e.isModel != 0 && e.imageRef < kUploadRefs; }

// The step that requests the members' files and the step that builds their sprites both ask this,
// so the answer must not change between them. The last test keeps the index inside the sprite file
// table.
bool member_has_sprite(const BattleSlot& s) {
  return s.field2 <= kHighestCharacter && s.gear == 0 && s.field2 < kMemberSpriteFileCount;
}

// The enemy set's entries the file really holds: a table that runs past the file's size, or a
// size past the bound, makes no enemies.
u32 usable_entries(u32 set, u32& size) {
  // Five entries need at least 8 + 12 x 5 = 68 bytes. On refusal the size becomes the bare header,
  // so that the caller's size minus header comes to zero and nothing is copied.
  size = at<u32>(set + 4);
  const u32 count = at<u8>(set);
  if (size > kEnemySetLimit || size < kSetHeaderBytes + kSetEntryBytes * count) {
    size = kSetHeaderBytes;
    return 0;
  }
  return count;
}

// The objects of model entry `i`: its own slots and those of its aliases, in slot order.
void build_model(u32 set, u32 copy, u32 h, u32 size, u32 i, u32 count, u8* use, s32 x) {
  const EnemySetEntry e = entry_of(set, i);
  u32 n = 0;
  // The total must be known before the first object is made, because the flags depend on which
  // object is the last.
  for (u32 k = kFirstEnemySource; k < kSlotCount; ++k) n += use[k] == i;
  for (u32 j = i + 1; j < count; ++j) {
    qel_loop_poll();
    const EnemySetEntry alias = entry_of(set, j);
    if (alias.isModel == 0 || alias.imageRef != i) continue;
    for (u32 k = kFirstEnemySource; k < kSlotCount; ++k) {
      if (use[k] != j) continue;
      // Slots that use an alias are renamed to entry i, so the creating loop below finds them with
      // one comparison.
      use[k] = static_cast<u8>(i);
      n += 1;
    }
  }
  if (e.dataOffset < h || e.dataOffset >= size || e.imageRef >= size) return;
  u32 m = 0;
  for (u32 k = kFirstEnemySource; k < kSlotCount; ++k) {
    qel_loop_poll();
    if (use[k] != i) continue;
    // One object gets 0x80; two get 0x82 and 0x85; three get 0x82, 0x87 and 0x85.
    u16 flags =
        m == 0 ? (n < 2 ? kLoneObject : kFirstOfMany) : (m + 1 == n ? kLastOfMany : kFollowing);
    // The model data comes from the lasting copy, the images from the set itself, which is freed
    // at the end of the step. Taking m off the row keeps neighbouring slots of one model on one
    // palette row: slots 3 and 4 both give 451, while slots 3 and 5 give 451 and 452.
    battle_create_object(k, flags, copy + (e.dataOffset - h), set + e.imageRef, static_cast<s16>(x),
                         kEnemyImageY,
                         static_cast<s16>(kFirstEnemyPaletteRow + (k - kFirstEnemySource) - m));
    battle_object_follower_create(static_cast<s32>(k));
    m += 1;
  }
}

void build_enemies(u32 set) {
  u8 use[kSlotCount] = {};
  for (u32 k = kFirstEnemySource; k < kSlotCount; ++k) use[k] = slot_record(k).field2;
  u32 size = 0;
  const u32 count = usable_entries(set, size);
  const u32 h = kSetHeaderBytes + kSetEntryBytes * count;
  // The copy leaves out the header and the table, which is why h is taken off each data offset
  // used with it.
  const u32 copy = heap_alloc(size - h, heap::kFirstFit);
  at<u32>(kEnemySetCopy) = copy;
  libc_memcpy(copy, set + h, static_cast<s32>(size - h));
  u16 upload_x[kUploadTable] = {};
  u32 uploads = 0;
  s32 x = kFirstColumnX + kColumnWidth * at<u8>(set + 1);
  for (u32 i = 0; i < count; ++i) {
    qel_loop_poll();
    const EnemySetEntry e = entry_of(set, i);
    const u32 s = kFirstEnemySource + i;
    if (is_model_alias(e)) continue;
    if (e.isModel != 0) {
      // A model has no sprite source; the zero keeps the last loop from making a sprite for its
      // slots.
      area().sources[s].data = 0;
      build_model(set, copy, h, size, i, count, use, x);
      x += kColumnWidth;
      continue;
    }
    s32 column = 0;
    if (e.imageRef >= kUploadRefs) {
      // The image count is read from the first four bytes at this offset, so they must lie inside
      // the file.
      if (e.imageRef + 4 > size) continue;
      sprite_upload_images_side_by_side(set + e.imageRef, x, kEnemyImageY);
      if (uploads < kUploadTable) upload_x[uploads] = static_cast<u16>(x);
      uploads += 1;
      column = x;
      // Twelve columns pass 704 from any start: more cannot change where the next one goes.
      const u32 images = at<u32>(set + e.imageRef);
      x += kColumnWidth * static_cast<s32>(images < kWrapColumns ? images : kWrapColumns);
      // Column 704 may still be used. From 640, two images lead to 768, so the next upload goes to
      // 0.
      if (x > kLastColumnX) x = 0;
    } else {
      // The reference counts uploads, not entries: 1 is the column of the second sheet uploaded.
      column = upload_x[e.imageRef];
    }
    // This test comes after the upload, so a skipped entry still takes its place in the upload
    // numbering and its columns.
    if (e.dataOffset < h || e.dataOffset >= size) continue;
    area().sources[s] = {copy + (e.dataOffset - h), static_cast<s16>(column), kEnemyImageY,
                         e.variant};
  }
  // Sprites are made once all sources are filled in, and several slots may share one source.
  for (u32 k = kFirstEnemySource; k < kSlotCount; ++k) {
    qel_loop_poll();
    const u32 e = slot_record(k).field2;
    if (e < kEnemySetEntries && area().sources[kFirstEnemySource + e].data != 0) {
      battle_setup_create_slot_sprite(static_cast<s32>(k), static_cast<s32>(kFirstEnemySource + e));
    }
  }
}

void request(FileRequest* list, u32 n, u32 file, u32 destination) {
  list[n].file = static_cast<u16>(file);
  list[n].destination = destination;
}

u32 file_block(u16 file, s32 placement) {
  // Sizes are rounded up to whole words: 10 bytes take 12.
  const u32 bytes = (static_cast<u32>(cd_get_file_size(file)) + 3) & ~3u;
  return heap_alloc(bytes, placement);
}

}  // namespace

extern "C" {

void battle_setup_loader_build_enemies(u32 task) {
  if (cd_get_pending_read_count() != 0) return;
  BattleLoaderTask& t = loader(task);
  const u32 scratch = heap_alloc(kEnemyScratchBytes, heap::kFromTop);
  build_enemies(t.enemySet);
  heap_free(scratch);
  // The image uploads were given addresses inside the set, so the sync has to come before the set
  // is freed.
  _sync();
  heap_free(t.enemySet);
  t.task.update = kCreateMembers;
  cd_select_directory(kMemberGroup, kMemberSub);
  u32 n = 0;
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    const BattleSlot& s = slot_record(k);
    if (!member_has_sprite(s)) continue;
    const MemberFile f = at<MemberFile>(kMemberSpriteFiles + sizeof(MemberFile) * s.field2);
    const u32 block =
        heap_alloc(static_cast<u32>(cd_get_aligned_file_size(f.file)), heap::kFirstFit);
    // Only members with a sprite advance n, so the list has no gaps before the zero entry that
    // closes it.
    request(t.memberReads, n++, static_cast<u32>(f.file), block);
    // The address is recorded before the file has arrived. The next step uses it only once no
    // reads are pending.
    area().sources[k].data = block;
    area().sources[k].variant = 0;
  }
  request(t.memberReads, n, 0, 0);
  cd_read_file_list(task + __builtin_offsetof(BattleLoaderTask, memberReads), 0);
}

// The pending count is taken first, then the directory is selected on every call, waiting or not.
// The file sizes and the read list below depend on that selection.
void battle_setup_loader_create_members(u32 task) {
  const s32 pending = cd_get_pending_read_count();
  cd_select_directory(kMemberGroup, kBattleSub);
  if (pending != 0) return;
  BattleLoaderTask& t = loader(task);
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    const BattleSlot& s = slot_record(k);
    if (!member_has_sprite(s)) continue;
    const u8 c = s.field2;
    u16& image_x = at<u16>(kMemberImageX);
    area().sources[k].y = kMemberImageY;
    area().sources[k].x = static_cast<s16>(image_x + kMemberImageLeft);
    // The running x moves on by this member's image width, so the next member's image is placed
    // beside it.
    if (c < kMemberWidthCount) image_x = static_cast<u16>(image_x + at<u8>(kMemberImageWidths + c));
    battle_setup_create_slot_sprite(static_cast<s32>(k), static_cast<s32>(k));
    Sprite& sprite = at<Sprite>(area().sprites[k]);
    at<u32>(sprite.sequencer) =
        at<MemberFile>(kMemberSpriteFiles + sizeof(MemberFile) * c).sequence;
    SpriteRenderer& r = at<SpriteRenderer>(sprite.renderer);
    // The sprite's first parts buffer is exchanged for one of 768 bytes; the old one is freed
    // first so that it does not leak.
    heap_free(r.parts[0]);
    r.parts[0] = heap_alloc(kMemberPartsBytes, heap::kFirstFit);
  }
  if (at<u8>(kStartMode) == 0) {
    for (u32 k = 0; k < kPartySlotCount; ++k) {
      const u32 sprite = area().sprites[k];
      if (sprite == 0) continue;
      battle_sprite_update_ground(sprite);
      Sprite& s = at<Sprite>(sprite);
      // Positions hold 16 fraction bits, so the shift keeps the whole part. Each member's target
      // becomes the place where it already stands.
      s.target_x = static_cast<s16>(s.x >> 16);
      s.target_y = static_cast<s16>(s.y >> 16);
      s.target_z = static_cast<s16>(s.z >> 16);
      sprite_start_animation(sprite, kGroundedAnimation);
    }
  }
  // The images are needed only until they are uploaded, and are freed two steps later, so they go
  // to the top of the heap, apart from the sprite and sound files, which stay.
  t.images = file_block(kBattleImages, heap::kFromTop);
  t.spriteData = file_block(kBattleSprites, heap::kFirstFit);
  t.soundBank = file_block(kBattleSounds, heap::kFirstFit);
  request(t.battleReads, 0, kBattleImages, t.images);
  request(t.battleReads, 1, kBattleSprites, t.spriteData);
  request(t.battleReads, 2, kBattleSounds, t.soundBank);
  request(t.battleReads, 3, 0, 0);
  cd_read_file_list(task + __builtin_offsetof(BattleLoaderTask, battleReads), 0);
  t.task.update = kInstallBattleFiles;
}

void battle_setup_loader_install_battle_files(u32 task) {
  if (cd_get_pending_read_count() != 0) return;
  BattleLoaderTask& t = loader(task);
  at<u32>(kImagesToUpload) = t.images;
  const u32 scratch = heap_alloc(kImageScratchBytes, heap::kFromTop);
  model_load_image_list(t.images, 0, 0, 0, 0, 0, 0);
  _sync();
  heap_free(scratch);
  sprite_resolve_resource(sprite::kSharedSource, t.spriteData, kSharedPaletteWord,
                          kSharedTextureWord);
  // The next step waits on the sound transfer before it goes on, so the bank's block must stay
  // allocated.
  sound_add_effect_bank(t.soundBank);
  at<u32>(sprite::kScriptSoundBank) = t.soundBank;
  t.task.update = kStartGearLoads;
  at<u8>(battle_draw::kShadowsEnabled) = 1;
}

void battle_setup_loader_start_gear_loads(u32 task) {
  if (sound_sync_transfer(0) != 0) return;
  BattleLoaderTask& t = loader(task);
  heap_free(t.images);
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    const BattleSlot& s = slot_record(k);
    // Only members in a gear start a load; the next step waits until the shared load count is back
    // at zero.
    if (s.field2 <= kHighestCharacter && s.gear != 0) battle_gear_load_start(static_cast<s32>(k));
  }
  t.task.update = kWaitGearLoads;
}

void battle_setup_loader_wait_gear_loads(u32 task) {
  if (at<s32>(kGearObjectLoadCount) != 0) return;
  // Sixteen calls of the last step only count down, and the seventeenth is the first to compare
  // heights.
  loader(task).countdown = kFootingFrames;
  loader(task).task.update = kWaitMembersGrounded;
}

void battle_setup_loader_wait_members_grounded(u32 task) {
  BattleLoaderTask& t = loader(task);
  if (t.countdown != 0) {
    t.countdown -= 1;
    return;
  }
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    const u32 sprite = area().sprites[k];
    if (slot_record(k).gear != 0 || sprite == 0) continue;
    const Sprite& s = at<Sprite>(sprite);
    // One member off its ground height holds back the whole battle until a later frame. Members in
    // gears or without a sprite are not waited for.
    if (static_cast<s16>(s.y >> 16) != s.ground) return;
  }
  area().turnsActive = 1;
  task_destroy_main_task(task);
}

u32 battle_setup_create_loader() {
  at<u8>(task::kAllocMode) = 1;
  const u32 task = task_alloc_main_task(0, kLoaderDataBytes);
  loader(task).task.update = kBuildEnemies;
  // The loader takes over the enemy set here, and its first step frees it.
  loader(task).enemySet = at<u32>(kEnemySetFile);
  at<u8>(task::kAllocMode) = 0;
  return task;
}

}  // extern "C"
