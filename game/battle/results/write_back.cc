// The party's write-back into the game data: only what a battle may change (hit points, ether,
// use counters, one status word, a gear's hit points and fuel), clipped to the game data's
// maxima; what set-up added to the battle's copies stays behind.
#include "battle/results/results.h"
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace battle;

namespace {

constexpr u8 kOwnGearCharacter = 7;  // fights as its own gear, its hit points from the gear's
constexpr u8 kInGearBit = 0x80;      // flags15A
constexpr u32 kGearHpPerPoint = 50;
constexpr u16 kNotAliveFrom = 0x4000;  // status7C
constexpr u16 kGearWreckedBit = 0x8000;
constexpr u8 kLastGear = 16;
constexpr u8 kOwnGear = 7;          // character 7's own gear: never written
constexpr u8 kCharacterSlots = 11;  // game_data.characters

void write_gear(const GearRecord& g, u8 number) {
  GearRecord& e = mode::gear_record(number);
  e.hp = g.hp;
  e.fuel = g.fuel;
  if (e.maxHp < e.hp) e.hp = e.maxHp;
  if (e.maxFuel < e.fuel) e.fuel = e.maxFuel;
  if ((g.status7C & kGearWreckedBit) != 0) e.hp = e.maxHp / 10;
}

void write_member(Combatant& r) {
  CharacterRecord& p = r.pilot;
  const u8 c = p.characterId;
  if (c == kOwnGearCharacter && (r.flags15A & kInGearBit) != 0) {
    const u32 q = (r.gear.hp + 1) / kGearHpPerPoint;
    p.hp = q <= 1 ? 1 : static_cast<u16>(q);
  }
  qel_loop_poll();
  // A character number past the game data's records has nowhere to go.
  if (c < kCharacterSlots) {
    CharacterRecord& d = mode::character_record(c);
    d.hp = p.hp;
    d.ep = p.ep;
    if (d.maxHp < d.hp) d.hp = d.maxHp;
    if (d.maxEp < d.ep) d.ep = d.maxEp;
    qel_loop_poll();
    for (u32 k = 0; k < 7; ++k) d.useCounts[k] = p.useCounts[k];
    d.field3A = p.field3A;
    if (p.status7C >= kNotAliveFrom) d.hp = 1;
    qel_loop_poll();
  }
  const u8 g = p.gearId;
  if (g <= kLastGear && g != kOwnGear) write_gear(r.gear, g);
  qel_loop_poll();
}

}  // namespace

extern "C" {

void battle_write_party_to_game_data() {
  BattleWork& w = folded<BattleWork>(at<u32>(kWorkPointer));
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    if (at<u8>(kPartyCharacterIds + k) != kEmptySlot) write_member(w.records[k]);
    qel_loop_poll();
  }
}

}  // extern "C"
