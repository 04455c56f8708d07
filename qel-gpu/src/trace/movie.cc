// Movie pictures: uploads recognised from the movie decoder's macroblocks and remembered so that
// repeats count, the video-memory blocks that hold them, and the rule that marks primitives
// drawing from them.
#include <algorithm>
#include <bit>
#include <tuple>

#include "qel_core/memory/hash.h"
#include "qel_gpu/pixels.h"
#include "qel_gpu/trace.h"

namespace qel_gpu::trace {
namespace {

// Recognises movie frames among uploads to video memory and keeps the list of 16 by 16 blocks that
// hold them. keep_macroblocks stores decoded blocks under a hash of their pixels, and movie_blocks
// looks up each 16-row strip of an upload by the same hash. Matches go into movie_rects, which
// movie_picture consults to tell whether a texture lies wholly in movie pixels. Whole uploads are
// remembered too, so a repeat counts after its macroblocks are forgotten, and refind_movie can
// rebuild the list from video memory. The two maps are bounded by queues of key and serial.
constexpr std::uint16_t kBlock = 16;
constexpr std::uint16_t kWideBlock = 24;  // a 16-pixel block in 24-bit output

// Ranges are half-open, so rectangles that only share an edge give 0. Negative widths and heights
// are caught before multiplying, since two negatives would give a positive area.
std::int64_t overlap_area(const VramRect& a, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                          std::int64_t y1) {
  const std::int64_t w = std::min<std::int64_t>(a.x + a.w, x1) - std::max<std::int64_t>(a.x, x0);
  const std::int64_t h = std::min<std::int64_t>(a.y + a.h, y1) - std::max<std::int64_t>(a.y, y0);
  return w > 0 && h > 0 ? w * h : 0;
}

std::int64_t overlap_area(const VramRect& a, const VramRect& b) {
  return overlap_area(a, b.x, b.y, b.x + b.w, b.y + b.h);
}

// The two overloads let forget_oldest read the serial from either map: uploads store it bare,
// macroblocks store it beside the block.
std::uint64_t serial_of(std::uint64_t serial) { return serial; }
std::uint64_t serial_of(const std::pair<std::shared_ptr<const MovieBlock>, std::uint64_t>& kept) {
  return kept.second;
}

// Drops the oldest queued entries past the limit, and their map entries unless replaced since.
template <class Map, class Queue>
void forget_oldest(Map& map, Queue& queue, std::size_t limit) {
  while (queue.size() > limit) {
    const auto found = map.find(queue.front().first);
    // A key seen again is queued twice but mapped once, under its newer serial. With serials 3 and
    // 9 queued and 9 in the map, popping 3 leaves the entry alone and popping 9 erases it.
    if (found != map.end() && serial_of(found->second) == queue.front().second) {
      map.erase(found);
    }
    queue.pop_front();
  }
}

std::optional<VramRect> bounds_of(std::span<const VramRect> rects) {
  if (rects.empty()) {
    return std::nullopt;
  }
  // Edges are computed as int because x + w may not fit the 16-bit fields.
  int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].w, y1 = y0 + rects[0].h;
  for (const VramRect& r : rects) {
    x0 = std::min<int>(x0, r.x);
    y0 = std::min<int>(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  return VramRect{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                  static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
}

}  // namespace

// movie_area bounds all of movie_rects, so one test dismisses most unrelated rectangles. A block
// goes entirely even if a single pixel of it is hit, and the bounds are then recomputed to stay
// tight.
void Recorder::forget_movie(const VramRect& rect) {
  const auto hit = [&rect](const VramRect& r) { return overlap_area(r, rect) > 0; };
  if (!movie_area || !hit(*movie_area)) {
    return;
  }
  std::erase_if(movie_rects, hit);
  movie_area = bounds_of(movie_rects);
}

bool Recorder::movie_picture(std::uint32_t mode, bool windowed, std::int32_t u_min,
                             std::int32_t u_max, std::int32_t v_min, std::int32_t v_max) const {
  const bool direct = (mode & 0x100) != 0;
  if (!direct || windowed || movie_rects.empty()) {
    return false;
  }
  if (u_min < 0 || u_min > u_max || u_max > 255 || v_min < 0 || v_min > v_max || v_max > 255) {
    return false;
  }
  // The low four bits of the mode pick the page column and bit 4 its row: mode 0x11A gives x 640,
  // y 256. Only the right edge needs a check, because y reaches 256 + 255 + 1 = 512 at most.
  const std::int64_t page_x = (mode & 15) * 64;
  const std::int64_t page_y = (mode & 0x10) != 0 ? 256 : 0;
  if (page_x + u_max + 1 > 1024) {
    return false;
  }
  const std::int64_t x0 = page_x + u_min, x1 = page_x + u_max + 1;
  const std::int64_t y0 = page_y + v_min, y1 = page_y + v_max + 1;
  std::int64_t covered = 0;
  for (const VramRect& r : movie_rects) {
    covered += overlap_area(r, x0, y0, x1, y1);
  }
  // The areas are summed, so this relies on movie_rects being disjoint: a pixel in two of them
  // would count twice. The maxima are inclusive, hence the + 1 in x1 and y1.
  return covered == (x1 - x0) * (y1 - y0);
}

std::uint64_t pixel_hash(std::span<const std::uint16_t> pixels) {
  // Each pixel's low byte first: the order this host keeps them in.
  static_assert(std::endian::native == std::endian::little);
  return qel_core::fnv1a64(
      {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size_bytes()});
}

void Recorder::keep_macroblocks(std::span<const DecodedMacroblock> blocks) {
  for (const DecodedMacroblock& decoded : blocks) {
    macroblock_counter += 1;
    // A block decoded again replaces its entry and takes a new serial, which makes it the youngest
    // again.
    macroblocks[decoded.key] = {std::make_shared<const MovieBlock>(decoded.block),
                                macroblock_counter};
    macroblock_queue.emplace_back(decoded.key, macroblock_counter);
    forget_oldest(macroblocks, macroblock_queue, kKeptMacroblocks);
  }
}

void Recorder::movie_blocks(const VramRect& rect, const SharedPixels& pixels) {
  // With nothing remembered there is nothing to match, so the hashing is avoided.
  if (macroblocks.empty() && uploads.empty()) {
    return;
  }
  const bool narrow = rect.w == kBlock, wide = rect.w == kWideBlock;
  if (!(narrow || wide) || rect.h % kBlock != 0 || !pixels ||
      pixels->size() != std::size_t{rect.w} * rect.h) {
    return;
  }
  const std::span<const std::uint16_t> all(*pixels);
  // The hash of a wide upload stays 0 because it is never looked up or stored: both uses below
  // require a narrow one.
  const MovieUpload upload{narrow ? pixel_hash(all) : 0, rect};
  const bool repeat = narrow && uploads.contains(upload);
  const std::size_t block_pixels = std::size_t{rect.w} * kBlock;
  bool every = true;
  for (std::uint32_t j = 0; j < rect.h / kBlock; ++j) {
    const auto found = macroblocks.find(pixel_hash(all.subspan(j * block_pixels, block_pixels)));
    // The block's depth must agree with the strip's width: 24 wide for 24-bit blocks, 16 for the
    // others.
    const bool matches = found != macroblocks.end() && found->second.first->depth24 == wide;
    every = every && matches;
    const auto y = static_cast<std::uint16_t>(rect.y + kBlock * j);
    // A repeated upload marks all its strips, even those whose macroblocks have been dropped. Wide
    // uploads add no rectangles here, only MovieBlockAt operations.
    if (narrow && (matches || repeat)) {
      add_movie_rect({rect.x, y, kBlock, kBlock});
    }
    if (matches) {
      ops.emplace_back(MovieBlockAt{found->second.first, rect.x, y});
    }
  }
  // An upload is remembered only if every strip matched, or if it was known already, which renews
  // its serial. A partly matched one marks its strips but is not kept.
  if (narrow && (repeat || every)) {
    upload_serial += 1;
    uploads[upload] = upload_serial;
    upload_queue.emplace_back(upload, upload_serial);
    forget_oldest(uploads, upload_queue, kKeptUploads);
  }
}

void Recorder::refind_movie(raster::Pixels& pixels) {
  movie_rects.clear();
  movie_area.reset();
  if (uploads.empty()) {
    return;
  }
  std::vector<VramRect> places;
  places.reserve(uploads.size());
  for (const auto& [upload, serial] : uploads) {
    places.push_back(upload.rect);
  }
  const auto order = [](const VramRect& r) { return std::tuple(r.x, r.y, r.w, r.h); };
  std::sort(places.begin(), places.end(),
            [&order](const VramRect& a, const VramRect& b) { return order(a) < order(b); });
  // Different pictures uploaded to the same place differ only by hash, so each place needs reading
  // once. Sorting also makes the result independent of the map's order.
  places.erase(std::unique(places.begin(), places.end()), places.end());
  const auto vram = pixels.deref();
  std::vector<std::uint16_t> held;
  for (const VramRect& r : places) {
    held.resize(std::size_t{r.w} * r.h);
    for (std::uint32_t row = 0; row < r.h; ++row) {
      const std::size_t from = std::size_t{(r.y + row) & 511u} * raster::kVramWidth + r.x;
      std::copy_n(vram.begin() + static_cast<std::ptrdiff_t>(from), r.w,
                  held.begin() + static_cast<std::ptrdiff_t>(row * r.w));
    }
    const bool overlapping =
        std::any_of(movie_rects.begin(), movie_rects.end(),
                    [&r](const VramRect& m) { return overlap_area(m, r) > 0; });
    // A place counts only if the pixels there now hash to a remembered upload. Places overlapping
    // one already accepted are passed over, which keeps movie_rects disjoint for movie_picture.
    if (overlapping || !uploads.contains(MovieUpload{pixel_hash(held), r})) {
      continue;
    }
    for (std::uint32_t j = 0; j < r.h / kBlock; ++j) {
      add_movie_rect({r.x, static_cast<std::uint16_t>(r.y + kBlock * j), kBlock, kBlock});
    }
  }
}

void Recorder::keep_movies(Recorder& old, bool all) {
  // Map, queue and serial move together, because forget_oldest compares the queue's serials with
  // the map's. The old recorder is left empty, counting from 0. movie_rects is not carried over;
  // refind_movie rebuilds it.
  uploads = std::exchange(old.uploads, {});
  upload_queue = std::exchange(old.upload_queue, {});
  upload_serial = std::exchange(old.upload_serial, 0);
  if (all) {
    macroblocks = std::exchange(old.macroblocks, {});
    macroblock_queue = std::exchange(old.macroblock_queue, {});
    macroblock_counter = std::exchange(old.macroblock_counter, 0);
  }
}

void Recorder::add_movie_rect(const VramRect& rect) {
  movie_rects.push_back(rect);
  movie_area = movie_area ? bounds_of(std::array{*movie_area, rect}) : rect;
}

}  // namespace qel_gpu::trace
