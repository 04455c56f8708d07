// The draw-trace test module's entry: the geometry library projecting into packets, ordering
// tables drawn through the GPU queue, the movie decoder's output and its upload.
#include "gte/gte.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/sdk.h"
#include "tests/trace_ids.h"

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
  }
  return 0xFFFFFFFF;
}
