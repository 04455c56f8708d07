// Drawing the retained frames without the VRAM picture: a displayed rectangle straight into a
// frame's targets, the oldest frame into 64 x 64 tiles, and the picture cut back into tiles.

#include <algorithm>
#include <bitset>
#include <variant>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced {

namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Copy;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using Cells = std::bitset<PaintTile::kCells>;

constexpr std::uint32_t kTileUse =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

VramRect destination(const Copy& c) {
  return {c.destination_x, c.destination_y, c.width, c.height};
}

// The cells from column x / 64 to ceil(right / 64) - 1 and the rows likewise, within VRAM.
Cells cells_of(const VramRect& r) {
  Cells cells;
  // Clamped to 16 columns and 8 rows, so what reaches past video memory is cut off, not wrapped. A
  // rectangle at x 60 of width 8 ends at 68 and takes columns 0 and 1.
  const std::uint32_t x1 = std::min<std::uint32_t>((std::uint32_t{r.x} + r.w + 63) / 64, 16);
  const std::uint32_t y1 = std::min<std::uint32_t>((std::uint32_t{r.y} + r.h + 63) / 64, 8);
  for (std::uint32_t y = r.y / 64; y < y1; y++)
    for (std::uint32_t x = r.x / 64; x < x1; x++) cells.set(16 * y + x);
  return cells;
}

}  // namespace

// Marks the whole page, not just the texels used: 64, 128 or 256 words wide for depth 0, 1 or 2,
// with a mode value of 3 counted as 2. The first two depths also read a CLUT row of 16 or 256
// words.
void note_page(Sampled& sampled, const Primitive& p) {
  const std::int32_t x0 = static_cast<std::int32_t>(p.mode & 0xF) * 64;
  const std::int32_t y0 = static_cast<std::int32_t>((p.mode >> 4) & 1) * 256;
  const std::uint32_t depth = std::min<std::uint32_t>((p.mode >> 7) & 3, 2);
  sampled.note(x0, x0 + (64 << depth) - 1, y0, y0 + 255);
  if (depth < 2) {
    const std::int32_t cx = (p.clut & 0x3F) * 16, cy = (p.clut >> 6) & 0x1FF;
    sampled.note(cx, cx + (depth == 0 ? 15 : 255), cy, cy);
  }
}

namespace {

// What an op draws over, for painting: none for most records.
std::optional<VramRect> painted_bounds(const TraceOp& op) {
  if (const auto* p = std::get_if<Primitive>(&op)) return raw_bounds(*p);
  if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) return f->rect;
  if (const auto* w = std::get_if<qel_gpu::trace::Write>(&op); w && w->upload) return w->rect;
  // Copies end up here too, so callers must check copy destinations themselves, as paint_oldest
  // does.
  return std::nullopt;
}

}  // namespace

// Draws only when the retained frames alone can supply the rectangle, and otherwise returns false
// before encoding anything. The frames are put back at the end, so they stay retained after the
// painting.
bool TraceRenderer::paint_display(qel_gfx::CommandEncoder& encoder, const VramRect& rect,
                                  const qel_gfx::Texture& colour, const qel_gfx::Texture& aux,
                                  const qel_gfx::Texture& depth) {
  if (raw_frames.empty() || pictures) return false;
  if (std::uint32_t{rect.x} + rect.w > 1024 || std::uint32_t{rect.y} + rect.h > 512) return false;
  if (std::any_of(tiles.begin(), tiles.end(),
                  [&](const PaintTile& t) { return meets(t.rect, rect); }))
    return false;
  for (const RawFrame& f : raw_frames) {
    if (f.held) return false;
    for (const TraceOp& op : f.ops)
      if (const auto* c = std::get_if<Copy>(&op); c && meets(destination(*c), rect)) return false;
  }
  // Cleared once for all frames, which then draw over each other from oldest to newest.
  clear(encoder, colour, aux, std::pair{depth.create_view(), 1.0f});
  std::deque<RawFrame> frames = std::exchange(raw_frames, {});
  for (std::size_t i = 0; i < frames.size(); i++) {
    // Only the oldest frame's target lists the rectangle; later ones start with an empty list.
    RawTarget target{i == 0 ? std::vector<VramRect>{rect} : std::vector<VramRect>{},
                     {},
                     colour,
                     aux,
                     depth,
                     rect};
    // One textured primitive that meets the rectangle makes the whole frame count as sampling
    // everything.
    target.sampled.all =
        std::any_of(frames[i].ops.begin(), frames[i].ops.end(), [&](const TraceOp& op) {
          const auto* p = std::get_if<Primitive>(&op);
          return p && p->textured && meets(raw_bounds(*p), rect);
        });
    raster(encoder, frames[i], &target);
  }
  raw_frames = std::move(frames);
  return true;
}

