// Sprite sheets: the cells of the menus' and battle screens' pictures, each a list of textured
// rectangles cut from images in video memory, turned into flat textured quads (scaled, drawn
// upward, or rotated through the geometry coprocessor) in two packet slots per part, or into
// sprite parts; and the screens' uploads of images side by side and of the pause picture.
#include "dialogue/dialogue.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace sprite;

// A part of a cell: a rectangle of a texture page and where it sits in the cell.
struct SheetPart {
  u16 u, v;
  s16 w, h;
  s16 x, y;
  u8 reserved[4];
  s16 colour_mode;
  s16 clut_x, clut_y;
  s16 page_x, page_y;
  u8 mirror_x, mirror_y;
};
static_assert(sizeof(SheetPart) == 28);

constexpr u32 kCellHeaderBytes = 4;
constexpr u32 kPartSlotBytes = 40;  // one POLY_FT4 per frame buffer
constexpr u32 kMirroredEdgeLimit = 0x8000;
constexpr u32 kAngleMask = 0xFFF;
constexpr u32 kThreeQuarters = 0xC00;
constexpr s32 kUnit = 4096;
constexpr s32 kRotatedScreen = 4096;
constexpr u32 kScratchBytes = 8192;
constexpr u32 kSideBySideStep = 64;
constexpr s16 kPauseImageMode = 1;
constexpr u32 kPauseImageX = 136;
constexpr u32 kPageColumns = 0x3F;
constexpr s32 kPageRowMask = 0xFF00;
constexpr MATRIX kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};

u32 cell_of(u32 sheet, u32 cell) { return sheet + folded<u16>(sheet + 4 + 2 * cell); }
s32 count_of(u32 cell) { return folded<s16>(cell); }
const SheetPart& part_of(u32 cell, s32 k) {
  return folded<SheetPart>(cell + kCellHeaderBytes + sizeof(SheetPart) * static_cast<u32>(k));
}
u32 packet_of(u32 area, s32 k, u32 buffer) {
  return area + 2 * kPartSlotBytes * static_cast<u32>(k) + kPartSlotBytes * buffer;
}

// The texture column (or row) offset a part's colour mode gives its page position.
s32 page_offset(s32 colour_mode, s32 u) { return colour_mode == 0 ? u >> 4 : u >> 2; }

// A fresh opaque quad with raw texture colours and the part's texture page and palette.
POLY_FT4& start_quad(u32 packet, const SheetPart& p) {
  SetPolyFT4(packet);
  SetSemiTrans(packet, 0);
  SetShadeTex(packet, 1);
  POLY_FT4& q = folded<POLY_FT4>(packet);
  q.tpage = GetTPage(p.colour_mode, 0, p.page_x, p.page_y);
  q.clut = GetClut(p.clut_x, p.clut_y);
  return q;
}

// A texture edge: its first coordinate and its extent, moved in by one on a mirrored edge.
struct Edge {
  u32 first, extent;
};
Edge edge(u32 start, s32 size, bool mirrored) {
  if (!mirrored) return {start, static_cast<u32>(size)};
  const u32 first = start >= 1 && start <= kMirroredEdgeLimit ? start - 1 : 0;
  return {first, static_cast<u32>(start == 0 ? size - 1 : size)};
}

void write_edges(u32 packet, const Edge& across, const Edge& down) {
  write_texture(packet, across.first, across.first + across.extent, down.first,
                down.first + down.extent);
}

// The texture of a quad as placed: an edge is mirrored where vertex 3 lies before vertex 0.
void write_placed_texture(u32 packet, const SheetPart& p) {
  const POLY_FT4& q = folded<POLY_FT4>(packet);
  write_edges(packet, edge(p.u, p.w, q.x3 < q.x0), edge(p.v, p.h, q.y3 < q.y0));
}

void place(POLY_FT4& q, s32 left, s32 right, s32 top, s32 bottom) {
  q.x0 = static_cast<s16>(left);
  q.y0 = static_cast<s16>(top);
  q.x1 = static_cast<s16>(right);
  q.y1 = static_cast<s16>(top);
  q.x2 = static_cast<s16>(left);
  q.y2 = static_cast<s16>(bottom);
  q.x3 = static_cast<s16>(right);
  q.y3 = static_cast<s16>(bottom);
}

