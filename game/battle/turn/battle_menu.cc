// The per-turn battle menu task: opened once an action is chosen, updated by the battle frame
// once a frame, it walks the actor to its target, plays the action's area events, waits for the
// action's tasks, walks the actor home and ends the turn.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle;

// Runs one combatant's turn as a small state machine held in a single heap block, which
// kCurrentMenu points to from battle_menu_open_turn until battle_menu_close. When a sprite
// finishes, battle_menu_mark_sprite_done records the state it finished in; the next
// battle_menu_update first reacts to that record and then runs the current state. Events are taken
// from the area event list by kAreaEventIndex, and spriteDone holds the next one back until the
// last has been played. An end event sends the actor home, after which end_action frees the block
// and only then passes the turn to the next slot.
constexpr u32 kDebugStopSecondMenu = 1;
constexpr u32 kWaveBankGroup = 44, kWaveBankFile = 7;
constexpr u32 kGearOpenScript = 26, kGearEventScript = 2, kGearCancelScript = 31;
constexpr s32 kPoseKept = 19, kPoseChild = 18;
constexpr s32 kAnimationWalk = 4, kAnimationLeave = 5, kAnimationRevive = 27;
constexpr u8 kReviveCode = 7;
// Event types below 243 are action codes for the sprite to play; from 243 up they are controls,
// told apart by the switch in play_area_event.
constexpr u8 kFirstControl = 243;
constexpr u32 kMostPlainCommand = 15;
constexpr s32 kSingleActionFirst = 16;
constexpr u8 kPoseBeforeSplit = 28, kPoseAfterSplit = 17;
constexpr s16 kBesideGap = 80;
constexpr u32 kDoubleStep = 0x40;
constexpr u32 kIdleFrameBits = 0x30000000;
constexpr u32 kLookTaken = 1u << 30;
constexpr u32 kRendererBlock = 44, kRendererBlockCopy = 48;
constexpr u32 kSequencerCode = 8, kSequencerLook = 14;
constexpr u32 kSpriteCommandWord = 80;
constexpr u32 kUiGearChainShown = 168, kUiMemberMenu = 199;
constexpr u8 kSlotStateInMenu = 2, kSlotStateIdle = 1;
constexpr s32 kFullVolume = 127, kFadeTicks = 80;

// Looks the block up afresh on each call. A reference taken from it dangles once battle_menu_close
// has run, so copy out whatever is needed later.
BattleMenu& menu() { return folded<BattleMenu>(at<u32>(kCurrentMenu)); }
Sprite& sprite_of(u32 sprite) { return folded<Sprite>(sprite); }
// The number of the running animation is the top byte of motion: 0x1B000000 gives 27,
// kAnimationRevive.
u8 animation_playing(u32 sprite) { return static_cast<u8>(sprite_of(sprite).motion >> 24); }
u32 slot_bit(u32 slot) { return battle_get_slot_bit(static_cast<u8>(slot)); }
s32 low_byte(s32 v) { return v & 0xFF; }

void mark_done_on_completion(u32 sprite) {
  sprite_set_completion_callback(sprite, kMenuMarkSpriteDoneCode);
}
// The idle animation is a signed byte kept in the sprite itself, so 0xFF starts animation -1.
// Event 252 overwrites that byte and so changes which idle is used from then on.
void start_idle(u32 sprite) {
  sprite_start_animation(sprite, static_cast<s8>(folded<u8>(sprite + 176)));
}

// The action's tasks are those linked since the menu opened; the total popup stays.
bool action_tasks_gone() {
  // With the popup up, a count of 1 means the action is over and 2 means one of its tasks still
  // runs; without it the count must reach 0.
  const s32 left = at<u32>(hud::kCurrentTotalPopup) != 0 ? 1 : 0;
  return at<s32>(task::kActiveMainCount) == left;
}

// A sprite on its home point: the home read unsigned, the sprite signed, so a negative home
// never matches.
bool at_home(const Sprite& s, const BattleSlot& home) {
  return static_cast<s32>(s.x >> 16) == static_cast<s32>(static_cast<u16>(home.x)) &&
         static_cast<s32>(s.z >> 16) == static_cast<s32>(static_cast<u16>(home.z));
}

