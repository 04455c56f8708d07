// The host side of the world-map display suites and benchmark: the addresses of the display's
// and its layers' globals, and a kit world of one small area booted in the disc module with the
// graphics as the world map finds them, the actor slots placed and the depth shift set as the
// world map's object build sets it, buffer 0 current.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "worldmap_disc.h"
#include "worldmap_display_ids.h"

namespace worldmap_display_test {

namespace L = qel_testkit::worldmap::layout;
using u32 = std::uint32_t;
using worldmap_disc_test::WorldDisc;

// Globals of the display and its layers, and what they read of other parts.
constexpr u32 kDisplayBuffers = 0x8009BBC8;  // DisplayBuffer[2], 120 bytes each
constexpr u32 kDisplayBufferBytes = 120;
constexpr u32 kCurrentDisplayBuffer = 0x8009BE3C;
constexpr u32 kDisplayBufferIndex = 0x8009D7F0;
constexpr u32 kProjectionDistance = 0x8009BCDC;
constexpr u32 kCameraAngle = 0x8009BD38;   // SVECTOR
constexpr u32 kCameraMatrix = 0x8009C808;  // MATRIX
constexpr u32 kCloudQuads = 0x8009D7F8;
constexpr u32 kBillboardQuads = 0x8009D7E8;
constexpr u32 kEffectQuads = 0x8009BE1C;
constexpr u32 kSkyBands = 0x8009D194;        // POLY_G4[4][2]
constexpr u32 kHorizonQuads = 0x8009C744;    // POLY_FT4[2][2]
constexpr u32 kHorizonWindows = 0x8009D3D8;  // DR_TWIN[2]
constexpr u32 kFadeQuads = 0x8009CE6C;       // POLY_G4[2]
constexpr u32 kFadeBlend = 0x8009D310;       // DR_TPAGE
constexpr u32 kFadeRate = 0x8009CCA4;
constexpr u32 kFadeStep = 0x8009D3CC;
constexpr u32 kFadeActive = 0x8009C178;
constexpr u32 kOtDepthShift = 0x80050100;
constexpr u32 kModelColor = 0x80059598;
constexpr u32 kGteControl = 0x100C12B8;
constexpr u32 kOtEnd = 0x8005698C;  // the graphics library's end of every table
constexpr u32 kLink = 0xFFFFFF;

// The area of the suites: small, its background colour its own.
inline const char* kDisplayWorld = R"({"background_color": [40, 90, 160], "areas": [{"file": 200,
  "blocks_x": 4, "blocks_z": 4, "default_result": 3, "seed": 21}]})";

inline std::expected<void, std::string> start_display_world(WorldDisc& world) {
  if (auto started = world.start(kDisplayWorld); !started) return started;
  if (auto ran = world.disc.run(kDisplaySetUp); !ran) return std::unexpected(ran.error());
  world.disc.set(L::kActorSlots, kActorTable);
  world.disc.set(kOtDepthShift, 2);
  world.disc.set(kCurrentDisplayBuffer, kDisplayBuffers);
  world.disc.set(kDisplayBufferIndex, 0);
  return {};
}

}  // namespace worldmap_display_test
