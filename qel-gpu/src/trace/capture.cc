// Each traced GP0 command as records: drawn primitives with what their vertices' projections
// tell, fills, copies, and the pixels of video memory that later commands read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/fields.h"

namespace qel_gpu {
namespace {

using fields::bit;
using fields::polygon_words;
using fields::PolygonWords;
using fields::signed11;
using fields::transfer_of;
using trace::Class;
using trace::Primitive;
using trace::Projected;
using trace::TraceVertex;
using trace::VramRect;

// A small set of video-memory rectangles, each inside video memory.
struct Rects {
  // One command adds at most a CLUT and four texel blocks, each as its wrapped pieces. add() does
  // not compare count with 24, so any further use has to stay within it.
  std::array<VramRect, 24> items{};
  std::size_t count = 0;

  void add(const VramRect::Pieces& pieces) {
    for (const VramRect& r : pieces) {
      items[count++] = r;
    }
  }
  std::span<const VramRect> view() const { return {items.data(), count}; }
};

VramRect::Pieces pieces_of(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return VramRect::wrapped(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                           static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
}

// The op is the top byte of a command's first word.
bool is_polygon(std::uint32_t op) { return op >= 0x20 && op <= 0x3F; }
bool is_rectangle(std::uint32_t op) { return op >= 0x60 && op <= 0x7F; }
bool is_copy(std::uint32_t op) { return op >= 0x80 && op <= 0x9F; }

// A rectangle's size from its command and words.
std::pair<std::int32_t, std::int32_t> rectangle_size(std::span<const std::uint32_t> words) {
  // Indexed by command bits 27-28; entry 0 stands for a size given in a word of its own. Op 0x74
  // gives code 2, an 8x8 rectangle.
  static constexpr std::int32_t kSizes[] = {0, 1, 8, 16};
  const std::uint32_t size_bits = (words[0] >> 27) & 3;
  if (size_bits != 0) {
    return {kSizes[size_bits], kSizes[size_bits]};
  }
  // A textured rectangle has its texture word at index 2, which pushes the size to index 3. The
  // masks below turn a width of 1024 into 0.
  const std::uint32_t size = words[bit(words[0], 26) ? 3 : 2];
  return {static_cast<std::int32_t>(size & 1023), static_cast<std::int32_t>((size >> 16) & 511)};
}

std::size_t vertex_count(std::uint8_t shape) {
  // By shape number: triangle, quad, rectangle, line. These are the values the trace functions
  // store in Primitive::shape.
  static constexpr std::size_t kCounts[] = {3, 4, 4, 2};
  return kCounts[shape & 3];
}

// A vertex's screen position, colour and texture coordinates, linked to nothing.
TraceVertex screen_vertex(std::uint32_t offset, std::uint32_t vertex, std::uint32_t colour,
                          std::uint32_t texture) {
  TraceVertex v;
  // The offset register packs y directly above x at bit 11, whereas a vertex word holds y in its
  // upper half, hence the two different shifts.
  v.x = signed11(vertex) + signed11(offset);
  v.y = signed11(vertex >> 16) + signed11(offset >> 11);
  v.position = {static_cast<float>(v.x), static_cast<float>(v.y)};
  v.colour = colour & 0xFFFFFF;
  v.u = static_cast<std::uint16_t>(texture & 0xFF);
  v.v = static_cast<std::uint16_t>((texture >> 8) & 0xFF);
  return v;
}

// Puts the vertex back to what screen_vertex made: whole-pixel position, no view point and depth
// 0. Colour and texture coordinates stay.
void unlink(TraceVertex& v) {
  v.view.reset();
  v.position = {static_cast<float>(v.x), static_cast<float>(v.y)};
  v.depth = 0.0f;
}

// The projection holds 16.16 fixed-point coordinates, so 98304 becomes 1.5. The fraction that the
// integer vertex word loses is kept here.
std::array<float, 2> screen_of(const trace::Projection& p, std::uint32_t offset) {
  return {static_cast<float>(p.x / 65536.0 + signed11(offset)),
          static_cast<float>(p.y / 65536.0 + signed11(offset >> 11))};
}

Class class_of_kind(std::uint8_t kind) {
  return kind == 1 ? Class::kModel : kind == 2 ? Class::kSpritePiece : Class::kScene;
}

// The texel bytes a draw can reach along one axis, with a margin for the rasteriser's rounding:
// one or two ranges once wrapped into 0-255.
struct ByteRanges {
  std::array<std::pair<std::int32_t, std::int32_t>, 2> ranges{};
  std::size_t count = 0;
};

// Covers from one texel below the smallest to two above the largest, wrapped at 256. Bounds 10 and
// 20 give 9-22; bounds 0 and 15 start at 255 and end at 273, so they split into 255-255 and 0-17.
// With a texture window, or when the widened span comes close to 256, the whole axis is taken.
ByteRanges texel_ranges(std::int32_t smallest, std::int32_t largest, bool windowed) {
  if (windowed || largest - smallest + 3 > 254) {
    return {{{{0, 255}}}, 1};
  }
  const std::int32_t first = (smallest - 1) & 255;
  const std::int32_t last = first + (largest - smallest + 3);
  if (last <= 255) {
    return {{{{first, last}}}, 1};
  }
  return {{{{first, 255}, {0, last - 256}}}, 2};
}

// What a textured command reads: its page and CLUT words and its texel bounds.
struct Sampling {
  std::uint32_t page = 0;
  std::uint32_t clut = 0;
  std::int32_t u_min = 0, u_max = 0, v_min = 0, v_max = 0;
};

Sampling polygon_sampling(std::span<const std::uint32_t> words) {
  const PolygonWords layout = polygon_words(words[0]);
  // The page sits in the upper half of the second vertex's texture word and the CLUT in that of
  // the first. The bounds start inside out, at 255 and 0, so that the first vertex sets both.
  Sampling s{words[layout.texture[1]] >> 16, words[layout.texture[0]] >> 16, 255, 0, 255, 0};
  for (std::size_t k = 0; k < layout.count; ++k) {
    const std::uint32_t t = words[layout.texture[k]];
    const auto u = static_cast<std::int32_t>(t & 0xFF),
               v = static_cast<std::int32_t>((t >> 8) & 0xFF);
    s.u_min = std::min(s.u_min, u);
    s.u_max = std::max(s.u_max, u);
    s.v_min = std::min(s.v_min, v);
    s.v_max = std::max(s.v_max, v);
  }
  return s;
}

Sampling rectangle_sampling(std::span<const std::uint32_t> words, std::uint32_t draw_mode) {
  const auto [w, h] = rectangle_size(words);
  const auto u = static_cast<std::int32_t>(words[2] & 0xFF);
  const auto v = static_cast<std::int32_t>((words[2] >> 8) & 0xFF);
  // A rectangle carries no page word, so the page comes from the draw mode. The upper bounds are
  // one past the last texel, which only widens the range.
  Sampling s{draw_mode, words[2] >> 16, u, u + w, v, v + h};
  // When flipped, the texture is walked downwards from the corner. With u = 8 and w = 16 the range
  // is -8 to 8; texel_ranges wraps the negative part.
  if (bit(draw_mode, 12)) {
    s.u_min = u - w, s.u_max = u;
  }
  if (bit(draw_mode, 13)) {
    s.v_min = v - h, s.v_max = v;
  }
  return s;
}

// Position and width in 16-bit video-memory pixels, not texels.
struct PageRect {
  std::int32_t x, y, width;
  std::uint32_t depth;
};

// The width is that of 256 texels at 4, 8 or 16 bits each, and depth 3 is treated like 2. Page
// 0x95 gives x = 320, y = 256 and depth 1, so a width of 128.
PageRect page_rect(std::uint32_t page) {
  static constexpr std::int32_t kWidths[] = {64, 128, 256, 256};
  const std::uint32_t depth = (page >> 7) & 3;
  return {static_cast<std::int32_t>(page & 15) * 64, static_cast<std::int32_t>(page & 16) * 16,
          kWidths[depth], depth};
}

// The CLUT's pieces, none for direct textures.
VramRect::Pieces clut_pieces(std::uint32_t clut, std::uint32_t depth) {
  if (depth > 1) {
    return {};
  }
  // The low six bits count steps of 16 pixels and the rest is the row: 0x41 means x = 16, y = 1.
  // The palette is one row of 16 or 256 entries.
  return pieces_of((clut & 63) * 16, (clut >> 6) & 511, depth == 0 ? 16 : 256, 1);
}

}  // namespace

// Copies the drawing registers into the primitive, so that later register writes cannot alter what
// was recorded.
trace::Primitive Gpu::traced_registers() const {
  Primitive p;
  const raster::ClipRect a = drawing_area();
  p.area = {static_cast<std::uint16_t>(a.left), static_cast<std::uint16_t>(a.top),
            static_cast<std::uint16_t>(a.right), static_cast<std::uint16_t>(a.bottom)};
  p.mode = draw_mode;
  p.window = texture_window;
  p.mask = mask_setting;
  const raster::Point o = offset();
  p.offset_x = static_cast<std::int16_t>(o.x);
  p.offset_y = static_cast<std::int16_t>(o.y);
  return p;
}

// Works out which pixels the command will read and hands them to the recorder. It has to run
// before the command draws, since a draw may overwrite its own source.
void Gpu::trace_before_command(std::span<const std::uint32_t> words) {
  if (!trace || trace->sampling_idle()) {
    return;
  }
  const std::uint32_t op = words[0] >> 24;
  Rects reads;
  if (is_copy(op)) {
    const Transfer from = transfer_of(words[1], words[3]);
    const Transfer to = transfer_of(words[2], words[3]);
    // Copying an area onto itself changes nothing unless mask bit 0 is on, which alters the pixels
    // as they are written. trace_copy makes the same test, and the two must agree.
    if (from.x != to.x || from.y != to.y || bit(mask_setting, 0)) {
      reads.add(VramRect::wrapped(from.x, from.y, from.width, from.height));
      trace->flush(pixels, reads.view());
    }
    return;
  }
  if (!(is_polygon(op) || is_rectangle(op)) || !bit(words[0], 26)) {
    return;
  }
  const Sampling s =
      is_polygon(op) ? polygon_sampling(words) : rectangle_sampling(words, draw_mode);
  const PageRect page = page_rect(s.page);
  const VramRect::Pieces clut = clut_pieces(s.clut, page.depth);
  reads.add(clut);
  // Without cells there is no finer record to consult, so the whole 256-row page goes along with
  // the CLUT.
  if (!trace->cells) {
    reads.add(pieces_of(page.x, page.y, page.width, 256));
    trace->flush(pixels, reads.view());
    return;
  }
  std::uint16_t columns = 0;
  for (std::int32_t k = 0; k < page.width / 64; ++k) {
    // One bit for each 64-pixel column, 16 across video memory. The mask wraps at the right edge:
    // a page at x = 960 that is 128 wide sets bits 15 and 0.
    columns |= static_cast<std::uint16_t>(1u << ((page.x / 64 + k) & 15));
  }
  // Page bit 4 picks the upper or lower 256 rows. At this point `reads` holds only the CLUT, so
  // the next test leaves early when neither the page's columns nor the palette has been touched.
  const bool page_dirty = (trace->grid.halves[(s.page >> 4) & 1] & columns) != 0;
  if (!page_dirty && !trace->cells_dirty(reads.view())) {
    return;
  }
  // Texels per pixel as a power of two: four at depth 0, two at depth 1, otherwise one.
  const int shift = page.depth == 0 ? 2 : page.depth == 1 ? 1 : 0;
  const ByteRanges us = texel_ranges(s.u_min, s.u_max, (texture_window & 0x1F) != 0);
  const ByteRanges vs = texel_ranges(s.v_min, s.v_max, ((texture_window >> 5) & 0x1F) != 0);
  for (std::size_t i = 0; i < us.count; ++i) {
    const auto [u0, u1] = us.ranges[i];
    for (std::size_t j = 0; j < vs.count; ++j) {
      const auto [v0, v1] = vs.ranges[j];
      // Both ends are shifted before subtracting, so a partly used pixel at either side is
      // included. Bytes 9-22 at shift 2 become pixels 2-5, four wide.
      reads.add(pieces_of(page.x + (u0 >> shift), page.y + v0, (u1 >> shift) - (u0 >> shift) + 1,
                          v1 - v0 + 1));
    }
  }
  trace->flush(pixels, reads.view());
}

// Lines are not handled here; they arrive one segment at a time through trace_line. For a copy,
// trace_write reads video memory as it stands, so the copy must already have been carried out.
void Gpu::trace_command(std::span<const std::uint32_t> words) {
  if (!trace) {
    return;
  }
  const std::uint32_t op = words[0] >> 24;
  if (op == 0x02) {
    trace_fill(words);
  } else if (is_polygon(op)) {
    trace_polygon(words, false);
  } else if (is_rectangle(op)) {
    trace_rectangle(words);
  } else if (is_copy(op)) {
    trace_copy(words);
  }
}

void Gpu::trace_fill(std::span<const std::uint32_t> words) {
  trace::Recorder& r = *trace;
  // Fills work in steps of 16 pixels: x is rounded down and the width up, so a width of 1 fills 16
  // and 1023 fills 1024.
  const std::uint32_t x = words[1] & 0x3F0, y = (words[1] >> 16) & 511;
  const std::uint32_t w = ((words[2] & 1023) + 15) & ~15u, h = (words[2] >> 16) & 511;
  const std::uint32_t colour = words[0] & 0xFFFFFF;
  for (const VramRect& piece : VramRect::wrapped(x, y, w, h)) {
    r.ops.emplace_back(trace::Fill{piece, colour});
    // Areas drawn earlier and wholly covered by the fill no longer need handing over. Those
    // covered only in part stay.
    std::erase_if(r.drawn, [&piece](const trace::DrawnArea& d) {
      return d.rect.x >= piece.x && d.rect.y >= piece.y &&
             d.rect.x + d.rect.w <= piece.x + piece.w && d.rect.y + d.rect.h <= piece.y + piece.h;
    });
    // In cell mode marking the area dirty is enough, with inclusive corners first and then the
    // rectangle. Otherwise the resulting pixels are recorded as well, built from the colour
    // without reading video memory.
    if (r.cells) {
      r.note_dirty({piece.x, piece.y, static_cast<std::uint16_t>(piece.x + piece.w - 1),
                    static_cast<std::uint16_t>(piece.y + piece.h - 1)},
                   piece);
    } else {
      r.ops.emplace_back(trace::Write{std::make_shared<const std::vector<std::uint16_t>>(
                                          std::size_t{piece.w} * piece.h, fields::pixel_of(colour)),
                                      piece, false});
    }
    r.forget_movie(piece);
  }
}

void Gpu::trace_copy(std::span<const std::uint32_t> words) {
  const Transfer from = transfer_of(words[1], words[3]);
  const Transfer to = transfer_of(words[2], words[3]);
  if (from.x == to.x && from.y == to.y && !bit(mask_setting, 0)) {
    return;
  }
  // The copy itself is recorded first, then the pixels it left at the destination.
  trace->ops.emplace_back(trace::Copy{from.x, from.y, to.x, to.y, from.width, from.height});
  trace_write(to.x, to.y, to.width, to.height, false);
}

void Gpu::trace_rectangle(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool textured_bit = bit(command, 26);
  const std::uint32_t texture = textured_bit ? words[2] : 0;
  const auto [w, h] = rectangle_size(words);
  const TraceVertex corner = screen_vertex(drawing_offset, words[1], command, texture);
  const bool flip_u = bit(draw_mode, 12), flip_v = bit(draw_mode, 13);
  const std::int32_t du = flip_u ? -w : w, dv = flip_v ? -h : h;
  Primitive p = traced_registers();
  // Top left, top right, bottom left, bottom right; each row holds the steps in x, y, u and v.
  const std::array<std::array<std::int32_t, 4>, 4> steps = {
      {{0, 0, 0, 0}, {w, 0, du, 0}, {0, h, 0, dv}, {w, h, du, dv}}};
  for (std::size_t k = 0; k < 4; ++k) {
    TraceVertex& v = p.vertices[k];
    v = corner;
    v.x += steps[k][0];
    v.y += steps[k][1];
    v.position = {static_cast<float>(v.x), static_cast<float>(v.y)};
    // A flipped rectangle can step below zero, and the cast then wraps: u = 8 with a width of 16
    // gives 65528 and not 248.
    v.u = static_cast<std::uint16_t>(corner.u + steps[k][2]);
    v.v = static_cast<std::uint16_t>(corner.v + steps[k][3]);
  }
  p.shape = 2;
  p.class_of = Class::kFlat;
  p.clut = static_cast<std::uint16_t>(texture >> 16);
  // Draw mode bit 11 switches texturing off only while texture_disable_allowed is set.
  p.textured = textured_bit && !(bit(draw_mode, 11) && texture_disable_allowed);
  p.raw = bit(command, 24);
  p.semi = bit(command, 25);
  if (p.textured) {
    const std::int32_t u = corner.u, v = corner.v;
    // These bounds are inclusive. With u = 32 and w = 16 they are 32-47, or 17-32 when flipped.
    p.movie = trace->movie_picture(draw_mode, texture_window != 0, flip_u ? u - w + 1 : u,
                                   flip_u ? u : u + w - 1, flip_v ? v - h + 1 : v,
                                   flip_v ? v : v + h - 1);
  }
  trace_drawn(std::move(p));
}

std::pair<TraceVertex, std::optional<Projected>> Gpu::trace_vertex(
    std::uint32_t offset, std::uint32_t vertex, std::size_t word_index, std::size_t slot,
    std::uint32_t colour, std::uint32_t texture) {
  // Starts from the plain screen vertex and replaces its position, view and depth only if the
  // recorder finds a projection for the word. Without one, or with one of kind 5, the vertex
  // counts as unlinked.
  TraceVertex v = screen_vertex(offset, vertex, colour, texture);
  trace::Recorder& r = *trace;
  const std::optional<std::uint32_t> number = r.point_index(vertex, word_index, slot);
  // Only the low 16 bits pick the slot, so numbers 65536 apart share one. That is why valid() is
  // asked about the full number first.
  const trace::Projection* p =
      number && r.valid(*number) ? &r.projections[*number & 0xFFFF] : nullptr;
  if (p == nullptr || p->kind == 5) {
    r.unlinked_vertices += 1;
    return {v, std::nullopt};
  }
  r.linked_vertices += 1;
  v.view = std::array<float, 3>{static_cast<float>(p->view[0]), static_cast<float>(p->view[1]),
                                static_cast<float>(p->view[2])};
  v.position = screen_of(*p, offset);
  // Depth 0 is what unlinked vertices carry, so a linked one with sz = 0 gets 1 instead. Code that
  // needs the true value reads Projected::sz.
  v.depth = p->sz == 0 ? 1.0f : static_cast<float>(p->sz);
  const std::size_t at = *number & 0xFFFF;
  // `sources` may be shorter than the index; 0 then stands for no source.
  const std::uint32_t source = at < r.sources.size() ? r.sources[at] : 0;
  return {v, Projected{p->offset, p->owner, source, p->h, static_cast<std::int16_t>(p->sz),
                       class_of_kind(p->kind), p->kind == 10}};
}

void Gpu::trace_polygon(std::span<const std::uint32_t> words, bool revealed) {
  // Faces kept for the widened view come from game memory: one cut short is not a polygon.
  if (words.empty() || words.size() < command_length(words[0])) {
    return;
  }
  trace::Recorder& r = *trace;
  const std::uint32_t command = words[0];
  const bool textured_bit = bit(command, 26), gouraud = bit(command, 28);
  const PolygonWords layout = polygon_words(command);
  Primitive p = traced_registers();
  // Holds only the vertices that were linked, packed to the front. Its index matches the vertex
  // number only when all of them are linked.
  std::array<Projected, 4> linked{};
  std::size_t links = 0;
  for (std::size_t k = 0; k < layout.count; ++k) {
    const std::uint32_t texture = textured_bit ? words[layout.texture[k]] : 0;
    auto [v, projected] = trace_vertex(drawing_offset, words[layout.xy[k]], layout.xy[k], k,
                                       words[layout.colour[k]], texture);
    p.vertices[k] = v;
    if (projected) {
      linked[links++] = *projected;
    }
  }
  // Judged only when every vertex is linked, and each test must hold for all of them; one vertex
  // at another depth keeps the polygon in the scene.
  if (links == layout.count) {
    bool at_h = true, at_zero = true;
    for (std::size_t k = 0; k < links; ++k) {
      at_h = at_h && p.vertices[k].depth == static_cast<float>(linked[k].h);
      at_zero = at_zero && linked[k].sz == 0;
    }
    // Screen-space drawing reported through the projection path is not part of the scene.
    if (at_h || (!revealed && at_zero)) {
      for (std::size_t k = 0; k < links; ++k) {
        unlink(p.vertices[k]);
      }
      // An empty link list makes everything below treat the polygon as never projected: no
      // projection, owner or source, and no backdrop.
      links = 0;
    }
  }
  if (revealed && textured_bit) {
    // Bits 0-8 and 11 come from the face's own page word, the rest from the current draw mode. A
    // revealed face cannot rely on the draw mode naming its page.
    p.mode = (draw_mode & ~0x9FFu) | ((words[layout.texture[1]] >> 16) & 0x9FF);
  }
  const std::span<const Projected> lk(linked.data(), links);
  p.class_of = trace::primitive_class(lk, layout.count);
  if (!lk.empty()) {
    p.projection = std::pair{lk[0].offset, lk[0].h};
    p.owner = lk[0].owner;
    p.source = lk[0].source;
  }
  // The count test is needed because all_of is true for an empty list, which would make every
  // unlinked polygon a backdrop.
  p.backdrop = links == layout.count &&
               std::all_of(lk.begin(), lk.end(), [](const Projected& q) { return q.backdrop; });
  // A piece also records where its owner's anchor point lies on screen, and its depth, if that
  // projection is still valid and has a non-zero depth.
  if (p.class_of == Class::kSpritePiece) {
    const auto anchor = r.anchors.find(p.owner);
    if (anchor != r.anchors.end() && r.valid(anchor->second)) {
      const trace::Projection& a = r.projections[anchor->second & 0xFFFF];
      if (a.sz != 0) {
        p.anchor = std::pair{screen_of(a, drawing_offset), static_cast<float>(a.sz)};
      }
    }
  }
  // The first vertex is looked up afresh, so the alternatives are found by its projection's kind
  // even if the links were dropped above.
  const std::optional<std::uint32_t> first = r.point_index(words[layout.xy[0]], layout.xy[0], 0);
  if (first && r.valid(*first) && r.projections[*first & 0xFFFF].kind == 2) {
    p.facing = trace::alternative(r.facings, *first, pixels);
    p.full_size = trace::alternative(r.full_sizes, *first, pixels);
  }
  p.textured = textured_bit && !(bit(p.mode, 11) && texture_disable_allowed);
  p.raw = bit(command, 24);
  p.semi = bit(command, 25);
  p.gouraud = gouraud;
  // Dithering needs colours that vary or are blended: a flat untextured polygon, or a raw textured
  // one without gouraud shading, gets none.
  p.dither = bit(p.mode, 9) && (gouraud || (p.textured && !p.raw));
  p.shape = bit(command, 27) ? 1 : 0;
  p.clut = static_cast<std::uint16_t>(textured_bit ? words[layout.texture[0]] >> 16 : 0);
  p.revealed = revealed;
  if (p.textured) {
    std::int32_t u_min = 255, u_max = 0, v_min = 255, v_max = 0;
    for (std::size_t k = 0; k < layout.count; ++k) {
      u_min = std::min<std::int32_t>(u_min, p.vertices[k].u);
      u_max = std::max<std::int32_t>(u_max, p.vertices[k].u);
      v_min = std::min<std::int32_t>(v_min, p.vertices[k].v);
      v_max = std::max<std::int32_t>(v_max, p.vertices[k].v);
    }
    p.movie = r.movie_picture(p.mode, texture_window != 0, u_min, u_max, v_min, v_max);
  }
  trace_drawn(std::move(p));
}

void Gpu::trace_line(std::uint32_t command, std::uint32_t colour0, std::uint32_t vertex0,
                     std::uint32_t colour1, std::uint32_t vertex1) {
  if (!trace) {
    return;
  }
  const bool gouraud = bit(command, 28);
  // The two ends come without word addresses, so the recorder is given kNoWordAddress and only the
  // vertex word and slot to go by.
  auto [start, start_link] = trace_vertex(drawing_offset, vertex0, kNoWordAddress, 0, colour0, 0);
  auto [end, end_link] =
      trace_vertex(drawing_offset, vertex1, kNoWordAddress, 1, gouraud ? colour1 : colour0, 0);
  Primitive p = traced_registers();
  p.vertices[0] = start;
  p.vertices[1] = end;
  std::array<Projected, 2> linked{};
  std::size_t links = 0;
  for (const auto& link : {start_link, end_link}) {
    if (link) {
      linked[links++] = *link;
    }
  }
  const std::span<const Projected> lk(linked.data(), links);
  // One linked end is enough to supply the projection, owner and source; being a backdrop takes
  // both.
  p.class_of = trace::primitive_class(lk, 2);
  if (!lk.empty()) {
    p.projection = std::pair{lk[0].offset, lk[0].h};
    p.owner = lk[0].owner;
    p.source = lk[0].source;
  }
  p.semi = bit(command, 25);
  p.gouraud = gouraud;
  p.dither = bit(draw_mode, 9) && gouraud;
  p.backdrop = links == 2 && linked[0].backdrop && linked[1].backdrop;
  p.shape = 3;
  trace_drawn(std::move(p));
}

// Final step for every drawn primitive: finds its clipped bounding box, marks that area as
// changed, and appends the primitive.
void Gpu::trace_drawn(trace::Primitive p) {
  trace::Recorder& r = *trace;
  std::int32_t x0 = p.vertices[0].x, x1 = x0, y0 = p.vertices[0].y, y1 = y0;
  for (std::size_t k = 1; k < vertex_count(p.shape); ++k) {
    x0 = std::min(x0, p.vertices[k].x);
    x1 = std::max(x1, p.vertices[k].x);
    y0 = std::min(y0, p.vertices[k].y);
    y1 = std::max(y1, p.vertices[k].y);
  }
  // The box is clipped to the drawing area and to video memory with inclusive edges, hence the + 1
  // in the width and height below. A primitive wholly outside ends with x0 > x1 or y0 > y1.
  x0 = std::max<std::int32_t>(x0, p.area[0]);
  y0 = std::max<std::int32_t>(y0, p.area[1]);
  x1 = std::min<std::int32_t>({x1, p.area[2], 1023});
  y1 = std::min<std::int32_t>({y1, p.area[3], 511});
  // A revealed face leaves video memory's bookkeeping alone: it takes no sequence number and marks
  // nothing dirty.
  if (!p.revealed) {
    if (r.source != 0) {
      // The source sits above an 8-bit running number: source 3 and sequence 5 give 0x305. The low
      // byte repeats after 256 primitives.
      p.order = r.source << 8 | (r.sequence & 0xFF);
      p.dialogue = r.dialogue.has_value();
      r.sequence += 1;
    }
    if (x0 <= x1 && y0 <= y1 && x1 >= 0 && y1 >= 0) {
      const VramRect box{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                         static_cast<std::uint16_t>(x1 - x0 + 1),
                         static_cast<std::uint16_t>(y1 - y0 + 1)};
      r.note_dirty(p.area, box);
      r.forget_movie(box);
    }
  }
  // Appended even when the clipped box is empty.
  r.ops.emplace_back(std::move(p));
}

void Gpu::trace_write(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                      bool upload) {
  if (!trace) {
    return;
  }
  for (const VramRect& piece : VramRect::wrapped(x, y, w, h)) {
    // The pixels are read now, so the write must already have reached video memory.
    const trace::SharedPixels read = trace::read_rect(pixels, piece);
    trace->ops.emplace_back(trace::Write{read, piece, upload});
    // The old movie picture is dropped before the new upload is examined.
    trace->forget_movie(piece);
    if (upload) {
      trace->movie_blocks(piece, read);
    }
  }
}

// Tracing must be on, and the process aborts otherwise; callers test `trace` first.
void Gpu::flush_sampled(const trace::VramRect& rect) {
  if (!trace) {
    std::fprintf(stderr, "tracing\n");
    std::abort();
  }
  // Wider than video memory covers it once.
  const VramRect::Pieces pieces =
      VramRect::wrapped(rect.x, rect.y, std::min<std::uint32_t>(rect.w, raster::kVramWidth),
                        std::min<std::uint32_t>(rect.h, raster::kVramHeight));
  trace->flush(pixels, std::span<const VramRect>(pieces.begin(), pieces.size()));
}

}  // namespace qel_gpu
