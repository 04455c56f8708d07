// The host side of the battle set-up suite: the battle loads suite's booted module (real CD
// drive, GPU and sound devices) on a disc with the battle kit's set-up directories, a sample
// battle made with the kit (three members, one in its gear; five enemies, four on foot in two
// groups and one in its gear; the kit's standard archive), the kit tool's sample description,
// the battle mode's preparation, and the records read back.
#pragma once

#include <cstring>

#include "battle/global_addresses.h"
#include "battle_setup_ids.h"
#include "dialogue/global_addresses.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/setup.h"
#include "qel_testkit/files.h"
#include "qel_testkit/text_tables.h"
#include "tests/battle/loads/battle_loads_fixture.h"

namespace battle_setup_test {

using battle_loads_test::Bytes;
using battle_loads_test::s16;
using battle_loads_test::u16;
using battle_loads_test::u32;
using battle_loads_test::u8;
namespace kit = qel_testkit::battle;

constexpr u32 kSystemResources = game_globals::text_system_resources;
constexpr u32 kBattleMessages = 18;
constexpr u32 kGraphicsPointer = game_globals::battle_graphics,
              kUiPointer = game_globals::battle_ui,
              kTurnStatePointer = game_globals::battle_turn_state;

inline kit::SetupBattle sample_battle() {
  kit::SetupBattle b;
  b.archive = kit::standard_archive();
  for (u32 e = 0; e < 4; ++e) {
    kit::Enemy enemy;
    enemy.record.pilot.maxHp = static_cast<u16>(100 + e);
    enemy.record.pilot.speed = static_cast<u8>(4 + e);
    enemy.record.gear.maxHp = 1000 + e;
    enemy.ai.script = {static_cast<u8>(0xA0 + e)};
    enemy.ai.data = {static_cast<u8>(0xD0 + e)};
    if (e != 1) enemy.ai.reaction = Bytes{static_cast<u8>(0xB0 + e)};
    if (e == 2) enemy.ai.turn = Bytes{0xE2};
    enemy.name = "E" + std::to_string(e);
    b.enemies.push_back(enemy);
  }
  b.enemy_set.entries = {{.data = {1, 2, 3, 4}, .image_ref = 0}};
  for (u32 g = 0; g < kit::kFormationGroups; ++g) {
    for (u32 m = 0; m < 3; ++m) {
      b.scene.party_on_foot[g][m] = {static_cast<s16>(-100 - 10 * g - m), static_cast<s16>(g)};
    }
    for (u32 m = 0; m < 4; ++m) {
      b.scene.enemies_on_foot[g][m] = {static_cast<s16>(100 + 10 * g + m), static_cast<s16>(-g)};
    }
    b.scene.party_gears[g] = {static_cast<s16>(-500 - g), 7};
    b.scene.enemy_gears[g] = {static_cast<s16>(500 + g), -7};
  }
  for (u32 k = 0; k < kit::kLayoutEntries; ++k) {
    for (u32 i = 0; i < 8; ++i) b.tables.layouts[k][i] = static_cast<u8>(16 * k + i);
  }
  for (u32 j = 0; j < 16; ++j) b.tables.seal_bits[j] = static_cast<u16>(1u << j);
  b.tables.panel_x = {100, 0, 0, 60, 70, 0, 10, 20, 30};

  b.formation.battle = 5;
  b.formation.partyGroups[0] = 1;
  b.formation.partyGroups[1] = 1;
  b.formation.partyGroups[2] = 2;
  const u8 ids[8] = {0, 1, 1, 2, 0x83, 127, 127, 127};
  const u8 groups[8] = {1, 1, 2, 2, 0, 0, 0, 0};
  for (u32 j = 0; j < 8; ++j) {
    b.formation.enemyIds[j] = ids[j];
    b.formation.enemyGroups[j] = groups[j];
  }
  b.formation.enemyFlags[3] = 0x81;

  kit::GameData& d = b.data;
  d = kit::standard_game_data();
  d.party[0] = 1;
  d.party[1] = 2;
  d.party[2] = 4;
  d.inGear[1] = 1;
  d.characters[2].gearId = 5;
  return b;
}

// The battle tool's sample description, read by the kit.
inline kit::SetupBattle described_battle() {
  const auto text = qel_testkit::read_bounded_text(QEL_SAMPLE_BATTLE, 1u << 20);
  EXPECT_TRUE(text) << text.error();
  auto b = kit::read_battle_description(text.value_or(std::string()));
  EXPECT_TRUE(b) << b.error();
  return b.value_or(kit::SetupBattle{});
}

class BattleSetup : public battle_loads_test::BattleLoads {
 protected:
  // Boots a disc with the battle's set-up directories, writes its state and the digits' system
  // text, and prepares the battle as the battle mode does.
  void boot_battle(const kit::SetupBattle& b, const kit::BattleFiles& battle_files = {}) {
    const auto files = b.files();
    ASSERT_TRUE(files) << files.error();
    boot(battle_files, files->directories());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(b.put_state(memory()));
    std::vector<Bytes> digits;
    for (u32 d = 0; d < 10; ++d) digits.push_back(Bytes{static_cast<u8>('0' + d), 0});
    const Bytes text = qel_testkit::text::system_text(
        {{kBattleMessages, qel_testkit::text::resource_table(0, digits)}});
    // As boot leaves it: the tables' offsets relocated, the table list after the count.
    const u32 block = block_of(text);
    for (u32 t = 0; t < word(block); ++t) set(block + 4 + 4 * t, block + word(block + 4 + 4 * t));
    set(kSystemResources, block + 4);
    archive = command(entry(kPrepare));
    packed = files->archive;
  }
  // The sample battle with a glyph sheet of these cells, through phase 3; the drawing buffer.
  u32 panel_with_sheet(const kit::GlyphCells& cells) {
    kit::SetupBattle b = sample_battle();
    const auto sheet = kit::glyph_sheet_of(cells);
    EXPECT_TRUE(sheet) << sheet.error();
    b.archive.glyph_sheet = sheet.value_or(Bytes{});
    boot_battle(b);
    through_phase_2();
    phase(3);
    return word(kit::area_field(offsetof(kit::BattleArea, buffer))) & 1;
  }
  static battle_loads_test::Entry entry(Entry e) {
    return static_cast<battle_loads_test::Entry>(e);
  }
  void phase(int n) { command(entry(kRunPhase), {static_cast<u32>(n)}); }
  // Phase 0 with its reads finished, the stage loaded, phases 1 and 2.
  void through_phase_2() {
    phase(0);
    command(entry(kSyncReads));
    command(entry(kLoadStage));
    phase(1);
    phase(2);
  }

