// Frame building: one frame of a sprite's frame table becomes its parts, ready to draw, and the
// video-memory work the frame needs is queued: the palette when a new resource was bound and,
// for frames that carry their own texels, a black fill of the frame's area under its cells.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace sprite;

constexpr u32 kCellDirectory = 0x8000;
constexpr u32 kFrameCountMask = 0x1FF;
constexpr u32 kWidePositions = 0x80;
constexpr u32 kStartGroup = 4;
constexpr u32 kPartFlagsBuilt = 0x3F;  // group, texel depth and the two edge swaps
constexpr u32 kPartSemiTransparent = 1u << 25;
constexpr u32 kSharedAreaColumn = 768;
constexpr u32 kSharedAreaLine = 320;
constexpr s32 kSharedAreaWidth = 64;
constexpr s16 kSharedAreaRows = 3;
constexpr u32 kFixedPagePaletteLine = 460;

// What one build carries from part to part.
struct Build {
  u32 sprite;
  u32 frame_table;
  const SpriteImage* image;
  u32 stream;  // next byte of the part stream
  u32 group;
  u32 colour;
  u32 blend;
  bool wide;
  // Pixel-cell frames: the frame area and its page.
  s32 area_x, area_y;
  u32 page_base;
  // Cell-directory frames: the v base that page-position cells move.
  u32 v_base;
};

// The entry's head byte and position, after the commands in front of it.
struct Entry {
  u32 head;
  s16 x, y;
  u32 rate;
  bool semi;
};

// The parts the sprite's part buffer holds: the scratch sprite's, the heap block's of a buffer
// of its own (made for the frame table's part count, or 32 from the bottom), or the part
// count the frame table declares for a buffer inside a larger block.
u32 part_capacity(const Build& b) {
  const Sprite& s = sprite_at(b.sprite);
  if (b.sprite == kAlternativeSprite) return kAlternativePartSlots;
  const SpriteRenderer& r = renderer_of(s);
  if (r.parts[0] == r.parts[1] && r.parts[1] != 0) {
    return static_cast<u32>(heap_get_block_size(r.parts[1])) / kPartBytes;
  }
  return sprite_get_part_count(b.frame_table);
}

void queue_palette(Sprite& s, const SpriteImage& image) {
  if ((s.render & kRenderPaletteUpload) == 0) return;
  s.render &= ~kRenderPaletteUpload;
  const u32 c = folded<u16>(image.palettes);
  if (c == 0) return;
  const u32 variant = field(s.render, 0xFu << kRenderModeShift, kRenderModeShift);
  sprite_queue_upload(image.palettes + 4 + variant * c * 32, image.palette_x, image.palette_y,
                      static_cast<s32>(c * 16), 1);
}

// The commands in front of one entry, then the entry itself.
Entry read_part_stream(Build& b, SpritePart& part) {
  part.extra_w = 0;
  part.extra_h = 0;
  u32 swap_rows = 0;
  for (u32 op = folded<u8>(b.stream); op >= 0x80; op = folded<u8>(b.stream)) {
    if ((op & 0x40) != 0) {
      b.group = op & 7;
      b.stream += apply_group_command(b.sprite, b.stream);
    } else {
      u32 length = 1;
      if ((op & 1) != 0) part.extra_w = folded<u8>(b.stream + length++);
      if ((op & 2) != 0) part.extra_h = folded<u8>(b.stream + length++);
      if ((op & 4) != 0) swap_rows = 1;
      b.stream += length;
    }
    qel_loop_poll();
  }
  Entry e{};
  e.head = folded<u8>(b.stream);
  if (b.wide) {
    e.x = static_cast<s16>(folded<u8>(b.stream + 1) | folded<u8>(b.stream + 2) << 8);
    e.y = static_cast<s16>(folded<u8>(b.stream + 3) | folded<u8>(b.stream + 4) << 8);
    b.stream += 5;
  } else {
    e.x = folded<s8>(b.stream + 1);
    e.y = folded<s8>(b.stream + 2);
    b.stream += 3;
  }
  const u32 semi = (e.head >> 4) & 3;
  if (semi != 0) {
    e.rate = semi - 1;
    e.semi = true;
  } else if (b.blend != 0) {
    e.rate = (b.blend - 1) & 3;
    e.semi = true;
  }
  part.flags = (part.flags & ~kPartFlagsBuilt) | swap_rows << 5;
  return e;
}

