// Doubles for the routines not built yet that the field's main routine reaches on the kit map.
// The stages of later subsystems do nothing, except two: the other actors' position pass moves
// every actor but the controlled one with the landed per-actor update (no ground override), so
// a walking actor walks the mesh; and the exit dispatch, which has nothing to dispatch here,
// logs each loop frame's vertical-blank count and draw block for the host. The party's sprite
// blocks are taken as the party files' unpacking needs them; the rest do nothing.
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field/field.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/field_run_ids.h"

using namespace field_run_test;

namespace {

u32 actor_of_descriptor(s32 i) {
  const u32 d =
      field::view().components.descriptors + sizeof(FieldDescriptor) * static_cast<u32>(i);
  return folded<FieldDescriptor>(d).actor;
}

}  // namespace

extern "C" {

void field_run_contact_stage() {}

void field_run_position_stage() {
  const s32 controlled = field::work().controlled;
  for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
    if (i != controlled) field_actor_update_position(i, 0, actor_of_descriptor(i), 0);
  }
}

void field_run_trigger_stage() {}
void field_run_follower_stage() {}
void field_run_compass_stage() {}
void field_run_host_camera_stage() {}
void field_run_instance_stage() {}
void field_run_sprite_stages() {}
void field_run_effect_stage() {}
void field_run_distortion_stage() {}
void field_run_status_panel_stage() {}
void field_run_layer_stage() {}

void field_run_requests() {
  const u32 n = at<u32>(kFrameLog);
  if (n < kFrameLogCapacity) {
    const u32 entry = kFrameLog + 4 + 4 * kFrameLogWords * n;
    at<u32>(entry) = static_cast<u32>(VSync(-1));
    at<u32>(entry + 4) = static_cast<u32>(field::draw_buffer_index());
  }
  at<u32>(kFrameLog) = n + 1;
}

void field_event_save_map_and_variables() {}
void field_party_record_slot_position(s32) {}
// The party's three sprite blocks, as the party files are unpacked into them.
void field_party_alloc_sprite_blocks() {
  constexpr u32 kSpriteBlockBytes = 81920;
  heap_select_owner_tag(8, 0);
  for (u32 slot = 0; slot < mode::kPartySlots; ++slot) {
    at<u32>(mode::kPartySpriteBlocks + 4 * slot) = heap_alloc(kSpriteBlockBytes, 0);
  }
  for (u32 slot = 0; slot < mode::kPartySlots; ++slot) {
    heap_protect_block(at<u32>(mode::kPartySpriteBlocks + 4 * slot));
  }
}
void sprite_upload_pause_image(s32) {}
void gear_model_set_instant_keyframes(s32) {}
void sprite_upload_images_side_by_side(u32, s32, s32) {}
void field_event_store_party_members() {}
void field_party_place_at_controlled() {}
void field_record_movement_history(s32) {}
void field_compass_build_grid_quad(u32, s32, s32, s32) {}

}  // extern "C"
