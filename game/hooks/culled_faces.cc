// Model faces the console drawers cull (off the picture, turned away, at depth 0) re-emitted as
// reveal entries when the wider view shows them: built as the drawer would have built them, lit
// by the drawer's lighting mode, drawn with the ordering-table slot they would have gone into.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "runtime/memory.h"

namespace {

using namespace gte;
using scene::wide_view;
namespace draw_run = reveal::draw_run;

constexpr u32 kNcs = 0xC8041E;
constexpr u32 kNccs = 0x108041B;
constexpr u32 kNct = 0xD80420;
constexpr u32 kNcct = 0x118043F;
constexpr u32 kDepthMax = 0xFFFF;
constexpr u32 kColour = 0xFFFFFF;

enum Lighting : u32 { kPlain, kCued, kLit, kLitColoured, kVertexLit, kVertexLitColoured, kMapped };

u32 run_word(u32 run, u32 offset) { return folded<u32>(run + offset); }

// The ordering depth by the drawer's rule: 0 average, 1 farthest, any other nearest.
u32 face_depth(u32 vertex_count, u32 depth_mode) {
  const bool quad = vertex_count == 4;
  const u32 first = quad ? SZ0 : SZ1;
  const u32 count = quad ? 4 : 3;
  if (depth_mode == 0) {
    s64 sum = 0;
    for (u32 i = 0; i < count; i++) sum += data(first + i);
    const s64 depth = (sum * control(quad ? ZSF4 : ZSF3)) >> 12;
    return depth < 0 ? 0 : depth > kDepthMax ? kDepthMax : static_cast<u32>(depth);
  }
  s32 depth = data(first);
  for (u32 i = 1; i < count; i++) {
    const s32 z = data(first + i);
    depth = depth_mode == 1 ? (z > depth ? z : depth) : (z < depth ? z : depth);
  }
  return static_cast<u32>(depth);
}

u32 with_command(u32 command_word, u32 colour) {
  return (command_word & 0xFF000000) | (colour & kColour);
}

// The mapped drawer's texture coordinates from the corners' rotated normals.
void map_corners(u32 run, u32* words) {
  for (u32 k = 0; k < 3; k++) {
    qel_gte_ldv0(run_word(run, draw_run::kNormals + 4 * k));
    qel_gte_rtv0();
    const u32 u_shift = run_word(run, draw_run::kUMapping + 8 * k) & 31;
    const u32 u_base = run_word(run, draw_run::kUMapping + 8 * k + 4);
    const u32 v_shift = run_word(run, draw_run::kVMapping + 8 * k) & 31;
    const u32 v_base = run_word(run, draw_run::kVMapping + 8 * k + 4);
    const u32 u = (u_base + (static_cast<u32>(data(MAC1)) >> u_shift)) & 0xFF;
    const u32 v = (v_base + (static_cast<u32>(data(MAC2)) >> v_shift)) & 0xFF;
    u32& word = words[2 + 2 * k];
    word = (word & 0xFFFF0000) | u | v << 8;
  }
}

// The drawer's colour work on the working packet; the coprocessor is put back afterwards.
void light(u32 run, u32 mode, u32 xy_stride, u32* words) {
  const u32 cursor = run_word(run, draw_run::kColorRecords);
  const u32 second = xy_stride / 4;
  scene::GteCopy saved;
  scene::save_gte(saved);
  switch (mode) {
    case kCued:
      qel_gte_dpcs();
      words[0] = with_command(words[0] & 0xFEFFFFFF, static_cast<u32>(data(RGB2)));
      break;
    case kLit:
      qel_gte_ldv0(cursor - 8);  // the normal's x and y, then its z
      qel_gte_execute(kNcs);
      words[0] = with_command(words[0], static_cast<u32>(data(RGB2)));
      break;
    case kLitColoured: {
      const u32 colour = folded<u32>(cursor - 12);
      data(RGBC) = static_cast<s32>(colour);
      qel_gte_ldv0(cursor - 8);
      qel_gte_execute(kNccs);
      words[0] = with_command(colour, static_cast<u32>(data(RGB2)));
      break;
    }
    case kVertexLit:
    case kVertexLitColoured: {
      qel_gte_ldv3(at<u32>(0x1F800000), at<u32>(0x1F800004), at<u32>(0x1F800008));
      u32 command = words[0];
      if (mode == kVertexLitColoured) {
        command = folded<u32>(cursor - 4);
        data(RGBC) = static_cast<s32>(command);
      }
      qel_gte_execute(mode == kVertexLit ? kNct : kNcct);
      words[0] = with_command(command, static_cast<u32>(data(RGB0)));
      if (second < scene::kRevealWordsMax) words[second] = static_cast<u32>(data(RGB1));
      if (2 * second < scene::kRevealWordsMax) words[2 * second] = static_cast<u32>(data(RGB2));
      break;
    }
    case kMapped:
      map_corners(run, words);
      break;
  }
  scene::load_gte(saved);
}

// Whether a face whose screen cross product is negative by no more than whole-pixel rounding
// can give goes on to the sub-pixel test.
bool passes_screen_tolerance(u32 sxy0, u32 sxy1, u32 sxy2) {
  const s32 x0 = static_cast<s16>(sxy0), y0 = static_cast<s16>(sxy0 >> 16);
  const s32 dx1 = static_cast<s16>(sxy1) - x0, dy1 = static_cast<s16>(sxy1 >> 16) - y0;
  const s32 dx2 = static_cast<s16>(sxy2) - x0, dy2 = static_cast<s16>(sxy2 >> 16) - y0;
  const auto magnitude = [](s32 v) { return v < 0 ? -v : v; };
  const s32 r = dx1 * dy2 - dx2 * dy1 + 4 +
                2 * (magnitude(dx1) + magnitude(dy1) + magnitude(dx2) + magnitude(dy2));
  return r > 0;
}

// The widened test at the drawer's own picture limits.
u32 face_visible(u32 run, u32 projection_count, u32 vertex_count) {
  const s32 x_limit = static_cast<s32>(run_word(run, draw_run::kXLimit)) + 1;
  const s32 y_limit = (static_cast<s32>(run_word(run, draw_run::kYLimit)) >> 16) + 1;
  return qel_present_face_visible(projection_count, vertex_count, x_limit, y_limit);
}

}  // namespace