// The fields every part takes from its entry, whatever the frame's kind.
void fill_common(const Build& b, const Entry& e, u32 eight_bit, SpritePart& part) {
  part.x = e.x;
  part.y = e.y;
  part.colour = b.colour;
  part.flags |= b.group | eight_bit << 3 | ((e.head >> 6) & 1) << 4;
  if (e.semi) part.flags |= kPartSemiTransparent;
}

// The frame area of a pixel-cell frame: the shared texture area's next columns, the scratch
// sprite's place while the host draws an alternative view, or the sprite's own texture area.
void place_frame_area(Build& b, const Sprite& s, s32 width) {
  if ((s.flags & 0x1E000) != kFlagsSharedArea) {
    b.area_x = b.image->texture_x;
    b.area_y = b.image->texture_y;
  } else if (at<u32>(kAlternativeActive) != 0) {
    const SpriteImage& scratch = folded<SpriteImage>(sprite_at(kAlternativeSprite).image);
    b.area_x = scratch.texture_x;
    b.area_y = scratch.texture_y;
  } else {
    s16& row = at<s16>(kTextureAreaRow);
    s16& column = at<s16>(kTextureAreaColumn);
    if (column + width > kSharedAreaWidth) {
      column = 0;
      row = static_cast<s16>(row + 1 >= kSharedAreaRows ? 0 : row + 1);
    }
    b.area_x = static_cast<s32>(kSharedAreaColumn) + column;
    b.area_y = static_cast<s32>(kSharedAreaLine) + 64 * row;
    column = static_cast<s16>(column + width);
  }
  const u32 x = static_cast<u32>(b.area_x), y = static_cast<u32>(b.area_y);
  b.page_base = ((y * 4) & 0x800) | ((y >> 4) & 0x10) | ((x >> 6) & 0xF);
}

void build_pixel_cell_part(Build& b, u32 reference, SpritePart& part) {
  const Entry e = read_part_stream(b, part);
  const u32 cell = b.frame_table + 4 * folded<u16>(reference);
  const u32 placement = folded<u16>(reference + 2);
  const u32 eight_bit = folded<u16>(cell + 2) & 1;
  const u32 column = placement & 31, line = (placement >> 5) & 63;
  const u32 width = folded<u8>(cell), height = folded<u8>(cell + 1);
  part.u = static_cast<u8>(((static_cast<u32>(b.area_x) & 63) + column) * (eight_bit ? 2 : 4));
  part.v = static_cast<u8>(static_cast<u32>(b.area_y) + line);
  part.w = static_cast<u8>(width);
  part.h = static_cast<u8>(height);
  part.tpage = static_cast<u16>(b.page_base | eight_bit << 7 | e.rate << 5);
  part.clut = GetClut(b.image->palette_x + 16 * static_cast<s32>(e.head & 15), b.image->palette_y);
  fill_common(b, e, eight_bit, part);
  sprite_queue_upload(
      cell + 4, b.area_x + static_cast<s32>(column), b.area_y + static_cast<s32>(line),
      static_cast<s32>(eight_bit ? width >> 1 : width >> 2), static_cast<s32>(height));
}

