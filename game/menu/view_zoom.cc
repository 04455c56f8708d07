// The menu view's zoom, a frame at a time: in from 2048 to 512 turning about x, out from 512 to
// 3584 turning about y. The menu's frame loop and the name entry screen both step it.
#include "menu/menu.h"

using namespace menu;

namespace {

constexpr s32 kZoomFar = 0x800, kZoomOutEnd = 0xE00;
constexpr s16 kZoomInTurn = 0x7C, kZoomOutTurn = 0x60;
constexpr s32 kZoomInStep = 0x30, kZoomOutStep = 0x40;

void reset_view(MenuState& s) {
  s.view_angles.vz = s.view_angles.vy = s.view_angles.vx = 0;
  s.view_offset.vy = s.view_offset.vx = 0;
}

}  // namespace

extern "C" {

void menu_view_step_zoom() {
  MenuState& s = state();
  switch (s.view_zoom) {
    case kStartZoomIn:
      s.view_offset.vz = kZoomFar;
      reset_view(s);
      s.view_zoom = kZoomingIn;
      return;
    case kStartZoomOut:
      s.view_offset.vz = kViewDistance;
      reset_view(s);
      s.view_zoom = kZoomingOut;
      return;
    case kZoomingIn:
      s.view_angles.vx = static_cast<s16>(s.view_angles.vx + kZoomInTurn);
      s.view_offset.vz -= kZoomInStep;
      if (s.view_offset.vz < kViewDistance) {
        s.view_offset.vz = kViewDistance;
        s.view_angles.vz = s.view_angles.vx = s.view_angles.vy = 0;
        s.view_zoom = kZoomStill;
      }
      return;
    case kZoomingOut:
      s.view_angles.vy = static_cast<s16>(s.view_angles.vy - kZoomOutTurn);
      s.view_offset.vz += kZoomOutStep;
      if (s.view_offset.vz >= kZoomOutEnd) s.view_zoom = kZoomStill;
      return;
    default:
      return;
  }
}

}  // extern "C"
