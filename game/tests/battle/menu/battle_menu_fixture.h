// The host side of the battle menu and action list suite: a fresh module with the battle area
// cleared, every slot present with its bit in the slot table and a sprite standing on its home
// point, the turn state and the battle UI in their blocks, normal play's disc-mode word, and
// helpers that read and write the list, the events and the records as the battle lays them out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menu_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace battle_menu_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using call_log::Call;

// The battle area: slots, events, knock-outs and outcome, sprites; the work area's records and
// the current action's values.
constexpr u32 kArea = game_globals::battle_area, kAreaBytes = 60928;
// Eleven slots of 28 bytes from offset 4 end at 312, exactly where the events begin.
constexpr u32 kSlots = kArea + 4, kSlotBytes = 28;
constexpr u32 kSlotClass = 2, kSlotHidden = 3, kSlotGear = 4, kSlotX = 10, kSlotZ = 12;
// The 2304 bytes up to the knock-out mask at 2616 hold 32 events of 72 bytes.
constexpr u32 kEvents = kArea + 312, kEventBytes = 72;
constexpr u32 kEventTargetMask = 22, kEventCodes = 24, kEventActor = 35, kEventParameter = 58;
constexpr u32 kEventType = 71;
constexpr u32 kKnockedOut = kArea + 2616, kOutcome = kArea + 2618;
constexpr u32 kSprites = kArea + 35980;
// The work area lies inside the battle area: its furthest offset here, 24514, comes to 36408 +
// 24514 = 60922, below 60928.
constexpr u32 kWork = kArea + 36408, kCombatantBytes = 368;
constexpr u32 kHp = 76, kCharacterId = 86, kStatus1 = 124, kUseCounts = 144;
constexpr u32 kWorkTargetMask = kWork + 24492, kWorkTargetMask2 = kWork + 24494;
constexpr u32 kWorkShown = kWork + 24496, kWorkAttacker = kWork + 24513;
constexpr u32 kWorkCommandIndex = kWork + 24514;
// Battle globals.
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kTurnQueue = game_globals::battle_turn_queue, kReady = kTurnQueue + 24;
constexpr u32 kSlotBitsTable = game_globals::battle_slot_bits,
              kSlotFlags = game_globals::battle_slot_flags,
              kAliveMask = game_globals::battle_alive_mask;
// kTurnState is the address of a pointer, while kEventCursor, kActionFinished, kStepCommand and
// kActorSlot are offsets into the block it points to; turn() adds them to that block.
constexpr u32 kTurnState = game_globals::battle_turn_state, kEventCursor = 730,
              kActionFinished = 731;
constexpr u32 kStepCommand = 732, kActorSlot = 723;
constexpr u32 kUi = game_globals::battle_ui, kHudLists = game_globals::battle_hud_primitive_lists;
constexpr u32 kAreaEventIndex = game_globals::battle_area_event_index,
              kCurrentMenu = game_globals::battle_current_menu;
constexpr u32 kDelayTimer = game_globals::battle_area_event_delay_timer,
              kCommandFile = game_globals::battle_command_file,
              kCommandFileSlot = game_globals::battle_command_file_slot;
constexpr u32 kWaveBank7Loaded = game_globals::battle_wave_bank_7_loaded,
              kUpdateRunning = game_globals::battle_menu_update_running;
constexpr u32 kSingleActionBase = game_globals::battle_single_action_base_table,
              kSingleActionSplit = game_globals::battle_single_action_split_table;
constexpr u32 kCountingWhileDown = game_globals::battle_slots_counting_while_down,
              kActiveMainCount = game_globals::task_active_main_count;
constexpr u32 kNewTasksActive = game_globals::task_new_tasks_active,
              kCommandMenuSounds = game_globals::battle_command_menu_sounds_enabled;
constexpr u32 kActionList = game_globals::battle_action_list,
              kPendingMessage = game_globals::battle_pending_message;
constexpr u32 kMessages = game_globals::battle_message_entries, kMessageBytes = 96,
              kMessageRect = 80, kMessagePixels = 88;
