// Video memory with its queue of deferred draws, the tiles that track them, and the drawing
// thread that runs draws in command order.
#include "qel_gpu/pixels.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "raster/drawing_thread.h"
#include "raster/pixel.h"
#include "raster/texel_cache.h"

namespace qel_gpu::raster {
namespace {

// Large rectangles behind a long queue run the whole relevant prefix instead of selecting.
constexpr std::int64_t kLargeArea = 46080;
// Both limits must be met in prepare_region: at least kLargeArea pixels (320 by 144 is just
// enough) and more than this many draws up to the newest that matters.
constexpr std::size_t kLongQueue = 128;

// Stops the program on an image of the wrong size, since the fixed-size views made from it would
// reach outside the vector.
void check_size(const std::vector<std::uint16_t>& image, const char* message) {
  if (image.size() != kVramPixels) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
  }
}

// The view does not own the pixels and takes the size on faith; it lasts only as long as the
// vector's storage.
Vram vram_of(std::vector<std::uint16_t>& image) { return Vram{image.data(), kVramPixels}; }

// Edges are inclusive, so rectangles sharing a single column or row intersect.
bool intersects(const ClipRect& a, const ClipRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool contains(const ClipRect& outer, const ClipRect& inner) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

// The last column and row belong to the rectangle: x 10 and w 4 give 10 to 13, and a width of 0
// gives an empty one.
ClipRect inclusive(const trace::VramRect& r) { return {r.x, r.y, r.x + r.w - 1, r.y + r.h - 1}; }

// The smallest and largest texture coordinate a draw can reach along one axis, as bytes.
std::pair<std::uint32_t, std::uint32_t> axis_bounds(std::int32_t a, std::int32_t b, std::int32_t c,
                                                    std::uint32_t window_and,
                                                    std::uint32_t window_or) {
  const std::int32_t lo = std::min({a, b, c});
  const std::int32_t hi = std::max({a, b, c});
  // Without a window the range is exact as long as both ends lie in the same block of 256. From
  // 250 to 260 the coordinate wraps past 255, the two differ above the low byte, and the whole
  // range is returned below instead.
  if (window_and == 255 && static_cast<std::uint32_t>(lo ^ hi) < 256) {
    return {static_cast<std::uint32_t>(lo) & 0xFF, static_cast<std::uint32_t>(hi) & 0xFF};
  }
  // A windowed coordinate is (u & and) | or, which cannot fall below `or` or rise above both
  // together: with and 0xF8 and or 0x08 that is 8 to 248.
  return {window_or, window_or | window_and};
}

std::atomic<bool> thread_default{true};

// A row's `width` pixels from column x as runs that do not cross video memory's right edge:
// run(column, offset within the row's pixels, count), at most twice.
template <class Run>
void in_runs(std::uint32_t x, std::uint32_t width, const Run& run) {
  // The column must lie inside the row already. From column 1000, 40 pixels split into 24 there
  // and 16 at column 0, the second run with offset 24.
  const std::uint32_t first = std::min<std::uint32_t>(width, kVramWidth - x);
  run(x, 0, first);
  if (first < width) {
    run(0, first, width - first);
  }
}

}  // namespace

// Reads each row whole before writing it, so source and destination may overlap within a row. Rows
// go from top to bottom, so a source row that an earlier step has written is read as changed. The
// buffer holds one row of video memory, which is the widest copy allowed.
void run_copy(Vram vram, const Copy& c) {
  std::array<std::uint16_t, kVramWidth> row;
  for (std::uint32_t i = 0; i < c.height; ++i) {
    const std::uint16_t* from = vram.data() + ((c.source_y + i) & 511) * kVramWidth;
    in_runs(c.source_x, c.width, [&](std::uint32_t column, std::uint32_t at, std::uint32_t count) {
      std::memcpy(row.data() + at, from + column, 2 * std::size_t{count});
    });
    std::uint16_t* to = vram.data() + ((c.destination_y + i) & 511) * kVramWidth;
    in_runs(c.destination_x, c.width,
            [&](std::uint32_t column, std::uint32_t at, std::uint32_t count) {
              std::uint16_t* p = to + column;
              const std::uint16_t* q = row.data() + at;
              // The mask test looks at the destination: a pixel with bit 15 set stays as it is,
              // and the others take the source pixel with the mask value added.
              if (c.check_mask) {
                for (std::uint32_t j = 0; j < count; ++j) {
                  p[j] = (p[j] & 0x8000) != 0 ? p[j] : static_cast<std::uint16_t>(q[j] | c.mask_or);
                }
              } else if (c.mask_or != 0) {
                for (std::uint32_t j = 0; j < count; ++j) {
                  p[j] = static_cast<std::uint16_t>(q[j] | c.mask_or);
                }
              } else {
                std::memcpy(p, q, 2 * std::size_t{count});
              }
            });
  }
}

// Can begin partway through the rectangle: index 70 in a width of 32 starts at column 6 of row 2.
// The width must not be 0, since both divisions use it.
void run_load(Vram vram, const Load& load, const std::uint32_t* words) {
  const std::uint32_t width = load.width, x = load.x, y = load.y, halves = load.halves;
  const std::uint16_t mask_or = load.mask_or;
  std::uint32_t column = load.index % width;  // within the rectangle
  std::uint32_t row = load.index / width;
  // The halves in memory order are the pixels in transfer order (a little-endian host).
  const auto* bytes = reinterpret_cast<const unsigned char*>(words);
  // Row by row: the rectangle's fields stay in registers while video memory is written, and a
  // row that neither wraps nor tests the mask is one copy.
  for (std::uint32_t k = 0; k < halves;) {
    // Ends at the rectangle's right edge or with the data, whichever comes first, so the first and
    // last runs may be partial rows.
    const std::uint32_t run = std::min(width - column, halves - k);
    const std::uint32_t line_y = (y + row) & 511;
    std::uint16_t* line = &vram[line_y * kVramWidth];
    const std::uint32_t start = (x + column) & 1023;
    if (!load.check_mask && start + run <= kVramWidth) {
      std::memcpy(line + start, bytes + 2 * std::size_t{k}, 2 * std::size_t{run});
      if (mask_or != 0) {
        for (std::uint32_t i = 0; i < run; ++i) line[start + i] |= mask_or;
      }
    } else {
      for (std::uint32_t i = 0; i < run; ++i) {
        const std::uint32_t h = k + i;
        // Even halves are the low 16 bits of a word and odd ones the high 16, the same order that
        // the byte copy above relies on.
        const auto half = static_cast<std::uint16_t>(words[h >> 1] >> (16 * (h & 1)));
        std::uint16_t& p = line[(start + i) & 1023];
        if (!load.check_mask || (p & 0x8000) == 0) p = half | mask_or;
      }
    }
    k += run;
    column += run;
    if (column == width) {
      column = 0;
      ++row;
    }
  }
}

// Relaxed order is enough because the flag guards no other data.
bool drawing_thread_default() { return thread_default.load(std::memory_order_relaxed); }
// Affects only images that have not yet asked for their thread; drawing_thread reads the default
// once and keeps the outcome.
void set_drawing_thread_default(bool on) { thread_default.store(on, std::memory_order_relaxed); }

// Video memory as 8 by 8 tiles of 128 by 64 pixels, bit row * 8 + column each. The rectangle must
// lie inside video memory and not be empty, or the shifts go out of range.
TileMask tiles_of(const ClipRect& r) {
  const int c0 = r.left / 128, c1 = r.right / 128;
  const int r0 = r.top / 64, r1 = r.bottom / 64;
  // Sets bits c0 to c1 by subtraction: columns 0 to 2 give 8 - 1 = 7. For rows 1 and 2 the mask
  // becomes 0x070700.
  const TileMask columns = (TileMask{2} << c1) - (TileMask{1} << c0);
  TileMask mask = 0;
  for (int row = r0; row <= r1; ++row) {
    mask |= columns << (row * 8);
  }
  return mask;
}

void run_op(const PixelsOp& op, Vram vram, const ClipRect& area, const Shader& shader) {
  struct Runner {
    Vram vram;
    const ClipRect& area;
    const Shader& shader;
    // The first row four pixels a store, the rest copies of it: a screen's clear each frame
    // is one of the largest draws.
    void operator()(const Fill& f) const {
      const ClipRect a = pixel::inside_vram(area);
      if (a.empty()) return;
      const auto width = static_cast<std::size_t>(a.right - a.left + 1);
      std::uint16_t* const first = vram.data() + a.top * kVramWidth + a.left;
      const std::uint64_t four = std::uint64_t{f.colour} * 0x0001000100010001ULL;
      std::size_t i = 0;
      for (; i + 4 <= width; i += 4) std::memcpy(first + i, &four, sizeof four);
      for (; i < width; ++i) first[i] = f.colour;
      for (std::int32_t y = a.top + 1; y <= a.bottom; ++y) {
        // The rows cannot overlap, as each is at most as wide as video memory, so memcpy is
        // allowed.
        std::memcpy(vram.data() + y * kVramWidth + a.left, first, 2 * width);
      }
    }
    void operator()(const Triangle& t) const { run_triangle(vram, area, shader, t); }
    void operator()(const Sprite& s) const { run_sprite(vram, area, shader, s); }
    void operator()(const Line& l) const { run_line(vram, area, shader, l); }
  };
  if (area.empty()) {
    return;
  }
  std::visit(Runner{vram, area, shader}, op);
}

// Works out once what the queue asks of a draw again and again: the tiles it writes and those it
// may read. An untextured draw keeps an empty sampled mask.
RasterDraw RasterDraw::of(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  RasterDraw draw{shader, op, 0, tiles_of(area), area, 0, false};
  if (shader.textured) {
    // Must precede textures(), which builds its rectangles from these bounds.
    draw.uv_bounds = draw.sampled_uv();
    for (const ClipRect& r : draw.textures()) {
      draw.sampled_tiles |= tiles_of(r);
    }
  }
  return draw;
}

// Packs the bounds into four bytes, from the lowest: least u, least v, greatest u, greatest v. For
// u 16 to 31 and v 0 to 63 that is 0x3F1F0010.
std::uint32_t RasterDraw::sampled_uv() const {
  std::pair<std::uint32_t, std::uint32_t> u{0, 255}, v{0, 255};
  if (const auto* t = std::get_if<Triangle>(&op)) {
    const auto& p = t->vertices;
    u = axis_bounds(p[0].u, p[1].u, p[2].u, shader.window_and_u, shader.window_or_u);
    v = axis_bounds(p[0].v, p[1].v, p[2].v, shader.window_and_v, shader.window_or_v);
  } else if (const auto* s = std::get_if<Sprite>(&op)) {
    // Coordinates change linearly across a sprite, so the edges of the clipped area give the
    // extremes, whichever sign the step has. The second value is passed twice below because
    // axis_bounds takes three.
    const std::int32_t u0 = s->u + s->du * (area.left - s->x);
    const std::int32_t u1 = s->u + s->du * (area.right - s->x);
    const std::int32_t v0 = s->v + s->dv * (area.top - s->y);
    const std::int32_t v1 = s->v + s->dv * (area.bottom - s->y);
    u = axis_bounds(u0, u1, u1, shader.window_and_u, shader.window_or_u);
    v = axis_bounds(v0, v1, v1, shader.window_and_v, shader.window_or_v);
  }
  return u.first | v.first << 8 | u.second << 16 | v.second << 24;
}

// The rectangles of video memory a draw may read: texels first, then the lookup table. Each of the
// two splits in two where it passes the right edge, so there are at most four.
RasterDraw::Rects RasterDraw::textures() const {
  Rects out;
  if (!shader.textured) {
    return out;
  }
  const auto add = [&out](std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    out.rects[out.count++] = {left, top, right, bottom};
  };
  const std::int32_t u_min = uv_bounds & 0xFF, v_min = (uv_bounds >> 8) & 0xFF;
  const std::int32_t u_max = (uv_bounds >> 16) & 0xFF, v_max = uv_bounds >> 24;
  // Turns a texture coordinate into a column of 16-bit pixels, which hold four 4-bit texels, two
  // 8-bit ones or one direct colour.
  const int shift = shader.texture_depth == 0 ? 2 : shader.texture_depth == 1 ? 1 : 0;
  const auto page_x = static_cast<std::int32_t>(shader.page_x);
  const auto page_y = static_cast<std::int32_t>(shader.page_y);
  // With page_x 960, 8-bit texels and u from 0 to 255, first is 960 and end 1088: the rectangles
  // cover columns 960 to 1023 and 0 to 63.
  const std::int32_t first = (page_x + (u_min >> shift)) & 1023;
  const std::int32_t end = first + (u_max >> shift) - (u_min >> shift) + 1;
  add(first, page_y + v_min, std::min(end, 1024) - 1, page_y + v_max);
  if (end > 1024) {
    add(0, page_y + v_min, end - 1025, page_y + v_max);
  }
  // Only indexed texels use a table, 16 or 256 entries along a single row.
  if (shader.texture_depth < 2) {
    const auto clut_x = static_cast<std::int32_t>(shader.clut_x);
    const auto clut_y = static_cast<std::int32_t>(shader.clut_y);
    const std::int32_t clut_end = clut_x + (shader.texture_depth == 0 ? 16 : 256);
    add(clut_x, clut_y, std::min(clut_end, 1024) - 1, clut_y);
    if (clut_end > 1024) {
      add(0, clut_y, clut_end - 1025, clut_y);
    }
  }
  return out;
}

// The exact test behind the coarse tile masks, which can match on a shared tile although no pixel
// is shared.
bool RasterDraw::samples(const ClipRect& r) const {
  const Rects rects = textures();
  return std::any_of(rects.begin(), rects.end(),
                     [&r](const ClipRect& t) { return intersects(t, r); });
}

// Starts with a whole, zeroed image in current_. From then on the image is in one of two places:
// current_ when no draws wait, or base_ with the waiting draws in pending_ to be run over it.
Pixels::Pixels()
    : current_(std::vector<std::uint16_t>(kVramPixels, 0)),
      texels_(std::make_unique<TexelCache>()) {}

// The thread draws into the image's storage, so it has to go before the image does, whatever order
// the members are declared in.
Pixels::~Pixels() { thread_.reset(); }

Pixels::Pixels(Pixels&& other) noexcept : texels_(std::make_unique<TexelCache>()) {
  // The thread may still be writing to the vectors about to move, so it has to be done first. The
  // caches do not move: this one starts empty and the other is cleared, as its image is gone.
  other.finish();
  other.texels_->clear();
  pending_ = std::move(other.pending_);
  current_ = std::move(other.current_);
  base_ = std::move(other.base_);
  thread_ = std::move(other.thread_);
  thread_checked_ = other.thread_checked_;
  unchanged_since = other.unchanged_since;
}

Pixels& Pixels::operator=(Pixels&& other) noexcept {
  if (this != &other) {
    // Both sides have to be idle, since this image's storage is about to be released and the
    // other's taken over.
    finish();
    other.finish();
    texels_->clear();
    other.texels_->clear();
    pending_ = std::move(other.pending_);
    current_ = std::move(other.current_);
    base_ = std::move(other.base_);
    // The thread stays: it serves whichever image this holds (a loaded state's, say).
    unchanged_since = other.unchanged_since;
  }
  return *this;
}

// Makes the thread on the first call, if the default allows one then, and may return null. The
// answer is kept, so a null stays null.
DrawingThread* Pixels::drawing_thread() {
  if (!thread_checked_) {
    thread_checked_ = true;
    if (drawing_thread_default()) thread_ = std::make_unique<DrawingThread>();
  }
  return thread_.get();
}

bool Pixels::drawing_thread_asleep() const { return thread_ && thread_->asleep(); }

// Does nothing when there is no thread, so callers need not ask first.
void Pixels::finish() {
  if (thread_) thread_->finish();
}

void Pixels::start_drawing() {
  if (thread_) thread_->start_drawing();
}

void Pixels::frame_ended() {
  if (thread_) thread_->frame_ended();
}

// Every change below tells the texel cache what it writes, before handing it over (the drawing
// thread writes later; the cache is read only by draws run here, which wait for the thread to be
// done first) or before making it, but for a triangle, which may read the cache as it draws.
void Pixels::draw(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  if (hands_over() && !thread_->draws_here()) return hand(area, shader, op);
  const Vram vram = changing();
  texels_->written(area);
  run_op(op, vram, area, shader);
}

void Pixels::draw(const ClipRect& area, const Shader& shader, const Triangle& op) {
  // The triangle reads the cache only where its rows lie off what it was made from.
  if (current_ && thread_checked_ && !thread_) {
    // The commonest case, a whole image and no drawing thread, as changing() would leave it.
    unchanged_since.reset();
    // Skips materialise because neither of its jobs applies: there is no thread to wait for and no
    // draw in the queue to run.
    run_triangle(vram_of(*current_), area, shader, op, texels_.get());
    texels_->written(area);
    return;
  }
  if (hands_over() && !thread_->draws_here()) return hand(area, shader, PixelsOp{op});
  const Vram vram = changing();
  run_triangle(vram, area, shader, op, texels_.get());
  texels_->written(area);
}

void Pixels::draw(const ClipRect& area, const Shader& shader, const Sprite& op) {
  if (hands_over() && !thread_->draws_here()) return hand(area, shader, PixelsOp{op});
  const Vram vram = changing();
  texels_->written(area);
  run_sprite(vram, area, shader, op);
}

// Needs a whole image, as it dereferences current_. That vector has to stay in place until the
// thread is done, which is why the methods that move it call finish first.
void Pixels::hand(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  unchanged_since.reset();
  texels_->written(area);
  thread_->hand(vram_of(*current_), area, shader, op);
}

// A copy or a load meeting an idle worker is done here: handing it over would wake the worker
// for what is one copy (and copy a load's words twice).
void Pixels::copy(const Copy& c) {
  texels_->written_wrapped(c.destination_x, c.destination_y, c.width, c.height);
  if (hands_over() && !thread_->idle()) {
    unchanged_since.reset();
    thread_->hand(vram_of(*current_), c);
    return;
  }
  // Writes to base_ if draws are waiting, without running them. Those that the copy depends on, or
  // that read what it replaces, have to be run beforehand by prepare_image or overwrite.
  run_copy(live_image(), c);
}

void Pixels::load(const Load& l, std::span<const std::uint32_t> words) {
  unchanged_since.reset();
  if (l.halves == 0 || l.width == 0) return;
  // The rows from the load's first pixel to its last, whole.
  const std::uint32_t column = l.index % l.width;
  // The row count rounds up over a partial first row: starting at column 6, 60 pixels in a width
  // of 32 take (6 + 60 + 31) / 32 = 3 rows, of 26, 32 and 2 pixels.
  texels_->written_wrapped(l.x, l.y + l.index / l.width, l.width,
                           (column + l.halves + l.width - 1) / l.width);
  if (hands_over() && !thread_->idle()) {
    // Two pixels share a word, so an odd count needs the extra one: 5 halves take 3 words.
    thread_->hand(vram_of(*current_), l, words.first((l.halves + 1) / 2));
    return;
  }
  run_load(live_image(), l, words.data());
}

// Runs all waiting draws over base_ in command order and makes the result the whole image. With a
// whole image already there it only waits for the thread.
void Pixels::materialise() {
  finish();
  if (current_) {
    return;
  }
  // Deferred draws do not report what they write to the cache, so nothing it holds can be kept
  // once they run.
  texels_->clear();
  check_size(base_, "VRAM size");
  for (const RasterDraw& draw : pending_) {
    draw.run(vram_of(base_));
  }
  // The vector is moved, not copied. The finished draws stay in pending_, where the other methods
  // pass over them while current_ is set; defer clears them before it queues anew.
  current_ = std::move(base_);
  base_ = {};
}

std::span<const std::uint16_t, kVramPixels> Pixels::deref() {
  materialise();
  return vram_of(*current_);
}

// The common way in for writers: a whole image, an idle thread, and no further claim that the
// image is unchanged. Telling the cache is left to the caller.
Vram Pixels::changing() {
  materialise();
  unchanged_since.reset();
  return vram_of(*current_);
}

// The caller may write anywhere through this view, so the whole cache goes. The overload with a
// rectangle gives up only what that rectangle covers, and writes must stay inside it.
Vram Pixels::pixels_mut() {
  const Vram vram = changing();
  texels_->clear();
  return vram;
}

Vram Pixels::pixels_mut(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height) {
  const Vram vram = changing();
  texels_->written_wrapped(x, y, width, height);
  return vram;
}

std::span<const std::uint16_t, kVramPixels> Pixels::live() { return live_image(); }

// Waits for the thread but leaves the queue alone, so with draws waiting this is the image before
// them. Only regions that prepare_image has dealt with are up to date in it.
Vram Pixels::live_image() {
  finish();
  return vram_of(current_ ? *current_ : base_);
}

void Pixels::defer(RasterDraw draw) {
  finish();
  // A full queue is run first; that leaves a whole image, so the block below starts a new queue
  // with this draw as its first entry.
  if (pending_.size() >= kQueueLimit && !current_) {
    materialise();
  }
  if (current_) {
    base_ = std::move(*current_);
    current_.reset();
    pending_.clear();
    // Room for a whole queue once, on the first deferral: the queue never grows past it.
    pending_.reserve(kQueueLimit);
  }
  pending_.push_back(std::move(draw));
}

// Brings a rectangle up to date in base_ by running only the draws it needs. Pass include_samplers
// when the rectangle is about to change, so that draws reading its present contents run too. One
// that crosses an edge is handled piece by piece.
void Pixels::prepare_image(std::uint16_t x, std::uint16_t y, std::uint16_t width,
                           std::uint16_t height, bool include_samplers) {
  if (current_) {
    return;
  }
  for (const trace::VramRect& piece : trace::VramRect::wrapped(x, y, width, height)) {
    prepare_region(piece, include_samplers);
  }
}

// Closes the gaps in the queue as it is walked. The slot is never ahead of the draw, so no
// unvisited draw is overwritten, and a draw already in its place is not moved onto itself.
void Pixels::keep(RasterDraw& draw, std::size_t& kept) {
  if (&pending_[kept] != &draw) {
    pending_[kept] = std::move(draw);
  }
  ++kept;
}

// Runs the marked draws in queue order and moves the rest down in the same order: with the first
// and third of four marked, the second and fourth remain.
void Pixels::run_marked() {
  std::size_t kept = 0;
  for (RasterDraw& draw : pending_) {
    if (draw.run_now) {
      draw.run(vram_of(base_));
    } else {
      keep(draw, kept);
    }
  }
  pending_.resize(kept);
}

void Pixels::prepare_region(const trace::VramRect& rect, bool include_samplers) {
  if (current_ || pending_.empty()) {
    return;
  }
  check_size(base_, "VRAM");
  const ClipRect r = inclusive(rect);
  TileMask reach = tiles_of(r);
  // Tests the tile masks first because they are cheap, and compares rectangles only where the
  // masks meet.
  const auto matters = [&](const RasterDraw& d) {
    return ((d.written_tiles & reach) != 0 && intersects(d.area, r)) ||
           (include_samplers && (d.sampled_tiles & reach) != 0 && d.samples(r));
  };
  const auto last = std::find_if(pending_.rbegin(), pending_.rend(), matters);
  if (last == pending_.rend()) {
    return;
  }
  // Counts from the oldest draw up to and including the newest that matters; later draws have no
  // bearing on the rectangle and stay queued.
  const auto n = static_cast<std::size_t>(pending_.rend() - last);
  if (std::int64_t{rect.w} * rect.h >= kLargeArea && n > kLongQueue) {
    for (std::size_t i = 0; i < n; ++i) {
      pending_[i].run(vram_of(base_));
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return;
  }
  // When the rectangle is about to change it counts as written from the start, so that draws
  // sampling it are marked.
  TileMask written = include_samplers ? reach : 0;
  // Goes from newest to oldest, because each marked draw adds demands on older ones: `reach` holds
  // tiles that must be right before it runs, `written` those that marked draws change.
  for (std::size_t i = n; i-- > 0;) {
    RasterDraw& d = pending_[i];
    // Say A samples tile 3 and a later B draws to it. Asking for tile 3 marks B, which puts the
    // tile in `written`, and so marks A, which has to read the tile before B changes it. Going by
    // tiles may run a draw too many, but never out of order with those it affects.
    if ((d.written_tiles & reach) != 0 || (d.sampled_tiles & written) != 0) {
      d.run_now = true;
      written |= d.written_tiles;
      reach |= d.written_tiles | d.sampled_tiles;
    }
  }
  run_marked();
}

// For an area whose contents are about to be replaced entirely. Draws that lie wholly inside it
// are dropped unrun, unless a draw reaching outside it still depends on them.
void Pixels::overwrite(const ClipRect& area) {
  if (current_ || pending_.empty()) {
    return;
  }
  const TileMask tiles = tiles_of(area);
  // A draw inside the area is no reason to keep its texture, since its own output is about to
  // vanish as well.
  const auto reads_area = [&](const RasterDraw& d) {
    return (d.sampled_tiles & tiles) != 0 && !contains(area, d.area) && d.samples(area);
  };
  const auto newest = std::find_if(pending_.rbegin(), pending_.rend(), reads_area);
  if (newest == pending_.rend()) {
    std::erase_if(pending_, [&](const RasterDraw& d) { return contains(area, d.area); });
    return;
  }
  // Both masks start empty, unlike in prepare_region: the area itself is not wanted, and only
  // draws that read it, beginning with the newest, set the marking off.
  TileMask written = 0;
  TileMask reach = 0;
  for (std::size_t i = static_cast<std::size_t>(pending_.rend() - newest); i-- > 0;) {
    RasterDraw& d = pending_[i];
    if ((d.sampled_tiles & written) != 0 || (d.written_tiles & reach) != 0 || reads_area(d)) {
      d.run_now = true;
      written |= d.written_tiles;
      reach |= d.sampled_tiles | d.written_tiles;
    }
  }
  std::size_t kept = 0;
  for (RasterDraw& draw : pending_) {
    // The mark is tested before containment, because a marked draw inside the area supplies
    // something that another marked draw reads.
    if (draw.run_now) {
      draw.run(vram_of(base_));
    } else if (!contains(area, draw.area)) {
      keep(draw, kept);
    }
  }
  pending_.resize(kept);
}

}  // namespace qel_gpu::raster