// Loads the bank at most once while the flag stays set; end_action clears the flag, so a later
// turn loads it again. The heap block is only a staging buffer between the disc and the sound
// transfer.
void load_wave_bank_7() {
  if (at<u8>(kWaveBank7Loaded) != 0) return;
  battle_wait_for_disc();
  cd_select_directory(kWaveBankGroup, 0);
  const u32 size = cd_get_aligned_file_size(kWaveBankFile);
  const u32 block = heap_alloc(size, 0);
  cd_read_file(kWaveBankFile, block, 0, 128);
  // The read has to be complete before the block is handed to the sound code.
  battle_wait_for_disc();
  battle_release_wave_bank();
  at<u32>(kTransferredWaveBank) = sound_load_wave_bank(block);
  // Battle frames keep running while the transfer drains, and the block may be freed only after
  // that, since it is the source of the transfer.
  while (sound_sync_transfer(0) != 0) {
    battle_run_frame();
    qel_loop_poll();
  }
  heap_free(block);
  at<u8>(kWaveBank7Loaded) = 1;
}

// Combo framing: both sprites step double, face each other, and the actor's walk target lies
// beside its partner, on the side it comes from (or away from the partner's home).
void frame_combo(u32 sprite, u32 partner) {
  Sprite& s = sprite_of(sprite);
  Sprite& p = sprite_of(partner);
  // The double-step bit stays set on both sprites for the rest of the turn; end_action clears it
  // from every slot's sprite.
  s.motion |= kDoubleStep;
  p.motion |= kDoubleStep;
  battle_sprites_face_each_other(sprite, partner);
  const u16 mask = static_cast<u16>(slot_bit(sprite_slot(sprite)) | slot_bit(sprite_slot(partner)));
  battle_camera_frame_slots(mask);
  const BattleSlot& home = slot_record(sprite_slot(partner));
  const s32 px = p.x >> 16, sx = s.x >> 16;
  bool left;
  if (at_home(p, home)) {
    // With the partner at home at x 200 and the actor at 120, the actor comes from the left and
    // its target is 200 - 80 = 120; from 300 it would be 280.
    left = sx < px;
  } else {
    left = px < static_cast<s32>(static_cast<u16>(home.x));
  }
  s.target_x = static_cast<s16>(left ? px - kBesideGap : px + kBesideGap);
  s.target_z = static_cast<s16>(p.z >> 16);
  s.target_y = 0;
  battle_camera_frame_slots(mask);
  BattleCamera& c = camera();
  at<SVECTOR>(kCameraViewEye) = c.eye;
  at<SVECTOR>(kCameraViewTarget) = c.target;
  battle_sprites_face_each_other(sprite, partner);
}

// Codes above 15 are single actions, numbered from the slot's class base; below the class's
// split they play the first of the two waiting poses. A class past the tables has neither.
void play_single_action(u32 sprite, u8 code) {
  const u32 k = slot_record(sprite_slot(sprite)).field2;
  const s32 base = k < kSlotCount ? at<s16>(kSingleActionBaseTable + 2 * k) : 0;
  const s32 split = k < kSlotCount ? at<s16>(kSingleActionSplitTable + 2 * k) : 0;
  // Code 16 is the first single action, so code 18 in a class with base 40 is number 42. That
  // number is compared with the split and is also the one loaded.
  const s32 n = code + base - kSingleActionFirst;
  u8* motion = &folded<u8>(sprite + 175);
  *motion = n < split ? kPoseBeforeSplit : kPoseAfterSplit;
  battle_single_action_load_during_motion(static_cast<u32>(n), sprite);
  battle_request_single_action_start(sprite);
}

