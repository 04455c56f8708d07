// The animator's two quad templates: an actor's ground shadow (subtractive, grey) and a
// particle of the trail emitters (additive), as prepared once and then only moved.
#include "gear_model/gear_model.h"
#include "system/gpu.h"

namespace {

// Texture corners as plain stores (a table would be initialised data).
void set_corners(POLY_FT4& q, u8 u0, u8 v0, u8 u1, u8 v1, u8 u2, u8 v2, u8 u3, u8 v3) {
  q.u0 = u0;
  q.v0 = v0;
  q.u1 = u1;
  q.v1 = v1;
  q.u2 = u2;
  q.v2 = v2;
  q.u3 = u3;
  q.v3 = v3;
}

constexpr s32 k4Bit = 0;
constexpr s32 kAdditive = 1;
constexpr s32 kSubtractive = 2;
constexpr u8 kShadowGrey = 64;

}  // namespace

extern "C" {

void gear_model_prepare_shadow_quad(u32 quad) {
  SetPolyFT4(quad);
  SetSemiTrans(quad, 1);
  POLY_FT4& q = at<POLY_FT4>(quad);
  q.r0 = q.g0 = q.b0 = kShadowGrey;
  q.clut = GetClut(256, 243);
  q.tpage = GetTPage(k4Bit, kSubtractive, 640, 256);
  set_corners(q, 0, 224, 15, 224, 0, 239, 15, 239);
}

void gear_model_prepare_particle_quad(u32 quad) {
  SetPolyFT4(quad);
  SetSemiTrans(quad, 1);
  POLY_FT4& q = at<POLY_FT4>(quad);
  q.clut = GetClut(0, 461);
  q.tpage = GetTPage(k4Bit, kAdditive, 832, 256);
  set_corners(q, 0, 189, 0, 189, 15, 189, 15, 189);
}

}  // extern "C"
