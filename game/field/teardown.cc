// The teardown of a loaded map: the GPU queue, the task lists, both draw buffers' sprite queues,
// every drawable with its actor, instance and sprite, the map's sections, the panorama, the
// texture scrolls, the debug console, the layer models, the morph blocks and the status panel.
// The globals keep their old values (the next load overwrites them) but for the counts reset.
#include "field/draw.h"
#include "field/exits.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/distortion.h"
#include "field/view/screen.h"
#include "gear_model/gear_model.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

// console.h disagrees with the dispatch registry on the console's character routine, so the
// one console routine used here is declared on its own.
extern "C" void console_close();

namespace {

constexpr u32 kMorphOwnerTag = 3;
constexpr u32 kMaxScrolls = 32;
constexpr u8 kModelOwnsNormals = 0x10;

// `field_texture_scrolls` as the teardown walks it: the count, the scrolls, their speed blocks.
struct ScrollList {
  s16 count;
  u16 pad_2;
  u32 scrolls[kMaxScrolls];
  u32 buffers[kMaxScrolls];
};

// Every deferred upload and free of both buffers' queues is carried out before they go. The
// queues of both buffers are one heap block, so they are freed once, after the second buffer's
// round (freeing them after each round would free that block twice).
void drain_sprite_queues() {
  sprite_queue_run_uploads();
  _sync();
  const s32 buffers[2] = {~field::draw_buffer_index() & 1, field::draw_buffer_index() & 1};
  for (u32 k = 0; k < 2; ++k) {
    sprite_queue_start_fill(buffers[k]);
    sprite_queue_run_uploads();
    _sync();
    if (k == 0) {
      sprite_queue_run_uploads();
      _sync();
    }
  }
  sprite_free_queues();
}

void free_actor(const FieldDescriptor& d) {
  FieldActor& a = field_script::actor_record(d.actor);
  if (a.split_flags & FieldActor::kSplitLinkMade) heap_free(a.link);
  if (a.state & FieldActor::kStateBoundary) heap_free(a.boundary);
  if (d.flags & FieldDescriptor::kHasList) heap_free(a.list);
  if (a.actor_block_file != -1) heap_free(a.actor_block);
  heap_free(d.actor);
  heap_free(d.shadow);
  sprite_destroy(d.model);
}

// A morphing model gets its own arrays back before its morph state goes.
void free_instance(const FieldDescriptor& d) {
  const u32 n = d.instance;
  const FieldInstance& instance = folded<FieldInstance>(n);
  if ((d.flags & FieldDescriptor::kHasList) && instance.anims != 0) {
    const u32 s = instance.anims;
    const u32 model = folded<u32>(s);
    heap_free(folded<u32>(model + 8));
    if (folded<u8>(model) & kModelOwnsNormals) heap_free(folded<u32>(model + 12));
    folded<u32>(model + 8) = folded<u32>(s + 4);
    folded<u32>(model + 12) = folded<u32>(s + 8);
    heap_free(s);
  }
  model_free_owned_block(instance.mesh);
  heap_free(instance.packets[0]);
  heap_free(n);
}

void free_drawables() {
  const FieldComponents& c = field::view().components;
  const s32 actors = at<s32>(field::kEventActorCount);
  for (s32 i = 0; i < c.descriptor_count; ++i) {
    const FieldDescriptor& d = field_script::descriptor(i);
    if (i < actors) free_actor(d);
    if ((d.flags & FieldDescriptor::kAnimated) == 0) free_instance(d);
    qel_loop_poll();
  }
}

void free_sections() {
  const FieldComponents& c = field::view().components;
  const u32 blocks[] = {c.descriptors,
                        at<u32>(field::kTriggerZones),
                        at<u32>(field::kMessageTable),
                        at<u32>(field::kEventPackage),
                        c.collision,
                        c.geometry,
                        c.sprites};
  for (const u32 b : blocks) heap_free(b);
}

void free_texture_scrolls() {
  ScrollList& list = at<ScrollList>(field::kTextureScrolls);
  s32 count = list.count;
  if (count > static_cast<s32>(kMaxScrolls)) count = kMaxScrolls;
  for (s32 i = 0; i < count; ++i) {
    gpu_free_texture_scroll(list.scrolls[i]);
    heap_free(list.buffers[i]);
    heap_free(list.scrolls[i]);
  }
}

}  // namespace

extern "C" void field_teardown() {
  ResetGraph(1);
  task_destroy_all();
  drain_sprite_queues();
  free_drawables();
  field_distortion_stop();
  free_sections();
  if (at<s16>(field::kPanoramaParameters + 0x32) != 0) gpu_free_panorama(at<u32>(field::kPanorama));
  free_texture_scrolls();
  console_close();
  at<s16>(field::kTextureScrolls) = 0;
  FieldWork& w = field::work();
  if (w.layer_model_count != 0) {
    gear_model_shut_down();
    heap_free(at<u32>(field::kLayerModule));
    field_sync_and_flush_cache();
    w.layer_model_count = 0;
  }
  qel_adapt_heap_free_tag_void_i32(kMorphOwnerTag);
  s32& panel_built = at<s32>(field_status_panel::kBuilt);
  if (panel_built != 0) {
    panel_built = 0;
    _sync();
    heap_free(at<u32>(field::kStatusPanelQuads));
    heap_free(at<u32>(field::kStatusPanelQuads + 4));
  }
}
