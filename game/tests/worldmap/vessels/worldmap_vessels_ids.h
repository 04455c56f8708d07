// What the world-map vessels test module and its host share: the entries, the argument words
// and the effect doubles' records.
#pragma once

namespace worldmap_vessels_test {

constexpr unsigned kArgs = 0x80000E00;          // u32[8]
constexpr unsigned kWakeStarts = 0x80000E40;    // u32 count
constexpr unsigned kWakeStops = 0x80000E44;     // u32 count
constexpr unsigned kWakeGroup = 0x80000E48;     // s32, the last call's group
constexpr unsigned kWakePosition = 0x80000E50;  // SVECTOR, the last start's
constexpr unsigned kWakeAngles = 0x80000E58;    // SVECTOR, the last start's

enum Entry : unsigned {
  kPairStart = 1,  // kind (0 rolling, 1 spinning), slot
  kRollingRebuild,
  kMakeTranslucent,  // object, packets, count
  kPairUpdate,       // kind (0 rolling, 1 the area's spinning, 2 the fixed spinning), slot
  kAirshipLink,
  kAirshipStart,   // slot
  kAirshipUpdate,  // slot
  kFerryLink,
  kFerryStart,   // slot
  kFerryUpdate,  // slot
  kFrame,        // ferry slot, airship slot, rolling pair slot: one update each
};

}  // namespace worldmap_vessels_test
