// The horizon: a strip of two quads along the horizon, turned with the camera's heading, whose
// texture scrolls as the camera turns and repeats through a texture window 128 texels wide,
// added to the picture behind it.
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kQuads = 2;
constexpr u32 kCorners = 4;
constexpr u8 kQuadLength = 9;
constexpr u8 kTexturedQuad = 0x2C;
constexpr u8 kLevel = 48;
constexpr u8 kStripWidth = 128;  // texels the window repeats
constexpr u8 kBottom = 63;
constexpr u32 kWindowBytes = sizeof(DR_TWIN);

// Scratchpad the draw works in.
constexpr u32 kAngles = 0x1F800000;  // SVECTOR
constexpr u32 kView = 0x1F800018;    // MATRIX
constexpr u32 kTurn = 0x1F800038;    // MATRIX
constexpr u32 kInterpolation = 0x1F800058;
constexpr u32 kFlag = 0x1F80005C;

u32 quad(u32 j, s32 buffer) {
  return worldmap_horizon_quads + 2 * kPolyFt4Bytes * j + kPolyFt4Bytes * static_cast<u32>(buffer);
}
u32 window(u32 n) { return worldmap_horizon_texture_windows + kWindowBytes * n; }

void set_texture(POLY_FT4& p, u8 left, u8 right) {
  p.u0 = left, p.v0 = 0;
  p.u1 = right, p.v1 = 0;
  p.u2 = left, p.v2 = kBottom;
  p.u3 = right, p.v3 = kBottom;
}

void prepare(u32 packet) {
  POLY_FT4& p = folded<POLY_FT4>(packet);
  folded<u8>(packet + 3) = kQuadLength;
  p.r0 = p.g0 = p.b0 = kLevel;
  p.code = kTexturedQuad;
  set_texture(p, 0, 255);
  p.tpage = GetTPage(0, 1, 896, 256);
  p.clut = GetClut(272, 510);
  SetSemiTrans(packet, 1);
}

// Quad j's four corners projected into its screen points; returns the fourth corner's depth / 4.
s32 project(u32 j, u32 packet) {
  const u32 corners = worldmap_horizon_quad_corners + kCorners * sizeof(SVECTOR) * j;
  return RotTransPers4(corners, corners + 8, corners + 16, corners + 24, packet + 8, packet + 16,
                       packet + 24, packet + 32, kInterpolation, kFlag);
}

}  // namespace

extern "C" {

void worldmap_horizon_init() {
  for (u32 j = 0; j < kQuads; j++) {
    prepare(quad(j, 0));
    prepare(quad(j, 1));
  }
  const RECT strip = {0, 0, kStripWidth, 0};
  const RECT none = {0, 0, 0, 0};
  SetTexWindow(window(0), address_of(&strip));
  SetTexWindow(window(1), address_of(&none));
}

void worldmap_horizon_draw() {
  const s32 buffer = display_buffer_index();
  // Four heading units to a texel: a full turn scrolls the strip eight times round.
  const u8 scroll =
      (static_cast<u16>(at<SVECTOR>(worldmap_camera_angle).vy) >> 2) & (kStripWidth - 1);
  for (u32 j = 0; j < kQuads; j++) {
    set_texture(folded<POLY_FT4>(quad(j, buffer)), scroll, static_cast<u8>(scroll + kStripWidth));
  }
  load_heading_view(kAngles, kTurn, kView);
  project(0, quad(0, buffer));
  // Both projections write the same flag word, so only the second quad's decides.
  const s32 depth = project(1, quad(1, buffer));
  if (at<s32>(kFlag) < 0) return;
  const u32 entry = depth_entry(depth);
  if (entry == 0) return;
  // Drawn as: window set, quad 1, quad 0, window cleared.
  AddPrim(entry, window(1));
  AddPrim(entry, quad(0, buffer));
  AddPrim(entry, quad(1, buffer));
  AddPrim(entry, window(0));
}

}  // extern "C"
