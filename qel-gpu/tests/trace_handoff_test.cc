// The recorder across frames: turning the trace on and off, the frame hand-off with its
// identity, the restart of an untaken trace, the reveal settings, sprite alternatives,
// dialogue ranges and the session's timeline marker.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "qel_gpu/gpu.h"
#include "words.h"

namespace qel_gpu {
namespace trace_handoff_test {
namespace {

using raster::drawing_thread_default;
using raster::set_drawing_thread_default;
using trace::TraceOp;
using trace::VramRect;

// The rectangle is 4 by 4 at (10, 10), so it covers 10 to 13 on both axes. Tests below expect its
// dirty part to be 5 by 5, one pixel more on the right and at the bottom. The E3 and E4 words open
// the drawing area to the whole of video memory, so nothing is clipped.
void draw_something(Gpu& gpu) {
  feed(gpu, {0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0x600000FF, xy(10, 10), 4 | 4 << 16});
}

void draw_triangle(Gpu& gpu) {
  feed(gpu,
       {0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0x200000FF, xy(10, 10), xy(20, 10), xy(10, 20)});
}

// A copy, so that a trace taken in the same expression may go.
std::optional<trace::Identity> identity_of(const trace::Trace& t) {
  // The identity counts only as the last operation. An empty trace is tested for first, because
  // back() on an empty vector is undefined.
  const auto* id = t.ops.empty() ? nullptr : std::get_if<trace::Identity>(&t.ops.back());
  return id ? std::optional(*id) : std::nullopt;
}

// Looks through the whole list, unlike identity_of, so a test can show that no identity stands
// anywhere in it.
bool holds_identity(const trace::Trace& t) {
  return std::any_of(t.ops.begin(), t.ops.end(),
                     [](const TraceOp& op) { return std::holds_alternative<trace::Identity>(op); });
}

TEST(HandOff, FirstRenderedTraceIsTheWholeMemoryThenItsIdentity) {
  Gpu gpu;
  // Set before tracing starts, so the value can reach the trace only through the copy of the whole
  // memory.
  gpu.pixels.pixels_mut()[5] = 0x1234;
  gpu.set_trace(true);
  draw_something(gpu);
  const trace::Trace t = gpu.take_render_trace();
  // The rectangle has no primitive of its own here: drawn before the first hand-off, it is already
  // part of the copied memory.
  ASSERT_EQ(t.ops.size(), 2u);
  const auto* write = std::get_if<trace::Write>(&t.ops[0]);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->rect, (VramRect{0, 0, 1024, 512}));
  EXPECT_TRUE(write->upload);
  EXPECT_EQ((*write->pixels)[5], 0x1234);
  // Pixel (11, 11) lies inside the rectangle, and its red of 0xFF becomes 0x1F in the low five
  // bits.
  EXPECT_EQ((*write->pixels)[11 * 1024 + 11], 0x001F) << "drawn before the hand-off";
  const std::optional<trace::Identity> id = identity_of(t);
  ASSERT_TRUE(id.has_value());
  EXPECT_FALSE(id->continues.has_value());
  EXPECT_EQ(gpu.trace->identity, id->id);
  EXPECT_TRUE(gpu.trace->cells);
}

// Identity numbers must differ between processors, so one number can never name the memory of two
// of them. After the first hand-off a trace holds just what was drawn, here one primitive, and
// then its identity.
TEST(HandOff, LaterTracesHoldTheFrameAndCountUpAcrossProcessors) {
  Gpu a;
  Gpu b;
  a.set_trace(true);
  b.set_trace(true);
  const std::uint64_t first = identity_of(a.take_render_trace())->id;
  const std::uint64_t other = identity_of(b.take_render_trace())->id;
  draw_something(a);
  const trace::Trace t = a.take_render_trace();
  ASSERT_EQ(t.ops.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<trace::Primitive>(t.ops[0]));
  EXPECT_NE(first, other);
  EXPECT_GT(identity_of(t)->id, std::max(first, other));
}

// With no operations since the last hand-off the memory is still the one already numbered, so the
// recorder keeps that number and hands off an empty list.
TEST(HandOff, AnEmptyRenderedTraceAddsNoIdentity) {
  Gpu gpu;
  gpu.set_trace(true);
  const std::uint64_t id = identity_of(gpu.take_render_trace())->id;
  const trace::Trace empty = gpu.take_render_trace();
  EXPECT_TRUE(empty.ops.empty());
  EXPECT_EQ(gpu.trace->identity, id);
}

// Turning the trace off leaves the last identity number with the pixels, and any drawing while it
// is off must clear it. Turning it on again copies the memory anew under a higher number, and
// `continues` names the old one only if nothing was drawn between. Both shapes are tried with and
// without the drawing thread, since each of these ways of drawing has to clear the number.
TEST(HandOff, OffAndOnAgainWithoutChangeContinuesTheOldNumber) {
  const struct {
    const char* what;
    void (*draw)(Gpu&);
  } cases[] = {
      {"nothing", nullptr}, {"a rectangle", draw_something}, {"a triangle", draw_triangle}};
  // The default put back however the test ends.
  const struct KeptDefault {
    // Read when `kept` is made, before the loop changes the default. The destructor also runs when
    // a failed ASSERT returns early, so later tests see the default they expect.
    bool was = drawing_thread_default();
    ~KeptDefault() { set_drawing_thread_default(was); }
  } kept;
  for (const bool thread : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (thread ? " with" : " without") << " the drawing thread");
      // Set before the processor of this round is made, so that its whole life falls under the
      // chosen default.
      set_drawing_thread_default(thread);
      const bool changed = c.draw != nullptr;
      Gpu gpu;
      // Draws at once first, so that later ones take the way drawing at once settles into.
      draw_triangle(gpu);
      draw_triangle(gpu);
      gpu.set_trace(true);
      const std::uint64_t id = identity_of(gpu.take_render_trace())->id;
      (void)gpu.take_render_trace();
      gpu.set_trace(false);
      // The empty hand-off just before does not disturb the number: it is still the one from the
      // first trace.
      EXPECT_EQ(gpu.pixels.unchanged_since, id);
      if (changed) {
        c.draw(gpu);
      }
      gpu.set_trace(true);
      const trace::Trace t = gpu.take_render_trace();
      // Even an unchanged memory is handed off with two operations, so a receiver that lacks the
      // old picture can still start from this trace.
      ASSERT_EQ(t.ops.size(), 2u);
      const std::optional<trace::Identity> next = identity_of(t);
      EXPECT_EQ(next->continues, changed ? std::nullopt : std::optional(id));
      EXPECT_GT(next->id, id);
    }
  }
}

