// The host side of the three turns' run: the booted battle with the kit's panel, HUD sheet,
// fighters, commands and enemy script, whole turns run frame by frame (each frame's time kept),
// the member's turn through presses on the runtime's pad, and the next timer by the rules.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

#include "battle/global_addresses.h"
#include "battle_turns_run_ids.h"
#include "qel_core/runtime/pad.h"
#include "qel_testkit/battle/ai_script.h"
#include "qel_testkit/battle/command_panel.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/setup.h"
#include "system/global_addresses.h"
#include "tests/battle/loads/battle_loads_fixture.h"
#include "tests/battle/menu_strikes/battle_menu_strikes_ids.h"

namespace battle_loads_test {

namespace strikes = battle_menu_strikes_test;
namespace turns = battle_turns_run_test;

constexpr u32 kMember = 0, kOther = 1, kEnemy = 4, kCharacter = 2;
constexpr u32 kEnemyFile = 1, kMemberFile = 2;
constexpr u32 kTurnCount = game_globals::mode_battle_turn_count;  // u16
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kButtonBits = game_globals::pad_button_bits,
              kButtonAssignment = game_globals::pad_button_assignment;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids;
constexpr u32 kHp = 76, kMaxHp = 78, kSpeed = 90, kStatus122 = 122, kStatus128 = 128;
constexpr u16 kOutOfControl = 0x2000, kNoGearNoArts = 0x0100 | 0x0020;
constexpr u32 kResultCodes = kit::kWork + 24480;
constexpr u32 kUiQuadCounts = 208;  // s32 per panel quad list
constexpr u32 kUiPanelBuffer = 163;
constexpr u32 kQuadLists = 25628, kQuadEntryBytes = 80, kQuadBytes = 40;  // in BattleGraphics
constexpr u32 kFirstLayoutGlyph = 40;
constexpr u32 kTargetCursor =
    game_globals::battle_target_cursor_slot;  // the automatic action's pick
constexpr u16 kStartHp = 900, kOtherHp = 950;
constexpr u8 kEnemySpeed = 10, kMemberSpeed = 12;
constexpr u32 kRunning = offsetof(kit::TurnQueue, timers) + 2 * 11;
constexpr u32 kMessage = kit::kWork + 24519,
              kPendingMessage = game_globals::battle_pending_message;  // u8 each
// What a turn left over from before: the turn's start must not show it.
constexpr u8 kStaleMessage = 52, kStalePending = 6;
constexpr u16 kDispels = 0x0004;
constexpr u8 kDispelKind = 110, kDispelledMessage = 58;

// The runtime's pad word, in the digital pad's bit order: the directions in its low byte, the
// face buttons in its high one.
constexpr u16 kPadRight = 0x0020, kPadDown = 0x0040, kPadConfirm = 0x2000, kPadCancel = 0x4000,
              kPadOnePoint = 0x8000;

// The enemy's script: strike the weakest member with command 3.
constexpr const char* kStriker = R"(
  always
    pick_party_weakest 4 0
    set_field_half 6 4  # targets
    set_field 1 3       # command 3
    set_field 0 1       # type 1: the entry is done
  always
  end
)";

