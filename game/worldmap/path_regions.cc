// The path regions: which named rectangle of a path table the party stands in (the current path
// and the name to show, or a destination's name), the ferry's and airship's own regions, and the
// two one-line windows that show the names: the path window in slot 12 and the destination
// window over its panel in slot 13.
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "hooks/hooks.h"
#include "runtime/runtime.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s16 kNone = -1;
constexpr u32 kNoRegion = 0xFFFFFFFF;
constexpr s16 kDestination = 4;
// A table's end mark may be missing from hostile data: no table holds more regions than this.
constexpr u32 kMaxRegions = 4096;
constexpr u8 kFerrySlot = 15, kAirshipSlot = 16;

// The windows: one line for the path name, four for the destination's under its panel.
constexpr s32 kImageX = 960, kPathImageRow = 384, kDestinationImageRow = 397;
constexpr s32 kScreenX = 160, kScreenY = 120, kWindowWidth = 32;
constexpr u8 kWindowSpeed = 8;
constexpr u32 kPhase = 32, kShownName = 80;  // the slot's state and the name it holds

constexpr u8 kQuadLength = 9;
constexpr u8 kTexturedQuad = 0x2C;

s16& path_name() { return at<s16>(worldmap_path_name_id); }
s16& destination_name() { return at<s16>(worldmap_destination_name_id); }

void set_selection(u32 path, s16 name, s16 destination) {
  cell(worldmap_current_path) = path;
  path_name() = name;
  destination_name() = destination;
}

// Inclusive bounds: a region spans x to x + w and z to z + h.
bool contains(const PathRegion& r, s32 x, s32 z) {
  return z >= r.z && x >= r.x && r.x + r.w >= x && r.z + r.h >= z;
}

u32 ot() { return folded<DisplayBuffer>(cell(worldmap_current_display_buffer)).ot; }

void open_window(u32 window, s32 image_row, s32 lines) {
  window_open(window, kImageX, image_row, kScreenX, kScreenY, kWindowWidth, lines);
  Window& w = at<Window>(window);
  w.speed = kWindowSpeed;
  w.flags |= window::kNoTile;
  window_reset_if_idle(window);
}

void show_name(u32 window, s32 name) {
  window_reset_if_idle(window);
  window_queue_message(window,
                       text_get_resource_entry(cell(worldmap_name_table), static_cast<u32>(name)));
}

// The shared update of both windows: phase 0 shows no name, phase 1 the slot's shown one. The
// frame is drawn every frame; the phase after the step.
s16 update_window(u32 slot, u32 window, s32 name) {
  const u32 record = actor_record(static_cast<s32>(slot));
  s16& phase = folded<s16>(record + kPhase);
  s32& shown = folded<s32>(record + kShownName);
  if (phase == 0) {
    if (name != kNone) {
      show_name(window, name);
      phase = 1;
      shown = name;
    }
  } else if (phase == 1) {
    if (name == kNone) {
      window_reset_if_idle(window);
      phase = 0;
    } else if (name != shown) {
      show_name(window, name);
      shown = name;
    }
  }
  window_draw_frame(window, ot(), display_buffer_index());
  return phase;
}

u32 panel(s32 buffer) {
  return worldmap_destination_marker + kPolyFt4Bytes * static_cast<u32>(buffer);
}

void build_panel() {
  const u32 quad = panel(0);
  POLY_FT4& p = folded<POLY_FT4>(quad);
  folded<u8>(quad + 3) = kQuadLength;
  p.code = kTexturedQuad;
  SetSemiTrans(quad, 1);
  p.r0 = p.g0 = p.b0 = 128;
  p.x0 = 152, p.y0 = 112;
  p.x1 = 296, p.y1 = 112;
  p.x2 = 152, p.y2 = 180;
  p.x3 = 296, p.y3 = 180;
  p.u0 = 128, p.v0 = 0;
  p.u1 = 255, p.v1 = 0;
  p.u2 = 128, p.v2 = 63;
  p.u3 = 255, p.v3 = 63;
  p.tpage = GetTPage(0, 0, 896, 256);
  p.clut = GetClut(304, 484);
  at<POLY_FT4>(panel(1)) = p;
}

}  // namespace

extern "C" {

void worldmap_path_select_region(u32 position, s32 table) {
  const VECTOR& p = folded<VECTOR>(position);
  const s32 x = static_cast<u16>(p.vx >> 12), z = static_cast<u16>(p.vz >> 12);
  u32 region = folded<u32>(cell(worldmap_path_tables) + 4 * static_cast<u32>(table));
  for (u32 n = 0; n < kMaxRegions && folded<PathRegion>(region).scene != kNone; n++) {
    qel_loop_poll();
    const PathRegion& r = folded<PathRegion>(region);
    if (contains(r, x, z)) {
      if (r.kind == kDestination) {
        set_selection(kNoRegion, kNone, r.link);
      } else {
        set_selection(region, r.link, kNone);
      }
      return;
    }
    region += sizeof(PathRegion);
  }
  set_selection(kNoRegion, kNone, kNone);
}

void worldmap_select_actor_path_region() {
  if (at<u8>(worldmap_cylinder_hit) == 0) return;
  const u8 actor = at<u8>(worldmap_cylinder_hit_actor);
  if (actor != kFerrySlot && actor != kAirshipSlot) return;
  const u32 region = worldmap_fixed_path_regions + (actor == kFerrySlot ? 0 : sizeof(PathRegion));
  cell(worldmap_current_path) = region;
  path_name() = at<PathRegion>(region).link;
}

u32 worldmap_path_window_open() {
  path_name() = kNone;
  open_window(worldmap_path_window, kPathImageRow, 1);
  return 1;
}

u32 worldmap_path_window_update(u32 slot) {
  update_window(slot, worldmap_path_window, path_name());
  return 1;
}

u32 worldmap_destination_window_open() {
  destination_name() = kNone;
  open_window(worldmap_destination_window, kDestinationImageRow, 4);
  build_panel();
  return 1;
}

u32 worldmap_destination_window_update(u32 slot) {
  if (update_window(slot, worldmap_destination_window, destination_name()) == 1) {
    AddPrim(ot_entry(0), panel(display_buffer_index()));
  }
  return 1;
}

}  // extern "C"