// Here the trace is turned on while it is already on, without an off between. The restart keeps
// the number if nothing was drawn since the hand-off, and the next trace then continues it. One
// rectangle is enough to lose both.
TEST(HandOff, TurningOnAgainKeepsTheIdentityOfATraceThatDrewNothing) {
  for (const bool drew : {false, true}) {
    Gpu gpu;
    gpu.set_trace(true);
    const std::uint64_t id = identity_of(gpu.take_render_trace())->id;
    if (drew) {
      draw_something(gpu);
    }
    gpu.set_trace(true);
    EXPECT_EQ(gpu.trace->identity, drew ? std::nullopt : std::optional(id));
    const std::optional<trace::Identity> next = identity_of(gpu.take_render_trace());
    EXPECT_EQ(next->continues, drew ? std::nullopt : std::optional(id));
  }
}

TEST(HandOff, OffAfterDrawingContinuesNothing) {
  Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  // Drawn after the hand-off, so the memory is no longer the one the last number stands for, and
  // turning off must not leave that number behind.
  draw_something(gpu);
  gpu.set_trace(false);
  EXPECT_FALSE(gpu.pixels.unchanged_since.has_value());
}

// A list-mode hand-off, take(false), ends with copies of the dirty parts instead of an identity.
// It also drops the number the earlier rendered trace had left in the recorder, so a later trace
// cannot claim to continue it.
TEST(HandOff, ListModeHandOffsHoldNoIdentity) {
  Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  draw_something(gpu);
  const trace::Trace t = gpu.take(false);
  EXPECT_FALSE(holds_identity(t));
  EXPECT_FALSE(gpu.trace->identity.has_value());
  EXPECT_FALSE(gpu.trace->cells);
  // Everything drawn since the last copy reaches a list-mode trace.
  const auto* write = std::get_if<trace::Write>(&t.ops.back());
  ASSERT_NE(write, nullptr);
  // The bounds run from 10 up to but not including 15, which gives 5 on each axis.
  EXPECT_EQ(write->rect, (VramRect{10, 10, 5, 5})) << "the dirty part of its cell";
  EXPECT_TRUE(gpu.trace->sampling_idle());
}

