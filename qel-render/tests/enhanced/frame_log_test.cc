// The frame logs: whole-VRAM refreshes, restarts at frame starts and by large fills, new logs
// and their bound, routing by corner, the presentation records a picture keeps, and the rewind
// history's use spans.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Look;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;

constexpr VramRect kScreen{0, 0, 256, 192};

// An opaque untextured rectangle over x0..x1, y0..y1 (exclusive) drawn in the area.
Primitive box(int x0, int y0, int x1, int y1,
              std::array<std::uint16_t, 4> area = {0, 0, 1023, 511}) {
  Look look;
  look.area = area;
  const ScreenCorner corners[] = {{x0, y0}, {x1, y1}};
  return qel_render_testkit::interface_primitive(Shape::Rectangle, corners, look);
}

class Logs : public qel_render_testkit::LavapipeTest {
 protected:
  TraceRenderer& renderer() {
    renderer_.emplace(device(), queue(), 1);
    renderer_->set_display(kScreen);
    return *renderer_;
  }
  // A log over the rectangle holding `count` small primitives.
  FrameLog& logged(VramRect rect, std::size_t count) {
    FrameLog l;
    l.rect = rect;
    l.identity = ++renderer_->identity_counter;
    l.ops.assign(count, box(rect.x, rect.y, rect.x + 1, rect.y + 1));
    renderer_->logs.push_back(std::move(l));
    return renderer_->logs.back();
  }
  std::optional<TraceRenderer> renderer_;
};

TEST_F(Logs, AWholeVramRefreshEmptiesTheLogsOnlyWhenItDiffers) {
  TraceRenderer& r = renderer();
  logged(kScreen, 3);
  std::vector<std::uint16_t> vram(kVramWords, 0);
  TraceBuilder same;
  same.upload({0, 0, 1024, 512}, vram);
  r.log(same.ops());
  EXPECT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.dirty_bands, 0u);
  vram[600 * 1] = 5;
  TraceBuilder other;
  other.upload({0, 0, 1024, 512}, vram);
  r.log(other.ops());
  EXPECT_TRUE(r.logs.empty());
  EXPECT_EQ(r.dirty_bands, ~std::uint64_t{0});
  EXPECT_EQ(r.native_vram, vram);
  // A short refresh changes nothing but is not logged either.
  logged(kScreen, 3);
  TraceBuilder short_one;
  short_one.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(100, 7));
  r.log(short_one.ops());
  EXPECT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.native_vram, vram);
}

TEST_F(Logs, ALongLogRestartsAtTheFrameThatDrawsItOver) {
  for (const std::size_t count : {64u, 65u}) {
    SCOPED_TRACE(count);
    TraceRenderer& r = renderer();
    const std::uint64_t identity = logged(kScreen, count).identity;
    TraceBuilder b;
    b.vblank().primitive(box(0, 0, 256, 192)).primitive(box(0, 0, 8, 8));
    r.log(b.ops());
    ASSERT_EQ(r.logs.size(), 1u);
    const FrameLog& l = r.logs[0];
    if (count == 64) {
      EXPECT_EQ(l.identity, identity);
      EXPECT_EQ(l.ops.size(), count + 2);
    } else {
      EXPECT_GT(l.identity, identity);
      EXPECT_EQ(l.identity, r.identity_counter);
      EXPECT_EQ(l.ops.size(), 2u);  // from the second frame on
      EXPECT_EQ(l.snapshot, r.snapshot);
    }
  }
}