// Works in two passes: the first only tests and gathers the cells to draw, so a false return
// leaves the frame queued and the tiles unchanged; the second removes the frame and draws it cell
// by cell.
bool TraceRenderer::paint_oldest(qel_gfx::CommandEncoder& encoder) {
  if (raw_frames.empty()) return false;
  const RawFrame& frame = raw_frames.front();
  Cells flagged;
  for (const VramRect& r : frame.regions) flagged |= cells_of(r);
  for (const PaintTile& t : tiles) flagged |= cells_of(t.rect);

  if (frame.held && frame.capture.rect && (cells_of(*frame.capture.rect) & flagged).any())
    return false;
  for (const TraceOp& op : frame.ops)
    if (const auto* c = std::get_if<Copy>(&op); c && (cells_of(destination(*c)) & flagged).any())
      return false;

  std::vector<std::pair<std::size_t, Sampled>> kept;
  for (std::size_t cell = 0; cell < PaintTile::kCells; cell++) {
    if (!flagged[cell]) continue;
    const VramRect c = PaintTile::cell(cell);
    Sampled sampled;
    bool touched = false;
    for (const TraceOp& op : frame.ops) {
      const std::optional<VramRect> bounds = painted_bounds(op);
      if (!bounds || !meets(*bounds, c)) continue;
      touched = true;
      const auto* p = std::get_if<Primitive>(&op);
      if (!p) continue;
      // Without painter ordering, a primitive whose vertices all have positive depth keeps the
      // whole frame out of the tiles.
      if (!frame.options.fidelity.painter_ordering &&
          std::all_of(p->vertices.begin(), p->vertices.begin() + vertex_count(*p),
                      [](const qel_gpu::trace::TraceVertex& v) { return v.depth > 0; }))
        return false;
      if (p->textured) {
        note_page(sampled, *p);
        if (frame.capture.rect) sampled.all = true;
      }
    }
    // Cells that no op draws over are left out, so the tiles already there stay as they are.
    if (touched) kept.emplace_back(cell, std::move(sampled));
  }

  // The reference named frame points at the queue's front and dangles after the pop, so the code
  // below must use painted.
  RawFrame painted = std::move(raw_frames.front());
  raw_frames.pop_front();
  const std::uint32_t side = 64 * scale;
  for (auto& [cell, sampled] : kept) {
    const VramRect c = PaintTile::cell(cell);
    auto tile =
        std::find_if(tiles.begin(), tiles.end(), [&](const PaintTile& t) { return t.rect == c; });
    std::vector<VramRect> first;
    if (tile == tiles.end()) {
      tiles.push_back(
          {{},
           texture(device, "raw tile", side, side, qel_gfx::TextureFormat::Rgba8Unorm, kTileUse),
           texture(device, "raw tile aux", side, side, qel_gfx::TextureFormat::Rgba8Unorm,
                   kTileUse),
           c,
           {}});
      // The push may invalidate iterators, so this one is taken afresh.
      tile = tiles.end() - 1;
      first = {c};
    } else {
      first = tile->uploaded_regions(true);
    }
    for (const VramRect& r : painted.regions) mark(tile->regions, overlap(r, c));
    // Cleared only after uploaded_regions has been called above.
    tile->uploaded.fill(0);
    // One depth texture serves the tiles in turn, while colour and aux belong to each tile.
    if (!tile_depth)
      tile_depth = texture(device, "raw tile depth", side, side,
                           qel_gfx::TextureFormat::Depth32Float, usage::kRenderAttachment);
    const RawTarget target{std::move(first), std::move(sampled), tile->colour,
                           tile->aux,        *tile_depth,        c};
    raster(encoder, painted, &target);
  }
  return true;
}

// Cuts the single picture into tiles, after which pictures is empty and the tiles carry the
// pending regions, ready for paint_oldest to draw on. When resolved or depth_drawn is set, the
// picture stays whole.
void TraceRenderer::compact_flat_picture(qel_gfx::CommandEncoder& encoder) {
  catch_up(encoder);
  if (!pictures || resolved || depth_drawn) return;
  const VramPictures flat = std::move(*pictures);
  pictures.reset();
  const std::uint32_t side = 64 * scale;
  for (std::uint16_t y = 0; y < 512; y += 64)
    for (std::uint16_t x = 0; x < 1024; x += 64) {
      const VramRect c{x, y, 64, 64};
      std::vector<VramRect> regions;
      for (const VramRect& r : pending_regions)
        if (const VramRect part = overlap(r, c); area(part) != 0) regions.push_back(part);
      // A cell without pending regions gets no tile, and its part of the picture is dropped.
      if (regions.empty()) continue;
      PaintTile tile{
          std::move(regions),
          texture(device, "retained colour", side, side, qel_gfx::TextureFormat::Rgba8Unorm,
                  kTileUse),
          texture(device, "retained aux", side, side, qel_gfx::TextureFormat::Rgba8Unorm, kTileUse),
          c,
          {}};
      // At scale 4, the cell at x 64 starts at pixel 256 and is 256 pixels wide.
      const qel_gfx::Origin from{x * scale, y * scale, 0};
      encoder.copy_texture_to_texture(flat.colour, from, tile.colour, {}, {side, side, 1});
      encoder.copy_texture_to_texture(flat.aux, from, tile.aux, {}, {side, side, 1});
      tiles.push_back(std::move(tile));
    }
  pending_regions.clear();
}

}  // namespace qel_render::enhanced
