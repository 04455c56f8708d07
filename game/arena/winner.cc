// The winner screen: opened for the match's winner (its own light rig over a 16-entry layer, an
// instanced copy of the fighter's tree for the shadow, 640 pixels wide, the winner values from
// the fighter's scene header), its frame (mode state 6: the model turned by the first pad within
// -128..128 a frame, the record panel toggled by L2, the model and its shadow drawn), and closed
// (back to 320 wide and the bout's screen distance, the layer's table freed late since the GPU
// may still read it, state 3 next).
#include "arena/actor.h"
#include "arena/bout.h"
#include "arena/fighting.h"
#include "arena/menus.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/task.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr s32 kTurnLimit = 128;
constexpr u8 kStillModel = 7;  // a winner the pad does not turn
constexpr s32 kLayerEntries = 16;
constexpr s32 kTableFreeDelay = 3;
constexpr s32 kPanelWidthScale = 448;
constexpr s32 kLabelX = 24, kValueX = 168, kPanelY = 134, kTwoSidePanelY = 154;
constexpr s32 kFramesPerMinute = 1800, kFramesPerSecond = 30;

Actor& winner() { return folded<Actor>(at<u32>(kWinnerActor)); }
u32 gear_name(u8 model_id) { return folded<u32>(kSelectGears + kSelectGearBytes * model_id + 8); }

void turn() {
  if (winner().model_id == kStillModel) return;
  const u16 held = at<u16>(pad::kPort0Held);
  s32& speed = at<s32>(kWinnerTurnSpeed);
  if (held & kButtonRight) speed -= 1;
  if (held & kButtonLeft) speed += 1;
  if (speed > kTurnLimit) speed = kTurnLimit;
  if (speed < -kTurnLimit) speed = -kTurnLimit;
}

// Wide enough for the longest value: two s32 and a cut name.
void draw_value(u32 format, u32 arguments) {
  char line[64];
  libc_sprintf(address_of(line), format, arguments);
  arena_text_draw_line(address_of(line));
}

// The record panel: the winner, the level (one-player kinds), the match score, the match time.
void record_panel() {
  const s32 kind = at<s32>(kMatchKind);
  const bool two_sides = kind == kMatchPlayers || kind == kMatchComputers;
  const s32 y = two_sides ? kTwoSidePanelY : kPanelY;
  arena_text_set_width_scale(kPanelWidthScale);
  arena_text_move_cursor(kLabelX, y);
  arena_text_draw_line(address_of("WINNER"));
  if (!two_sides) arena_text_draw_line(address_of("LEVEL"));
  arena_text_draw_line(address_of("MATCHES"));
  arena_text_draw_line(address_of("TIME"));
  arena_text_move_cursor(kValueX, y);
  const Actor& w = winner();
  arena_text_draw_line(gear_name(w.model_id));
  char name[kNameChars + 1];
  if (!two_sides) {
    arena_mode_copy_name(address_of(name), arena_menu_get_level_name());
    const u32 level = address_of(name);
    draw_value(address_of("%s"), address_of(&level));
  }
  arena_mode_copy_name(address_of(name), gear_name(folded<Actor>(w.opponent).model_id));
  const u32 score[3] = {static_cast<u32>(static_cast<s32>(w.unkF2)),
                        static_cast<u32>(at<s32>(kMatchNumber)), address_of(name)};
  draw_value(address_of("%d/%d VS %s"), address_of(score));
  const s32 t = at<s32>(kMatchTime);
  const s32 time[3] = {t / kFramesPerMinute, (t % kFramesPerMinute) / kFramesPerSecond,
                       ((t % kFramesPerSecond) * 99) / kFramesPerSecond};
  draw_value(address_of("%02d'%02d''%02d"), address_of(time));
}

u32 rig_layer(u32 rig) { return folded<LightRig>(rig).layer; }

void draw_model(u32 rig, MATRIX& m) {
  arena_display_start_layer(rig_layer(rig));
  Actor& w = winner();
  w.pose = address_of(&w.unk9CC[0]);
  w.unk4F = 16;
  w.anim = 0;
  w.unk52 = 0;
  at<s32>(kModeAnimSpeed) = 256;
  const u32 actor = at<u32>(kWinnerActor);
  arena_actor_record_pose_and_animate(actor);
  arena_frame_event_run(actor, w.unk998, w.unk99A);
  Node& n = folded<Node>(w.node);
  n.position.vx = n.position.vy = n.position.vz = 0;
  n.angles.vy = 0;
  const s16 scale = static_cast<s16>(at<s32>(kWinnerScale));
  for (u32 k = 0; k < 3; k++) folded<s16>(n.data + 16 + 2 * k) = scale;
  folded<Node>(w.object).view = m;
  arena_node_draw_tree(w.node);
  arena_display_link_layer(rig_layer(rig));
}

