// The on-screen branches of the field script: an actor's origin projected with the view, tested
// against the screen or against the screen less a 32-pixel margin. A branch yields the rest of
// the frame; during a camera cut it goes on without testing or yielding.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "runtime/runtime.h"

using namespace field_view;

namespace {

constexpr u32 kLength = 4;

struct Screen {
  u32 x0, x1, y0, y1;  // inclusive
};
constexpr Screen kWholeScreen = {1, 319, 1, 223};
constexpr Screen kWellOnScreen = {33, 287, 33, 191};

// Unsigned, so a point left of or above the screen is off it.
bool inside(const Screen& s, s32 x, s32 y) {
  return static_cast<u32>(x) - s.x0 <= s.x1 - s.x0 && static_cast<u32>(y) - s.y0 <= s.y1 - s.y0;
}

void branch_unless_on(const Screen& s) {
  s32 x = 0, y = 0;  // written through their addresses
  const s32 index = field_event_project_actor_to_screen(address_of(&x), address_of(&y));
  if (index == field::kNoActor || at<s32>(globals::kFieldCameraCutTimer) != 0) {
    field_script::advance(kLength);
    return;
  }
  if (inside(s, x, y)) {
    field_script::advance(kLength);
  } else {
    field_script::current().pc = field_event_read_u16(2);
  }
  field_script::yield_requested() = 1;
}

}  // namespace

extern "C" {

s32 field_event_project_actor_to_screen(u32 x_out, u32 y_out) {
  const s32 index = field_event_read_actor_index_or_leader();
  if (index == field::kNoActor) return index;
  project_point(address_of(&field_script::descriptor(index).transform), 0, x_out, y_out);
  return index;
}

void field_event_branch_unless_on_screen() { branch_unless_on(kWholeScreen); }
void field_event_branch_unless_well_on_screen() { branch_unless_on(kWellOnScreen); }

}  // extern "C"