template <class T>
void swap(T& a, T& b) {
  const T t = a;
  a = b;
  b = t;
}

void draw_scaled_part(const SheetPart& p, u32 packet, s32 x, s32 y, s32 scale) {
  POLY_FT4& q = start_quad(packet, p);
  s32 left = x + scale * p.x / kUnit;
  s32 right = left + scale * p.w / kUnit;
  s32 top = y + scale * p.y / kUnit;
  s32 bottom = top + scale * p.h / kUnit;
  if (p.mirror_x != 0) swap(left, right);
  if (p.mirror_y != 0) swap(top, bottom);
  place(q, left, right, top, bottom);
  write_edges(packet, edge(p.u, p.w, p.mirror_x != 0), edge(p.v, p.h, p.mirror_y != 0));
}

void draw_flipped_part(const SheetPart& p, u32 packet, s32 x, s32 y) {
  POLY_FT4& q = start_quad(packet, p);
  s32 x0 = x + p.x;
  s32 x1 = x0 + p.w;
  s32 y0 = y - p.y;
  s32 y2 = y0 - p.h;
  if (p.mirror_x != 0) swap(x0, x1);
  if (p.mirror_y != 0) swap(y0, y2);
  place(q, x0, x1, y0, y2);
  write_placed_texture(packet, p);
}

// Corners 0 to 3 of `sprite_sheet_corners`: top-left, top-right, bottom-right, bottom-left.
void write_sheet_corners(const SheetPart& p) {
  s32 left = p.x, right = p.x + p.w, top = p.y, bottom = p.y + p.h;
  if (p.mirror_x != 0) swap(left, right);
  if (p.mirror_y != 0) swap(top, bottom);
  const s32 xs[4] = {left, right, right, left};
  const s32 ys[4] = {top, top, bottom, bottom};
  for (u32 i = 0; i < 4; i++) {
    SVECTOR& c = at<SVECTOR>(kSheetCorners + sizeof(SVECTOR) * i);
    c.vx = static_cast<s16>(xs[i]);
    c.vy = static_cast<s16>(ys[i]);
  }
}

void draw_rotated_part(const SheetPart& p, u32 packet, u32 angle) {
  POLY_FT4& q = start_quad(packet, p);
  write_sheet_corners(p);
  const u32 size = sizeof(SVECTOR);
  const u32 v = qel_fold(packet);
  s32 interpolation = 0;
  u32 flag = 0;
  RotTransPers4(kSheetCorners, kSheetCorners + size, kSheetCorners + 3 * size,
                kSheetCorners + 2 * size, v + 8, v + 16, v + 24, v + 32, address_of(&interpolation),
                address_of(&flag));
  const u32 turn = angle & kAngleMask;
  if (turn == 0) {
    write_placed_texture(packet, p);
    return;
  }
  write_edges(packet, edge(p.u, p.w, false), edge(p.v, p.h, false));
  // At three quarters of a turn the first column moves in by one; the far one stays.
  if (turn == kThreeQuarters) {
    q.u0 = static_cast<u8>(q.u0 - 1);
    q.u2 = q.u0;
  }
}

// What the rotated drawing changes in the geometry coprocessor.
struct GeometryState {
  s32 offset_x, offset_y, screen;
};

GeometryState enter_rotation(s32 x, s32 y, s16 scale_x, s16 scale_y, s16 angle) {
  GeometryState saved = {};
  PushMatrix();
  ReadGeomOffset(address_of(&saved.offset_x), address_of(&saved.offset_y));
  saved.screen = gte::control(gte::H);
  MATRIX m = kIdentity;
  VECTOR scale = {scale_x, scale_y, kUnit, 0};
  ScaleMatrixL(address_of(&m), address_of(&scale));
  RotMatrixZ(angle, address_of(&m));
  SetGeomOffset(x, y);
  SetGeomScreen(kRotatedScreen);
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
  return saved;
}

void leave_rotation(const GeometryState& saved) {
  SetGeomOffset(saved.offset_x, saved.offset_y);
  gte::control(gte::H) = saved.screen;
  PopMatrix();
}

}  // namespace

