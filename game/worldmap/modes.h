// What a map number and the entry words tell the world map: whether the map is the world map's,
// the mode it runs, and the entries the travelling scene has. Plain constants with no game
// routine behind them, so the save suites read them here.
#pragma once

#include "runtime/types.h"

// The handler table's modes: 0 to 7 roam the map, 8 to 18 are its scenes.
constexpr u32 kWorldmapModes = 19;
// Mode 15, the travelling scene, takes its start, cues, sounds, stop and exit by the entry index
// (the entry's second word) from tables of three.
constexpr u32 kTravellingMode = 15, kTravellingEntries = 3;
// A map number whose low 14 bits reach this is the world map's; the entry's flag word then holds
// its mode in the low 15 bits.
constexpr u16 kWorldmapMap = 1024, kWorldmapMapBits = 0x3FFF, kWorldmapModeBits = 0x7FFF;
