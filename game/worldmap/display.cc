// The display buffers: two 320 x 216 pictures in the upper 432 lines of video memory, each drawn
// while the other is shown, and the projection, fog and colours the world map draws with.
#include "gte/gte.h"
#include "models/models.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kProjectionDistance = 256;
constexpr s32 kDarkResult = 2;  // a loop result drawn on black with the longer fog
constexpr u8 kClearBlue = 112;
constexpr s32 kFogNear = 2048;
constexpr s32 kDarkFogNear = 2816;
constexpr s32 kFogFar = 3712;
constexpr s32 kNeutral = 128;
// Where the picture sits on the television.
constexpr RECT kScreen = {0, 10, 256, kScreenHeight};

void set_up(DisplayBuffer& b, bool dark) {
  b.draw.isbg = 1;
  b.draw.dtd = 1;
  b.draw.r0 = 0;
  b.draw.g0 = 0;
  b.draw.b0 = dark ? 0 : kClearBlue;
  b.disp.screen = kScreen;
}

}  // namespace

extern "C" {

void worldmap_init_display() {
  ResetGraph(1);
  word(worldmap_projection_distance) = kProjectionDistance;
  SetGeomScreen(kProjectionDistance);
  // Buffer 0 draws the upper picture and shows the lower one, buffer 1 the reverse.
  SetDefDrawEnv(address_of(&display_buffer(0).draw), 0, kScreenWidth, kScreenHeight);
  SetDefDrawEnv(address_of(&display_buffer(1).draw), kScreenHeight, kScreenWidth, kScreenHeight);
  SetDefDispEnv(address_of(&display_buffer(0).disp), kScreenHeight, kScreenWidth, kScreenHeight);
  SetDefDispEnv(address_of(&display_buffer(1).disp), 0, kScreenWidth, kScreenHeight);
  const bool dark = word(worldmap_loop_result) == kDarkResult;
  set_up(display_buffer(0), dark);
  set_up(display_buffer(1), dark);
  model_set_color(kNeutral, kNeutral, kNeutral);
  qel_gte_SetBackColor(kNeutral, kNeutral, kNeutral);
  const u8* far = &at<u8>(worldmap_background_color);
  SetFarColor(far[0], far[1], far[2]);
  SetFogNearFar(dark ? kDarkFogNear : kFogNear, kFogFar, word(worldmap_projection_distance));
}

}  // extern "C"