// List mode notes drawn areas in `drawn`, cell mode in `grid`. A change of mode must move the
// pending entries across, or the area drawn just before it would never be copied.
TEST(HandOff, SwitchingToCellsCarriesTheDrawnListOver) {
  Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take(false);
  draw_something(gpu);
  ASSERT_EQ(gpu.trace->drawn.size(), 1u);
  const trace::Trace t = gpu.take_render_trace();
  EXPECT_TRUE(gpu.trace->drawn.empty());
  // Bit 0 of row 0 marks the first cell, the one that holds (10, 10).
  EXPECT_EQ(gpu.trace->grid.rows[0], 1u);
  // The bounds are left, top, right and bottom, the last two exclusive: the same area as the 5 by
  // 5 rectangle at (10, 10).
  EXPECT_EQ(gpu.trace->grid.dirty[0][0], (std::array<std::uint8_t, 4>{10, 10, 15, 15}));
  ASSERT_TRUE(identity_of(t).has_value());
}

TEST(HandOff, AnUntakenTraceRestartsAndStartsWholeAgain) {
  Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  // Fills the list to its limit without drawing, so the restart comes from the length alone.
  gpu.trace->ops.assign(trace::Recorder::kKeptOps, trace::VBlank{});
  // The limit is acted on at the vertical blank: the list is emptied and the recorder marked
  // fresh, which makes the next hand-off begin with the whole memory again.
  gpu.vblank();
  EXPECT_TRUE(gpu.trace->ops.empty());
  EXPECT_TRUE(gpu.trace->fresh);
  const trace::Trace t = gpu.take_render_trace();
  ASSERT_EQ(t.ops.size(), 2u);
  EXPECT_EQ(std::get<trace::Write>(t.ops[0]).rect, (VramRect{0, 0, 1024, 512}));
  // The restart gives up the old number as well, although no pixel has changed.
  EXPECT_FALSE(identity_of(t)->continues.has_value());
}

// The recorded zoom lags one projection behind the setting. The first projection after 80 is set
// records nothing, the first after 90 is set still counts 80, and the next counts 90. The trace
// carries the smaller, 80. The hand-off clears both values, and the projection after it records 90
// alone.
TEST(HandOff, BackdropDepthAndZoomGoWithTheTrace) {
  Gpu gpu;
  gpu.set_trace(true);
  const auto zoomed = [](std::uint16_t zoom) {
    trace::Reveals r;
    r.reach = 1;
    r.zoom = zoom;
    return r;
  };
  const trace::RingRuns none{};
  gpu.set_reveals(zoomed(80));
  gpu.trace_projection_iter(0, none, none, none);
  EXPECT_FALSE(gpu.trace->zoom.has_value()) << "nothing was in use before";
  gpu.set_reveals(zoomed(90));
  gpu.trace_projection_iter(0, none, none, none);
  gpu.trace_projection_iter(0, none, none, none);
  gpu.trace->backdrop_depth = 300;
  const trace::Trace t = gpu.take_render_trace();
  EXPECT_EQ(t.zoom, 80) << "the smallest in force";
  EXPECT_EQ(t.backdrop_depth, 300);
  EXPECT_FALSE(gpu.trace->zoom.has_value());
  EXPECT_FALSE(gpu.trace->backdrop_depth.has_value());
  gpu.trace_projection_iter(0, none, none, none);
  EXPECT_EQ(gpu.trace->zoom, 90);
}

