// The arena mode's states: a request takes effect at the next frame, while its entry action
// runs at once (the replay's rewind into the pose rings, the winner screen for the side with
// more round wins, the victory scene's positions and camera, the background reset); and the
// frame loop of a round, with the work common to every frame and that of the pause, bout,
// round decision, leaving and demonstration states.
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
#include "hooks/hooks.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"

using namespace arena;

namespace {

// Drives the arena one frame at a time through a state machine whose request sits in kNextState.
// arena_mode_run_frames latches the request into kModeState at the top of a frame, runs that
// state's handler and yields through end_frame, so that the main line can finish the picture.
// arena_mode_set_state stores a request and performs its entry action at once, so a handler may
// find positions or the camera changed in mid-frame. Victory restores four positions that entering
// the replay saved, so the replay has to come first. The loop returns only to begin another round
// or another match cycle.
Actor& first() { return at<Actor>(kFirstActor); }
Actor& second() { return at<Actor>(kSecondActor); }
// Slots 0 and 1 hold the fighters' positions, slots 2 and 3 their homes, first side before second.
VECTOR& saved(u32 k) { return at<VECTOR>(kBoutSavedPositions + sizeof(VECTOR) * k); }

// The replay plays the ring back from where the round began, at most the whole ring.
void rewind_replay() {
  const s32 frames = at<s32>(kBoutFrameCount);
  // A longer round leaves the ring index where it stands and plays 255 frames.
  if (frames > 254) {
    at<s32>(kBoutReplayTimer) = 255;
  } else {
    at<s32>(kBoutReplayTimer) = frames - 2;
    u8& index = at<u8>(kPoseRingIndex);
    // The byte index wraps modulo 256: with index 30 after 100 frames, 30 - 100 gives 186, and the
    // timer becomes 98.
    index = static_cast<u8>(index - frames);
  }
  saved(0) = first().pos;
  saved(1) = second().pos;
  saved(2) = first().home;
  saved(3) = second().home;
  // Only the horizontal place is kept; the height is replaced by 256 in all four copies.
  for (u32 k = 0; k < 4; k++) saved(k).vy = 256;
}

// A tie in round wins goes to the first side.
void open_winner_screen() {
  const bool first_wins = first().unkF2 >= second().unkF2;
  arena_winner_open_screen(first_wins ? kFirstActor : kSecondActor);
}

// Puts both fighters back where rewind_replay saved them, then aims the camera at the winner from
// a random direction. The replay timer is reused here, starting at 150.
void place_victory() {
  at<s32>(kBoutReplayTimer) = 150;
  at<s32>(kModeAnimSpeed) = 256;
  SetGeomScreen(512);
  first().pos = saved(0);
  second().pos = saved(1);
  first().home = saved(2);
  second().home = saved(3);
  static constexpr u32 kSides[2] = {kFirstActor, kSecondActor};
  for (const u32 side : kSides) {
    Actor& a = at<Actor>(side);
    // The frame-start copies must follow the restored positions, or they would still describe
    // where the fighters stood before the scene.
    a.start_home = a.home;
    a.start = a.pos;
  }
  const u32 winner = at<s32>(kBoutWinnerSide) == 0 ? kFirstActor : kSecondActor;
  const Actor& w = at<Actor>(winner);
  // Angle, heights and distance come from the winner's own header, so the framing can differ from
  // one fighter to another.
  const SceneHeader& h = folded<SceneHeader>(w.header);
  at<s32>(kVictoryAngle) = h.unk24;
  at<s32>(kVictoryHeight) = h.unk26;
  at<s32>(kVictoryFocusHeight) = h.unk28;
  at<s32>(kVictoryDistance) = h.unk2A;
  SetGeomScreen(512);
  const s32 r = libc_rand();
  VECTOR& focus = at<VECTOR>(kCameraFocus);
  VECTOR& eye = at<VECTOR>(kCameraPosition);
  focus.vx = w.pos.vx;
  focus.vy = w.pos.vy;
  focus.vz = w.pos.vz;
  const s32 distance = at<s32>(kVictoryDistance);
  // Y grows downward, so subtracting raises the eye: a focus at 0 with height 200 puts it at
  // -1224.
  eye.vy = focus.vy - at<s32>(kVictoryHeight) - 1024;
  // Sine and cosine are 4.12 fractions, so the shift restores world units: distance 500 with a
  // sine of 4096 moves the eye 2000 sideways.
  eye.vx = focus.vx + ((gpu_get_sin(r) * distance * 4) >> 12);
  eye.vz = focus.vz + ((gpu_get_cos(r) * distance * 4) >> 12);
}

ArenaSettings& settings() { return at<ArenaSettings>(kSettings); }
u32 scene_layer(u32 rig) { return folded<u32>(rig + kSceneLayer); }
// Gives the address of one word in the order table of the buffer now being drawn; the layer keeps
// one table per buffer.
u32 layer_table(u32 rig, u32 entry) {
  const OtPair& layer = folded<OtPair>(scene_layer(rig));
  return layer.ot[at<u8>(kBufferIndex)] + 4 * entry;
}

// Lowers the fade by 4 a frame. From 128 it draws 31 times and finishes on the 32nd call, where
// tempo and animation speed return to 256 and the buffers are freed. Later calls leave at the zero
// test, so the buffers are not freed again.
void glow_in() {
  s16& level = at<s16>(kFadeLevel);
  if (level == 0) {
    at<s32>(kGlowInVblank) = 0;
    return;
  }
  level = static_cast<s16>(level - 4);
  // A level that is not a multiple of 4 would step past zero, as 2 does to -2, so it is clamped.
  if (level <= 0) {
    level = 0;
    at<s32>(kGlowInVblank) = 0;
    sound_set_seq_tempo(static_cast<u32>(at<s32>(kMusicSeq)), 256, 0);
    at<s32>(kModeAnimSpeed) = 256;
    arena_glow_free_buffers();
  } else {
    arena_glow_draw(at<u32>(kOrderTable), level, 1);
  }
}

// The bout is not updated here, so it stands still while the menu runs over it. The vsync mode of
// 2 set at the frame's start is replaced by 0.
void paused_frame(u32 rig) {
  arena_menu_update();
  arena_display_start_layer(scene_layer(rig));
  arena_menu_draw_overlay(layer_table(rig, 1));
  arena_display_link_layer(scene_layer(rig));
  arena_hud_link_overlay_tpage();
  at<s16>(kVsyncMode) = 0;
}

void bout_frame(u32 rig) {
  arena_bout_update();
  SetGeomScreen(192);
  // If the update has just requested another state, its entry action may already have placed the
  // camera, as victory does; framing the fighters now would overwrite that.
  if (at<s32>(kNextState) == kStateRunning) arena_camera_frame_actors_for_bout();
  arena_view_draw_arena(rig);
}

// The demonstration's picture: the fighters over a dimmed copy of the last frame.
void demonstration_picture(u32 rig) {
  const u32 layer = scene_layer(rig);
  arena_display_start_layer(layer);
  arena_node_aim_rig_camera(rig);
  arena_text_drop_quads();
  const Node& camera = folded<Node>(folded<u32>(rig + 4));
  // One copy of the camera's view serves both fighters' objects and the geometry registers loaded
  // further down.
  MATRIX view = camera.view;
  const u32 objects[2] = {at<Actor>(kFirstActor).object, at<Actor>(kSecondActor).object};
  for (const u32 object : objects) folded<Node>(object).view = view;
  at<s32>(kColorOverridesOn) = 0;
  const u32 light = folded<Node>(folded<u32>(rig + 8)).data;
  for (u32 k = 0; k < 3; k++) folded<s16>(light + 12 + 2 * k) = 2048;
  model_set_light(0, light);
  qel_gte_SetBackColor(at<s32>(kViewBackColor[0]), at<s32>(kViewBackColor[1]),
                       at<s32>(kViewBackColor[2]));
  const u32 sides[2] = {kFirstActor, kSecondActor};
  for (const u32 side : sides) {
    arena_view_light_actor(rig, side);
    arena_node_draw_tree(at<Actor>(side).node);
  }
  qel_gte_SetRotMatrix(address_of(&view));
  qel_gte_SetTransMatrix(address_of(&view));
  const u32 table = layer_table(rig, 0);
  arena_effect_emit_hit_sparks(table, address_of(&camera.view));
  arena_copy_words(kScratchOrigin, kViewOrigin, 16);
  arena_effect_draw_lines(table);
  arena_display_link_layer(layer);
  arena_hud_link_overlay_tpage();
  const u32 b = at<u8>(kBufferIndex);
  const u32 ot = at<u32>(kOrderTable);
  // AddPrim links at the head of the entry, so the last one added is drawn first. Each texture
  // page is therefore added after the sprites that need it, and b picks the current buffer's own
  // packets.
  AddPrim(ot, kBackdropSprites + sizeof(SPRT) * (4 + b));
  AddPrim(ot, kBackdropTpages + sizeof(DR_TPAGE) * (2 + b));
  AddPrim(ot, kBackdropSprites + sizeof(SPRT) * (2 + b));
  AddPrim(ot, kBackdropSprites + sizeof(SPRT) * b);
  AddPrim(ot, kBackdropTpages + sizeof(DR_TPAGE) * b);
}

// Returns whether the first pad ended the demonstration.
bool demonstration_frame(u32 rig) {
  pad_merge_queued_states();
  if (at<u16>(pad::kPort0Pressed) != 0) {
    // Clearing the press keeps the menus that follow from taking the same button as a choice.
    at<u16>(pad::kPort0Pressed) = 0;
    at<u16>(pad::kPort0Repeated) = 0;
    settings().computer_second = 0;
    settings().computer_first = 0;
    at<u8>(kDriverFlags) |= kDriverScreenTile;
    at<s16>(kVsyncMode) = 0;
    arena_menu_reset_background();
    // The caller returns without reaching end_frame, so this frame has to be yielded here.
    arena_task_yield();
    qel_loop_poll();
    return true;
  }
  arena_bout_update();
  SetGeomScreen(192);
  arena_camera_frame_actors_for_bout();
  demonstration_picture(rig);
  return false;
}

// NextRound and Leave make the frame loop return to its caller; Winner keeps it running in the
// winner state.
enum class Decision { NextRound, Leave, Winner, None };

// Zero rounds to win means the match never ends here. Otherwise the first side is checked first,
// and the count must equal the target exactly: with a target of 2 and wins of 1 and 2, the second
// side decides, giving Leave if the computer plays it and Winner if not.
Decision decide_round() {
  const s32 n = settings().rounds_to_win;
  if (n == 0) return Decision::NextRound;
  const bool computer[2] = {settings().computer_first != 0, settings().computer_second != 0};
  const s32 wins[2] = {at<Actor>(kFirstActor).unkF2, at<Actor>(kSecondActor).unkF2};
  for (u32 side = 0; side < 2; side++) {
    if (wins[side] == n) return computer[side] ? Decision::Leave : Decision::Winner;
  }
  return Decision::NextRound;
}

// Leaving the match cycle: an arranged match ends the arena mode.
s32 leave_cycle() {
  // Start byte 0 marks the arranged match; with another value the caller simply gets a new cycle.
  if (at<u8>(kStartByte) == 0) arena_mode_exit();
  arena_menu_reset_background();
  qel_loop_poll();
  return kFramesNewCycle;
}

// The counter's bit 2 makes the marker blink: hidden for values 0 to 3, shown for 4 to 7. The
// packet belongs to the current draw buffer, and its page is added last so that it takes effect
// before the sprite.
void tutorial_marker() {
  if (at<u8>(kMarkerShown) == 0 || (at<u32>(kFrameCounter) & 4) == 0) return;
  const u32 sprite = address_of(&folded<ArenaDisplayBuffer>(at<u32>(kDrawBuffer)).marker[0]);
  folded<s16>(sprite + 8) = static_cast<s16>(at<s32>(kMarkerX));
  folded<s16>(sprite + 10) = static_cast<s16>(at<s32>(kMarkerY));
  AddPrim(at<u32>(kOrderTable), sprite);
  AddPrim(at<u32>(kOrderTable), kMarkerTpages + sizeof(DR_TPAGE) * at<u8>(kBufferIndex));
}

// The tutorial's menu of lessons: the cursor wraps over its eight lines.
void tutorial_choice() {
  const u16 repeated = at<u16>(pad::kPort0Repeated);
  s8& cursor = at<s8>(kChoiceCursor);
  if (repeated & kPadUp) {
    arena_sound_play_effect(30);
    cursor = static_cast<s8>(cursor - 1);
  }
  if (repeated & kPadDown) {
    arena_sound_play_effect(30);
    cursor = static_cast<s8>(cursor + 1);
  }
  // The wrap has to come before the cursor is cast to unsigned for the highlight, where -1 would
  // become a huge line number.
  if (cursor > 7) cursor = 0;
  if (cursor < 0) cursor = 7;
  window_set_color(kChoiceWindow, (at<u32>(kFrameCounter) * 7) & 0x3F, 192, 16);
  window_highlight_line(kChoiceWindow, static_cast<u32>(cursor));
  if (at<u16>(pad::kPort0Pressed) & kPadRightFace) {
    arena_sound_play_effect(33);
    // Lessons are scenes 1 to 8; scene 0 is the one entered when a script runs out.
    arena_scene_enter(cursor + 1);
    window_reset(kSceneMessageWindow);
  }
}

// Queues a message only when its number changes, since resetting the window every frame would
// restart its text. The task's set-up leaves the shown number at -1, so message 0 counts as new at
// first.
void tutorial_message() {
  const s32 number = at<s32>(kSceneMessageNumber);
  if (number == at<s32>(kSceneShownMessageNumber)) return;
  at<u8>(kSceneMessageWindow + kWindowRevealByte) = 3;
  window_reset(kSceneMessageWindow);
  window_queue_message(kSceneMessageWindow,
                       text_get_resource_entry(at<u32>(kCaptionTexts), static_cast<u32>(number)));
  at<s32>(kSceneShownMessageNumber) = number;
}

// The yield returns control to arena_mode_main, which finishes this frame and starts the next
// before resuming the task.
void end_frame() {
  console_place_cursor_and_line_start(158, 0);
  console_set_color(255, 0);
  arena_task_yield();
  qel_loop_poll();
}

}  // namespace

