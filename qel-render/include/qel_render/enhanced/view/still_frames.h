#pragma once

// The still-screen skip of the window's enhanced picture: what each of the view's buffers
// holds, and what the picture on show stands for. A frame whose every console frame draws only
// what the buffers hold goes to the renderer without its drawing; a frame whose display shows
// the picture on show asks for no present. Frames are taken in as the renderer is given them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/view/digest.h"

namespace qel_render::enhanced::view {

// What the view's buffers hold: the areas of the drawing the renderer was last given, no two
// overlapping, each with its records. A console frame whose every area holds its drawing
// already draws nothing new. An area drawn anew replaces what it draws over, and changes what
// it held where its records differ from those before; an area whose records sample a change
// holds its drawing no more (drawn again, it changes where those records draw).
class Buffers {
 public:
  // More are forgotten all at once: the next frames draw anew.
  static constexpr std::size_t kMostAreas = 4096;
  // More places an area's change would take are its whole area.
  static constexpr std::size_t kMostChanges = 64;
  // More pairs of records to weigh within a frame make the reading area change as a whole.
  static constexpr std::size_t kMostPairs = std::size_t{1} << 20;

  // Takes the trace's console frames in, in order: whether every one draws only what the
  // buffers hold, so that the trace may go without its drawing.
  bool take(const qel_gpu::trace::Trace& trace);
  // Stands for what the areas over the rectangle hold: it changes whenever one is drawn anew.
  std::uint64_t holding(const qel_gpu::trace::VramRect& rect) const;
  // Stands for the drawing the areas within the rectangle (nine tenths of each at least) hold,
  // placed from its corner: two buffers holding the same drawing, each in its place, give the
  // same.
  std::uint64_t placed(const qel_gpu::trace::VramRect& rect) const;

 private:
  struct Held {
    AreaDrawing drawing;
    std::uint64_t serial = 0;  // of its drawing anew
    // What it sampled changed: where its drawing, drawn again, would change.
    std::vector<qel_gpu::trace::VramRect> stale;
  };
  // Draws the area anew: it replaces what it draws over, and the areas that sampled where it
  // changes hold their drawing no more.
  void draw_anew(const AreaDrawing& drawn);
  // Of an area just drawn, the records that read where a later record of the same frame, drawn
  // anew, writes: they read the words from before it, and drawn again they read its, unless a
  // record before them (one of those that replace every word they write) writes there first.
  void read_before(Held& reader, const AreaDrawing& writer,
                   std::span<const RecordDrawing> replacing);

  std::vector<Held> held_;
  std::uint64_t serial_ = 0;
};

// Why a frame goes to the renderer with its drawing or without it, and is presented or not: one
// reason a frame, from `StillFrames::take`.
enum class Still : std::uint8_t {
  kDrawn,        // drawn anew and presented
  kDrawnAside,   // drawn anew off the picture on show, which stands: its display shows it still
  kSameDrawing,  // stands: its display shows what it showed, holding the same drawing
  kOtherBuffer,  // stands: the other of two buffers, holding the drawing presented in its place
  kShowsOther,   // its drawing held, yet its display shows another picture: presented
  kPiledUp,      // its drawing held, but what waits for the renderer piled up: presented
  kMoving,       // interpolated pictures move between frames: drawn and presented, kept nowhere
};

// What each reason does: whether the frame's drawing goes to the renderer, and whether it asks
// for a present.
struct StillDoes {
  Still reason;
  std::string_view name;
  bool draws, presents;
};
inline constexpr StillDoes kStillDoes[] = {
    {Still::kDrawn, "drawn", true, true},
    {Still::kDrawnAside, "drawn aside", true, false},
    {Still::kSameDrawing, "stands, the same drawing", false, false},
    {Still::kOtherBuffer, "stands, the other buffer holds it", false, false},
    {Still::kShowsOther, "shows another picture", false, true},
    {Still::kPiledUp, "a present forced, what waits piled up", false, true},
    {Still::kMoving, "moving", true, true},
};
constexpr bool kStillInOrder = [] {
  for (std::size_t k = 0; k < std::size(kStillDoes); k++)
    if (static_cast<std::size_t>(kStillDoes[k].reason) != k) return false;
  return true;
}();
static_assert(kStillInOrder &&
                  std::size(kStillDoes) == static_cast<std::size_t>(Still::kMoving) + 1,
              "one row a reason, in their order");
constexpr const StillDoes& does(Still s) { return kStillDoes[static_cast<std::size_t>(s)]; }
constexpr bool draws(Still s) { return does(s).draws; }
constexpr bool presents(Still s) { return does(s).presents; }

// The buffers, and what the picture on show stands for: the console's picture of it, and the
// displays found showing it (the one presented, and the other of two buffers drawn alike) with
// what was shown and held there then. A frame whose display shows what one of them showed,
// holding what it held, stands; so does one that draws nothing new from the other of two
// buffers, shown alike and holding the drawing presented in its place, when the console's
// picture is the one on show. Two buffers holding two pictures (a flicker) are presented in
// turn, and anything drawn anew on show is presented whatever the console's picture.
class StillFrames {
 public:
  // Records waiting for the renderer since the last present (a held trace's without its
  // drawing) past which a present is asked for, so that they are taken in before they pile up.
  static constexpr std::size_t kMostWaiting = 50'000;
  static constexpr std::size_t kMostShowing = 8;

  using ConsolePicture = std::function<std::optional<qel_gpu::Rgba8Picture>()>;

  // The frame's trace, display and scene, and whether pictures move between frames; the
  // console's picture of it, read only when needed. The one place a frame's reason is decided.
  Still take(const qel_gpu::trace::Trace& trace, const std::optional<qel_gpu::DisplayInfo>& display,
             std::string_view scene, const ConsolePicture& console, bool moving = false);

 private:
  struct Showing {
    std::optional<qel_gpu::DisplayInfo> display;
    std::uint64_t shown = 0, holding = 0;
    bool operator==(const Showing&) const = default;
  };
  Still decide(const Showing& now, bool held, std::string_view scene,
               const ConsolePicture& console) const;
  // The other of two buffers stands for the picture presented: shown as it was, holding the
  // drawing presented in its place, the console's picture the same.
  bool other_buffer_holds(const Showing& now, std::string_view scene,
                          const ConsolePicture& console) const;

  Buffers buffers_;
  // The backdrop's depth and zoom cap the game gave last.
  std::optional<std::uint16_t> backdrop_depth_, zoom_;
  std::vector<Showing> showing_;
  std::optional<qel_gpu::Rgba8Picture> console_;
  std::uint64_t presented_placed_ = 0;  // the drawing presented, placed from its display's corner
  std::size_t waiting_ = 0;
};

}  // namespace qel_render::enhanced::view