extern "C" {

void qel_reveal_kept(u32 run, u32 vertex_count, u32 xy_stride, u32 word_count, u32 projection_count,
                     u32 depth_mode, u32 sxy0, u32 sxy1, u32 sxy2, u32 sxy3) {
  const u32 depth = face_depth(vertex_count, depth_mode);
  const WideViewSettings& settings = wide_view();
  if (depth == 0 && settings.pull_back == 0 && settings.around == 0) return;
  // The entry holds at most 12 words; a longer count would overrun the working packet.
  const u32 count = word_count < scene::kRevealWordsMax ? word_count : scene::kRevealWordsMax;
  u32 words[scene::kRevealWordsMax] = {};
  const u32 packet = run_word(run, draw_run::kPacket);
  for (u32 i = 0; i < count; i++) words[i] = folded<u32>(packet + 4 + 4 * i);
  const u32 sxy[4] = {sxy0, sxy1, sxy2, sxy3};
  const u32 corners = vertex_count == 4 ? 4 : 3;
  for (u32 k = 0; k < corners; k++) {
    const u32 word = 1 + k * xy_stride / 4;
    if (word < scene::kRevealWordsMax) words[word] = sxy[k];
  }
  const u32 mode = run_word(run, draw_run::kRevealKind);
  if (mode != kPlain) light(run, mode, xy_stride, words);
  const u32 shift = run_word(run, draw_run::kDepthShift) & 31;
  const u32 slot = run_word(run, draw_run::kOt) + (depth >> shift) * 4;
  scene::write_reveal(scene::slot_link(slot), vertex_count, projection_count, words, count);
}

void qel_reveal_dropped(u32 run, u32 vertex_count, u32 xy_stride, u32 tag, u32 depth_mode, u32 sxy0,
                        u32 sxy1, u32 sxy2, u32 sxy3) {
  const WideViewSettings& settings = wide_view();
  if (settings.pull_back == 0 && settings.around == 0 && scene::margin() == 0) return;
  if (settings.reach == 0 && !passes_screen_tolerance(sxy0, sxy1, sxy2)) return;
  const u32 projection_count = scene::projection_count();
  if (face_visible(run, projection_count, vertex_count) == 0) return;
  qel_reveal_kept(run, vertex_count, xy_stride, tag >> 24, projection_count, depth_mode, sxy0, sxy1,
                  sxy2, sxy3);
}

void qel_reveal_dropped_quad(u32 run, u32 fourth_vertex, u32 xy_stride, u32 tag, u32 depth_mode) {
  const WideViewSettings& settings = wide_view();
  const u32 sxy0 = static_cast<u32>(data(SXY0));
  const u32 sxy1 = static_cast<u32>(data(SXY1));
  const u32 sxy2 = static_cast<u32>(data(SXY2));
  if (settings.reach == 0 && !passes_screen_tolerance(sxy0, sxy1, sxy2)) return;
  if (settings.around == 0) {
    const u32 margin = scene::margin();
    if (margin == 0 && settings.pull_back == 0) return;
    if (margin != 0) {
      // The three projected vertices first, before a projection is spent on the fourth.
      const u32 first = scene::projection_count() - 3;
      for (u32 i = 0; i < 3; i++) {
        const ProjectionEntry& e = scene::projection(first + i);
        const s64 z = static_cast<s64>(e.view_z) + settings.pull_back;
        if (static_cast<s64>(e.h & 0xFFFF) >= 2 * z) return;
      }
      if (!scene::within_margin(first, settings.pull_back, margin)) return;
    }
  }
  scene::GteCopy saved;
  scene::save_gte(saved);
  u32 queue[3];
  for (u32 i = 0; i < 3; i++) queue[i] = at<u32>(kSerials + 4 * i);
  qel_gte_ldv0(fourth_vertex);
  control(FLAG) = 0;
  qel_gte_rtps();
  const u32 sxy3 = static_cast<u32>(data(SXY2));
  const u32 projection_count = scene::projection_count();
  if (face_visible(run, projection_count, 4) != 0) {
    qel_reveal_kept(run, 4, xy_stride, tag >> 24, projection_count, depth_mode, sxy0, sxy1, sxy2,
                    sxy3);
  }
  for (u32 i = 0; i < 3; i++) at<u32>(kSerials + 4 * i) = queue[i];
  scene::load_gte(saved);
}

}  // extern "C"
