// The host side of a cloud frame: the scene's words written where the draw reads them (the
// records, the hook, the camera, the view's eye, the display buffer and its table, the packet
// buffers), the coprocessor's screen, and the model's starting registers read back.
#pragma once

#include <random>

#include "worldmap/global_addresses.h"
#include "worldmap_clouds_fixture.h"
#include "worldmap_clouds_model.h"

namespace worldmap_clouds_test {

constexpr u32 kRecords = 0x80071000, kSteps = 0x80072000;
constexpr u32 kQuadBuffers = game_globals::worldmap_cloud_quads;
constexpr u32 kBufferIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kCurrentBuffer = game_globals::worldmap_current_display_buffer;
constexpr u32 kBuffer = 0x80073000;  // a DisplayBuffer, its table at +112
constexpr u32 kOt = 0x80074000;
constexpr u32 kQuads0 = 0x80076000, kQuads1 = 0x80079000;
constexpr u32 kTarget = game_globals::worldmap_camera;
constexpr u32 kAngle = game_globals::worldmap_camera_angle;
constexpr u32 kViewSetup = game_globals::worldmap_view_setup;
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix;
constexpr u32 kGte = 0x100C1238;  // data registers 0-31, control 32-63
constexpr u32 kGteHeader = 0x70000000;
constexpr u32 kScratchCount = 0x1F8002F0;

inline void write_matrix(CloudWorld& w, u32 a, const HostMatrix& m) {
  for (u32 k = 0; k < 9; ++k) w.set_half(a + 2 * k, static_cast<u16>(m.m[k]));
  w.set_half(a + 18, 0);
  for (u32 k = 0; k < 3; ++k) w.set(a + 20 + 4 * k, static_cast<u32>(m.t[k]));
}

// Writes the scene and the starting buffers; `quads` the buffer of display buffer `index`.
inline void place_scene(CloudWorld& w, CloudScene& s, u32 index, const std::vector<u32>& quads,
                        const std::vector<u32>& ot, u32 screen_distance) {
  w.set(kPositions, kRecords);
  w.set(kVelocities, kSteps);
  for (u32 k = 0; k < kClouds; ++k) {
    const Cloud& c = s.clouds[k];
    w.set(kRecords + 16 * k, static_cast<u32>(c.x));
    w.set(kRecords + 16 * k + 4, static_cast<u32>(c.y));
    w.set(kRecords + 16 * k + 8, static_cast<u32>(c.z));
    w.set_half(kSteps + 8 * k, static_cast<u16>(c.step_x));
    w.set_half(kSteps + 8 * k + 2, static_cast<u16>(c.variant));
    w.set_half(kSteps + 8 * k + 4, static_cast<u16>(c.step_z));
  }
  w.set(kHook, kMoveCode);
  w.set(kTarget, static_cast<u32>(s.target_x));
  w.set(kTarget + 8, static_cast<u32>(s.target_z));
  w.set_half(kAngle, static_cast<u16>(s.pitch));
  w.set_half(kAngle + 2, static_cast<u16>(s.heading));
  w.set_half(kViewSetup, static_cast<u16>(s.eye_x));
  w.set_half(kViewSetup + 4, static_cast<u16>(s.eye_z));
  write_matrix(w, kCameraMatrix, s.camera);
  w.set(kBufferIndex, index);
  w.set(kQuadBuffers, kQuads0);
  w.set(kQuadBuffers + 4, kQuads1);
  w.set(kCurrentBuffer, kBuffer);
  w.set(kBuffer + 112, kOt);
  const u32 quad_base = index == 0 ? kQuads0 : kQuads1;
  for (u32 k = 0; k < quads.size(); ++k) w.set(quad_base + 4 * k, quads[k]);
  for (u32 k = 0; k < ot.size(); ++k) w.set(kOt + 4 * k, ot[k]);
  w.set(kGte + 4 * (32 + 24), 160u << 16);
  w.set(kGte + 4 * (32 + 25), 108u << 16);
  w.set(kGte + 4 * (32 + 26), screen_distance);
  for (u32 k = 0; k < 64; ++k) s.gte.regs[k] = w.word(kGte + 4 * k);
  for (u32 k = 0; k < 8; ++k) s.gte.header[k] = w.word(kGteHeader + 4 * k);
}

// Prepared quads round seeded words; a table cleared from its last entry to its first.
inline void starting_buffers(std::mt19937& random, std::vector<u32>& quads, std::vector<u32>& ot) {
  quads.assign(kPackets * kPacketWords, 0);
  for (u32& v : quads) v = static_cast<u32>(random());
  for (u32 n = 0; n < kPackets; ++n) quads[kPacketWords * n + 1] = 0x2E262626;
  ot.assign(kOtEntries, 0);
  ot[0] = 0xFFFFFF;
  for (u32 k = 1; k < kOtEntries; ++k) ot[k] = (kOt + 4 * (k - 1)) & 0xFFFFFF;
}

}  // namespace worldmap_clouds_test