void build_directory_part(Build& b, u32 cell, SpritePart& part) {
  const Entry e = read_part_stream(b, part);
  const Sprite& s = sprite_at(b.sprite);
  const u32 c0 = folded<u8>(cell), c1 = folded<u8>(cell + 1);
  const u32 eight_bit = c0 & 1, page = (c0 >> 1) & 7;
  const u32 tx = static_cast<u16>(b.image->texture_x), ty = static_cast<u16>(b.image->texture_y);
  u32 u_base = eight_bit ? ((tx & 0xFF) >> 1) & 31 : ((tx & 0xFF) >> 2) & 15;
  u32 bytes = cell + 1;  // the cell's u, v, w and h
  const u32 pages = (s.frame_bits & kSequencerOwned) != 0
                        ? folded<SpriteSequencer>(s.sequencer).page_positions
                        : 0;
  if ((c0 & 0x10) != 0) {
    const u32 position = kCellPagePositions + 4 * page;
    part.tpage = GetTPage(static_cast<s32>(eight_bit), static_cast<s32>(e.rate), at<s16>(position),
                          at<s16>(position + 2));
    part.clut = GetClut(static_cast<s32>(16 * ((c0 >> 5) | (c1 & 1) << 3)),
                        static_cast<s32>(kFixedPagePaletteLine + ((c1 >> 1) & 15)));
    bytes = cell + 2;
  } else {
    if (pages != 0) {
      const u32 x = folded<u16>(pages + 4 * page), y = folded<u16>(pages + 4 * page + 2);
      part.tpage = static_cast<u16>(eight_bit << 7 | e.rate << 5 | ((y >> 4) & 0x10) |
                                    ((y & 0x200) << 2) | ((x >> 6) & 0xF));
      u_base = (x >> 2) & 15;
      b.v_base = y;
    } else {
      part.tpage = static_cast<u16>(((ty >> 4) & 0x10) | ((ty * 4) & 0x800) | eight_bit << 7 |
                                    (((tx + 64 * page) >> 6) & 0xF) | e.rate << 5);
    }
    const u32 palette_x = static_cast<u32>(b.image->palette_x + 16 * static_cast<s32>(e.head & 15));
    part.clut =
        static_cast<u16>(static_cast<u32>(b.image->palette_y) << 6 | ((palette_x >> 4) & 0x3F));
  }
  part.u = static_cast<u8>(u_base + folded<u8>(bytes));
  part.v = static_cast<u8>(b.v_base + folded<u8>(bytes + 1));
  part.w = folded<u8>(bytes + 2);
  part.h = folded<u8>(bytes + 3);
  fill_common(b, e, eight_bit, part);
}

}  // namespace

extern "C" {

void sprite_build_frame(u32 sprite, s32 frame, u32 image) {
  Sprite& s = sprite_at(sprite);
  s.flags &= ~(kFlagsPending | kFlagsKeepGroups);
  const SpriteImage& record = folded<SpriteImage>(image);
  const u32 table = record.cells;
  const u32 head = folded<u16>(table);
  if (static_cast<u32>(frame) > (head & kFrameCountMask)) return;
  queue_palette(s, record);
  const u32 data = table + folded<u16>(table + 2 * static_cast<u32>(frame));
  const u32 head_byte = folded<u8>(data);
  const u32 n = head_byte & 0x3F;
  s.height = static_cast<u16>(s.scale * folded<u8>(data + 3) / 4096);
  s.extent_depth = static_cast<u16>(s.scale * folded<u8>(data + 1) / 4096);
  Build b{};
  b.sprite = sprite;
  b.frame_table = table;
  b.image = &record;
  b.group = kStartGroup;
  b.colour = folded<u32>(sprite + __builtin_offsetof(Sprite, red));
  b.blend = field(s.render, kRenderBlendMask, kRenderBlendShift);
  b.wide = (head_byte & kWidePositions) != 0;
  b.v_base = static_cast<u16>(record.texture_y) & 0xFF;
  // A frame with more parts than the buffer holds is built as far as the buffer goes.
  const u32 capacity = part_capacity(b);
  const u32 built = n < capacity ? n : capacity;
  const u32 parts = renderer_of(s).parts[1];
  if ((head & kCellDirectory) != 0) {
    b.stream = data + 4 + 2 * n;
    for (u32 k = 0; k < built; k++) {
      build_directory_part(b, table + folded<u16>(data + 4 + 2 * k),
                           folded<SpritePart>(parts + kPartBytes * k));
      qel_loop_poll();
    }
  } else {
    const u32 width = folded<u8>(data + 4);
    place_frame_area(b, s, static_cast<s32>(width));
    b.stream = data + 6 + 4 * n;
    for (u32 k = 0; k < built; k++) {
      build_pixel_cell_part(b, data + 6 + 4 * k, folded<SpritePart>(parts + kPartBytes * k));
      qel_loop_poll();
    }
    sprite_queue_upload(0, b.area_x, b.area_y, static_cast<s32>(width),
                        static_cast<s32>(folded<u8>(data + 5)));
  }
  Sprite& done = sprite_at(sprite);
  done.flags = (done.flags & ~kFlagsPartCountMask) | built << kFlagsPartCountShift;
}

}  // extern "C"
