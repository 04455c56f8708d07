#pragma once

// The draw builder: for one drawing pass, a frame's trace ops become renderer vertices and the
// ordered command list that the encoder plays back. Its owner creates it over the frame's ops,
// sets the fields that describe the pass, feeds it ops and stores its vectors back for the
// next pass. Nothing here touches the GPU.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/coverage.h"
#include "qel_render/enhanced/options.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/snapshot.h"
#include "qel_render/enhanced/vertex.h"

namespace qel_render::enhanced {

// The VRAM areas the draws of the current pass read: inclusive rectangles, or everything once
// more than kMost were noted.
struct Sampled {
  struct Rect {
    std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool operator==(const Rect&) const = default;
  };
  static constexpr std::size_t kMost = 1024;

  std::vector<Rect> rects;
  bool all = false;

  // Columns wrap at 1024; a range 1024 wide or wider takes the whole row.
  void note(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);
  void note_rect(const qel_gpu::trace::VramRect& rect);  // nothing for an empty one
  void add(const Rect& rect);
  bool meets(const qel_gpu::trace::VramRect& rect) const;
  void clear();
};

// How primitives that the game dropped and its wide-view hooks emitted again are drawn.
enum class Reveal : std::uint8_t { Slivers = 0, Margins = 1, All = 2 };

// The screen the game captured into VRAM for this frame, and the width of its side strips.
struct CapturePlace {
  qel_gpu::trace::VramRect rect;
  std::uint32_t side = 0;
};

// A VRAM copy whose source lies within the feedback area.
struct FeedbackCopy {
  qel_gpu::trace::VramRect destination;
  std::uint16_t source_x = 0, source_y = 0;
};

// A fill at least 128 pixels wide and high, with its colour in 15 bits.
struct RecordedFill {
  qel_gpu::trace::VramRect rect;
  std::uint16_t colour = 0;
};

struct BuildCounters {
  std::uint32_t primitives = 0;
  std::uint32_t emitted = 0;    // triangles
  std::uint32_t too_large = 0;  // triangles dropped by the console's size limit
  std::uint32_t culled = 0;     // triangles facing away
  std::uint32_t revealed = 0;   // the built primitives' reveal values
};

// What every vertex of one primitive shares.
struct Attributes {
  std::optional<std::array<float, 2>> feedback;  // texel offset into this frame's screen
  std::array<std::uint32_t, 4> mode{};           // draw mode, CLUT, texture window, flags
  std::uint32_t limits = 0;
  std::optional<qel_gpu::trace::VramRect> capture_source;
  bool projected = false;
  bool original = false;
  bool capture = false;
  bool perspective = false;
  std::uint8_t class_of = 0;  // the effective class
};

// A primitive's class, except that a scene primitive drawn off the frame's scene offset counts
// as the interface.
std::uint8_t effective_class(const qel_gpu::trace::Primitive& primitive,
                             const std::optional<ScreenOffset>& scene_offset);

// A fill's 24-bit colour cut to 15 bits, as red, green and blue from 0 to 1: each 5-bit
// channel over 31, or widened to 8 bits and over 255 with 15-bit colour.
std::array<float, 3> fill_color(std::uint32_t colour, const RenderOptions& options);

// How far a vertex's precise screen position may lie from the integer one the console drew.
inline constexpr float kMostPreciseOffset = 2.0f;

// A vertex's precise screen position when it can be trusted: finite and within
// `kMostPreciseOffset` pixels of its traced integer position on both axes; otherwise the
// integer position. The game's projection ring is outside input: a wild value there must not
// turn a few pixels into the whole screen.
std::array<float, 2> trusted_position(const qel_gpu::trace::TraceVertex& vertex);

class Builder {
 public:
  static constexpr std::uint64_t kRowBudget = 65'536;

  // Empty vectors; `create` finds the scene offset of the ops itself.
  static Builder create(const RenderOptions& options, std::span<const qel_gpu::trace::TraceOp> ops);
  static Builder new_in(const RenderOptions& options, std::span<const qel_gpu::trace::TraceOp> ops,
                        std::optional<ScreenOffset> scene_offset);
  // The vectors taken out of the buffers and emptied.
  static Builder reusing(const RenderOptions& options, std::span<const qel_gpu::trace::TraceOp> ops,
                         std::optional<ScreenOffset> scene_offset, BuilderBuffers& buffers);
  // Ends the pass: the three vectors, with their contents, go back to the buffers.
  void store(BuilderBuffers& buffers) &&;