// A log wider than the screen restarts over a screen-sized rectangle: at its own corner or at a
// displayed area it shows, whichever the later frame drew over; its own corner on ties.
TEST_F(Logs, ARestartKeepsTheLogsCornerOnTies) {
  struct Case {
    const char* name;
    Primitive last;
    std::uint16_t x;
  };
  const Case cases[] = {{"tie", box(0, 0, 320, 192), 0},
                        {"display_later", box(64, 0, 320, 192, {64, 0, 1023, 511}), 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    r.displays.clear();
    r.set_display({64, 0, 256, 192});
    logged({0, 0, 320, 192}, 65);
    TraceBuilder b;
    b.primitive(box(0, 0, 320, 192)).vblank().primitive(c.last);
    r.log(b.ops());
    ASSERT_EQ(r.logs.size(), 1u);
    EXPECT_EQ(r.logs[0].rect, (VramRect{c.x, 0, 256, 192}));
    EXPECT_EQ(r.logs[0].ops.size(), 1u);
  }
}

TEST_F(Logs, LargeFillsRestartOrBeginLogs) {
  struct Case {
    const char* name;
    VramRect fill;
    bool restarts;
    VramRect log = kScreen;
  };
  const Case cases[] = {
      {"full_screen", kScreen, true},
      {"ninety_percent", {0, 0, 256, 176}, true},
      // The rule's edge: 200 x 180 is exactly 90 % of a 200 x 200 log, one row less is not.
      {"exactly_ninety_percent_of_a_log", {0, 0, 200, 180}, true, {0, 0, 200, 200}},
      {"a_row_short_of_ninety_percent", {0, 0, 200, 179}, false, {0, 0, 200, 200}},
      {"127_by_200", {0, 0, 127, 200}, false},
      {"127_by_200_over_a_log_of_its_size", {0, 0, 127, 200}, false, {0, 0, 127, 200}},
      {"128_by_200_over_a_log_of_its_size", {0, 0, 128, 200}, true, {0, 0, 128, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    const std::uint64_t identity = logged(c.log, 3).identity;
    TraceBuilder b;
    b.fill(c.fill, 0x123456);
    r.log(b.ops());
    ASSERT_EQ(r.logs.size(), 1u);
    const FrameLog& l = r.logs[0];
    EXPECT_EQ(l.identity > identity, c.restarts);
    if (c.restarts) {
      ASSERT_EQ(l.ops.size(), 1u);
      EXPECT_TRUE(std::holds_alternative<qel_gpu::trace::Fill>(l.ops[0]));
      EXPECT_EQ(l.rect, c.fill);
      EXPECT_EQ(l.spare.size(), 3u);  // the old list, kept for its storage
    } else {
      EXPECT_EQ(l.ops.size(), 4u);
    }
  }
}

TEST_F(Logs, SavingTheScreenNeitherRestartsNorBeginsALog) {
  TraceRenderer& r = renderer();
  const std::uint64_t identity = logged(kScreen, 3).identity;
  TraceBuilder b;
  b.copy({0, 0, 320, 0, 256, 192}, std::vector<std::uint16_t>(256 * 192, 0));
  r.log(b.ops());
  ASSERT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.logs[0].identity, identity);
  EXPECT_EQ(r.logs[0].ops.size(), 5u);  // the copy out of it and the destination's write
  // The same copy onto another displayed area is its new picture.
  r.set_display({320, 0, 256, 192});
  b.copy({0, 0, 320, 0, 256, 192}, std::vector<std::uint16_t>(256 * 192, 0));
  r.log(b.ops());
  ASSERT_EQ(r.logs.size(), 2u);
  EXPECT_EQ(r.logs[1].rect, (VramRect{320, 0, 256, 192}));
}

// A displayed area that no log shows gets one when a frame draws it over completely: the ops
// from that frame's start that belong to it, every write among them, and the records its first
// primitive found.
TEST_F(Logs, ADisplayedAreaDrawnOverBeginsALog) {
  TraceRenderer& r = renderer();
  qel_gpu::trace::ViewPoint eye;
  eye.key = 4;
  TraceBuilder b;
  b.primitive(box(0, 0, 8, 8)).vblank().eye(eye).primitive(box(0, 0, 256, 192));
  b.upload({600, 0, 1, 1}, {1})
      .primitive(box(300, 0, 310, 8, {300, 0, 1023, 511}))
      .primitive(box(0, 0, 8, 8));
  r.log(b.ops());
  ASSERT_EQ(r.logs.size(), 1u);
  const FrameLog& l = r.logs[0];
  EXPECT_EQ(l.rect, kScreen);
  EXPECT_EQ(l.identity, 1u);
  ASSERT_EQ(l.ops.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<qel_gpu::trace::Write>(l.ops[1]));
  ASSERT_TRUE(l.recorded && l.eye);
  EXPECT_EQ(l.eye->key, 4u);
  // Its snapshot is VRAM at that frame's start, before the upload.
  EXPECT_EQ(l.snapshot->rect({600, 0, 1, 1}), std::vector<std::uint16_t>{0});
  EXPECT_EQ(r.native_vram[600], 1);
  // Drawn over only partly: nothing.
  TraceRenderer& again = renderer();
  TraceBuilder part;
  part.primitive(box(0, 0, 256, 100));
  again.log(part.ops());
  EXPECT_TRUE(again.logs.empty());
}

TEST_F(Logs, ASeventhLogPushesOutTheOldest) {
  TraceRenderer& r = renderer();
  r.displays.clear();  // a displayed area the fills redraw would be logged too, at the end
  TraceBuilder b;
  std::vector<std::array<std::uint16_t, 2>> corners;
  for (std::uint16_t k = 0; k < 7; k++) {
    const VramRect at{static_cast<std::uint16_t>(k % 3 * 320),
                      static_cast<std::uint16_t>(k / 3 * 160), 256, 192};
    b.fill(at, k);
    corners.push_back({at.x, at.y});
  }
  ASSERT_LE(corners.back()[1] + 192, 512);
  r.log(b.ops());
  const auto identities = r.log_identities();
  ASSERT_EQ(identities.size(), 6u);
  for (std::size_t k = 0; k < 6; k++) {
    EXPECT_EQ(identities[k].first, corners[k + 1]);
    EXPECT_EQ(identities[k].second, k + 2);
  }
}

TEST_F(Logs, APrimitiveGoesToTheLogAtItsCorner) {
  TraceRenderer& r = renderer();
  logged({0, 0, 512, 256}, 0);
  logged({64, 0, 256, 192}, 0);
  TraceBuilder b;
  b.primitive(box(64, 0, 70, 6, {64, 0, 319, 191}))
      .primitive(box(10, 10, 20, 20, {10, 10, 100, 100}))
      .primitive(box(600, 10, 620, 20, {600, 10, 700, 100}));
  r.log(b.ops());
  ASSERT_EQ(r.logs.size(), 2u);
  ASSERT_EQ(r.logs[1].ops.size(), 1u);
  EXPECT_EQ(std::get<Primitive>(r.logs[1].ops[0]).area[0], 64);
  ASSERT_EQ(r.logs[0].ops.size(), 1u);
  EXPECT_EQ(std::get<Primitive>(r.logs[0].ops[0]).area[0], 10);
}

TEST_F(Logs, TheFirstPrimitiveOfAPictureFixesItsRecords) {
  TraceRenderer& r = renderer();
  logged(kScreen, 0);
  qel_gpu::trace::ViewPoint first_eye, second_eye;
  first_eye.key = 1, second_eye.key = 2;
  qel_gpu::trace::Camera first_camera, second_camera;
  first_camera.mode = 1, second_camera.mode = 2;
  qel_gpu::trace::Placement first_place, second_place;
  first_place.number = 1, second_place.number = 2;
  TraceBuilder b;
  b.eye(first_eye).camera(first_camera).placement(first_place).primitive(box(0, 0, 4, 4));
  b.eye(second_eye).camera(second_camera).placement(second_place).primitive(box(0, 0, 4, 4));
  r.log(b.ops());
  const auto check = [&](const FrameLog& l, std::uint32_t expected) {
    ASSERT_TRUE(l.recorded);
    ASSERT_TRUE(l.eye && l.camera);
    EXPECT_EQ(l.eye->key, expected);
    EXPECT_EQ(l.camera->mode, expected);
    ASSERT_EQ(l.placements->size(), 1u);
    EXPECT_EQ((*l.placements)[0].number, expected);
  };
  check(r.logs[0], 1);
  EXPECT_EQ(r.frame_records().eye->key, 2u);
  // A restart starts the picture again: its first primitive takes the records then in force.
  b.fill(kScreen, 0).primitive(box(0, 0, 4, 4));
  r.log(b.ops());
  EXPECT_FALSE(r.placing);
  check(r.logs[0], 2);
}

TEST_F(Logs, PresentationRecordsLastThroughFourVerticalBlanks) {
  TraceRenderer& r = renderer();
  TraceBuilder b;
  qel_gpu::trace::ViewPoint eye;
  eye.key = 9;
  b.eye(eye).camera({}).vblank().vblank().vblank().vblank();
  r.log(b.ops());
  EXPECT_TRUE(r.frame_records().eye.has_value());
  EXPECT_TRUE(r.frame_records().camera.has_value());
  b.vblank();
  r.log(b.ops());
  EXPECT_FALSE(r.frame_records().eye.has_value());
  EXPECT_FALSE(r.frame_records().camera.has_value());
}

TEST_F(Logs, TheHistoryKeepsTheUseSpansOfRememberedCaptures) {
  TraceRenderer& r = renderer();
  const auto capture = [&](std::optional<std::pair<std::uint64_t, std::uint64_t>> in_use) {
    Capture c = Capture::create(device(), 1, 1);
    c.in_use = in_use;
    return c;
  };
  Capture held = capture(std::nullopt);
  held.contents.emplace(VramRect{0, 0, 2, 1},
                        std::make_shared<const std::vector<std::uint16_t>>(2, 0));
  r.remembered = {capture(std::pair{10u, 20u}), capture(std::nullopt), held};
  using Span = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  TraceBuilder b;
  b.history(0, 30, false);
  r.log(b.ops());
  EXPECT_EQ(r.history_from, std::optional<std::uint64_t>(0));
  ASSERT_EQ(r.remembered.size(), 3u);
  EXPECT_EQ(r.remembered[0].in_use, (Span{{10, 20}}));
  EXPECT_EQ(r.remembered[1].in_use, (Span{{30, 30}}));
  // Rewound: every span ends before the current frame.
  r.note_history(0, 25, false);
  EXPECT_EQ(r.remembered[0].in_use, (Span{{10, 20}}));
  EXPECT_EQ(r.remembered[1].in_use, (Span{{30, 24}}));
  EXPECT_EQ(r.remembered[2].in_use, (Span{{30, 24}}));
  // At a checkpoint a capture VRAM holds is in use now; an empty span that is not held goes.
  r.note_history(0, 26, true);
  ASSERT_EQ(r.remembered.size(), 2u);
  EXPECT_EQ(r.remembered[1].in_use, (Span{{26, 26}}));
  // Spans that end before the oldest frame go; without a history everything goes.
  r.note_history(21, 27, false);
  EXPECT_EQ(r.remembered.size(), 1u);
  r.note_history(std::nullopt, 28, false);
  EXPECT_TRUE(r.remembered.empty());
  EXPECT_EQ(r.last_noted, std::optional<std::uint64_t>(28));
}

}  // namespace
}  // namespace qel_render::enhanced