// Plays one action code by one of three routes: directly for a cell-directory image, from the
// command file for codes 0 to 15, or as a single action above that. The completion callback is
// registered before any of them starts.
void play_action_code(BattleMenu& m, u32 sprite, const BattleEvent& e, u8 code) {
  at<u16>(kGearSoundPlayedSlots) = 0;
  battle_single_action_set_actor(sprite);
  mark_done_on_completion(sprite);
  const Sprite& s = sprite_of(sprite);
  const u32 partner = s.partner;
  const u32 partner_slot = partner != 0 ? sprite_slot(partner) : 0;
  if (s.sequencer != 0) folded<u32>(s.sequencer + kSequencerCode) = e.codes[partner_slot];
  if (sprite_is_cell_directory(folded<u32>(s.image)) != 0) {
    sprite_start_animation(sprite, code);
    battle_camera_frame_slots(
        static_cast<u16>(slot_bit(partner_slot) | slot_bit(sprite_slot(sprite))));
  } else if (code <= kMostPlainCommand) {
    const u32 file = at<u32>(kCommandFile);
    // The command file is started on the first plain command that finds it loaded. The disc wait
    // comes first because the file may still be on its way in.
    if (at<u8>(kCommandFileStarted) == 0 && file != 0) {
      battle_wait_for_disc();
      folded<u32>(sprite + kSpriteCommandWord) = battle_start_command_file_once();
      sprite_set_alternate_resource(sprite, file);
    }
    // The turn's own actor gets the complement of the code, which is negative even for 0: code 0
    // becomes -1 and code 3 becomes -4. Any other sprite gets the code unchanged.
    const bool own = static_cast<s32>(sprite_slot(sprite)) == m.turnSlot;
    sprite_start_animation(sprite, own ? ~static_cast<s32>(code) : code);
  } else {
    play_single_action(sprite, code);
  }
  // Clearing spriteDone and stepping the index belong together: play_area_event returns at its top
  // until a completion arrives, and then finds the following event.
  m.spriteDone = 0;
  at<s32>(kAreaEventIndex) += 1;
}

void return_home(BattleMenu& m) {
  m.spriteDone = 0;
  const u32 sprite = qel_adapt_battle_menu_set_acting_slot(static_cast<u32>(m.turnSlot));
  battle_face_first_target(sprite);
  mark_done_on_completion(sprite);
  // The state must be set before the check below, because battle_menu_mark_sprite_done records the
  // current state, and the homecoming is handled only if that is kMenuHome.
  battle_menu_set_state(kMenuHome);
  Sprite& s = sprite_of(sprite);
  const BattleSlot& home = slot_record(static_cast<u32>(m.slot) % kSlotCount);
  if (at_home(s, home)) {
    // No walk means no animation to report its end, so the completion is reported by hand and
    // takes the same path as a real walk.
    battle_menu_mark_sprite_done();
    return;
  }
  s.target_x = home.x;
  s.target_z = home.z;
  s.target_y = 0;
  sprite_start_animation(sprite, kAnimationWalk);
}

void take_look(u32 sprite, const BattleEvent& e) {
  const u32 src = area().sprites[e.parameter % kSlotCount];
  Sprite& s = sprite_of(sprite);
  const Sprite& from = sprite_of(src);
  s.image = from.image;
  if (s.sequencer != 0 && from.sequencer != 0) {
    folded<u32>(s.sequencer + kSequencerLook) = folded<u32>(from.sequencer + kSequencerLook);
  }
  s.render |= kLookTaken;
  // The image is shared, but the renderer's block is owned by each sprite, so a new one is needed;
  // without a renderer on both sides there is nothing to replace.
  if (s.renderer == 0 || from.renderer == 0) return;
  const u32 old = folded<u32>(s.renderer + kRendererBlock);
  if (old != 0) heap_free(old);
  const s32 size = heap_get_block_size(folded<u32>(from.renderer + kRendererBlock));
  const u32 block = heap_alloc(static_cast<u32>(size), 0);
  // Both words hold the same block, so it must be freed through one of them only.
  folded<u32>(s.renderer + kRendererBlock) = block;
  folded<u32>(s.renderer + kRendererBlockCopy) = block;
}