  // One trace op: a primitive, a fill, a copy or a VRAM write; the others build nothing.
  void op(const qel_gpu::trace::TraceOp& op);
  // A traced primitive with its draw commands; a skipped one leaves nothing.
  void primitive(const qel_gpu::trace::Primitive& primitive);
  // Only the primitive's vertices, from the given triangle of a quad on (0 or 1); returns the
  // index of the first vertex appended.
  std::uint32_t triangles_from(const qel_gpu::trace::Primitive& primitive, std::uint32_t first);
  std::uint32_t triangles(const qel_gpu::trace::Primitive& primitive) {
    return triangles_from(primitive, 0);
  }
  Attributes attributes(const qel_gpu::trace::Primitive& primitive) const;
  // The draw commands of vertices first .. the current end.
  void commands_for(const qel_gpu::trace::Primitive& primitive, std::uint32_t first);
  // Whether the console sees the first triangle facing away or collapsed on its integer
  // positions while its precise positions face the viewer.
  static bool restores_sliver(const RenderOptions& options, bool seal,
                              const qel_gpu::trace::Primitive& primitive);

  // `colour` is the command's 24-bit colour.
  void fill(const qel_gpu::trace::VramRect& rect, std::uint32_t colour);
  // The byte offset of the rows in `uploads`; none, and nothing changed, for a width of 0 or
  // fewer words than the rectangle holds. Shown: also drawn as a picture.
  std::optional<std::uint64_t> upload(const qel_gpu::trace::VramRect& rect,
                                      std::span<const std::uint16_t> words, bool shown);
  void rect_vertices(const qel_gpu::trace::VramRect& rect, std::uint32_t colour,
                     std::uint32_t flags);
  // Vertices first..end drawn with the key within the scissor, merged into the last draw when
  // it continues it.
  void push_range(const PipelineKey& key, const std::optional<Scissor>& scissor,
                  std::uint32_t first, std::uint32_t end);
  // A traced primitive whose 3 or 4 points the diorama placed in its world or table space
  // (x, y as the position, z as the depth), with its draw commands in `in`. Flip reverses the
  // winding; a billboard lift rides in `w`. Fewer than 3 points draw nothing.
  void world_primitive(const qel_gpu::trace::Primitive& primitive,
                       std::span<const std::array<float, 3>> points, bool table, Space in,
                       bool flip, std::optional<float> billboard);
  // A fade over the whole target in clip space, corners top-left, top-right, bottom-left,
  // bottom-right; drawn once over an eye and once over the pane.
  void tint(const std::array<std::array<float, 4>, 4>& colours, bool semi, std::uint32_t blend);
  // Whether the primitive covers at least 90% of its drawing area.
  bool covers_screen(const qel_gpu::trace::Primitive& primitive) const;
  // The texels and lookup-table rows that vertices first..end read.
  void note_samples(std::uint32_t first, std::uint32_t end);

  std::shared_ptr<const VramSnapshot> vram;  // VRAM after the frame, for texels
  std::vector<Vertex> vertices;
  std::vector<Command> commands;
  std::vector<std::uint8_t> uploads;  // rows padded to multiples of 256 bytes
  std::vector<FeedbackCopy> copies;
  std::vector<RecordedFill> fills;
  Sampled sampled;
  std::optional<Near> near;
  std::optional<CapturePlace> capture;
  std::span<const std::pair<qel_gpu::trace::VramRect, bool>> capture_areas;
  const RenderOptions& options;
  BuildCounters counters;
  std::function<void(Vertex&)> hook;  // called on every converted traced vertex
  std::uint64_t row_budget = kRowBudget;
  std::size_t pass_start = 0;
  std::pair<std::uint32_t, std::uint32_t> noted{0, 0};
  std::int32_t winding = 1;
  std::uint32_t widen = 0;
  float sky = 0;
  std::optional<ScreenOffset> scene_offset;
  std::optional<qel_gpu::trace::VramRect> area;
  std::optional<qel_gpu::trace::VramRect> feedback;
  bool nearer = false;
  // At scale 1 with every console limit on, every polygon is drawn by the console's own rows:
  // the GPU's own rounding can give a pixel on an edge two polygons share to the other one.
  bool console_rows = false;
  bool seal = false;
  bool additive_model_depth = false;
  bool feedback_started = false;
  Reveal reveal = Reveal::Slivers;
  Space space = Space::Vram;
  // With 15-bit colour, and for the interface always, semi-transparent primitives in VRAM space
  // blend in 5-bit units, as the console does, over blend-base snapshots of what lies under
  // them: the targets' scale of a pass whose owner binds a blend base; none where they blend on
  // the 8-bit target.
  std::optional<std::uint32_t> blend_base_scale;
  // Draws kept apart over the open blend base, past which it is opened afresh; and triangles
  // looked at for one, past which it counts as meeting what was drawn.
  static constexpr std::size_t kMostOverBase = 256;
  static constexpr std::size_t kMostTriangleTests = 4096;

