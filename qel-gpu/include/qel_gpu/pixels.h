#pragma once

// Video memory with its queue of deferred draws. While the draw trace is on, primitives are
// queued and run only when their pixels are needed: all of them when memory is read whole, and
// only those that matter for one rectangle when a transfer reads or writes it. Dependencies are
// tracked on a grid of 8 x 8 tiles of 128 x 64 pixels. While the trace is off, draws may be
// handed to a drawing thread whose one worker runs them in command order, while a trial as the
// frames go finds that handing over pays (copies and loads meeting an idle worker are done at
// once); every access to the image below waits for it first, so what is read is always what
// drawing at once would have left. Its ring holds 4,096 draws of two cache lines each and a
// million words of loads; its worker sleeps after a spin bounded by the waits it has seen, and a
// forked child's thread starts its worker again. Draws run at once read 8-bit textures expanded
// once (TexelCache), dropped as their page or table is written: a span of the image handed out
// for changing is for changes before the next call here.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <array>
#include <variant>
#include <vector>

#include "qel_gpu/raster.h"
#include "qel_gpu/trace.h"

namespace qel_gpu::raster {

// A set of tiles: tile (row, column) is bit row * 8 + column.
using TileMask = std::uint64_t;

// The tiles of an inclusive rectangle inside video memory.
TileMask tiles_of(const ClipRect& r);

struct Fill {
  std::uint16_t colour = 0;  // the final pixel; no mask test, no mask bit
};

using PixelsOp = std::variant<Fill, Triangle, Sprite, Line>;

// A copy within video memory; each row is read whole before it is written, and both rectangles
// wrap at memory's edges.
struct Copy {
  std::uint16_t source_x = 0, source_y = 0, destination_x = 0, destination_y = 0;
  std::uint16_t width = 0, height = 0;
  std::uint16_t mask_or = 0;
  bool check_mask = false;
};
void run_copy(Vram vram, const Copy& copy);

// A run of a load's pixels: `halves` 16-bit pixels of `words` from pixel `index` of the
// rectangle at (x, y) `width` wide, in transfer order, wrapping at memory's edges; only those
// on the rows of `share`.
struct Load {
  std::uint16_t x = 0, y = 0, width = 1;
  std::uint32_t index = 0;
  std::uint32_t halves = 0;
  std::uint16_t mask_or = 0;
  bool check_mask = false;
};
void run_load(Vram vram, const Load& load, const std::uint32_t* words, RowShare share = {});

// Run one op into video memory within its clip area, on the rows of `share` only.
void run_op(const PixelsOp& op, Vram vram, const ClipRect& area, const Shader& shader,
            RowShare share = {});

struct RasterDraw {
  Shader shader;
  PixelsOp op;
  TileMask sampled_tiles = 0;  // texels and CLUT read
  TileMask written_tiles = 0;  // tiles of the area
  ClipRect area;
  std::uint32_t uv_bounds = 0;  // u_min | v_min << 8 | u_max << 16 | v_max << 24
  bool run_now = false;

  // A draw ready for the queue, its tile masks and texel bounds worked out.
  static RasterDraw of(const ClipRect& area, const Shader& shader, const PixelsOp& op);

  void run(Vram vram) const { run_op(op, vram, area, shader); }
  std::uint32_t sampled_uv() const;
  // The rectangles of video memory the draw reads (none when untextured).
  struct Rects {
    std::array<ClipRect, 4> rects{};
    std::size_t count = 0;
    const ClipRect* begin() const { return rects.data(); }
    const ClipRect* end() const { return rects.data() + count; }
  };
  Rects textures() const;
  bool samples(const ClipRect& r) const;
};

// Whether new drawing threads are used: on unless set off (the devices set it at start-up for
// the processors the program runs on). Video memory that has a thread keeps it; the pictures
// are the same either way.
bool drawing_thread_default();
void set_drawing_thread_default(bool on);

class DrawingThread;
class TexelCache;

class Pixels {
 public:
  static constexpr std::size_t kQueueLimit = 8192;

  Pixels();
  ~Pixels();
  Pixels(Pixels&& other) noexcept;
  Pixels& operator=(Pixels&& other) noexcept;

  // A draw with the trace off: run now, or handed to the drawing thread.
  void draw(const ClipRect& area, const Shader& shader, const PixelsOp& op);
  void draw(const ClipRect& area, const Shader& shader, const Triangle& op);
  void draw(const ClipRect& area, const Shader& shader, const Sprite& op);
  // A copy with the trace off, or into the live image once its rectangles are prepared.
  void copy(const Copy& copy);
  void load(const Load& load, std::span<const std::uint32_t> words);
  // Whether draw() hands draws to the thread now (making it when it is to be used).
  bool hands_over() { return current_.has_value() && drawing_thread() != nullptr; }
  // Waits until every handed-over draw is in the image.
  void finish();
  // The draws handed over so far are drawn from now on, not left until more come: called at
  // the end of a transfer of commands.
  void start_drawing();
  // A frame ended (the vertical blank): the drawing thread's trial of whether handing over pays
  // counts its frames.
  void frame_ended();
  bool has_drawing_thread() const { return thread_ != nullptr; }
  // Whether its worker sleeps now.
  bool drawing_thread_asleep() const;

  // The materialised image (every queued draw run first).
  std::span<const std::uint16_t, kVramPixels> deref();
  // The same, for changing in place: the last handed-off content is no longer current.
  Vram pixels_mut();
  // The same, for changing only the rectangle `width` x `height` at (x, y), wrapping at
  // memory's edges.
  Vram pixels_mut(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  // The image the queue applies to, or the materialised one; only the rectangles prepared by
  // prepare_image are final in it.
  std::span<const std::uint16_t, kVramPixels> live();

  void defer(RasterDraw draw);
  // Afterwards the rectangle's pixels in the live image are final; with include_samplers no
  // queued draw reads them either, so they may be written directly.
  void prepare_image(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                     bool include_samplers);
  void prepare_region(const trace::VramRect& r, bool include_samplers);
  // Runs the queued draws whose output outside `area` depends on it, and drops those lying
  // wholly inside it: the caller is about to paint it over opaquely.
  void overwrite(const ClipRect& area);

  bool materialised() const { return current_.has_value(); }
  std::span<const RasterDraw> pending() const { return pending_; }

  // The hand-off number of the trace whose final content is still current.
  std::optional<std::uint64_t> unchanged_since;

 private:
  void materialise();
  // pixels_mut() and live(), for changing by the calls here, which tell the texel cache what
  // they change.
  Vram changing();
  Vram live_image();
  void hand(const ClipRect& area, const Shader& shader, const PixelsOp& op);
  void run_marked();
  // Moves a kept draw down to position `kept` of the queue being compacted.
  void keep(RasterDraw& draw, std::size_t& kept);

  // The thread is made on the first draw handed over, when drawing_thread_default() holds.
  DrawingThread* drawing_thread();

  std::vector<RasterDraw> pending_;
  std::optional<std::vector<std::uint16_t>> current_;
  std::vector<std::uint16_t> base_;
  std::unique_ptr<DrawingThread> thread_;
  bool thread_checked_ = false;
  // The expanded textures of current_, the image draws run at once change.
  std::unique_ptr<TexelCache> texels_;
};

}  // namespace qel_gpu::raster
