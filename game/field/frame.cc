// One field frame: the actors' scripts, their motion and contacts, the triggers and followers,
// the camera, positional sound, fades, compass, the host's camera, model instances, sprites
// with the task lists, effects, distortion, status panel, panorama and layer models, in that
// order (each stage's state feeds the next); then the frame end, which waits for the previous
// frame's drawing, clears and presents this one's block, queues its tables and holds the frame
// to at least two vertical blanks.
#include "field/frame.h"

#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field/frame/drawing.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/stage_marks.h"
#include "field/view/audio.h"
#include "field/view/distortion.h"
#include "field/view/effects.h"
#include "field/view/view.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_frame;

namespace {

// The monitor's routine that the frame end would call before taking the CPU time.
constexpr u32 kMonitorFrameRoutine = 5;

// The texture scrolls the texture-scroll command made.
struct WindowList {
  s16 count;
  u16 pad_2;
  u32 scrolls[32];
};

bool monitor_attached() { return at<s32>(field::kMonitorAbsent) == 0; }

void checkpoint() {
  if (monitor_attached()) field_debug_mark_cpu_time();
}

// Only a benchmark build marks the stages.
void mark([[maybe_unused]] field_stage_marks::Mark m) {
#ifdef QEL_FIELD_STAGE_MARKS
  qel_debug_break(field_stage_marks::kBase + m);
#endif
}

FieldActor& actor_of_descriptor(s32 i) {
  const u32 d =
      field::view().components.descriptors + sizeof(FieldDescriptor) * static_cast<u32>(i);
  return folded<FieldActor>(folded<FieldDescriptor>(d).actor);
}

// Stage 1: the scripts run, then every script actor's position after them is kept, before any
// later stage moves it. The frame's pacing counts from the vertical blank count taken here.
s32 run_frame_entry() {
  global(kFrameStartTime) = VSync(1);
  const s32 start_vblank = VSync(-1);
  global(kMovementHistoryNotRecorded) = -1;
  field_event_run_all_actors();
  for (s32 i = 0; i < global(field::kEventActorCount); ++i) {
    FieldActor& a = actor_of_descriptor(i);
    for (u32 k = 0; k < 3; ++k) a.last_position[k] = static_cast<s16>(a.position[k] >> 16);
    qel_loop_poll();
  }
  return start_vblank;
}

bool triggers_inhibited() {
  const FieldWork& w = field::work();
  return w.encounter_inhibition != 0 || w.party_processing_mode != 0;
}

void link_wide_overlay_sprites(u32 buffer) {
  if (at<s16>(field::kWideOverlayShown) == 0) return;
  for (u32 i = 0; i < kOverlaySpritePairs; ++i) {
    const u32 element = 2 * i + buffer;
    AddPrim(field::overlay_entry(0), kOverlaySpritePrims + kSprtSize * element);
    AddPrim(field::overlay_entry(0), field::kWideOverlaySprites + kDrawModeSize * element);
  }
}

// The area is cleared to the map's colour, or during a cut to black, or, for a map change that
// keeps its picture, overwritten with the captured picture.
void clear_drawing_area(FieldDrawBlock& block) {
  const u32 clip = address_of(&block.draw2.clip);
  if (global(globals::kFieldCameraCutTimer) == 0) {
    const u8* c = &at<u8>(kWorkClearColor);
    ClearImage(clip, c[0], c[1], c[2]);
  } else if (global(field::kMapChangeKind) == kMapChangeKeepsPicture) {
    RECT kept = {field::kCaptureX, field::kLowerHalf, 320, 224};
    MoveImage(address_of(&kept), 0, field::kBufferRowStep * field::draw_buffer_index());
  } else {
    ClearImage(clip, 0, 0, 0);
  }
}

void run_uploads() {
  sprite_queue_run_uploads();
  checkpoint();
  const WindowList& scrolls = at<WindowList>(field::kTextureScrolls);
  for (s32 i = 0; i < scrolls.count; ++i) gpu_update_texture_scroll(scrolls.scrolls[i]);
  if (global(field::kScreenBandUploadPending) != 0) {
    LoadImage(kScreenBandRect, at<u32>(kScreenBandWorkPixels));
    global(field::kScreenBandUploadPending) = 0;
  }
  checkpoint();
}

// The backdrop table goes in before the deepest scene entry, the scene before the overlay.
void link_scene(FieldDrawBlock& block) {
  if (global(globals::kFieldCameraCutTimer) != 0) return;
  const s32 d = at<s16>(kWorkOtDepth);
  const u32 ot = address_of(block.ot);
  if (global(field::kDrawSecondOtEnabled) != 0) {
    field_draw_link_ot(ot + 4 * static_cast<u32>(d), address_of(block.ot2), d);
  }
  field_draw_link_ot(field::overlay_entry(FieldDrawBlock::kOverlayEntries - 1), ot, d);
}

void wait_for_pace(s32 start_vblank) {
  const s32 target = start_vblank + static_cast<s32>(kMinimumVblanks);
  for (;;) {
    const s32 v = VSync(-1);
    const s32 extra = global(kWorkExtraVblanks);
    qel_loop_poll();
    if (v >= target + extra) return;
  }
}

}  // namespace