extern "C" {

void arena_mode_tutorial_frame(u32 rig) {
  tutorial_marker();
  pad_merge_queued_states();
  if (at<u8>(kChoiceOpen) != 0) tutorial_choice();
  // A zero byte at the script's position marks its end, and scene 0 must be entered before the
  // script is run again.
  if (folded<u8>(at<u32>(kScriptPc)) == 0) arena_scene_enter(0);
  arena_scene_run_script();
  at<s32>(kMarkerX) += arena_camera_ease_step(at<s32>(kMarkerTargetX), at<s32>(kMarkerX), 4);
  at<s32>(kMarkerY) += arena_camera_ease_step(at<s32>(kMarkerTargetY), at<s32>(kMarkerY), 4);
  // The flag is read afresh, as a pick or the script may have changed it since the cursor was
  // handled.
  if (at<u8>(kChoiceOpen) != 0)
    window_draw_frame(kChoiceWindow, at<u32>(kOrderTable), at<u8>(kBufferIndex));
  tutorial_message();
  arena_bout_update();
  arena_camera_apply_view_mode(at<s32>(kCameraViewMode));
  SetGeomScreen(192);
  arena_view_draw_arena(rig);
}

s32 arena_mode_run_frames(u32 rig) {
  for (;;) {
    console_set_color(0, 0);
    at<s16>(kVsyncMode) = 2;
    at<s32>(kNarrowFan) = 0;
    const s32 state = at<s32>(kNextState);
    // Latching the state keeps one handler for the whole frame, even if that handler requests
    // another.
    at<s32>(kModeState) = state;
    glow_in();
    window_draw_frame(kSceneMessageWindow, at<u32>(kOrderTable), at<u8>(kBufferIndex));
    switch (state) {
      case kStatePaused:
        paused_frame(rig);
        break;
      case kStateRunning:
        bout_frame(rig);
        break;
      case kStateDecision:
        switch (decide_round()) {
          case Decision::Leave:
            qel_loop_poll();
            return leave_cycle();
          case Decision::Winner:
            // The winner screen opens at once, but its first frame runs on the next pass of the
            // loop.
            arena_mode_set_state(kStateWinner);
            break;
          default:
            arena_mode_set_state(kStateRunning);
            qel_loop_poll();
            return kFramesNextRound;
        }
        break;
      case kStateLeave:
        return leave_cycle();
      case kStateReplay:
        arena_mode_replay_frame(rig);
        break;
      case kStateDemonstration:
        if (demonstration_frame(rig)) return kFramesNewCycle;
        break;
      case kStateWinner:
        arena_mode_winner_frame(rig);
        break;
      case kStateTutorial:
        arena_mode_tutorial_frame(rig);
        // Leaving is noticed in the same frame, so the picture just built is yielded before the
        // cycle ends.
        if (at<s32>(kNextState) == kStateLeave) {
          at<s16>(kVsyncMode) = 0;
          arena_task_yield();
          return leave_cycle();
        }
        break;
      case kStateVictory:
        arena_mode_victory_frame(rig);
        break;
      default:
        break;
    }
    end_frame();
  }
}

// Requesting the same state twice repeats its entry action; a second replay request would move the
// ring index back again.
void arena_mode_set_state(s32 state) {
  at<s32>(kNextState) = state;
  switch (static_cast<u32>(state)) {
    case kStateLeave:
      arena_menu_reset_background();
      break;
    case kStateReplay:
      rewind_replay();
      break;
    case kStateWinner:
      open_winner_screen();
      break;
    case kStateVictory:
      place_victory();
      break;
    default:
      break;
  }
}

}  // extern "C"