// State 4: the next area event, once the sprite has done what it was told.
void play_area_event(BattleMenu& m) {
  if (m.spriteDone != 1) return;
  const u32 index = static_cast<u32>(at<s32>(kAreaEventIndex));
  // A negative index turns into a huge unsigned value, so this one comparison rejects both ends of
  // the range.
  if (index >= kEventCount) return;
  const BattleEvent& e = event(index);
  const u32 sprite = qel_adapt_battle_menu_set_acting_slot(e.actor);
  battle_face_first_target(sprite);
  if (at<u8>(kActingWithPartner) != 0) frame_combo(sprite, sprite_of(sprite).partner);
  battle_upload_requested_images();
  s16& delay = at<s16>(kAreaEventDelayTimer);
  // A delay of 3 makes three updates return here and the event plays on the fourth. The combo
  // framing above is repeated on each of those updates.
  if (delay != 0) {
    delay -= 1;
    return;
  }
  const u8 type = e.type;
  if (type < kFirstControl) {
    play_action_code(m, sprite, e, type);
    return;
  }
  switch (type) {
    case 249:
      sprite_start_animation(sprite, kAnimationLeave);
      battle_camera_start_move(0);
      return;
    case 251:
      m.spriteDone = 1;
      take_look(sprite, e);
      break;
    case 252:
      m.spriteDone = 1;
      folded<u8>(sprite + 176) = static_cast<u8>(e.parameter);
      break;
    // Parameter 0, which attack() sets on its approach event, starts a walk and holds the list
    // until it completes; any other value passes straight on to the next event.
    case 253:
      m.spriteDone = 1;
      if (e.parameter == 0) {
        m.spriteDone = 0;
        battle_walk_next_path_point(sprite);
        mark_done_on_completion(sprite);
      }
      break;
    case kEndEvent:
      return_home(m);
      return;
    // An empty entry does not advance the index, so the menu keeps looking at it each update until
    // an event is written there. If slots have been knocked down meanwhile, the actor goes home
    // instead.
    case kNoEvent:
      m.spriteDone = 1;
      if (battle_knock_down_slots() != 0) {
        return_home(m);
        return;
      }
      if ((sprite_of(sprite).frame_bits & kIdleFrameBits) == 0 &&
          slot_record(sprite_slot(sprite)).hidden == 0) {
        start_idle(sprite);
      }
      return;
    default:  // 243 to 248 and 250
      battle_area_event_run_control(sprite, type);
      break;
  }
  // Reached only by the cases that break; those that return leave the index where it is.
  at<s32>(kAreaEventIndex) += 1;
}

// Acts on the state that was current when the sprite finished, which may differ from m.state by
// now. Zero means nothing is pending.
void dispatch_completion(BattleMenu& m) {
  const u8 done = m.doneState;
  if (done == 0) return;
  const u32 sprite = m.sprite;
  switch (done) {
    case kMenuBesideTarget:
      battle_sprite_arrive_at_target(sprite, sprite_of(sprite).partner);
      break;
    case kMenuWalking:
      battle_walk_beside_target(sprite, sprite_of(sprite).partner);
      break;
    case kMenuHome:
      if (slot_record(sprite_slot(sprite)).hidden == 0) start_idle(sprite);
      battle_slot_sprite_face_side(static_cast<u8>(m.slot));
      // run_state follows in the same update, so end_action gets its first try at once.
      battle_menu_set_state(kMenuEnd);
      break;
    case kMenuEvents: {
      const u32 t = at<u32>(kAreaEventTargetSprites);
      // play_action_code has already stepped the index, so the event just finished is one behind:
      // index 3 means event 2.
      const s32 played = at<s32>(kAreaEventIndex) - 1;
      if (t == 0 || played < 0 || played >= static_cast<s32>(kEventCount)) break;
      const u32 s = sprite_slot(t);
      // The revival is played only for a party member on foot whose own code in that event is 7.
      if (!is_party_slot(s) || slot_record(s).gear != 0) break;
      if (event(static_cast<u32>(played)).codes[s] != kReviveCode) break;
      battle_single_action_set_actor(t);
      sprite_start_animation(t, kAnimationRevive);
      // Waits in place by running battle frames; a nested battle_menu_update returns at once
      // because of its running flag.
      while (animation_playing(t) == kAnimationRevive) {
        battle_run_frame();
        qel_loop_poll();
      }
      break;
    }
    default:
      break;
  }
  m.doneState = 0;
}

