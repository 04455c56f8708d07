// The battle stage's load between set-up phases 0 and 1: the formation's stage files of (12, 3)
// read whole, the stage records (sky, backdrops, models, colours, light slots and texture
// scrolls) placed from their file, and the scene data with the ground's points and triangles.
// Disc data is bounded by its file: a stage records file that points outside itself places no
// record at all, and a scene table outside the scene is taken as none.
#include "battle/battle.h"
#include "battle/mode/battle_mode.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/stage/stage.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle;
using namespace battle_mode;

namespace {

constexpr u32 kSceneInFile = 4;
constexpr u32 kLightSlotCount = 4, kTextureScrollCount = 2;
constexpr u32 kModelPartCountOffset = 10;  // u16 of the root part

// Each battle's stage is a pair of files of the stage directory, as each battle's enemies are of
// theirs: battle n's records are file 2n + 1 and its scene file 2n + 2; no stage object.
constexpr u16 kFilesPerStage = 2;

// A whole file of the stage directory in a battle block; 0 for a file the disc lacks.
u32 read_stage_file(u16 file, u32* bytes_out) {
  *bytes_out = 0;
  if (file == 0) return 0;
  cd_select_directory(kStageGroup, kStageSub);
  const s32 size = cd_get_file_size(file);
  if (size <= 0) return 0;
  const u32 bytes = (static_cast<u32>(size) + 3) & ~3u;
  const u32 block = battle_heap_alloc(bytes, heap::kFirstFit);
  if (block == 0) return 0;
  cd_read_file(file, block, 0, 0);
  cd_sync_reads(0);
  *bytes_out = bytes;
  return block;
}

// A record offset that is none (0) or a 4-aligned record of `size` bytes inside the file.
bool record_fits(u32 offset, u32 size, u32 bytes) {
  if (offset == 0) return true;
  return offset % 4 == 0 && offset < bytes && size <= bytes - offset;
}

bool records_fit(const StageRecordsHeader& h, u32 file, u32 bytes) {
  if (h.relocationCount > kMostRelocations) return false;
  const u32 table = sizeof(StageRecordsHeader);
  if (4 * h.relocationCount > bytes - table) return false;
  for (u32 k = 0; k < h.relocationCount; ++k) {
    const u32 word = folded<u32>(file + table + 4 * k);
    if (word % 4 != 0 || word >= bytes || bytes - word < 4) return false;
    if (folded<u32>(file + word) >= bytes) return false;
    qel_loop_poll();
  }
  if (!record_fits(h.sky, sizeof(StageSky), bytes)) return false;
  for (const u32 b : h.backdrops) {
    if (!record_fits(b, sizeof(Panorama), bytes)) return false;
  }
  if (!record_fits(h.modelTable, sizeof(ModelTable), bytes)) return false;
  if (!record_fits(h.colors, sizeof(StageColors), bytes)) return false;
  if (!record_fits(h.lightSlots, sizeof(LightSlot) * kLightSlotCount, bytes)) return false;
  if (!record_fits(h.textureScrolls, sizeof(TextureScroll) * kTextureScrollCount, bytes)) {
    return false;
  }
  if (!record_fits(h.modelParts, sizeof(ModelPart), bytes)) return false;
  if (h.modelParts != 0) {
    const u32 parts = folded<u16>(file + h.modelParts + kModelPartCountOffset);
    if (parts == 0 || parts > (bytes - h.modelParts) / sizeof(ModelPart)) return false;
  }
  return true;
}

u32 address_in(u32 file, u32 offset) { return offset == 0 ? 0 : file + offset; }

void clear_stage_records() {
  at<u32>(battle_stage::kSky) = 0;
  at<u32>(battle_stage::kBackdrops) = 0;
  at<u32>(battle_stage::kBackdrops + 4) = 0;
  at<u32>(battle_stage::kModelParts) = 0;
  at<u32>(battle_stage::kModelTable) = 0;
  at<u32>(battle_stage::kColorsSaved) = 0;
  at<u32>(battle_stage::kColorsWorking) = 0;
  libc_memset(battle_objects::kLightSlots, sizeof(LightSlot) * kLightSlotCount);
  libc_memset(battle_stage::kTextureScrolls, sizeof(TextureScroll) * kTextureScrollCount);
}

void place_stage_records(u32 file, u32 bytes) {
  clear_stage_records();
  if (file == 0 || bytes < sizeof(StageRecordsHeader)) return;
  const StageRecordsHeader h = folded<StageRecordsHeader>(file);
  if (!records_fit(h, file, bytes)) return;
  for (u32 k = 0; k < h.relocationCount; ++k) {
    const u32 word = folded<u32>(file + sizeof(StageRecordsHeader) + 4 * k);
    folded<u32>(file + word) += file;
    qel_loop_poll();
  }
  at<u32>(battle_stage::kSky) = address_in(file, h.sky);
  at<u32>(battle_stage::kBackdrops) = address_in(file, h.backdrops[0]);
  at<u32>(battle_stage::kBackdrops + 4) = address_in(file, h.backdrops[1]);
  at<u32>(battle_stage::kModelParts) = address_in(file, h.modelParts);
  at<u32>(battle_stage::kModelTable) = address_in(file, h.modelTable);
  if (h.colors != 0) {
    const u32 working = battle_heap_alloc(sizeof(StageColors), heap::kFirstFit);
    at<u32>(battle_stage::kColorsSaved) = file + h.colors;
    if (working != 0) libc_memcpy(working, file + h.colors, sizeof(StageColors));
    at<u32>(battle_stage::kColorsWorking) = working;
  }
  if (h.lightSlots != 0) {
    libc_memcpy(battle_objects::kLightSlots, file + h.lightSlots,
                sizeof(LightSlot) * kLightSlotCount);
  }
  if (h.textureScrolls != 0) {
    libc_memcpy(battle_stage::kTextureScrolls, file + h.textureScrolls,
                sizeof(TextureScroll) * kTextureScrollCount);
  }
}

// A table's byte offset read from the scene, or -1 when it or its count word lies outside.
s32 table_offset(u32 scene, u32 bytes, u32 word) {
  if (bytes < word + 4) return -1;
  const s32 offset = folded<s32>(scene + word);
  if (offset < 0 || static_cast<u32>(offset) > bytes - 4) return -1;
  return offset;
}

void place_scene_tables(u32 scene, u32 bytes) {
  at<u32>(battle_scene::kPoints) = 0;
  at<u32>(battle_scene::kTriangles) = 0;
  at<s32>(battle_scene::kTriangleCount) = 0;
  at<u8>(battle_scene::kVisitStamp) = 1;
  const s32 points = table_offset(scene, bytes, kScenePointsWord);
  const s32 triangles = table_offset(scene, bytes, kSceneTrianglesWord);
  if (points >= 0 && triangles >= 0) {
    const u32 table = scene + static_cast<u32>(triangles);
    const s32 count = folded<s32>(table);
    const u32 room = (bytes - static_cast<u32>(triangles) - 4) / sizeof(SceneTriangle);
    if (count > 0 && static_cast<u32>(count) <= room) {
      at<u32>(battle_scene::kPoints) = scene + static_cast<u32>(points);
      at<u32>(battle_scene::kTriangles) = table + 4;
      at<s32>(battle_scene::kTriangleCount) = count;
      for (s32 t = 0; t < count; ++t) {
        folded<SceneTriangle>(table + 4 + sizeof(SceneTriangle) * static_cast<u32>(t)).visit_stamp =
            0;
        qel_loop_poll();
      }
    }
  }
  // The text offsets become addresses in the scene.
  const s32 text = table_offset(scene, bytes, kSceneTextWord);
  if (text < 0) return;
  const u32 table = scene + static_cast<u32>(text);
  const s32 count = folded<s32>(table);
  if (count <= 0 || static_cast<u32>(count) > (bytes - static_cast<u32>(text) - 4) / 4) return;
  for (s32 k = 0; k < count; ++k) {
    folded<u32>(table + 4 + 4 * static_cast<u32>(k)) += scene;
    qel_loop_poll();
  }
}

}  // namespace

