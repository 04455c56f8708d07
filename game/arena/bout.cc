// One processed frame of a bout, in a fixed order: the frame skip, the pose slot, the computer
// control from the settings, shots and hits, pads and pause, the computer side (brains or the
// practice command), the story ending's trigger, the round end and the countdown with their
// banners, the fighters' steps, the story ending's effects, and the poses and frame events. The
// outcome of a round with a winner is the code the field's event script reads.
#include "arena/bout.h"

#include "arena/actor.h"
#include "arena/anchors.h"
#include "arena/brain.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/menus.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/scene_script.h"
#include "arena/separation.h"
#include "arena/task.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena;

namespace {

// Start is ignored until the countdown is down to 19. kBoutRunning goes up at 29, so the counts 28
// to 20 already read the pads but can't be paused by a button.
constexpr s32 kPauseFromCountdown = 19;
constexpr s32 kBannerFrames = 60;
constexpr s32 kRoundBannerFrom = 60, kReadyFrom = 30;
constexpr s32 kPauseMenu = 1, kPracticePauseMenu = 2;
constexpr s32 kStoryShare = 96;
constexpr u8 kLoopingRule = 1;
constexpr u32 kBurnAnim = 10;
constexpr u32 kProgressBits = 49;
constexpr u32 kProgressSkippedBit = 22;
constexpr u32 kEmbers = 3;

Actor& first() { return at<Actor>(kFirstActor); }
Actor& second() { return at<Actor>(kSecondActor); }
// Returns a reference into game memory, so assigning through it writes the global itself. It is
// for 32-bit values only; byte and halfword globals in this code go through at<u8> and at<s16>.
s32& global(u32 address) { return at<s32>(address); }
void banner(const char* text) { arena_text_draw_line_centered(address_of(text)); }

// Only bit 0 of the setting counts. The flag is rebuilt on each processed frame, so a lasting
// change of control must be made in the settings record; a change to the actor's flag alone is
// overwritten.
void set_computer(Actor& a, u8 setting) {
  a.flags = (a.flags & ~kActorComputer) | ((setting & 1u) != 0 ? kActorComputer : 0);
}

// Points both pose and move at the same Pose in the array that starts at unk9CC inside the actor
// itself.
void take_pose_slot(Actor& a, u32 actor, u8 slot) {
  a.pose = a.move = actor + __builtin_offsetof(Actor, unk9CC) + sizeof(Pose) * slot;
}

// The pause a pad state asks for, and the port whose menu it is.
void pause_for(u16 pressed0, u16 pressed1) {
  const s32 kind = global(kMatchKind);
  const bool start = qel_arena_pause_start(pressed0 | pressed1) != 0;
  // A missing controller asks for the pause at any countdown value, without start. Port 1 matters
  // here only in a match of two players.
  const bool wanted = (start && global(kCountdown) <= kPauseFromCountdown) ||
                      pad_get_controller_kind(0) == 0 ||
                      (pad_get_controller_kind(1) == 0 && kind == kMatchPlayers);
  if (!wanted) return;
  // Port 0 wins when both ports ask. A request from port 1 alone is dropped while the second
  // fighter is computer-controlled.
  const bool port0 = qel_arena_pause_start(pressed0) != 0 || pad_get_controller_kind(0) == 0;
  if (!port0 && (second().flags & kActorComputer) != 0) return;
  at<u8>(kMenuPadPort) = port0 ? 0 : 1;
  // Under the special rules no pause menu opens, though the menu's port has already been written.
  if (at<u8>(kBoutSpecialRules) == 0) {
    arena_menu_open_pause(kind == kMatchPractice ? kPracticePauseMenu : kPauseMenu);
  }
}

void read_pads() {
  if (at<u8>(kBoutRunning) == 0) {
    pad_merge_queued_states();
    return;
  }
  // After an overflow the queued states are dropped and neither fighter reads input on this frame.
  if (at<s32>(pad::kQueueOverflowed) != 0) {
    pad_clear_queue();
    return;
  }
  // Several pad states may wait here, since skipped frames don't reach this code. Each one is
  // given to both fighters in turn, so a short press between two processed frames still counts.
  while (pad_dequeue_state() != 0) {
    pause_for(at<u16>(pad::kPort0Pressed), at<u16>(pad::kPort0Pressed + pad::kPortStride));
    arena_actor_read_pad(kFirstActor);
    arena_actor_read_pad(kSecondActor);
    qel_loop_poll();
  }
}

void drive_computer_side() {
  if (at<u8>(kBoutRunning) != 1) return;
  // Match time counts processed frames of a running bout and stops at the limit instead of growing
  // past it.
  if (global(kMatchTime) != kMatchTimeLimit) global(kMatchTime) += 1;
  if (global(kMatchKind) == kMatchPractice) {
    arena_brain_run_practice_command();
    return;
  }
  // Both brains are called whoever controls the fighters; kActorComputer is not tested here.
  arena_brain_update(kFirstActor);
  arena_brain_update(kSecondActor);
}

void start_story_ending() {
  // Each animation rule is two bytes, so the one for animation 10 starts at offset 20. Its second
  // byte names the same animation, which keeps the burn repeating. The rule is written before the
  // guard below, so also on later calls while the scene runs.
  const u32 rule = kAnimRules + 2 * kBurnAnim;
  at<u8>(rule) = kLoopingRule;
  at<u8>(rule + 1) = kBurnAnim;
  if (at<u8>(kBoutSceneRunning) != 0) return;
  arena_scene_start_script(kStoryEndingScript);
  at<u8>(kBoutSceneRunning) = 1;
  // With the bout no longer running, pads, brains and match time stop. Zeroing the two computer
  // settings makes set_computer drop both flags from the next processed frame.
  at<u8>(kBoutRunning) = 0;
  ArenaSettings& s = at<ArenaSettings>(kSettings);
  s.computer_first = s.computer_second = 0;
  global(kSceneEffectPhase) = 0;
  global(kSceneMessageNumber) = 0;
  global(kSceneShownMessageNumber) = 0;
  // The pad field serves as the ember's frame timer. Starting at 1 gives one idle step to 0
  // without a sparkle, and the next step picks a real point, so no sparkle appears at an unset
  // position.
  for (u32 k = 0; k < kEmbers; ++k) at<VECTOR>(kBoutEndEmbers + sizeof(VECTOR) * k).pad = 1;
  first().unkE8 = 0;
  second().unkE8 = 0;
}

void check_story_ending() {
  if (at<u8>(kBoutSpecialRules) == 0) return;
  // The ending needs at least one fighter at or below the share, and then neither fighter in the
  // far quadrant.
  if (arena_brain_is_hp_above_fraction(kFirstActor, kStoryShare) != 0 &&
      arena_brain_is_hp_above_fraction(kSecondActor, kStoryShare) != 0) {
    return;
  }
  if (arena_brain_is_in_far_quadrant(kFirstActor) != 0) return;
  if (arena_brain_is_in_far_quadrant(kSecondActor) != 0) return;
  start_story_ending();
}

// The first fighter has beaten a computer-controlled second fighter.
void mark_progress() {
  GameData& data = at<GameData>(mode::kGameData);
  const u32 m = second().model_id;
  // One bit per model: model 22, for example, sets bit 6 of byte 2. It is stored before the scan
  // below so that the last missing win can complete the set at once.
  data.progress[m >> 3] |= static_cast<u8>(1u << (m & 7));
  for (u32 bit = 0; bit < kProgressBits; ++bit) {
    // Bit 22 is not required, so completion takes the other 48 flags; the first clear one ends the
    // scan.
    if (bit == kProgressSkippedBit) continue;
    if (arena_progress_is_flag_set(static_cast<s32>(bit)) == 0) return;
  }
  data.options |= kOptionsComplete;
  arena_progress_add_unlocked_entry();
}

// Setting kRoundOver sends later calls of check_round_end down the banner branch, so a knock-out
// is scored and recorded only once.
void end_round(s32 winner) {
  at<u8>(kBoutRunning) = 0;
  global(kRoundOver) = 1;
  global(kBoutWinnerSide) = winner;
}

void check_round_end() {
  if (global(kRoundOver) != 0) {
    // The test uses the value before the increment. Counting from 0, the banner stands alone for
    // 61 frames and the state change is requested from the 62nd.
    const s32 n = global(kRoundOverFrames)++;
    const s32 winner = global(kBoutWinnerSide);
    if (n > kBannerFrames)
      arena_mode_set_state(winner == kRoundDrawn ? kStateDecision : kStateReplay);
    banner(winner == kRoundDrawn ? "DRAW GAME" : "KNOCK OUT!!");
    return;
  }
  const bool first_out = (first().flags & kActorKnockedOut) != 0;
  const bool second_out = (second().flags & kActorKnockedOut) != 0;
  // Both fighters out on the same frame is a draw: neither unkF2 rises and no outcome code is
  // written.
  if (first_out && second_out) {
    end_round(kRoundDrawn);
    global(kDrawCount) += 1;
  } else if (first_out) {
    second().unkF2 += 1;
    end_round(1);
    // The menu goes to the winner's port, except that a computer winner leaves it with port 0.
    at<u8>(kMenuPadPort) = (second().flags & kActorComputer) == 0 ? 1 : 0;
    arena_bout_record_outcome(0);
  } else if (second_out) {
    first().unkF2 += 1;
    end_round(0);
    at<u8>(kMenuPadPort) = 0;
    arena_bout_record_outcome(1);
    if ((second().flags & kActorComputer) != 0 && global(kMatchKind) != kMatchComputers) {
      mark_progress();
    }
  }
}

void count_down() {
  const s32 c = global(kCountdown);
  if (c == 0) return;
  const bool practice = global(kMatchKind) == kMatchPractice;
  const bool tutorial = global(kModeState) == kStateTutorial;
  // The count selects the banner: 60 and above the round, 30 to 59 ready, 1 to 29 fight. From 90
  // that gives 31, 30 and 29 frames. A tutorial shows none of them but still counts down and
  // starts the bout.
  if (c >= kReadyFrom) {
    if (!tutorial) {
      if (c >= kRoundBannerFrom) {
        if (practice) {
          banner("PRACTICE");
        } else {
          char line[32];
          const s32 n = global(kMatchNumber);
          // The arguments are passed by address, so the number needs a local of its own.
          libc_sprintf(address_of(line), address_of("ROUND %d"), address_of(&n));
          arena_text_draw_line_centered(address_of(line));
        }
      } else {
        banner(practice ? "START" : "READY");
      }
      if (at<u8>(kBoutRubberBand) != 0) {
        banner("");
        banner(practice ? "RUBBER BAND MODE" : "RUBBER BAND BATTLE");
      }
    }
  } else {
    at<u8>(kBoutRunning) = 1;
    if (!tutorial && !practice) banner("FIGHT!!");
  }
  global(kCountdown) = c - 1;
}

void measure_pair() {
  const Actor& a = first();
  const Actor& b = second();
  // The actor addresses are passed as VECTOR pointers, which requires the position to stay at the
  // very start of Actor.
  global(kBoutPairDistance) = arena_vector_get_distance(kFirstActor, kSecondActor);
  global(kBoutPairFlatDistance) = arena_vector_get_flat_distance(kFirstActor, kSecondActor);
  // The heading points from the second fighter to the first, with 4096 units to a turn: 0 when the
  // first is straight along +z, 1024 along +x.
  global(kBoutPairHeading) = ratan2(a.pos.vx - b.pos.vx, a.pos.vz - b.pos.vz);
}

// Each step is finished for both fighters before the next begins. The push apart must see both
// moved positions, and the models are placed after it so that they show the corrected ones.
void step_fighters() {
  arena_actor_update_status(kFirstActor);
  arena_actor_update_status(kSecondActor);
  console_place_cursor_and_line_start(74, 0);
  arena_actor_update_action(kFirstActor);
  console_place_cursor_and_line_start(106, 0);
  arena_actor_update_action(kSecondActor);
  console_place_cursor_and_line_start(10, 128);
  arena_actor_update_motion(kFirstActor);
  arena_actor_update_motion(kSecondActor);
  arena_actor_apply_velocity(kSecondActor);
  arena_actor_apply_velocity(kFirstActor);
  arena_actors_push_apart();
  arena_actor_place_model(kSecondActor);
  arena_actor_place_model(kFirstActor);
}

// A random part of the first fighter, placed in the world.
void random_part_point(VECTOR& out) {
  const Actor& a = first();
  const Skeleton& skeleton = folded<Skeleton>(folded<Node>(a.node).data);
  // The remainder keeps the index within the part list, whose entries are 4-byte addresses. The
  // part's translation is relative to the fighter, hence the position added below.
  const s32 index = qel_mips_rem(libc_rand(), skeleton.part_count);
  const Node& part = folded<Node>(folded<u32>(skeleton.parts + 4 * static_cast<u32>(index)));
  out.vx = a.pos.vx + part.world.t[0];
  out.vy = a.pos.vy + part.world.t[1];
  out.vz = a.pos.vz + part.world.t[2];
}

// Runs on each frame of phases 2 to 4, setting the animation and heat again every time. About half
// of the frames add two sparkles at one random body point.
void burn() {
  Actor& a = first();
  a.unk4F = 16;
  a.anim = kBurnAnim;
  a.unk52 = 0;
  a.charge = kHeatCeiling;
  a.flags |= kActorHoldMayEnd;
  if ((libc_rand() & 1) == 0) return;
  VECTOR p;
  random_part_point(p);
  arena_effect_spawn_sparkle(address_of(&p), 11);
  arena_effect_spawn_sparkle(address_of(&p), 8);
}

void embers() {
  for (u32 k = 0; k < kEmbers; ++k) {
    VECTOR& ember = at<VECTOR>(kBoutEndEmbers + sizeof(VECTOR) * k);
    const s32 t = ember.pad;
    ember.pad = t - 1;
    if (t == 0) {
      random_part_point(ember);
      // The new life is 8 to 23 frames, and sparkles come on odd values only. A life of 8 draws
      // nothing at first, then sparkles at 7, 5, 3 and 1 before a new point is chosen.
      ember.pad = libc_rand() % 16 + 8;
    }
    if ((ember.pad & 1) != 0) arena_effect_spawn_sparkle(address_of(&ember), 9);
  }
}

void shade(s32 subtract) {
  arena_glow_draw_shade_tile(at<u32>(kOrderTable), at<s16>(kKnockdownFlashLevel), subtract);
}

void story_effects() {
  s32& phase = global(kSceneEffectPhase);
  s16& level = at<s16>(kKnockdownFlashLevel);
  // Phases 11 and 2 are one-frame openings that fall through into 1 and 3. The phase is a
  // reference to the global, and the script runs after this switch, so a phase set there takes
  // effect on the next processed frame.
  switch (phase) {
    case 11:
      arena_sound_play_effect(42);
      arena_sound_play_effect(43);
      arena_sound_play_effect(44);
      phase = 1;
      [[fallthrough]];
    case 1:
      embers();
      break;
    case 2:
      first().hp = 1;
      level = 255;
      phase = 3;
      [[fallthrough]];
    case 3:
      shade(0);
      // The level is drawn first and lowered after, reaching 0 from 255 in 32 frames.
      level = static_cast<s16>(level - 8 > 0 ? level - 8 : 0);
      burn();
      break;
    case 4:
      level = static_cast<s16>(level + 3);
      // Rising by 3 from 0, the level reaches 255 on the 85th frame and passes it on the 86th. The
      // outcome must be written and the buffers cleared before the exit call, because the arena
      // ends there.
      if (level > 255) {
        level = 255;
        at<u8>(kBoutOutcome) = kOutcomeFadedOut;
        arena_display_clear_buffers();
        arena_mode_exit();
      }
      shade(1);
      qel_loop_poll();
      burn();
      break;
    default:
      break;
  }
  arena_scene_run_script();
  // Comparing with the number last shown queues each caption once, not on every frame. Both start
  // at 0, so nothing appears until the number changes.
  if (global(kSceneMessageNumber) != global(kSceneShownMessageNumber)) {
    Window& w = at<Window>(kSceneMessageWindow);
    w.speed = 1;
    window_release_queue_if_idle(kSceneMessageWindow);
    window_queue_message(kSceneMessageWindow,
                         text_get_resource_entry(at<u32>(kCaptionTexts),
                                                 static_cast<u32>(global(kSceneMessageNumber))));
    w.lines = 2;
    w.screen_y = 180;
    global(kSceneShownMessageNumber) = global(kSceneMessageNumber);
  }
  arena_camera_apply_view_mode(global(kCameraViewMode));
  first().state = 0;
}

void record_and_run_events() {
  arena_actor_record_pose_and_animate(kFirstActor);
  arena_actor_record_pose_and_animate(kSecondActor);
  arena_actor_store_pose_flags(kFirstActor);
  arena_actor_store_pose_flags(kSecondActor);
  arena_actor_update_anchors(kFirstActor);
  arena_actor_update_anchors(kSecondActor);
  // Events run only after both fighters' poses, flags and anchors are up to date, and the effects
  // advance after the events.
  arena_frame_event_run(kFirstActor, first().unk998, first().unk99A);
  arena_frame_event_run(kSecondActor, second().unk998, second().unk99A);
  arena_effect_advance_frame();
  if (at<u8>(kBoutRubberBand) != 0) {
    arena_effect_queue_bolt_by_type(kFirstActor + __builtin_offsetof(Actor, core),
                                    kSecondActor + __builtin_offsetof(Actor, core), 19);
  }
}

}  // namespace

