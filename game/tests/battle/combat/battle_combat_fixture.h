// The host side of the battle combat suite: a fresh module with the battle overlay's code
// digests and formula table, the work pointer, and a world of eleven combat slots that is put
// into the module's memory and read back whole, so a test compares every record, amount,
// result code, message and the generator's seed with the host model's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "battle/global_addresses.h"
#include "battle_combat_ids.h"
#include "battle_combat_model.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/battle/shared/host/console_rand.h"

namespace battle_combat_test {

constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368, kGearOffset = 164;
// Three slots of 38 foot commands at 40 bytes end at 4184 + 4560 = 8744, which is where the gear
// commands begin.
constexpr u32 kPartyCommands = kWork + 4184, kGearCommands = kWork + 8744;
constexpr u32 kDamage = kWork + 24428, kResultCodes = kWork + 24480;
constexpr u32 kRevived = kWork + 24502, kMessage = kWork + 24519;
constexpr u32 kWorkPointer = game_globals::battle_work_ptr,
              kCurrentCommand = game_globals::battle_current_command;
constexpr u32 kAttackerRecord = game_globals::battle_attacker_record,
              kAttackerSlot = game_globals::battle_attacker_slot;
constexpr u32 kTargetRecord = game_globals::battle_target_record,
              kTargetSlot = game_globals::battle_target_slot;
constexpr u32 kAttackerGear = game_globals::battle_attacker_gear,
              kTargetGear = game_globals::battle_target_gear;
constexpr u32 kEtherFailed = game_globals::battle_ether_check_failed,
              kItemBroken = game_globals::battle_attack_item_broken;
constexpr u32 kPartyCount = game_globals::battle_party_member_count,
              kRandSeed = game_globals::system_rand_seed;
constexpr u32 kTurnStatePointer = game_globals::battle_turn_state,
              kComboPatterns = game_globals::battle_combo_patterns;
constexpr u32 kAmmunition = game_globals::game_data + 8838;  // + item id
constexpr u32 kCommandBlock = 0x80183000;
constexpr u32 kFootCommands = 38, kGearCommandsPerSlot = 42, kCommandBytes = 40;

class BattleCombat : public qel_testkit::ModuleTest {
 protected:
  // The overlay goes into memory first and the pointers are set after it. Fixtures with their own
  // SetUp call this one before they write their tables.
  void SetUp() override {
    // A yield is answered at once, so module code that waits for a frame carries on within the
    // same call.
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    auto ram = module.memory();
    const auto overlay = qel_testkit::battle::BattleOverlay::load();
    ASSERT_TRUE(overlay) << overlay.error();
    const auto installed = overlay->install(ram);
    ASSERT_TRUE(installed) << installed.error();
    set(kWorkPointer, kWork);
    set(kTurnStatePointer, kTurnStateBlock);
    set(kCurrentCommand, kCommandBlock);
  }

  // Arguments go into consecutive words of the argument block; words not given keep what an
  // earlier call left there. A failed call is reported here and then returns 0, so a test that
  // expects 0 still fails.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }

  // The world into the module: records, command, the action's globals, the results so far.
  void put(const World& w) {
    for (u32 s = 0; s < kModelSlots; ++s) {
      std::memcpy(memory + record(s), &w.rec[s], sizeof(kit::Combatant));
    }
    std::memcpy(memory + kCommandBlock, &w.cmd, sizeof(kit::CommandDescriptor));
    set(kAttackerRecord, record(w.attacker));
    set(kTargetRecord, record(w.target));
    set(kAttackerGear, record(w.attacker_gear < 0 ? w.attacker : w.attacker_gear) + kGearOffset);
    set(kTargetGear, record(w.target_gear < 0 ? w.target : w.target_gear) + kGearOffset);
    memory[kAttackerSlot] = w.attacker;
    memory[kTargetSlot] = w.target;
    memory[kEtherFailed] = w.ether_failed;
    memory[kItemBroken] = w.item_broken;
    memory[kPartyCount] = w.party_count;
    memory[kMessage] = w.message;
    console_memory::set_half(memory, kRevived, w.revived);
    set(kRandSeed, w.seed);
    std::memcpy(memory + kDamage, w.damage, sizeof(w.damage));
    std::memcpy(memory + kResultCodes, w.result, sizeof(w.result));
    std::memcpy(memory + kAmmunition, w.ammo, sizeof(w.ammo));
    for (u32 s = 0; s < 3; ++s) {
      for (u32 k = 0; k < kFootCommands; ++k) {
        // Only the halfword that opens each 40-byte command is written; the other 38 bytes stay as
        // they were.
        console_memory::set_half(memory, foot_command(s, k), w.foot_states[s][k]);
      }
      for (u32 k = 0; k < kGearCommandsPerSlot; ++k) {
        console_memory::set_half(memory, gear_command(s, k), w.gear_states[s][k]);
      }
    }
  }