 private:
  // A half-open VRAM box holding the centres of the target pixels a draw may cover.
  struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x0 < x1 && y0 < y1); }
    bool meets(const Box& other) const {
      return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
    Box cut(const Box& other) const;
    Box joined(const Box& other) const;
    // Over both, a box of no area too: the bounds of the points of both.
    Box spanning(const Box& other) const;
  };
  // Vertices first..end drawn since the blend base opened, and their box.
  struct Drawn {
    Box box;
    std::uint32_t first = 0, end = 0;
  };
  // Where vertex k lies as the draw shader puts it (interface polygons moved to cover whole
  // native pixels), and the box of vertices first..end within the scissor.
  std::array<float, 2> drawn_at(std::uint32_t k) const;
  Box drawn_box(std::uint32_t first, std::uint32_t end,
                const std::optional<Scissor>& scissor) const;
  // Whether the triangle from vertex k, whose box is given, shares a pixel with anything drawn
  // over the blend base or with the triangles from vertex `from` up to it, whose box is `run`
  // and whose own boxes are `run_boxes`, one a triangle.
  bool meets_drawn(std::uint32_t k, const Box& box, std::uint32_t from, const Box& run,
                   std::span<const Box> run_boxes) const;
  // Whether the triangles from vertices a and b share the inside of some area.
  bool triangles_meet(std::uint32_t a, std::uint32_t b) const;
  // A semi-transparent primitive's draws at 15-bit colour: triangle by triangle, a triangle
  // that meets what was drawn over the blend base opens a new one after what came before it.
  void push_semi_over_bases(const qel_gpu::trace::Primitive& primitive,
                            std::span<const Scissor> scissors, DepthMode depth, bool marked,
                            std::uint32_t first, std::uint32_t end);
  void push_semi_ranges(std::span<const Scissor> scissors, DepthMode depth, bool textured,
                        std::uint32_t blend, bool marked, std::uint32_t first, std::uint32_t end);

  // The open blend-base command and what was drawn since it was opened.
  std::optional<std::size_t> blend_base;
  std::vector<Drawn> over_base;
  std::vector<Box> run_boxes;  // the semi-transparent run's triangles since the base opened

  Builder(const RenderOptions& options, std::span<const qel_gpu::trace::TraceOp> ops,
          std::optional<ScreenOffset> scene_offset);

  // Appends the vertices; returns whether the primitive widens into the margins.
  bool build_triangles(const qel_gpu::trace::Primitive& primitive, std::uint32_t first,
                       const Attributes& attributes);
  void push_commands(const qel_gpu::trace::Primitive& primitive, const Attributes& attributes,
                     bool widens, std::uint32_t first);
  void copy(const qel_gpu::trace::Copy& copy);
  void start_pass();
  void start_feedback();
  bool backdrop(const qel_gpu::trace::Primitive& primitive) const;
  bool in_sky(const qel_gpu::trace::Primitive& primitive) const;
  std::optional<qel_gpu::trace::VramRect> capture_source(
      const qel_gpu::trace::Primitive& primitive) const;
  std::optional<std::array<float, 2>> feedback_source(
      const qel_gpu::trace::Primitive& primitive) const;
  bool widens(const qel_gpu::trace::Primitive& primitive, const Attributes& attributes) const;
};

}  // namespace qel_render::enhanced