extern "C" {

void arena_bout_update() {
  u8& skip = at<u8>(kFrameSkipTimer);
  // A frame_rate of n processes one call in n + 1: with 1, every second call returns here.
  if (skip != 0) {
    skip -= 1;
    return;
  }
  const ArenaSettings& settings = at<ArenaSettings>(kSettings);
  skip = settings.frame_rate;
  const u8 slot = at<u8>(kPoseRingIndex);
  take_pose_slot(first(), kFirstActor, slot);
  take_pose_slot(second(), kSecondActor, slot);
  at<u8>(kPoseRingIndex) = static_cast<u8>(slot + 1);
  set_computer(first(), settings.computer_first);
  set_computer(second(), settings.computer_second);
  arena_actor_update_shots(kFirstActor);
  arena_actor_update_shots(kSecondActor);
  arena_actor_start_frame(kFirstActor);
  arena_actor_start_frame(kSecondActor);
  global(kHitSparkCount) = 0;
  arena_actor_test_hits(kFirstActor);
  arena_actor_test_hits(kSecondActor);
  console_place_cursor_and_line_start(10, 96);
  at<u8>(kBannerTimer) = 0;
  read_pads();
  drive_computer_side();
  // Inputs are cleared after pads and brains have run, so neither can move a fighter once the
  // round is over.
  if (global(kRoundOver) != 0) {
    first().state = 0;
    second().state = 0;
    arena_actor_clear_inputs(kFirstActor);
    arena_actor_clear_inputs(kSecondActor);
  }
  global(kBoutFrameCount) += 1;
  // Sets where the banner lines start, so it must come before the round end and countdown draw
  // theirs.
  arena_text_move_cursor(160, 100);
  check_story_ending();
  check_round_end();
  count_down();
  measure_pair();
  step_fighters();
  if (at<u8>(kBoutSceneRunning) == 1) story_effects();
  record_and_run_events();
}

void arena_bout_record_outcome(s32 first_won) {
  const Actor& f = first();
  u8 code;
  if (first_won != 0) {
    // The higher share is tested first: above 224 gives 2, above 16 gives 1, anything lower 3.
    code = arena_brain_is_hp_above_fraction(kFirstActor, 224) != 0  ? 2
           : arena_brain_is_hp_above_fraction(kFirstActor, 16) != 0 ? 1
                                                                    : 3;
  } else if (f.unk165C == 0) {
    code = f.unk1660 != 0 ? 130 : 136;
  } else {
    const s32 m = f.max_hp;
    const s32 a = f.unk1654, b = f.unk1658;
    // The first match wins, so the order matters. With max_hp 1000 the limits are 690 and 627: a =
    // 500 and b = 200 pass neither alone, but their sum of 700 gives 133. Below all limits, the
    // opponent's remaining health decides.
    const s32 share176 = qel_mips_div(176 * m, 255);
    if (a > share176) {
      code = 131;
    } else if (b > qel_mips_div(160 * m, 255)) {
      code = 132;
    } else if (a + b > share176) {
      code = 133;
    } else if (arena_brain_is_hp_above_fraction(f.opponent, 224) != 0) {
      code = 134;
    } else if (arena_brain_is_hp_above_fraction(f.opponent, 16) != 0) {
      code = 129;
    } else {
      code = 135;
    }
  }
  at<u8>(kBoutOutcome) = code;
}

}  // extern "C"