// Ends a walk when the distance to the target starts to grow, so the sprite need not land exactly
// on it. With distances 12, 4, 7 the third call ends the walk. walkDistance must start no smaller
// than the first distance measured, or the walk ends at once.
void walk_check(BattleMenu& m) {
  const Sprite& s = sprite_of(m.sprite);
  // Packs z above x: x 5 and z 2 give 0x00020005. The cast to u16 keeps a negative x from spilling
  // into the z half.
  const s32 here = static_cast<s32>(static_cast<u32>(static_cast<u16>(s.z >> 16)) << 16 |
                                    static_cast<u16>(s.x >> 16));
  const s32 there = static_cast<s32>(static_cast<u32>(static_cast<u16>(s.target_z)) << 16 |
                                     static_cast<u16>(s.target_x));
  const s32 d = battle_get_ground_distance(here, there);
  if (m.walkDistance < d) {
    if (m.state == kMenuBesideTarget) {
      battle_sprite_arrive_at_target(m.sprite, m.target);
    } else {
      battle_walk_beside_target(m.sprite, m.target);
    }
    return;
  }
  m.walkDistance = d;
}

void end_action(BattleMenu& m) {
  // While tasks remain the state stays kMenuEnd, so this is tried again on the next update.
  if (!action_tasks_gone()) return;
  at<u8>(kSpriteScriptFinished) = 0;
  at<s16>(kActingSpriteCommandMotion) = 0;
  at<u8>(kWaveBank7Loaded) = 0;
  TurnState& t = turn_state();
  // This also ends the wait loop in battle_run_automatic_action.
  t.actionFinished = 1;
  // The member menu's blocks are released only after a turn played through the command menu; an
  // automatic action keeps its flag at 1 until its wait is over.
  if (is_party_slot(t.actorSlot) && at<u8>(kAutoActionRunning) == 0) {
    battle_command_menu_release_module_block();
    battle_command_menu_release_file3_block();
    battle_leave_member_menu(t.actorSlot);
    battle_ammo_window_release(t.actorSlot);
  }
  _sync();
  // Copied out because battle_menu_close frees the block before the slot is used.
  const s32 next = m.nextTurnSlot;
  if (m.sprite != 0) sprite_set_completion_callback(m.sprite, 0);
  battle_knock_down_slots();
  while (!action_tasks_gone()) {
    battle_run_frame();
    qel_loop_poll();
  }
  battle_wait_sprites_settled();
  battle_stop_reads_finish_loads();
  battle_camera_set_resume_mode(1);
  battle_total_popup_hide();
  battle_upload_requested_images();
  battle_restart_party_gears();
  at<u8>(battle_camera::kSkipGearHeights) = 0;
  battle_camera_set_framing_pitch();
  // The menu has to be closed before the turn passes on, since battle_menu_open_turn refuses to
  // open while another menu exists.
  battle_menu_close();
  battle_end_turn_and_preload_slot(next);
  if (at<u8>(kMusicFadeBackPending) != 0) {
    sound_set_seq_fade(at<u32>(kMusicSeq), kFullVolume, kFadeTicks);
    at<u8>(kMusicFadeBackPending) = 0;
  }
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (const u32 sprite = area().sprites[s]) sprite_of(sprite).motion &= ~kDoubleStep;
    qel_loop_poll();
  }
}

// Takes up a pending request before anything else in the update. The request is cleared first, so
// each one is tried once. If the start returns nonzero, the sprite's completion callback marks the
// end; otherwise the sprite takes a pose and the menu waits for the action's tasks instead.
void start_requested_single_action(BattleMenu& m) {
  s32& request = at<s32>(kSingleActionStartRequest);
  if (request == 0) return;
  request = 0;
  if (battle_single_action_start() != 0) {
    mark_done_on_completion(m.sprite);
    return;
  }
  u8& keeps = at<u8>(kSingleActionKeepsPose13);
  if (is_party_slot(sprite_slot(m.sprite))) {
    sprite_start_animation(m.sprite, keeps != 0 ? kPoseKept : kPoseChild);
    keeps = 0;
  }
  // Waiting on tasks replaces the completion callback here; kMenuActionTasks sets spriteDone
  // itself when they are gone and returns to the events.
  if (sprite_of(m.sprite).animations != 0) battle_menu_set_state(kMenuActionTasks);
}