class TurnsRun : public BattleLoads {
 public:
  void start() {
    boot_menu_run(kMemberFile, kEnemyFile);
    if (HasFatalFailure()) return;
    command(static_cast<Entry>(strikes::kHudBlocks));
    command(static_cast<Entry>(turns::kTurnBlocks));
    ASSERT_TRUE(kit::put_command_panel(memory(), kit::command_panel()));
    // The HUD's sheet: a one-part 8 x 8 cell for each layout byte's glyph, each frame and each
    // of the HUD's edge images.
    kit::GlyphCells cells;
    for (u32 g = kFirstLayoutGlyph; g < kFirstLayoutGlyph + 16; ++g) cells[g] = {{.w = 8, .h = 8}};
    for (u32 d = 0; d < 4; ++d) cells[kit::kPanelFrameGlyph + d] = {{.w = 8, .h = 8}};
    for (const u32 edge : kit::kEdgeCells) cells[edge] = {{.w = 8, .h = 8}};
    const auto sheet = kit::glyph_sheet_of(cells);
    ASSERT_TRUE(sheet) << sheet.error();
    const kit::HudSetUp hud{.ui = word(kit::kUi),
                            .graphics = word(kit::kGraphics),
                            .sheet = block_of(*sheet),
                            .text_images = block_of(Bytes(4 * kit::kTextImageBytes, 0))};
    const auto set_up = kit::set_up_hud(memory(), hud, cells);
    ASSERT_TRUE(set_up) << set_up.error();
    // Only the two members and the enemy stand on the field.
    for (u32 s = 0; s < 11; ++s) {
      const bool fights = s == kMember || s == kOther || s == kEnemy;
      set_byte(kit::kTurnQueue + s, fights ? 1 : 0);
      set_byte(kit::kTurnQueue + offsetof(kit::TurnQueue, ready) + s, fights ? 0 : 255);
    }
    for (u32 s : {kMember, kOther, kEnemy}) {
      set_half(record(s) + kHp, kStartHp);
      set_half(record(s) + kMaxHp, kStartHp);
      set_byte(record(s) + 88, 60);  // attack
      set_byte(record(s) + 89, 20);  // defence
      set_byte(record(s) + kSpeed, s == kEnemy ? kEnemySpeed : kMemberSpeed);
      set_byte(record(s) + 126, 10);  // level
    }
    // The other member is the stronger, so the enemy's picker names the first.
    set_half(record(kOther) + kHp, kOtherHp);
    set_half(record(kOther) + kMaxHp, kOtherHp);
    set_byte(record(kMember) + 86, kCharacter);
    set_byte(kPartyCharacterIds + kMember, kCharacter);
    // Formula 4 takes the target's hit points divided by the power, after a roll that always
    // passes: the enemy's command 3 by 4, the member's first attack step by 3.
    describe(kit::enemy_command_address(3), 4);
    describe(kit::party_command_address(kMember, 0), 3);
    // The member's strike also dispels, with a chance no roll exceeds, the statuses of no bit:
    // nothing changes but the message it leaves.
    const u32 strike = kit::party_command_address(kMember, 0);
    set_half(strike + offsetof(kit::CommandDescriptor, flagsA), kDispels);
    set_byte(strike + offsetof(kit::CommandDescriptor, statusGroup), kDispelKind);
    describe(kit::party_command_address(kOther, 0), 5);
    describe(kit::party_command_address(kOther, 1), 5);
    // From no step, a strike of 1 point leads to step 1 (command 0), of 2 to step 1, of 3 to
    // step 2 (command 1).
    set_byte(kit::BattleOverlay::kComboNextStepTable + 0, 1);
    set_byte(kit::BattleOverlay::kComboNextStepTable + 1, 1);
    set_byte(kit::BattleOverlay::kComboNextStepTable + 2, 2);
    // Five action points a turn.
    set_byte(kit::kSlotFlags + 8 * kMember + 4, 5);
    const auto script = kit::assemble_ai_script(kStriker);
    ASSERT_TRUE(script) << script.error();
    set(kit::kEnemyAiBlocks + sizeof(kit::EnemyAi) * (kEnemy - 3), block_of(script->bytes));
    const u32 t = word(kit::kTurnState);
    for (u32 s = 0; s < 11; ++s) {
      set_byte(t + sizeof(kit::TurnSlot) * s + offsetof(kit::TurnSlot, targetSlot), 255);
      for (u32 i = 0; i < 16; ++i) {
        set_byte(t + sizeof(kit::TurnSlot) * s + i, static_cast<u8>(kFirstLayoutGlyph + i));
      }
    }
    set(kRandSeed, 0x1234567);
    // The pad layer's button table with each button kept where it is.
    const u16 bits[8] = {0x0020, 0x0040, 0x0010, 0x0080, 0x0001, 0x0002, 0x0004, 0x0008};
    for (u32 i = 0; i < 8; ++i) {
      set_half(kButtonBits + 2 * i, bits[i]);
      set_byte(kButtonAssignment + i, static_cast<u8>(i));
    }
    command(kStartPads);
    set(kTickRuns, 1);
    // Frames of the turns: the party panel and the pad reader run.
    set_byte(kit::kFrameMode, 1);
    set_byte(kit::kTurnsActive, 1);
  }
  void describe(u32 d, u8 power) {
    set_byte(d + offsetof(kit::CommandDescriptor, formula), 4);
    set_byte(d + offsetof(kit::CommandDescriptor, power), power);
    set_byte(d + offsetof(kit::CommandDescriptor, chanceSource), 1);
    set_byte(d + offsetof(kit::CommandDescriptor, chance), 100);
    set_byte(d + offsetof(kit::CommandDescriptor, amountKind), 0);
  }
  static u32 record(u32 s) { return kit::combatant_address(s); }
  u32 field(std::size_t offset) { return word(kit::kTurnState) + static_cast<u32>(offset); }
  u8 menu_state() { return byte(field(offsetof(kit::TurnState, menuState))); }
  qel_core::pad::Pad& pad() { return runtime().services().pads.ports[0]; }