  template <class Record>
  Record read(u32 address) {
    const auto r = kit::get<Record>(memory(), address);
    EXPECT_TRUE(r) << r.error();
    return r.value_or(Record{});
  }
  kit::Combatant record(u32 slot) { return read<kit::Combatant>(kit::combatant_address(slot)); }
  kit::BattleSlot slot(u32 k) { return read<kit::BattleSlot>(kit::slot_address(k)); }
  kit::BattleWork work() { return read<kit::BattleWork>(kit::kWork); }
  kit::TurnQueue queue() { return read<kit::TurnQueue>(kit::kTurnQueue); }
  kit::TurnState turn_state() { return read<kit::TurnState>(word(kTurnStatePointer)); }
  kit::GameData game_data() { return read<kit::GameData>(qel_testkit::menu::kGameDataAddress); }
  kit::GroupEntry group(u32 g) {
    return read<kit::GroupEntry>(kit::kFormationGroupEntries + 4 * g);
  }
  kit::SlotFlags slot_flags(u32 k) { return read<kit::SlotFlags>(kit::kSlotFlags + 8 * k); }
  kit::EnemyAi ai(u32 j) { return read<kit::EnemyAi>(kit::kEnemyAiBlocks + 64 * j); }

  u32 archive = 0;
  Bytes packed;
};

}  // namespace battle_setup_test