void run_state(BattleMenu& m) {
  switch (m.state) {
    case kMenuBesideTarget:
    case kMenuWalking:
      walk_check(m);
      break;
    case kMenuEvents:
      play_area_event(m);
      break;
    case kMenuActionTasks:
      if (!action_tasks_gone()) break;
      battle_menu_set_state(kMenuEvents);
      m.spriteDone = 1;
      battle_upload_requested_images();
      break;
    case kMenuGearScript: {
      const u8 mode = at<u8>(kGearRestartMode);
      if (mode == 0 || !action_tasks_gone() || at<u8>(kSpriteScriptFinished) == 0) break;
      // The step added here is consumed at the start of the next update, ahead of completions and
      // the state.
      if (mode == 1) m.gearSteps += 1;
      battle_restart_party_gears();
      break;
    }
    case kMenuGearSteps:
      battle_area_event_step_gear();
      break;
    case kMenuEnd:
      end_action(m);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" {

// Refuses a second menu and a slot out of range, then builds the block, loads the sounds and files
// the actor needs, and starts the turn. A nonzero event_driven, such as the route attack() passes,
// plays the queued events; zero starts a walk, or a script for a gear.
void battle_menu_open_turn(s32 event_driven, s32 slot, s32 target_slot, s32 next_turn_slot) {
  battle_camera_set_resume_mode(0);
  if (at<u32>(kCurrentMenu) != 0) {
    qel_debug_break(kDebugStopSecondMenu);
    return;
  }
  if (slot < 0 || slot >= static_cast<s32>(kSlotCount)) return;
  battle_run_frame();
  battle_run_frame();
  at<u8>(kSpriteScriptFinished) = 0;
  at<u16>(kSlotsCountingWhileDown) &= static_cast<u16>(~slot_bit(static_cast<u32>(slot)));
  const u32 block = heap_alloc(sizeof(BattleMenu), 0);
  at<u32>(kCurrentMenu) = block;
  BattleMenu& m = menu();
  m.update = kMenuUpdateCode;
  at<s32>(kAreaEventIndex) = 0;
  m.field4A = 0;
  m.field30 = 0;
  // Starts at 1 so that the first event plays without waiting for a completion that nothing would
  // send.
  m.spriteDone = 1;
  m.pathIndex = 1;
  m.sprite = 0;
  m.doneState = 0;
  m.gearSteps = 0;
  // run_state has no case for kMenuWaiting, so frames run while files load below do not advance
  // the turn.
  m.state = kMenuWaiting;
  // action_tasks_gone counts from this zero, so it must be set before the action links any task.
  at<s32>(task::kActiveMainCount) = 0;
  at<u8>(task::kNewTasksActive) = 1;
  m.nextTurnSlot = next_turn_slot;
  m.turnSlot = slot;
  const u32 sprite = qel_adapt_battle_menu_set_acting_slot(static_cast<u32>(slot));
  battle_face_first_target(sprite);
  at<s16>(kActingSpriteCommandMotion) = 0;
  const bool gear = slot_record(static_cast<u32>(slot)).gear != 0;
  if (!gear) {
    battle_release_wave_bank();
    at<u8>(kWaveBank5Loaded) = 0;
    battle_camera_set_framing_pitch();
    if (sprite_is_cell_directory(folded<u32>(sprite_of(sprite).image)) != 0) {
      load_wave_bank_7();
    } else {
      at<u8>(kWaveBank7Loaded) = 0;
      // A command file already loaded for this same slot is kept; one belonging to another slot is
      // replaced.
      if (at<u32>(kCommandFile) == 0 ||
          at<s32>(kCommandFileSlot) != static_cast<s32>(sprite_slot(sprite))) {
        battle_load_slot_command_file(sprite);
      }
    }
  } else {
    battle_finish_loads();
    battle_load_wave_bank_5();
    battle_menu_set_state(kMenuGearScript);
    battle_start_object_script_on_own_stack(static_cast<u32>(slot), static_cast<u32>(target_slot),
                                            kGearOpenScript);
    battle_camera_set_framing_pitch();
  }
  if (event_driven != 0) {
    battle_menu_set_state(gear ? kMenuGearSteps : kMenuEvents);
  } else if (!gear) {
    mark_done_on_completion(sprite);
    battle_walk_next_path_point(sprite);
  } else {
    const u32 index = static_cast<u32>(at<s32>(kAreaEventIndex)) % kEventCount;
    // The event script is given a mask of target slots, where the opening script above was given a
    // single slot number.
    battle_start_object_script_on_own_stack(static_cast<u32>(slot), event(index).targetMask,
                                            kGearEventScript);
  }
}

void battle_menu_update(u32 block) {
  // Several steps below run battle frames in place, which can lead back here; the flag turns such
  // a nested call into nothing.
  s32& running = at<s32>(kMenuUpdateRunning);
  if (running != 0) return;
  running = 1;
  at<u32>(kCurrentMenu) = block;
  BattleMenu& m = menu();
  start_requested_single_action(m);
  if (m.gearSteps != 0) {
    battle_area_event_step_gear();
    m.gearSteps -= 1;
  }
  dispatch_completion(m);
  run_state(m);
  // run_state may have closed the menu and freed the block, so m must not be touched from here on.
  running = 0;
}

void battle_menu_close() {
  const u32 block = at<u32>(kCurrentMenu);
  if (block != 0) heap_free(block);
  at<s32>(task::kActiveMainCount) = 0;
  at<u32>(kCurrentMenu) = 0;
  at<u8>(task::kNewTasksActive) = 0;
}

void battle_menu_set_state(s32 state) {
  if (at<u32>(kCurrentMenu) != 0) menu().state = state;
}

void battle_menu_mark_sprite_done() {
  if (at<u32>(kCurrentMenu) == 0) return;
  BattleMenu& m = menu();
  m.spriteDone = 1;
  // Only the low byte is kept, and 0 reads as nothing pending, so a state that needs a completion
  // must lie within 1 to 255.
  m.doneState = static_cast<u8>(low_byte(m.state));
}

// Drops the turn without ending it: actionFinished is not set and no next slot is started. A gear
// is put back by its script, a member on foot is set directly on its home point.
void battle_cancel_turn() {
  if (at<u32>(kCurrentMenu) == 0) return;
  BattleMenu& m = menu();
  const u32 sprite = qel_adapt_battle_menu_set_acting_slot(static_cast<u32>(m.turnSlot));
  const u32 slot = static_cast<u32>(m.slot) % kSlotCount;
  if (slot_record(slot).gear != 0) {
    battle_start_object_script_on_own_stack(slot, 0, kGearCancelScript);
  } else {
    Sprite& s = sprite_of(sprite);
    const BattleSlot& home = slot_record(slot);
    // Positions carry 16 fraction bits: home 100 is stored as 6553600. Going through u16 and u32
    // keeps the sign of a negative home, so -1 becomes -65536.
    s.x = static_cast<s32>(static_cast<u32>(static_cast<u16>(home.x)) << 16);
    s.z = static_cast<s32>(static_cast<u32>(static_cast<u16>(home.z)) << 16);
    battle_sprite_update_ground(sprite);
    // The height can be set only after the ground has been updated for the new x and z.
    s.y = static_cast<s32>(static_cast<u32>(static_cast<u16>(s.ground)) << 16);
    start_idle(sprite);
    // Without this, the abandoned animation could still report its end after the menu is gone, or
    // to the next one opened.
    sprite_set_completion_callback(sprite, 0);
  }
  battle_menu_close();
}

void battle_close_actor_event_queue(u8 slot) {
  const u32 cursor = turn_state().eventCursor;
  // When the list is full the last entry is overwritten, so there is still an end event to send
  // the actor home.
  BattleEvent& e = event(cursor < kEventCount ? cursor : kLastEvent);
  e.type = kEndEvent;
  e.actor = slot;
  at<u8>(kCommandMenuSoundsEnabled) = 0;
}

void battle_leave_member_menu(u8 slot) {
  const u32 u = at<u32>(kUi);
  if (u != 0) {
    folded<u8>(u + kUiGearChainShown) = 0;
    folded<u8>(u + kUiResultsAccumulated) = 0;
    folded<u8>(u + kUiMemberMenu) = 0;
  }
  if (slot < kSlotCount) {
    u8& state = slot_flags(slot).unk1;
    // Only a slot marked as in its menu (2) goes back to idle (1); other values are left alone.
    if (state == kSlotStateInMenu) state = kSlotStateIdle;
  }
  // The pointer is cleared with the block, so a second leave frees nothing twice.
  u32& lists = at<u32>(hud::kHudPrimitiveLists);
  if (lists != 0) heap_free(lists);
  lists = 0;
}

}  // extern "C"
