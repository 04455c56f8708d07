// The scene hooks test module's entry: one case per hook, its arguments from the argument words.
#include "hooks/scene.h"
#include "runtime/runtime.h"
#include "runtime/types.h"
#include "scene_hooks_ids.h"

using namespace scene_hooks_test;

namespace {

// Argument i is the word at kArgs + 4 * i, so arg(3) reads 0x80000E0C. The host writes just the
// words of the current call, so a case that reads further gets whatever was left there. Sixteen
// words fit before kDrawerLinks at 0x80000E40.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// Signed arguments travel as their bit pattern: a cut of -40 arrives as 0xFFFFFFD8 and is read
// back as -40.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kSave:
      return qel_save(arg(0), arg(1), arg(2));
    case kRestore:
      qel_restore(arg(0), arg(1));
      return 0;
    case kPoll:
      qel_loop_poll();
      return 0;
    case kSpin:
      qel_loop_spin();
      return 0;
    case kFaceVisible:
      return qel_present_face_visible(arg(0), arg(1), sarg(2), sarg(3));
    case kPointsVisible:
      return qel_present_points_visible(arg(0));
    case kSquareVisible:
      return qel_present_square_visible(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5),
                                        sarg(6));
    // The fourth argument is a console address, which at<u32> turns into the pointer the hook
    // takes.
    case kWriteReveal:
      scene::write_reveal(arg(0), arg(1), arg(2), &at<u32>(arg(3)), arg(4));
      return 0;
    case kCaptureTransform:
      qel_capture_transform(arg(0));
      return 0;
    case kPresentCamera:
      qel_present_camera(arg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    case kRecordPlacement:
      qel_record_placement(arg(0), arg(1), arg(2));
      return 0;
    case kAlternativeBegin:
      qel_alternative_begin(arg(0), arg(1));
      return 0;
    case kAlternativeEnd:
      qel_alternative_end(arg(0), arg(1), arg(2), arg(3), sarg(4), arg(5));
      return 0;
    case kLink9Words:
      qel_asm_link_9_words(arg(0), arg(1));
      return 0;
    case kPresentSpriteParts:
      qel_present_sprite_parts(arg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kViewedAngle:
      return qel_viewed_angle(arg(0), arg(1));
    case kFacingTable:
      return qel_facing_table(arg(0), arg(1), arg(2));
    // All ones stands for a failed mapping because 0 could be a real frame number. An unknown
    // entry returns the same value.
    case kFullSizeFrame: {
      u32 mapped = 0;
      return scene::full_size_frame(arg(0), arg(1), arg(2), arg(3), &mapped) ? mapped : 0xFFFFFFFF;
    }
    // Repeats the same face within one module call and sums the results; a repeat count of 0 gives
    // 0.
    case kFaceVisibleRun: {
      u32 shown = 0;
      for (u32 i = 0; i < arg(4); i++)
        shown += qel_present_face_visible(arg(0), arg(1), sarg(2), sarg(3));
      return shown;
    }
  }
  return 0xFFFFFFFF;
}