void draw_shadow(const MATRIX& m) {
  const u32 layer = rig_layer(at<u32>(kWinnerLightRig));
  arena_display_start_layer(layer);
  const Node& n = folded<Node>(winner().node);
  const VECTOR& origin = at<VECTOR>(kViewOrigin);
  MATRIX l = at<MATRIX>(kIdentityMatrix);
  l.t[0] = n.position.vx - origin.vx;
  l.t[1] = -origin.vy;
  l.t[2] = n.position.vz - origin.vz;
  CompMatrix(address_of(&m), address_of(&l), address_of(&l));
  const u32 shadow = at<u32>(kWinnerShadowNode);
  Node& s = folded<Node>(shadow);
  for (u32 k = 0; k < 3; k++) s.view.t[k] = l.t[k];
  arena_node_draw_tree(shadow);
  qel_gte_SetRotMatrix(address_of(&s.view));
  qel_gte_SetTransMatrix(address_of(&s.view));
  arena_node_draw_instances(shadow);
  arena_display_link_layer(layer);
}

}  // namespace

extern "C" {

void arena_winner_open_screen(u32 actor) {
  model_set_envmap_mapping(5, 4);
  const u32 layer = arena_display_alloc_layer(kLayerEntries);
  at<u32>(kWinnerLightRig) = arena_node_alloc_light_rig(layer);
  Actor& a = folded<Actor>(actor);
  at<u32>(kInstancedRoot) = a.node;
  at<u32>(kWinnerShadowNode) = arena_node_copy_subtree_as_instances(a.node, 0);
  arena_display_set_resolution(640);
  SetGeomScreen(1024);
  at<s16>(kDebugFlags) = 0;  // no bout layer drawn by the main loop
  at<u32>(kWinnerActor) = actor;
  arena_actor_reset_for_round(actor);
  at<VECTOR>(kViewOrigin).vx = 0;
  at<VECTOR>(kViewOrigin).vy = 0;
  at<VECTOR>(kViewOrigin).vz = 0;
  const SceneHeader& h = folded<SceneHeader>(a.header);
  at<s8>(kWinnerRecordToggle) = 1;
  at<s32>(kWinnerPitch) = h.unk14;
  at<s32>(kWinnerTurnSpeed) = h.unk16;
  at<s32>(kWinnerOffsetY) = h.unk18;
  at<s32>(kWinnerOffsetZ) = h.unk1A;
  at<s32>(kWinnerScale) = h.unk1C;
  at<SVECTOR>(kWinnerAngles).vy = static_cast<s16>(h.unk1E);
}

void arena_winner_close_screen() {
  arena_task_yield();  // the frame still drawn with the rig is finished first
  arena_menu_hide_captions();
  model_set_envmap_mapping(1, 1);
  const u32 rig = at<u32>(kWinnerLightRig);
  const LightRig& r = folded<LightRig>(rig);
  for (u32 k = 0; k < 3; k++) heap_free(folded<Node>(r.lights[k]).data);
  const u32 layer = r.layer;
  heap_delay_free(folded<OtPair>(layer).ot[0], kTableFreeDelay);
  heap_free(layer);
  heap_free(rig);
  arena_node_free_tree(at<u32>(kWinnerShadowNode));
  arena_display_set_resolution(320);
  SetGeomScreen(192);
  arena_mode_set_state(kStateLeave);
  at<s32>(kTextWidthScale) = 256;
  at<s32>(kTextQuadCount) = 0;
}

void arena_mode_winner_frame(u32 rig) {
  pad_merge_queued_states();
  turn();
  const u16 pressed = arena_mode_human_pressed();
  if (pressed & kPadRightFace) {
    arena_winner_close_screen();
    return;
  }
  if (pressed & kButtonL2) at<s8>(kWinnerRecordToggle) += 1;
  if (at<s8>(kWinnerRecordToggle) & 1) record_panel();
  arena_menu_draw_overlay(at<u32>(kOrderTable));
  SVECTOR& angles = at<SVECTOR>(kWinnerAngles);
  angles.vx = static_cast<s16>(at<s32>(kWinnerPitch));
  angles.vy = static_cast<s16>(angles.vy + at<s32>(kWinnerTurnSpeed));
  angles.vz = 0;
  MATRIX m;
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  MulMatrix2(kScreenScale, address_of(&m));
  m.t[0] = 0;
  m.t[1] = at<s32>(kWinnerOffsetY);
  m.t[2] = at<s32>(kWinnerOffsetZ);
  draw_model(rig, m);
  draw_shadow(m);
}

}  // extern "C"