extern "C" {

u32 sprite_sheet_draw_scaled(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y, u16 scale) {
  const u32 c = cell_of(sheet, cell);
  const s32 n = count_of(c);
  for (s32 k = 0; k < n; k++) {
    draw_scaled_part(part_of(c, k), packet_of(area, k, buffer), x, y, scale);
    qel_loop_poll();
  }
  return static_cast<u32>(n);
}

u32 sprite_sheet_draw_scaled_flip(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y) {
  const u32 c = cell_of(sheet, cell);
  const s32 n = count_of(c);
  for (s32 k = 0; k < n; k++) {
    draw_flipped_part(part_of(c, k), packet_of(area, k, buffer), x, y);
    qel_loop_poll();
  }
  return static_cast<u32>(n);
}

u32 sprite_sheet_draw_rotated(u32 sheet, u32 cell, u32 area, u32 buffer, s32 x, s32 y, s16 scale_x,
                              s16 scale_y, s16 angle) {
  const GeometryState saved = enter_rotation(x, y, scale_x, scale_y, angle);
  const u32 c = cell_of(sheet, cell);
  const s32 n = count_of(c);
  for (s32 k = 0; k < n; k++) {
    draw_rotated_part(part_of(c, k), packet_of(area, k, buffer), static_cast<u16>(angle));
    qel_loop_poll();
  }
  leave_rotation(saved);
  return static_cast<u32>(n);
}

u32 sprite_sheet_fill_parts(u32 sheet, u32 cell, u32 parts, s32 x, s32 y) {
  const u32 c = cell_of(sheet, cell);
  const s32 n = count_of(c);
  for (s32 k = 0; k < n; k++) {
    const SheetPart& p = part_of(c, k);
    SpritePart& out = folded<SpritePart>(parts + kPartBytes * static_cast<u32>(k));
    out.clut = GetClut(p.clut_x, p.clut_y);
    const s32 page_x = p.page_x / 64 * 64 + page_offset(p.colour_mode, p.u);
    out.tpage = GetTPage(p.colour_mode, 1, page_x, p.v + (p.page_y & kPageRowMask));
    out.u = static_cast<u8>(p.u);
    out.v = static_cast<u8>(p.v);
    out.w = static_cast<u8>(p.w);
    out.h = static_cast<u8>(p.h);
    out.x = static_cast<s16>(p.x + x);
    out.y = static_cast<s16>(p.y + y);
    qel_loop_poll();
  }
  return static_cast<u32>(n);
}

void sprite_sheet_get_texture(u32 sheet, u32 cell, u32 out1, u32 out2, u32 out3, u32 out4, u32 out5,
                              u32 out6) {
  const u32 c = cell_of(sheet, cell);
  const SheetPart& p = part_of(c, 0);
  folded<s32>(out1) = count_of(c);
  folded<s32>(out2) = p.colour_mode;
  folded<s32>(out3) = p.clut_x;
  folded<s32>(out4) = p.clut_y;
  folded<s32>(out5) = (p.page_x & ~static_cast<s32>(kPageColumns)) +
                      page_offset(p.colour_mode, static_cast<s16>(p.u));
  folded<s32>(out6) = p.v + (p.page_y & kPageRowMask);
}

void sprite_upload_images_side_by_side(u32 images, s32 x, s32 y) {
  const s32 n = folded<s32>(images);
  for (s32 i = 0; i < n; i++) {
    const u32 image = images + folded<u32>(images + 4 + 4 * static_cast<u32>(i));
    RECT rect = {static_cast<s16>(x + static_cast<s32>(kSideBySideStep) * i), static_cast<s16>(y),
                 static_cast<s16>(folded<u16>(image)), static_cast<s16>(folded<u16>(image + 2))};
    at<u32>(kLoadImageRect) = address_of(&rect);
    at<u32>(kLoadImagePixels) = image + 4;
    const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
    LoadImage(address_of(&rect), image + 4);
    if (scratch != 0) heap_free(scratch);
    qel_loop_poll();
  }
}

void sprite_upload_pause_image(s32 y) {
  const u32 block = text_unpack_lzss_alloc(kPauseImage, heap::kFirstFit);
  if (block == 0) return;  // a refusal of the quiet heap
  model_load_image_list(block, kPauseImageMode, kPauseImageX, static_cast<u32>(y), 0, 0, 0);
  _sync();
  heap_free(block);
}

}  // extern "C"