// The settings have an effect only while tracing, and then only if the reach or the margin is not
// zero. Otherwise each getter answers zero or nothing, even for fields that were set, such as the
// pull-back of 64.
TEST(Reveals, EffectiveOnlyWithReachOrMargin) {
  const struct {
    std::uint32_t reach;
    std::uint16_t margin;
    bool tracing;
    bool effective;
  } cases[] = {{0, 0, true, false},
               {5 | 7 << 16, 0, true, true},
               {0, 40, true, true},
               {5, 40, false, false}};
  for (const auto& c : cases) {
    Gpu gpu;
    gpu.set_trace(c.tracing);
    trace::Reveals r{1, {11, 12}, c.reach, 64, c.margin, 100, 2};
    gpu.set_reveals(r);
    EXPECT_EQ(gpu.reveal_reach(), c.effective ? c.reach : 0);
    EXPECT_EQ(gpu.reveal_pull_back(), c.effective ? 64u : 0u);
    EXPECT_EQ(gpu.reveal_margin(), c.effective ? c.margin : 0);
    EXPECT_EQ(gpu.reveal_around(), c.effective ? 2 : 0);
    EXPECT_EQ(gpu.reveal_viewpoint().has_value(), c.effective);
    // The recorder is looked at only in the cases that turned tracing on.
    if (c.tracing) {
      EXPECT_EQ(gpu.trace->requested, r) << "what was set is kept whatever reaches";
    }
  }
}

// A range holds its first number but not its last: 100 to 130 answers for 129 and not for 130.
TEST(Alternatives, FoundWithinTheirRangeAndDroppedPastIt) {
  trace::Alternatives list;
  raster::Pixels pixels;
  trace::SpriteFacing facing;
  facing.parts.resize(1);
  trace::keep_alternative(list, 100, 130, facing);
  const struct {
    std::uint32_t n;
    bool found;
  } cases[] = {{99, false}, {100, true}, {129, true}, {130, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(trace::alternative(list, c.n, pixels) != nullptr, c.found) << c.n;
  }
  // The new range begins 65,470 past the end of the old one. Keeping it is what drops the old
  // entry, so the list does not grow without end.
  trace::keep_alternative(list, 65'600, 65'700, facing);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, 65'600u);
  EXPECT_EQ(trace::alternative(list, 110, pixels), nullptr);
}

// Number 25 lies in both ranges and gets the one kept last, while 10 lies only in the older. The
// pictures are read from video memory at the first lookup, not when the range is kept, and the
// caller's own `pictures` are replaced.
TEST(Alternatives, NewestFirstAndPicturesReadOnce) {
  trace::Alternatives list;
  raster::Pixels pixels;
  // One row of 1024 pixels and three more: position (3, 1), the texture rectangle named below.
  pixels.pixels_mut()[1024 + 3] = 0x0123;
  trace::SpriteFacing older;
  older.parts.resize(1);
  trace::SpriteFacing newer;
  newer.parts.resize(2);
  newer.textures.emplace_back(VramRect{3, 1, 1, 1}, nullptr);
  newer.pictures.emplace_back(VramRect{0, 0, 1, 1}, nullptr);  // never kept as given
  trace::keep_alternative(list, 0, 50, older);
  trace::keep_alternative(list, 20, 30, newer);
  const trace::SharedFacing found = trace::alternative(list, 25, pixels);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->parts.size(), 2u);
  ASSERT_EQ(found->pictures.size(), 1u);
  EXPECT_EQ(found->pictures[0].first, (VramRect{3, 1, 1, 1}));
  EXPECT_EQ(*found->pictures[0].second, std::vector<std::uint16_t>{0x0123});
  pixels.pixels_mut()[1024 + 3] = 0x0456;
  // The same shared object comes back, so it still holds 0x0123 although the memory now says
  // 0x0456.
  EXPECT_EQ(trace::alternative(list, 25, pixels), found) << "read once, then shared";
  EXPECT_EQ(trace::alternative(list, 10, pixels)->parts.size(), 1u);
}

TEST(Alternatives, DroppedWhileTracingIsOff) {
  Gpu gpu;
  // Called with no trace running, this must leave nothing behind for the recorder that starts
  // next.
  gpu.trace_sprite_facing(1, 2, {});
  gpu.set_trace(true);
  EXPECT_TRUE(gpu.trace->facings.empty());
  gpu.trace_sprite_facing(1, 2, {});
  gpu.trace_sprite_full_size(3, 4, {});
  EXPECT_EQ(gpu.trace->facings.size(), 1u);
  EXPECT_EQ(gpu.trace->full_sizes.size(), 1u);
}

