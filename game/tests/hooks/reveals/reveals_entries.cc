// The reveals test module's entry: one case per hook, its arguments from the argument words.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "models/models.h"
#include "reveals_ids.h"
#include "runtime/not_yet_built.h"
#include "runtime/types.h"

using namespace reveals_test;

namespace {

// Word i lies at kArgs + 4 * i, so arg(3) reads kArgs + 12. The host must have written the words
// before it calls the entry.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Reads its words anew on each call, so a run repeats the same face for as long as the hook leaves
// the argument words alone.
void kept() {
  qel_reveal_kept(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9));
}
void dropped() {
  qel_reveal_dropped(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8));
}

}  // namespace

// Only the entry number is used; the other three parameters are ignored. Hooks without a result
// answer 0, so the host has to look at memory to see what they did.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kRevealKept:
      kept();
      return 0;
    case kRevealDropped:
      dropped();
      return 0;
    case kRevealDroppedQuad:
      qel_reveal_dropped_quad(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
    case kGteCommand:
      qel_gte_execute(arg(0));
      return 0;
    case kRevealModel:
      qel_reveal_model(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
    // This case and the next take the same instance word, so a host can compare the two answers
    // directly.
    case kOriginalOffScreen:
      return qel_original_field_instance_is_off_screen(arg(0));
    case kOffScreen:
      return field_instance_is_off_screen(arg(0));
    case kTerrainTriangle:
      return qel_terrain_triangle(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6));
    case kTerrainReveal:
      qel_terrain_reveal(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8));
      return 0;
    case kCloudSetMatrix:
      qel_cloud_set_matrix(arg(0));
      return 0;
    case kCloudProject:
      return qel_cloud_project(arg(0), arg(1), arg(2));
    case kCloudOnScreen:
      return qel_cloud_on_screen(arg(0));
    case kCloudReveal:
      qel_cloud_reveal(arg(0), arg(1), sarg(2), arg(3), arg(4), arg(5));
      return 0;
    case kDrawPanorama:
      qel_original_gpu_draw_panorama(arg(0), arg(1), arg(2), arg(3), arg(4), sarg(5));
      return 0;
    case kStripQuad:
      // The result is signed and travels as raw bits: -1 reaches the host as 0xFFFFFFFF, the same
      // word that an unknown entry returns.
      return static_cast<u32>(qel_strip_quad(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5),
                                             sarg(6), arg(7), arg(8), arg(9), arg(10)));
    case kBackdropFills:
      qel_reveal_backdrop_fills(arg(0), arg(1), arg(2));
      return 0;
    case kBeside:
      qel_reveal_beside(arg(0), arg(1), arg(2), arg(3));
      return 0;
    // Calls the drawer double directly, without going through qel_reveal_model.
    case kDrawModel:
      return qel_original_model_draw_sprite_model(arg(0), arg(1), arg(2), arg(3));
    // The count sits just after the hook's own ten arguments and is read again before each pass. A
    // count of 0 runs nothing.
    case kKeptRun:
      for (u32 i = 0; i < arg(10); i++) kept();
      return 0;
    case kDroppedRun:
      for (u32 i = 0; i < arg(9); i++) dropped();
      return 0;
  }
  return 0xFFFFFFFF;
}