  // What the module left, in the world's shape (the slots and the command as put).
  World taken(const World& before) const {
    // Starts from the world that was put, so fields not read back below, such as the slots, the
    // party count and the ammunition, keep their input values.
    World w = before;
    for (u32 s = 0; s < kModelSlots; ++s) {
      std::memcpy(&w.rec[s], memory + record(s), sizeof(kit::Combatant));
    }
    std::memcpy(&w.cmd, memory + kCommandBlock, sizeof(kit::CommandDescriptor));
    w.item_broken = memory[kItemBroken];
    w.message = memory[kMessage];
    w.revived = console_memory::half(memory, kRevived);
    w.seed = console_memory::word(memory, kRandSeed);
    std::memcpy(w.damage, memory + kDamage, sizeof(w.damage));
    std::memcpy(w.result, memory + kResultCodes, sizeof(w.result));
    for (u32 s = 0; s < 3; ++s) {
      for (u32 k = 0; k < kFootCommands; ++k) {
        w.foot_states[s][k] = console_memory::half(memory, foot_command(s, k));
      }
      for (u32 k = 0; k < kGearCommandsPerSlot; ++k) {
        w.gear_states[s][k] = console_memory::half(memory, gear_command(s, k));
      }
    }
    return w;
  }

  // The first difference between two worlds, or "" when they agree.
  static std::string difference(const World& a, const World& b) {
    // Records are compared byte by byte and before everything else, so a difference in one hides
    // later ones. The offset counts from the record's start: byte 292 is 164 + 128, inside the
    // gear part.
    for (u32 s = 0; s < kModelSlots; ++s) {
      if (std::memcmp(&a.rec[s], &b.rec[s], sizeof(kit::Combatant)) == 0) continue;
      const auto* x = reinterpret_cast<const u8*>(&a.rec[s]);
      const auto* y = reinterpret_cast<const u8*>(&b.rec[s]);
      for (u32 i = 0; i < sizeof(kit::Combatant); ++i) {
        if (x[i] != y[i]) {
          return "slot " + std::to_string(s) + " byte " + std::to_string(i) + ": " +
                 std::to_string(x[i]) + " against " + std::to_string(y[i]);
        }
      }
    }
    // Twelve places, one more than there are slots, so a stray write to the last one shows as
    // well.
    for (u32 s = 0; s < 12; ++s) {
      if (a.damage[s] != b.damage[s])
        return "damage " + std::to_string(s) + ": " + std::to_string(a.damage[s]) + " against " +
               std::to_string(b.damage[s]);
      if (a.result[s] != b.result[s])
        return "result " + std::to_string(s) + ": " + std::to_string(a.result[s]) + " against " +
               std::to_string(b.result[s]);
    }
    if (a.message != b.message)
      return "message " + std::to_string(a.message) + " against " + std::to_string(b.message);
    if (a.revived != b.revived) return "revived";
    if (a.item_broken != b.item_broken) return "ammunition flag";
    // Amounts can agree by chance after a different number of draws; the seed shows whether the
    // generator was stepped as in the model.
    if (a.seed != b.seed) return "seed";
    if (std::memcmp(a.foot_states, b.foot_states, sizeof(a.foot_states)) != 0) return "foot states";
    if (std::memcmp(a.gear_states, b.gear_states, sizeof(a.gear_states)) != 0) return "gear states";
    return "";
  }

  // Slot 3, the first enemy, lies at kWork + 1104.
  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  // Slot 1, command 22 gives 4184 + (38 + 22) * 40 = 6584 from kWork. Neither number is checked,
  // so a slot past 2 runs on into the gear commands.
  static u32 foot_command(u32 s, u32 k) {
    return kPartyCommands + (kFootCommands * s + k) * kCommandBytes;
  }
  // The same layout with 42 commands to a slot: slot 2, command 21 gives 8744 + (84 + 21) * 40 =
  // 12944.
  static u32 gear_command(u32 s, u32 k) {
    return kGearCommands + (kGearCommandsPerSlot * s + k) * kCommandBytes;
  }
};

using console_rand::seed_for_draw;

}  // namespace battle_combat_test
