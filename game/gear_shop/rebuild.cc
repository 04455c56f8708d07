// The gear shop's rebuild of a gear's derived values, in order: the engine's and field3's values
// with hit points and fuel lowered to their new maxima, the frame's defence and armour, the part
// sums with the pilot's bits (the menu's shared body, without the frame factor), the weapon
// values; and the screen program's 32-bit mask test. A gear past the twenty records or a mask
// past the table's 32 reads nothing.
#include "gear_shop/gear_shop.h"
#include "menu/global_addresses.h"
#include "mode/mode.h"
#include "runtime/memory.h"

namespace {

constexpr u32 kEngineRecords = 8, kField3Records = 12, kFrameRecords = 16, kPartRecords = 20;
constexpr u32 kEngineBytes = 24, kField3Bytes = 16, kFrameBytes = 20;
constexpr u32 kGears = 20, kMasks = 32;

u32 entry_of(u32 directory, u32 word, u32 bytes, u8 index) {
  return folded<u32>(directory + word) + bytes * index;
}

void set_engine_values(u32 directory, GearRecord& g) {
  const u32 e = entry_of(directory, kEngineRecords, kEngineBytes, g.engine);
  g.maxHp = folded<u32>(e + 4);
  g.field68 = folded<u16>(e + 8);
  g.speed = folded<u8>(e + 20);
  g.frameFactor = folded<u8>(e + 21);
  g.field9D = folded<u8>(e + 22);
  g.hitBonus = static_cast<s8>(folded<u8>(e + 23));
  if (g.maxHp < g.hp) g.hp = g.maxHp;
}

void set_field3_values(u32 directory, GearRecord& g) {
  const u32 f = entry_of(directory, kField3Records, kField3Bytes, g.field03);
  g.maxFuel = folded<u16>(f + 6);
  g.attack = folded<u8>(f + 12);
  g.unk3D = folded<u8>(f + 13);
  g.field3E = folded<u8>(f + 14);
  g.attackScale = folded<u8>(f + 14);
  if (g.maxFuel < g.fuel) g.fuel = g.maxFuel;
}

}  // namespace

extern "C" {

void gear_shop_rebuild_gear_values(u32 directory, u32 gear) {
  if (gear >= kGears) return;
  GearRecord& g = mode::gear_record(gear);
  set_engine_values(directory, g);
  set_field3_values(directory, g);
  gear_shop_set_gear_frame_values(directory, gear);
  gear_shop::sum_parts(folded<u32>(directory + kPartRecords), gear,
                       folded<u8>(gear_shop::kGearPilots + gear), false);
  gear_shop_set_gear_weapon_values(directory, gear);
}

void gear_shop_set_gear_frame_values(u32 directory, u32 gear) {
  if (gear >= kGears) return;
  GearRecord& g = mode::gear_record(gear);
  const u32 r = entry_of(directory, kFrameRecords, kFrameBytes, g.frame);
  g.bodyDefense = folded<u16>(r + 8);
  g.armor = folded<u16>(r + 10);
}

u32 gear_shop_test_bit32(u32 value, u32 index) {
  return index < kMasks ? value & folded<u32>(gear_shop::kBitMasks32 + 4 * index) : 0;
}

}  // extern "C"