extern "C" {

void field_run_frame() {
  namespace m = field_stage_marks;
  mark(m::kStart);
  const s32 start_vblank = run_frame_entry();
  mark(m::kScripts);
  checkpoint();
  field_run_actor_motion_step();
  mark(m::kActorMotion);
  checkpoint();
  field_run_contact_stage();
  mark(m::kContacts);
  checkpoint();
  field_run_position_stage();
  mark(m::kPositions);
  checkpoint();
  if (!triggers_inhibited()) field_run_trigger_stage();
  global(field::kUpdateRan) = 1;
  mark(m::kTriggers);
  field_run_follower_stage();
  mark(m::kFollowers);
  field_run_camera_step();
  mark(m::kCamera);
  field_run_sound_stage();
  mark(m::kPositionalSound);
  field_run_fade_stage();
  mark(m::kFades);
  field_run_compass_stage();
  mark(m::kCompass);
  field_run_host_camera_stage();
  mark(m::kHostCamera);
  field_run_instance_stage();
  mark(m::kInstances);
  checkpoint();
  if (at<u8>(field::kCharactersHidden) != 1) {
    field_run_sprite_stages();
    checkpoint();
  }
  mark(m::kSprites);
  if (global(field::kVramColumnSaved) == 0) field_run_effect_stage();
  mark(m::kEffects);
  checkpoint();
  field_run_distortion_stage();
  mark(m::kDistortion);
  field_run_status_panel_stage();
  mark(m::kStatusPanel);
  field_run_layer_stage();
  mark(m::kLayers);
  checkpoint();
  field_run_frame_end(start_vblank);
}

void field_run_frame_end(s32 start_vblank) {
  const u32 buffer = static_cast<u32>(field::draw_buffer_index());
  link_wide_overlay_sprites(buffer);
  if (monitor_attached()) {
    qel_missing(kMonitorFrameRoutine);
    __builtin_trap();
  }
  global(kFrameCpuTime) = VSync(1);
  mark(field_stage_marks::kOverlaySprites);
  _sync();
  mark(field_stage_marks::kDrawSync);
  field_dialogue_close_expired_windows();
  field_dialogue_draw_windows(field::overlay_entry(0), static_cast<s32>(buffer));
  mark(field_stage_marks::kDialogue);
  VSync(0);
  mark(field_stage_marks::kVerticalBlank);
  heap_update_delayed_frees();
  FieldDrawBlock& block = field::current_draw_block();
  clear_drawing_area(block);
  PutDispEnv(address_of(&block.disp));
  PutDrawEnv(address_of(&block.draw));
  run_uploads();
  link_scene(block);
  DrawOTag(field::overlay_entry(FieldDrawBlock::kOverlayEntries - 1));
  mark(field_stage_marks::kDraw);
  wait_for_pace(start_vblank);
  mark(field_stage_marks::kPace);
}

}  // extern "C"