constexpr u32 kMessageWidth = 94;
constexpr u32 kNameTable = game_globals::battle_enemy_name_table,
              kEnemyNames = game_globals::battle_enemy_name_indices,
              kEnemyAi = game_globals::battle_enemy_ai_blocks;
constexpr u32 kReactions = game_globals::battle_enemy_reactions,
              kJointSlots = game_globals::battle_joint_action_slots;
// The pointer cell is made to hold kDiscModeWord's address. That word lies in the 0x200 bytes
// SetUp clears from kAnimationFrames, so it has to be written after the clearing.
constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer, kDiscModeWord = 0x801A0100;
constexpr u32 kMusicFadePending = game_globals::battle_music_fade_back_pending,
              kMusicSeq = game_globals::battle_music_seq;
// A sprite's fields.
constexpr u32 kSpriteImage = 36, kSpriteCallback = 104, kSpritePartner = 116;
constexpr u32 kSpriteSequencer = 124, kSpriteGround = 132, kSpriteFrameBits = 168;
constexpr u32 kSpriteMotion = 172, kSpriteIdle = 176;
constexpr u32 kMarkDoneCode = 0x800B9B30, kUpdateCode = 0x800B9F78;
constexpr u32 kSlotCount = 11;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;

inline const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// One eight-byte action list entry in the order put_entry stores it. The zero defaults let a test
// name just the fields it cares about.
struct ListEntry {
  u8 type = 0, operand = 0, animation = 0, named = 0;
  u16 param = 0, targets = 0;
};

