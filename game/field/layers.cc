// The map's layer models: the layer module and every layer model's script and model files read
// in one list, then the gear-model animator started with one actor per layer model.
#include "field/map_load.h"
#include "field/view/screen.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

constexpr u32 kMaxLayerModels = 4;
constexpr u32 kGearActorScale = 28;  // s16 of a gear-model actor record
constexpr u16 kOwnerField = 8;

FileRequest& request(u32 k) {
  return at<FileRequest>(field::kLayerFileRequests + sizeof(FileRequest) * k);
}
u32& script_file(u32 i) { return at<u32>(field::kLayerScriptFiles + 4 * i); }
u32& model_file(u32 i) { return at<u32>(field::kLayerModelFiles + 4 * i); }

// The number of layer models; the list and the animator have room for four.
u32 layer_models() {
  // A negative count is treated as no layers, and one above four is cut to four.
  const s32 n = field::work().layer_model_count;
  if (n <= 0) return 0;
  return static_cast<u32>(n) < kMaxLayerModels ? static_cast<u32>(n) : kMaxLayerModels;
}

// Only reserves the block and fills the list entry. The file's contents arrive once
// field_layer_load hands over the whole list.
u32 take_file_block(u32 entry, s32 file, s32 policy) {
  const u32 block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), policy);
  request(entry).file = static_cast<u16>(file);
  request(entry).destination = block;
  qel_loop_poll();
  return block;
}

}  // namespace

extern "C" {

void field_layer_load() {
  const u32 n = layer_models();
  if (n == 0) return;
  field_music_wait_stream_and_disc_idle();
  cd_select_directory(field::kFieldDirectory, 0);
  field_vram_column_relocate(0);
  // Outside standalone running, the size is the distance from the module's address to the marker
  // at the heap top. Masking drops the address's top byte, so a segment prefix on one side does
  // not upset the subtraction.
  const u32 size =
      at<s32>(field_audio::kFieldStandalone) != 0
          ? static_cast<u32>(cd_get_aligned_file_size(field::kLayerModuleFile))
          : (at<u32>(field::kHeapTop) & 0xFFFFFF) - (field::kLayerModuleAddress & 0xFFFFFF);
  at<u32>(field::kLayerModule) = heap_alloc(size, 1);
  field_vram_column_relocate(1);
  FieldWork& w = field::work();
  // Models take the odd entries and scripts the even ones. With two layers the list is script 0,
  // model 0, script 1, model 1, module, end. Model blocks use policy 1 because field_layer_start
  // frees them; script blocks stay.
  for (u32 i = 0; i < n; ++i) {
    model_file(i) =
        take_file_block(2 * i + 1, field::kLayerModelFileBase + w.layer_model_numbers[i], 1);
  }
  for (u32 i = 0; i < n; ++i) {
    script_file(i) =
        take_file_block(2 * i, field::kLayerScriptFileBase + w.layer_model_numbers[i], 0);
  }
  request(2 * n).file = field::kLayerModuleFile;
  request(2 * n).destination = at<u32>(field::kLayerModule);
  // A file number of 0 ends the list, so four layers need ten entries.
  request(2 * n + 1).file = 0;
  request(2 * n + 1).destination = 0;
  field_music_wait_stream_and_disc_idle();
  cd_read_file_list(field::kLayerFileRequests, 0);
}

void field_layer_start() {
  const u32 n = layer_models();
  if (n == 0) return;
  // The files must have arrived before their blocks are used, and the cache flush comes before the
  // animator is called.
  field_music_wait_stream_and_disc_idle();
  field_sync_and_flush_cache();
  FieldWork& w = field::work();
  gear_model_init(w.tween_slot_count);
  at<u32>(gear_model::kColorMatrix) =
      field::kWork + __builtin_offsetof(FieldWork, layer_color_matrix);
  qel_gte_SetBackColor(w.layer_back_color[0], w.layer_back_color[1], w.layer_back_color[2]);
  for (u32 i = 0; i < n; ++i) {
    SVECTOR& position = w.layer_positions[i];
    position.vx = position.vy = position.vz = 0;
    // Each column lies 64 further left: layer 1 with a shift of 1 is column 2, at 576 - 128 = 448.
    const s32 column = w.layer_image_shifts[i] + static_cast<s32>(i);
    gear_model_create_actor(
        static_cast<s32>(i), script_file(i), model_file(i), static_cast<s16>(576 - 64 * column),
        256, static_cast<s16>(252 + i),
        field::kWork + __builtin_offsetof(FieldWork, layer_positions) + sizeof(SVECTOR) * i);
    // The model file is needed only while the actor is created. The script block is not freed
    // here.
    heap_free(model_file(i));
    const u32 actor = at<u32>(gear_model::kActors + 4 * i);
    w.layer_scales[i] = folded<s16>(actor + kGearActorScale);
    qel_loop_poll();
  }
  heap_select_owner_tag(kOwnerField, 0);
}

}  // extern "C"