TEST(Dialogue, TheNinthRangeDropsTheFirst) {
  Gpu gpu;
  gpu.set_trace(true);
  for (std::uint32_t k = 0; k < 9; ++k) {
    // Both ends are rounded down when stored: for k = 1, 0x1101 and 0x1183 become 0x1100 and
    // 0x1180. The list holds eight ranges, so k = 8 pushes out k = 0.
    gpu.trace_dialogue(0x1001 + 0x100 * k, 0x1083 + 0x100 * k);
  }
  // A reference to the live list, so the last check sees the range added after it was taken.
  const auto& ranges = gpu.trace->dialogues;
  ASSERT_EQ(ranges.size(), 8u);
  EXPECT_EQ(ranges.front(), (std::pair<std::uint32_t, std::uint32_t>{0x1100, 0x1180}));
  EXPECT_EQ(ranges.back(), (std::pair<std::uint32_t, std::uint32_t>{0x1800, 0x1880}));
  gpu.trace->dialogue_met = true;
  gpu.trace_dialogue(0x2000, 0x2010);
  EXPECT_EQ(ranges.size(), 1u) << "a met range starts a new list";
}

TEST(Dialogue, RangesOutliveARestartedTraceUnlessMet) {
  for (const bool met : {false, true}) {
    Gpu gpu;
    gpu.set_trace(true);
    gpu.trace_dialogue(0x1000, 0x1080);
    gpu.trace->dialogue_met = met;
    // A restart keeps a range that still waits to be met and drops one that has done its work.
    gpu.set_trace(true);
    EXPECT_EQ(gpu.trace->dialogues.size(), met ? 0u : 1u);
  }
}

// A checkpoint must have the memory up to date before its marker, so the dirty part is written
// first and the marker comes last. Without a checkpoint the marker is added alone.
TEST(History, ACapturedCheckpointCopiesWhatWasDrawnFirst) {
  for (const bool checkpoint : {false, true}) {
    Gpu gpu;
    gpu.set_trace(true);
    (void)gpu.take_render_trace();
    draw_something(gpu);
    // Removes the rectangle's primitive so that only what trace_history adds is counted. The dirty
    // area is kept apart from the list and survives this.
    gpu.trace->ops.clear();
    gpu.trace_history(5, 9, checkpoint);
    const auto& ops = gpu.trace->ops;
    ASSERT_EQ(ops.size(), checkpoint ? 2u : 1u);
    const auto* marker = std::get_if<trace::History>(&ops.back());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->oldest, 5u);
    EXPECT_EQ(marker->frame, 9u);
    EXPECT_EQ(marker->checkpoint, checkpoint);
    if (checkpoint) {
      EXPECT_EQ(std::get<trace::Write>(ops[0]).rect, (VramRect{10, 10, 5, 5}));
    }
  }
}

TEST(FramesLeft, RecordedOnlyWhileTracing) {
  Gpu gpu;
  gpu.trace_movie_frames_left(3);
  gpu.set_trace(true);
  gpu.trace_movie_frames_left(4);
  // Only the value given while tracing is there. The copy of the whole memory is not in the list
  // yet either, as it joins at the hand-off.
  ASSERT_EQ(gpu.trace->ops.size(), 1u);
  EXPECT_EQ(std::get<trace::MovieFramesLeft>(gpu.trace->ops[0]).frames, 4);
}

// The trace moves from one processor to the other: the running one stops, and the loaded one
// starts with the same requested reveals. Its first trace shows its own memory and continues no
// number, since the old numbers belong to the other processor's pixels.
TEST(KeepPresentation, ALoadedStateKeepsTheRequestedRevealsAndStartsWhole) {
  Gpu running;
  running.set_trace(true);
  trace::Reveals r;
  r.reach = 9;
  running.set_reveals(r);
  Gpu loaded;
  loaded.pixels.pixels_mut()[0] = 0x7FFF;
  loaded.keep_presentation(running);
  EXPECT_FALSE(running.tracing());
  ASSERT_TRUE(loaded.tracing());
  EXPECT_EQ(loaded.reveal_reach(), 9u);
  // Not fresh even before the first hand-off, because keep_presentation has already begun the
  // trace with the whole memory.
  EXPECT_FALSE(loaded.trace->fresh);
  const trace::Trace t = loaded.take_render_trace();
  ASSERT_EQ(t.ops.size(), 2u);
  EXPECT_EQ((*std::get<trace::Write>(t.ops[0]).pixels)[0], 0x7FFF);
  EXPECT_FALSE(identity_of(t)->continues.has_value());
}

}  // namespace
}  // namespace trace_handoff_test
}  // namespace qel_gpu