// A test sets up guest memory with the put_ helpers, runs an entry through call() or stopped(),
// then checks the memory and the call log. The log records what the doubles were asked to do, in
// tagged records.
class BattleMenuTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    // The yield import completes at once, so code that yields carries straight on within the same
    // call.
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    imports.answer("reward_scale", 1);
    // The battle overlay's data, the doubles' cells and the log start empty for every case.
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    std::memset(memory + kAnimationFrames, 0, 0x200);
    set(kLog, 0);
    std::memset(memory + kTurnStateBlock, 0, 760);
    // 256 bytes are 32 entries of eight.
    std::memset(memory + kActionList, 0, 256);
    for (u32 s = 0; s < 16; ++s) set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
    // place() has to come before put_sprite(), which copies the slot's home point into the sprite.
    for (u32 s = 0; s < kSlotCount; ++s) {
      set_byte(kTurnQueue + s, 1);
      // Slots 0 to 2 stand at z 200 and the others at z 800, with x stepping by 50: slot 4 is at
      // (300, 800).
      place(s, static_cast<u16>(100 + 50 * s), static_cast<u16>(s < 3 ? 200 : 800));
      put_sprite(s);
    }
    set(kWorkPointer, kWork);
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kDiscModePointer, kDiscModeWord);
    set(kDiscModeWord, 0xFFFFFFFF);
    set(kNameTable, 0x80170000);
    // Each message gets its own 256-byte stretch for pixels, so message 3 draws at 0x80171300.
    for (u32 m = 0; m < 8; ++m) set(message(m) + kMessagePixels, 0x80171000 + 0x100 * m);
    set(kAnimationFrames, 2);
    set(kWalkFrames, 3);
    set(kFrameLimit, 2000);
  }

  // Writes the arguments to the block in order, then runs the entry. A trap fails the test with
  // the last import message but does not end it, and the 0 returned then looks like a normal
  // answer.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message()) << " "
                   << imports.message.value_or("");
    return r.value_or(0);
  }
  // An entry expected to stop the game.
  void stopped(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    // A call that stops midway never unwinds its frames, so the stack pointer is saved here and
    // put back, letting the test go on calling the module.
    const u32 stack = module.stack_pointer();
    const auto r = qel_testkit::call_test(module, entry);
    module.set_stack_pointer(stack);
    EXPECT_FALSE(r) << "entry " << entry << " returned";
  }
  std::vector<Call> logged(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  std::size_t count(u32 tag) const { return logged({tag}).size(); }
  Call call_of(u32 tag, std::initializer_list<u32> args = {}) const {
    return kCalls.logged(tag, args);
  }
  // The log opens with its count, so zeroing that word empties it without touching the records.
  void clear_log() { set(kLog, 0); }

  // These helpers turn an index into a guest address without a range check; slot(2) is kSlots +
  // 56.
  static u32 slot(u32 s) { return kSlots + kSlotBytes * s; }
  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  static u32 sprite(u32 s) { return kSpriteBlocks + kSpriteStride * s; }
  static u32 message(u32 m) { return kMessages + kMessageBytes * m; }
  static u32 turn(u32 offset) { return kTurnStateBlock + offset; }
  u8 type_of(u32 e) const { return byte(event(e) + kEventType); }
  u8 actor_of(u32 e) const { return byte(event(e) + kEventActor); }
  u16 mask_of(u32 e) const { return half(event(e) + kEventTargetMask); }
  u16 parameter_of(u32 e) const { return half(event(e) + kEventParameter); }

  void place(u32 s, u16 x, u16 z) {
    set_half(slot(s) + kSlotX, x);
    set_half(slot(s) + kSlotZ, z);
  }
  // A sprite for the slot on its home point, its slot number in its motion and frame bits,
  // with a sequencer and a renderer.
  void put_sprite(u32 s) {
    // Clears the whole stride, so no callback, partner or countdown survives from an earlier use
    // of the block. The slot number is then split: its upper bits go in the motion word and its
    // low two in the top of the frame bits. Slot 6 gives 1 and 0x80000000. Positions carry 16
    // fraction bits, so x 100 is stored as 0x00640000.
    std::memset(memory + sprite(s), 0, kSpriteStride);
    set(sprite(s) + kSpriteMotion, s >> 2);
    set(sprite(s) + kSpriteFrameBits, (s & 3) << 30);
    set(sprite(s) + 72, 0x80100000);
    set(sprite(s), static_cast<u32>(half(slot(s) + kSlotX)) << 16);
    set(sprite(s) + 8, static_cast<u32>(half(slot(s) + kSlotZ)) << 16);
    set(sprite(s) + kSpriteImage, 0x80172000);
    set(sprite(s) + kSpriteSequencer, kSequencerBlocks + kBlockStride * s);
    set(sprite(s) + 32, kRendererBlocks + kBlockStride * s);
    set_byte(sprite(s) + kSpriteIdle, 9);
    set(kSprites + 4 * s, sprite(s));
  }
  // The animation is the top byte of the motion word, which is byte 3 in little-endian memory; the
  // walk double stores it there with a shift of 24.
  u8 animation_of(u32 s) const { return byte(sprite(s) + kSpriteMotion + 3); }

  // Overwrites all eight bytes of entry i. SetUp clears entries 0 to 31, so those not put stay
  // zero.
  void put_entry(u32 i, const ListEntry& e) {
    const u32 a = kActionList + 8 * i;
    set_byte(a, e.type);
    set_byte(a + 1, e.operand);
    set_byte(a + 2, e.animation);
    set_byte(a + 3, e.named);
    set_half(a + 4, e.param);
    set_half(a + 6, e.targets);
  }
  // Writes four fields and leaves the rest of the event, its codes included, as they were. Bit s
  // of the mask targets slot s: 0x0018 means slots 3 and 4, and the facing double takes 3, the
  // lowest with a sprite.
  void put_event(u32 e, u8 type, u8 actor, u16 mask = 0, u16 parameter = 0) {
    set_byte(event(e) + kEventType, type);
    set_byte(event(e) + kEventActor, actor);
    set_half(event(e) + kEventTargetMask, mask);
    set_half(event(e) + kEventParameter, parameter);
  }
  u32 menu() const { return word(kCurrentMenu); }
  // Needs an open menu: with a zero pointer this would read address 28 instead of a menu's state.
  s32 state() const { return static_cast<s32>(word(menu() + 28)); }
  // The states the frames left the menu in, each change once.
  std::vector<s32> states_seen() const {
    // Only repeats in a row are dropped, so frames ending in 1, 1, 2, 2, 1 give 1, 2, 1. A state
    // entered and left within one frame does not show, since the log holds the state after each
    // frame.
    std::vector<s32> out;
    for (const Call& c : logged({kTagRunFrame})) {
      const s32 s = static_cast<s32>(c.args[0]);
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  }
};

}  // namespace battle_menu_test