namespace battle_mode {

StageFiles stage_files_of(u8 battle) {
  const u16 records = static_cast<u16>(kFilesPerStage * battle + 1);
  return {records, static_cast<u16>(records + 1), 0, 0};
}

void read_stage_object_files(u8 battle, u32* script, u32* model) {
  const StageFiles files = stage_files_of(battle);
  u32 script_bytes = 0, model_bytes = 0;
  *script = 0;
  *model = 0;
  if (files.script == 0 || files.model == 0) return;
  *script = read_stage_file(files.script, &script_bytes);
  *model = read_stage_file(files.model, &model_bytes);
}

}  // namespace battle_mode

extern "C" {

void mode_load_current_battle_stage() {
  const StageFiles files = stage_files_of(setup::formation_active().battle);
  u32 records_bytes = 0, scene_bytes = 0;
  const u32 records = read_stage_file(files.records, &records_bytes);
  place_stage_records(records, records_bytes);
  const u32 file = read_stage_file(files.scene, &scene_bytes);
  const u32 scene = file != 0 && scene_bytes >= kSceneInFile ? file + kSceneInFile : 0;
  at<u32>(setup::kSceneFile) = scene;
  at<u32>(kSceneData) = scene;
  if (scene != 0) {
    place_scene_tables(scene, scene_bytes - kSceneInFile);
  } else {
    place_scene_tables(0, 0);
  }
}

}  // extern "C"
