// The two fade channels: channel 0 the field's own fade to and from black, channel 1 the
// scripted colour fade. A channel is a full-screen tile blended over the frame at its rate.
#include "field/draw.h"
#include "field/view/screen.h"
#include "runtime/runtime.h"

using namespace field;

namespace {

constexpr s16 kScreenWidth = 320;
constexpr s16 kScreenHeight = 224;
// Blend rate 2 subtracts the tile from the picture behind it, so a full level gives black and
// level 0 leaves the picture unchanged.
constexpr u16 kSubtract = 2;
constexpr s32 kFadeInSpan = -0x10000;  // overshoots below 0 on the last step, which clamps
constexpr s32 kLevelLimit = 0xFFFF;

s16& faded_out() { return at<s16>(kFadedOut); }
bool fades_run() { return at<s32>(kFadeMode) == kFadeModeRunning; }

void start_channel0(s32 level, s32 step, s32 frames) {
  FadeChannel& f = fade_channel(0);
  for (u32 k = 0; k < 3; ++k) {
    f.level[k] = level;
    f.step[k] = step;
  }
  f.steps = static_cast<s16>(frames);
  f.active = 1;
  f.abr = kSubtract;
}

// Keeps a level's high byte valid for the tile: 65536 >> 8 is 256, which would wrap to 0 in a u8
// and drop the darkening.
s32 clamped_level(s32 level) {
  if (level > kLevelLimit) return FadeChannel::kFull;
  return level < 0 ? 0 : level;
}

bool levels_zero(const FadeChannel& f) {
  return f.level[0] == 0 && f.level[1] == 0 && f.level[2] == 0;
}

// Every colour byte 0: the levels, unsigned, below 256.
bool colours_black(const FadeChannel& f) {
  for (const s32 l : f.level) {
    // Level 255 still gives byte 0 and 256 gives 1. A negative level turns into a large unsigned
    // value and does not count as black.
    if (static_cast<u32>(l) >= 256) return false;
  }
  return true;
}

void link_channel(u32 ot, u32 c, u32 b) {
  FadeChannel& f = fade_channel(c);
  const u32 window = kFadeTextureWindows + sizeof(RECT) * c;
  at<RECT>(window) = {0, 0, kScreenWidth, kScreenHeight};
  SetDrawMode(address_of(&f.modes[b]), 0, 0, GetTPage(0, f.abr, 0, 0), window);
  TILE& tile = f.tiles[b];
  tile.r0 = static_cast<u8>(f.level[0] >> 8);
  tile.g0 = static_cast<u8>(f.level[1] >> 8);
  tile.b0 = static_cast<u8>(f.level[2] >> 8);
  const u32 entry = ot + 4 * c;
  AddPrim(entry, address_of(&tile));
  // AddPrim puts each primitive in front of the entry's earlier ones, so the mode added last is
  // drawn first. The untextured tile carries no blend rate itself and depends on it.
  AddPrim(entry, address_of(&f.modes[b]));
  if (colours_black(f)) {
    f.active = 0;
    f.steps = 0;
  }
}

}  // namespace

extern "C" {

void field_fade_init_channel(s32 channel) {
  FadeChannel& f = fade_channel(static_cast<u32>(channel));
  TILE& first = f.tiles[0];
  SetTile(address_of(&first));
  SetSemiTrans(address_of(&first), 1);
  first.x0 = 0;
  first.y0 = 0;
  first.w = kScreenWidth;
  first.h = kScreenHeight;
  // One tile per draw buffer; link_channel rewrites only the colour of the current one.
  f.tiles[1] = first;
  f.active = 0;
  f.steps = 0;
  for (s32& l : f.level) l = 0;
  f.abr = kSubtract;
}

void field_fade_in(s32 frames) {
  if (faded_out() == 0) return;
  // The state is recorded even when fades are not running, so repeating the same request later
  // starts nothing.
  faded_out() = 0;
  if (!fades_run()) return;
  start_channel0(FadeChannel::kFull, qel_mips_div(kFadeInSpan, frames), frames);
}

void field_fade_out(s32 frames) {
  if (faded_out() == 1) return;
  faded_out() = 1;
  if (!fades_run()) return;
  start_channel0(0, qel_mips_div(FadeChannel::kFull, frames), frames);
}

void field_fade_step_channel(s32 channel) {
  FadeChannel& f = fade_channel(static_cast<u32>(channel));
  if (f.active == 0) return;
  if (f.steps > 0) {
    for (u32 k = 0; k < 3; ++k) f.level[k] = clamped_level(f.level[k] + f.step[k]);
    f.steps = static_cast<s16>(f.steps - 1);
    return;
  }
  f.steps = 0;
  // A channel that ends on a nonzero level stays active and is linked every frame, which holds the
  // screen dark after a fade out.
  if (faded_out() != 1 && levels_zero(f)) f.active = 0;
}

void field_fade_update_channels(u32 ot) {
  // Stepping precedes linking because a fade out starts at level 0, which link_channel would take
  // as finished.
  if (fades_run()) {
    field_fade_step_channel(0);
    field_fade_step_channel(1);
  }
  const u32 b = static_cast<u32>(draw_buffer_index());
  for (u32 c = 0; c < 2; ++c) {
    if (fade_channel(c).active != 0) link_channel(ot, c, b);
  }
}

}  // extern "C"
