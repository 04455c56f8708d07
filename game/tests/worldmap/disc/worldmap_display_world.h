// The host side of the world-map display suites and benchmark: the addresses of the display's
// and its layers' globals, and a kit world of one small area booted in the disc module with the
// graphics as the world map finds them, the actor slots placed and the depth shift set as the
// world map's object build sets it, buffer 0 current.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "models/global_addresses.h"
#include "system/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_disc.h"
#include "worldmap_display_ids.h"

namespace worldmap_display_test {

namespace L = qel_testkit::worldmap::layout;
using u32 = std::uint32_t;
using worldmap_disc_test::WorldDisc;

// Globals of the display and its layers, and what they read of other parts.
constexpr u32 kDisplayBuffers =
    game_globals::worldmap_display_buffers;  // DisplayBuffer[2], 120 bytes each
constexpr u32 kDisplayBufferBytes = 120;
constexpr u32 kCurrentDisplayBuffer = game_globals::worldmap_current_display_buffer;
constexpr u32 kDisplayBufferIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kProjectionDistance = game_globals::worldmap_projection_distance;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle;    // SVECTOR
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix;  // MATRIX
constexpr u32 kCloudQuads = game_globals::worldmap_cloud_quads;
constexpr u32 kBillboardQuads = game_globals::worldmap_billboard_quads;
constexpr u32 kEffectQuads = game_globals::worldmap_effect_quads;
constexpr u32 kSkyBands = game_globals::worldmap_sky_bands;                      // POLY_G4[4][2]
constexpr u32 kHorizonQuads = game_globals::worldmap_horizon_quads;              // POLY_FT4[2][2]
constexpr u32 kHorizonWindows = game_globals::worldmap_horizon_texture_windows;  // DR_TWIN[2]
constexpr u32 kFadeQuads = game_globals::worldmap_screen_fade_quads;             // POLY_G4[2]
constexpr u32 kFadeBlend = game_globals::worldmap_screen_fade_blend;             // DR_TPAGE
constexpr u32 kFadeRate = game_globals::worldmap_screen_fade_rate;
constexpr u32 kFadeStep = game_globals::worldmap_screen_fade_step;
constexpr u32 kFadeActive = game_globals::worldmap_screen_fade_active;
constexpr u32 kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kModelColor = game_globals::model_color;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;  // the graphics library's end of every table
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
