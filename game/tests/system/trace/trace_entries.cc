// The draw-trace test module's entry: the geometry library projecting into packets, ordering
// tables drawn through the GPU queue, the movie decoder's output and its upload, and sprite
// alternatives presented to the host.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "models/models.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/sdk.h"
#include "trace_ids.h"

using namespace trace_test;

namespace {

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// A flat triangle packet: tag, command and colour, then the three screen words.
u32 project_triangle() {
  const u32 matrix = arg(0), packet = arg(4);
  u32 interpolation = 0, flag = 0;
  qel_gte_SetRotMatrix(matrix);
  qel_gte_SetTransMatrix(matrix);
  const s32 depth =
      RotTransPers3(arg(1), arg(2), arg(3), packet + 8, packet + 12, packet + 16,
                    reinterpret_cast<u32>(&interpolation), reinterpret_cast<u32>(&flag));
  AddPrim(arg(5), packet);
  return static_cast<u32>(depth);
}

// Decodes into RAM and waits until the output transfer has written it.
u32 decode() {
  qel_mdec_in(arg(0), arg(1));
  DecDCTout(arg(2), arg(3));
  while (qel_mdec_out_busy() != 0) qel_wait_step(kYieldPoll);
  return 0;
}

// A sprite alternative of one captured part, as the hooks leave it for the host: the packet's
// words after its tag and the ring's records of projections first to first + 3, then the
// header, presented with the kind.
u32 present_alternative() {
  constexpr u32 kRing = 0x70000020;
  const u32 kind = arg(0), first = arg(1), packet = arg(3);
  for (u32 i = 0; i < 9; ++i) at<u32>(kAlternativePart + 4 * i) = folded<u32>(packet + 4 + 4 * i);
  for (u32 k = 0; k < 4; ++k) {
    const u32 record = kRing + ((first + k) & 0xFFFF) * 40;
    for (u32 i = 0; i < 10; ++i) {
      at<u32>(kAlternativePart + 36 + 40 * k + 4 * i) = at<u32>(record + 4 * i);
    }
  }
  const u32 header[7] = {packet, first, arg(2), 1, kAlternativePart, arg(4), arg(5)};
  for (u32 i = 0; i < 7; ++i) at<u32>(kAlternativeHeader + 4 * i) = header[i];
  qel_present(kind, kAlternativeHeader, 28);
  return 0;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kSetGeometry:
      SetGeomOffset(sarg(0), sarg(1));
      SetGeomScreen(sarg(2));
      return 0;
    case kClearOt:
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kProjectTriangle:
      return project_triangle();
    case kAddPrim:
      AddPrim(arg(0), arg(1));
      return 0;
    case kDraw:
      DrawOTag(arg(0));
      return static_cast<u32>(_sync());
    case kDecode:
      return decode();
    case kUpload:
      LoadImage(arg(0), arg(1));
      return static_cast<u32>(_sync());
    case kPresentAlternative:
      return present_alternative();
    case kDrawModel:
      return qel_original_model_draw_sprite_model(arg(0), arg(1), arg(2), arg(3));
    case kRevealModel:
      qel_reveal_model(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
  }
  return 0xFFFFFFFF;
}
