// The sky: four Gouraud bands whose corners turn with the camera's heading, each linked at its
// own projected depth. A band whose projection fails is left out of that frame.
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kBands = 4;
constexpr u32 kCorners = 4;
constexpr u8 kBandLength = 8;
constexpr u8 kGouraudQuad = 0x38;

struct Colour {
  u8 r, g, b;
};
// Each band's colour at its vertices 0 and 1, and at 2 and 3.
constexpr Colour kBandColours[kBands][2] = {
    {{112, 122, 255}, {224, 245, 255}},
    {{69, 55, 192}, {112, 122, 255}},
    {{69, 55, 192}, {69, 55, 192}},
    {{69, 55, 192}, {69, 55, 192}},
};

u32 band(u32 b, s32 buffer) {
  return worldmap_sky_bands + 2 * kPolyG4Bytes * b + kPolyG4Bytes * static_cast<u32>(buffer);
}

void colour_band(u32 packet, const Colour (&c)[2]) {
  POLY_G4& p = folded<POLY_G4>(packet);
  folded<u8>(packet + 3) = kBandLength;
  p.code = kGouraudQuad;
  p.r0 = p.r1 = c[0].r, p.g0 = p.g1 = c[0].g, p.b0 = p.b1 = c[0].b;
  p.r2 = p.r3 = c[1].r, p.g2 = p.g3 = c[1].g, p.b2 = p.b3 = c[1].b;
}

}  // namespace

extern "C" {

void worldmap_sky_init() {
  for (u32 b = 0; b < kBands; b++) {
    colour_band(band(b, 0), kBandColours[b]);
    colour_band(band(b, 1), kBandColours[b]);
  }
}

void worldmap_sky_draw() {
  SVECTOR angles;
  MATRIX turn, view;
  load_heading_view(address_of(&angles), address_of(&turn), address_of(&view));
  const s32 buffer = display_buffer_index();
  for (u32 b = 0; b < kBands; b++) {
    const u32 corners = worldmap_sky_band_corners + kCorners * sizeof(SVECTOR) * b;
    const u32 packet = band(b, buffer);
    u32 interpolation = 0, flag = 0;
    const s32 depth =
        RotTransPers4(corners, corners + 8, corners + 16, corners + 24, packet + 8, packet + 16,
                      packet + 24, packet + 32, address_of(&interpolation), address_of(&flag));
    if (static_cast<s32>(flag) >= 0) {
      if (const u32 entry = depth_entry(depth)) AddPrim(entry, packet);
    }
    qel_loop_poll();
  }
}

}  // extern "C"