  // One host frame, its time kept when it is the longest yet.
  void frame() {
    const auto begin = std::chrono::steady_clock::now();
    const auto report = runtime().run_frame();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(report) << report.error().message();
    frames += 1;
    longest_frame = std::max(longest_frame, took.count());
  }
  // One whole turn of `slot`, frame by frame; before each frame `each_frame` may press.
  void turn(
      u32 slot, const std::function<void()>& each_frame = [] {}) {
    set(kArgs, slot);
    set(kLog, 0);
    set_byte(kMessage, kStaleMessage);
    set_byte(kPendingMessage, kStalePending);
    const u32 done = word(kDone);
    set(kCommand, turns::kRunTurn);
    for (u32 n = 0; n < 4000 && word(kDone) == done; ++n) {
      each_frame();
      frame();
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(word(kDone), done + 1) << "the turn of slot " << slot << " did not end";
  }
  // A press held for one frame, then let go.
  void press(u16 buttons) {
    pad().buttons = buttons;
    frame();
    pad().buttons = 0;
  }

  // The member's turn through the pad: the ring opens on attack; down to item and right back,
  // confirm, one 1-point strike once the page is open, then the end key once it struck. The
  // presses made, 5 when all were.
  u32 member_turn_by_pads() {
    u32 step = 0;
    turn(kMember, [&] {
      const u8 state = menu_state();
      const bool striking = byte(field(offsetof(kit::TurnState, strikeMade))) != 0;
      if (step == 0 && state == 1) {
        press(kPadDown), step = 1;
      } else if (step == 1 && state == 2) {
        press(kPadRight), step = 2;
      } else if (step == 2 && state == 1) {
        press(kPadConfirm), step = 3;
      } else if (step == 3 && state == 5) {
        press(kPadOnePoint), step = 4;
      } else if (step == 4 && striking) {
        press(kPadCancel), step = 5;
      }
    });
    return step;
  }

  // The next timer of a slot by the rules: the speed's base less a random 0 to 7.
  static std::vector<u32> timers_for(u8 speed) {
    const u32 nine = 9u * speed & 0xFFFF;
    const s32 base = nine < 166 ? -9 * speed - 87 : -247;
    std::vector<u32> out;
    for (s32 r = 0; r < 8; ++r) out.push_back(static_cast<u32>(base - r) & 0xFF);
    return out;
  }
  double longest_frame = 0;

  // The message routines' calls of the last turn, in their order.
  std::vector<Call> message_calls() {
    EXPECT_LE(word(kLog), kLogCapacity) << "the turn's calls overran the log";
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag >= turns::kTagHideMessages && c.tag <= turns::kTagShowMessage) out.push_back(c);
    }
    return out;
  }

  void expect_next_timer(u32 slot, u8 speed) {
    const u16 full = half(kit::kTurnQueue + offsetof(kit::TurnQueue, timers) + 2 * slot);
    const u16 running = half(kit::kTurnQueue + kRunning + 2 * slot);
    EXPECT_EQ(full, running) << slot;
    const std::vector<u32> allowed = timers_for(speed);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), full), allowed.end())
        << "slot " << slot << "'s timer " << full;
    EXPECT_EQ(byte(kit::kAtbEnabled), 1u) << "after the turn of slot " << slot;
  }
};

}  // namespace battle_loads_test
