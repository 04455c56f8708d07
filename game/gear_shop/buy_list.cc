// The gear shop's buy list: the summary of a gear the comparison reads, its pilot taken from the
// shop's table (gear 9 flown by character 10 once the game's flag 0x1000 is set).
#include "gear_shop/gear_shop.h"
#include "menu/global_addresses.h"
#include "mode/mode.h"
#include "runtime/memory.h"

namespace {

constexpr u32 kGearPilots = game_globals::gear_shop_gear_pilots;
constexpr u16 kPilotTenFlag = 0x1000;
constexpr u32 kPilotTenGear = 9;
constexpr u8 kPilotTen = 10;

}  // namespace

extern "C" void gear_shop_compute_gear_summary(u32 directory, u32 gear) {
  if (at<GameData>(mode::kGameData).flags & kPilotTenFlag)
    at<u8>(kGearPilots + kPilotTenGear) = kPilotTen;
  if (gear >= 20) return;
  gear_shop::fill_gear_summary(directory, gear, at<u8>(kGearPilots + gear), false);
}
