// Drawing retained frames without the VRAM picture: a displayed rectangle straight into a
// frame's targets, the oldest frame into 64 x 64 tiles, the picture cut back into tiles, and
// the tiles drained into fresh pictures.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"
#include "qel_render_testkit/vram.h"

namespace qel_render::enhanced {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Fill;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::native_picture;
using qel_render_testkit::Picture;
using qel_render_testkit::put_words;
using qel_render_testkit::same_picture;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;

constexpr std::uint32_t kRed = 0x0000F8, kGreen = 0x00F800;
// The 15-bit words that the two colours above become: each channel loses its low three bits, so
// 0xF8 gives 31, which is 0x001F in the red field and 0x03E0 in the green one five bits higher.
constexpr std::uint16_t kRedWord = 0x001F, kGreenWord = 0x03E0;
constexpr std::uint32_t kDrawn =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

// Holds a renderer that retains frames, which the tests feed by hand through `raw_frames` and
// `tiles` instead of logging traces. `frame` builds the input, `encoded` runs one renderer step
// and submits it, and `read` fetches the result for comparison with a picture made from plain VRAM
// words.
class Painting : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    r.emplace(device(), queue(), 1);
    r->primed = true;
    r->retain = true;
  }
  // The renderer is built on the base fixture's device and queue, so it goes before the base tears
  // down.
  void TearDown() override {
    r.reset();
    LavapipeTest::TearDown();
  }
  // The regions are given by the caller and not worked out from the ops, so a test can flag cells
  // that no op draws in. Both snapshots show `words`, whatever the ops do.
  RawFrame frame(std::vector<TraceOp> ops, std::vector<VramRect> regions) {
    RawFrame f;
    f.capture = r->capture;
    f.before = f.after = qel_render_testkit::snapshot_of(
        std::span<const std::uint16_t, kVramWords>(words.data(), kVramWords));
    f.ops = std::move(ops);
    f.regions = std::move(regions);
    f.options = r->options;
    return f;
  }
  qel_gfx::Texture target(const char* label, std::uint32_t w, std::uint32_t h,
                          qel_gfx::TextureFormat format = qel_gfx::TextureFormat::Rgba8Unorm) {
    // Depth targets are only rendered to. Colour and aux targets can also be sampled, copied into
    // and copied out of, the last being what reading them back needs.
    return texture(
        device(), label, w, h, format,
        format == qel_gfx::TextureFormat::Depth32Float ? usage::kRenderAttachment : kDrawn);
  }
  // A tile whose drawn region is its whole cell. Cells are 64 x 64 and number 16 to a row, so cell
  // 20 starts at (256, 64) and cell 100 at (256, 384). The textures are new, so a test that
  // compares their pixels must clear them first.
  PaintTile tile_at(std::size_t cell) {
    return {{PaintTile::cell(cell)},
            target("raw tile", 64, 64),
            target("raw tile aux", 64, 64),
            PaintTile::cell(cell),
            {}};
  }
  // The action's result is stored before the submit, so it must return a value; actions with
  // nothing to tell return 0. The commands are submitted even if the action reports false.
  template <class Action>
  auto encoded(Action action) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    auto result = action(encoder);
    queue().submit(encoder.finish());
    return result;
  }
  // The aux and depth targets are made afresh for each call and dropped; only the colour target is
  // the caller's to read. All three have the size of the displayed rectangles used here, 320 x
  // 240.
  bool paint_display(const VramRect& rect, const qel_gfx::Texture& colour) {
    const qel_gfx::Texture aux = target("frame aux", 320, 240);
    const qel_gfx::Texture depth =
        target("frame depth", 320, 240, qel_gfx::TextureFormat::Depth32Float);
    return encoded(
        [&](qel_gfx::CommandEncoder& e) { return r->paint_display(e, rect, colour, aux, depth); });
  }
  bool paint_oldest() {
    return encoded([&](qel_gfx::CommandEncoder& e) { return r->paint_oldest(e); });
  }
  Picture read(const qel_gfx::Texture& t) { return qel_render_testkit::read_picture(gpu(), t); }
  // Turns each tile's corner back into its cell number: (256, 64) gives 1 * 16 + 4 = 20. The order
  // is that of the renderer's list, so comparisons check it too.
  std::vector<std::size_t> tile_cells() const {
    std::vector<std::size_t> cells;
    for (const PaintTile& t : r->tiles) cells.push_back(t.rect.y / 64 * 16 + t.rect.x / 64);
    return cells;
  }

  // The VRAM behind each frame's snapshots. Tests change copies of it to build their expected
  // pictures.
  std::vector<std::uint16_t> words = qel_render_testkit::vram_pattern();
  std::optional<TraceRenderer> r;
};

TEST_F(Painting, TheDisplayIsPaintedOnlyWhenEveryFrameCanBeDrawnThere) {
  const VramRect shown{704, 0, 320, 240};
  struct Case {
    const char* name;
    std::function<void(TraceRenderer&)> setup;
    VramRect rect;
    bool painted;
  };
  // The rectangle must fit VRAM: 704 + 320 is exactly 1024, while 273 + 240 is 513, one row too
  // many. Cell 11 covers columns 704 to 767 and so holds drawing the display would miss; cell 10
  // ends at column 703 and does not matter.
  const Case cases[] = {
      {"right edge at 1024", [](TraceRenderer&) {}, shown, true},
      {"one past the right edge", [](TraceRenderer&) {}, {705, 0, 320, 240}, false},
      {"one past the bottom", [](TraceRenderer&) {}, {704, 273, 320, 240}, false},
      {"no frames", [](TraceRenderer& t) { t.raw_frames.clear(); }, shown, false},
      {"pictures made",
       [this](TraceRenderer& t) { t.pictures = VramPictures::create(device(), 1); }, shown, false},
      {"a tile over it", [this](TraceRenderer& t) { t.tiles.push_back(tile_at(11)); }, shown,
       false},
      {"a tile beside it", [this](TraceRenderer& t) { t.tiles.push_back(tile_at(10)); }, shown,
       true},
      {"a held frame", [](TraceRenderer& t) { t.raw_frames.back().held = true; }, shown, false},
      {"a copy into it from elsewhere",
       [](TraceRenderer& t) {
         // The source at (0, 300) lies outside the displayed rectangle, whose pixels are all the
         // targets hold, while the destination reaches into its bottom right corner.
         t.raw_frames.back().ops.push_back(qel_gpu::trace::Copy{0, 300, 1000, 230, 40, 40});
       },
       shown, false},
      {"a copy out of it",
       [](TraceRenderer& t) {
         // The destination at (0, 300) is not displayed, so the copy changes nothing the targets
         // have to show.
         t.raw_frames.back().ops.push_back(qel_gpu::trace::Copy{710, 0, 0, 300, 8, 8});
       },
       shown, true},
  };
  const qel_gfx::Texture colour = target("frame", 320, 240);
  for (const Case& c : cases) {
    // A case may leave pictures or tiles behind, and either could make the next one fail to paint.
    r->pictures.reset();
    r->tiles.clear();
    r->raw_frames = {frame({Fill{{720, 10, 32, 8}, kRed}}, {{720, 10, 32, 8}}),
                     frame({Fill{{730, 12, 8, 8}, kGreen}}, {{730, 12, 8, 8}})};
    c.setup(*r);
    // Counted after the setup, as one case removes the frames. Painting the display must not use
    // up any, whether it succeeds or not.
    const std::size_t frames = r->raw_frames.size();
    EXPECT_EQ(paint_display(c.rect, colour), c.painted) << c.name;
    EXPECT_EQ(r->raw_frames.size(), frames) << c.name;
  }
}

TEST_F(Painting, TheDisplayStartsFromTheFirstFramesVramAndKeepsTheHistory) {
  const VramRect shown{704, 0, 320, 240};
  r->raw_frames = {frame({Fill{{720, 10, 32, 8}, kRed}}, {{720, 10, 32, 8}}),
                   frame({Fill{{730, 12, 8, 8}, kGreen}}, {{730, 12, 8, 8}})};
  const qel_gfx::Texture colour = target("frame", 320, 240);
  ASSERT_TRUE(paint_display(shown, colour));
  ASSERT_EQ(r->raw_frames.size(), 2u);
  // The frames keep their regions as well, since their drawing has still to reach the VRAM picture
  // or the tiles.
  EXPECT_EQ(r->raw_frames[0].regions, (std::vector<VramRect>{{720, 10, 32, 8}}));
  EXPECT_EQ(r->raw_frames[1].regions, (std::vector<VramRect>{{730, 12, 8, 8}}));
  EXPECT_FALSE(r->pictures.has_value());
  std::vector<std::uint16_t> expected = words;
  // The green fill covers rows 12 to 19 and the red one rows 10 to 17, so the second overlaps the
  // first and also sticks out two rows below it. Swapping the frames would change the picture.
  put_words(expected, {720, 10, 32, 8}, kRedWord);
  put_words(expected, {730, 12, 8, 8}, kGreenWord);  // later frames draw over earlier ones
  EXPECT_TRUE(same_picture("painted_display", read(colour), native_picture(expected, shown, 1)));
}

TEST_F(Painting, TheOldestFramePaintsTheCellsItsOpsTouch) {
  // Regions reach cells 0 and 1; a tile stands at cell 20, half of it uploaded over since.
  PaintTile old = tile_at(20);
  old.note_upload({256, 64, 32, 64});
  r->tiles.push_back(std::move(old));
  // Clearing to zero gives the old tile a known content that differs from the snapshot, so the
  // comparison at the end can tell kept pixels from redrawn ones.
  encoded([&](qel_gfx::CommandEncoder& e) {
    e.clear(r->tiles[0].colour, {0, 0, 0, 0});
    return 0;
  });
  // The region 100 wide reaches columns 64 to 99 of cell 1, but the fills lie in cells 0 and 20
  // only. The second frame is there to remain once the first is painted.
  r->raw_frames = {frame({Fill{{10, 10, 8, 8}, kRed}, Fill{{280, 70, 20, 8}, kGreen}},
                         {{0, 0, 100, 10}, {10, 10, 8, 8}}),
                   frame({}, {{0, 0, 1, 1}})};
  ASSERT_TRUE(paint_oldest());
  ASSERT_EQ(r->raw_frames.size(), 1u);                         // the painted one is released
  EXPECT_EQ(tile_cells(), (std::vector<std::size_t>{20, 0}));  // cell 1 untouched by any op
  // Regions are cut to the tile, so the width of 100 becomes 64.
  EXPECT_EQ(r->tiles[1].regions, (std::vector<VramRect>{{0, 0, 64, 10}, {10, 10, 8, 8}}));
  EXPECT_EQ(r->tiles[0].regions, (std::vector<VramRect>{PaintTile::cell(20)}));
  // The uploaded half has been redrawn from the snapshot, so its note is gone; otherwise the next
  // frame would redraw it and lose this frame's drawing.
  EXPECT_EQ(r->tiles[0].uploaded_regions(true), std::vector<VramRect>{});
  ASSERT_TRUE(r->tile_depth.has_value());

  std::vector<std::uint16_t> expected = words;
  put_words(expected, {10, 10, 8, 8}, kRedWord);
  EXPECT_TRUE(same_picture("painted_new_tile", read(r->tiles[1].colour),
                           native_picture(expected, PaintTile::cell(0), 1)));
  // The old tile is redrawn from the snapshot only where it was uploaded over; the frame's
  // drawing lands on all of it.
  Picture old_tile{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 0)};
  const Picture snapshot = native_picture(words, PaintTile::cell(20), 1);
  for (std::uint32_t y = 0; y < 64; y++)
    for (std::uint32_t x = 0; x < 64; x++) {
      // The left half was uploaded over and comes from the snapshot; the right half keeps the
      // zeros of the clear.
      if (x < 32) old_tile.set(x, y, snapshot.at(x, y));
      // The green fill in the tile's own coordinates: 280 - 256 = 24 and 70 - 64 = 6, 20 wide and
      // 8 high. It crosses column 32, so it must appear on both halves, and it is set last because
      // the frame draws over the redrawn snapshot.
      if (x >= 24 && x < 44 && y >= 6 && y < 14)
        old_tile.set(x, y, qel_render_testkit::shown(kGreenWord));
    }
  EXPECT_TRUE(same_picture("painted_old_tile", read(r->tiles[0].colour), old_tile));
}

TEST_F(Painting, AFrameThatCannotBePaintedCellByCellStaysFirst) {
  const auto triangle = [](float depth) {
    const ScreenCorner corners[] = {{8, 8}, {40, 8}, {8, 40}};
    qel_gpu::trace::Primitive p = qel_render_testkit::interface_primitive(Shape::Triangle, corners);
    // A depth other than zero marks a vertex as projected, which the depth-order cases below turn
    // on.
    for (auto& v : p.vertices) v.depth = depth;
    return p;
  };
  struct Case {
    const char* name;
    std::function<void(TraceRenderer&, RawFrame&)> setup;
    bool painted;
  };
  const Case cases[] = {
      {"painter's ordering", [](TraceRenderer&, RawFrame&) {}, true},
      {"depth order, every vertex projected",
       [](TraceRenderer&, RawFrame& f) { f.options.fidelity.painter_ordering = false; }, false},
      {"depth order, one vertex at depth 0",
       [&](TraceRenderer&, RawFrame& f) {
         f.options.fidelity.painter_ordering = false;
         // A single vertex without a depth takes the triangle out of the depth order, so nothing
         // in the frame needs depth kept across cells.
         std::get<qel_gpu::trace::Primitive>(f.ops[0]).vertices[2].depth = 0;
       },
       true},
      {"a copy into a tile's cell from outside",
       [this](TraceRenderer& t, RawFrame& f) {
         // Cell 100 covers (256, 384) to (320, 448), so the copy to (260, 400) lands in it, while
         // its source at (900, 400) is in cell 110, which has no tile to copy from.
         t.tiles.push_back(tile_at(100));
         f.ops.push_back(qel_gpu::trace::Copy{900, 400, 260, 400, 8, 8});
       },
       false},
      {"a copy into an unflagged cell",
       [](TraceRenderer&, RawFrame& f) {
         // The frame's only region flags cell 0. The destination lies in cell 110, which has
         // neither a region nor a tile, so the copy does not stand in the way.
         f.ops.push_back(qel_gpu::trace::Copy{0, 0, 900, 400, 8, 8});
       },
       true},
      {"held with its capture over a flagged cell",
       [](TraceRenderer&, RawFrame& f) {
         f.held = true;
         // Spans 32 to 96 both ways and so overlaps cell 0, which the triangle's region flags.
         f.capture.rect = VramRect{32, 32, 64, 64};
       },
       false},
      {"held with its capture elsewhere",
       [](TraceRenderer&, RawFrame& f) {
         f.held = true;
         // Lies in cell 72, away from the flagged cell, so being held is not enough by itself to
         // stop the painting.
         f.capture.rect = VramRect{512, 256, 64, 64};
       },
       true},
  };
  for (const Case& c : cases) {
    r->tiles.clear();
    r->tile_depth.reset();
    RawFrame f = frame({triangle(50)}, {{8, 8, 33, 33}});
    c.setup(*r, f);
    const std::size_t tiles = r->tiles.size();
    // The second frame lets the count tell the outcomes apart: one frame left means the first was
    // painted and released, two mean it stayed.
    r->raw_frames = {f, frame({}, {{1, 1, 1, 1}})};
    EXPECT_EQ(paint_oldest(), c.painted) << c.name;
    if (c.painted) {
      EXPECT_EQ(r->raw_frames.size(), 1u) << c.name;
      // Only cell 0 gains a tile, also in the case whose copy writes to cell 110.
      EXPECT_EQ(r->tiles.size(), tiles + 1) << c.name;
    } else {
      ASSERT_EQ(r->raw_frames.size(), 2u) << c.name;
      // A refusal must leave no trace: the frame is still first with its regions whole, and no
      // tile was added before giving up.
      EXPECT_EQ(r->raw_frames.front().regions, f.regions) << c.name;
      EXPECT_EQ(r->tiles.size(), tiles) << c.name;
    }
  }
}

TEST_F(Painting, ThePictureIsCutIntoTilesWhereDrawingMattersAndDrainedBack) {
  std::vector<std::uint16_t> expected = words;
  // The fill runs from column 10 to 109 and so crosses the cell boundary at column 64.
  r->raw_frames = {frame({Fill{{10, 10, 100, 4}, kRed}}, {{10, 10, 100, 4}})};
  encoded([&](qel_gfx::CommandEncoder& e) {
    r->materialize(e);
    return 0;
  });
  ASSERT_TRUE(r->pictures.has_value());
  ASSERT_EQ(r->pending_regions, (std::vector<VramRect>{{10, 10, 100, 4}}));
  // Either flag alone keeps the picture from being cut up, so each is tried with the other off.
  for (const auto& [resolved, depth] : {std::pair{true, false}, std::pair{false, true}}) {
    r->resolved = resolved;
    r->depth_drawn = depth;
    encoded([&](qel_gfx::CommandEncoder& e) {
      r->compact_flat_picture(e);
      return 0;
    });
    EXPECT_TRUE(r->pictures.has_value());
    EXPECT_TRUE(r->tiles.empty());
  }
  r->resolved = r->depth_drawn = false;
  encoded([&](qel_gfx::CommandEncoder& e) {
    r->compact_flat_picture(e);
    return 0;
  });
  EXPECT_FALSE(r->pictures.has_value());
  EXPECT_TRUE(r->pending_regions.empty());
  ASSERT_EQ(tile_cells(), (std::vector<std::size_t>{0, 1}));
  // The region is split at column 64: 64 - 10 = 54 columns go to the first tile and 110 - 64 = 46
  // to the second.
  EXPECT_EQ(r->tiles[0].regions, (std::vector<VramRect>{{10, 10, 54, 4}}));
  EXPECT_EQ(r->tiles[1].regions, (std::vector<VramRect>{{64, 10, 46, 4}}));
  put_words(expected, {10, 10, 100, 4}, kRedWord);
  EXPECT_TRUE(same_picture("retained_tile", read(r->tiles[1].colour),
                           native_picture(expected, PaintTile::cell(1), 1)));

  // Drained into fresh pictures over VRAM that has changed since: the tiles' drawing comes back
  // where it was not uploaded over, the rest from the snapshot.
  std::vector<std::uint16_t> now(kVramWords, 0x4210);
  std::copy(now.begin(), now.end(), r->native_vram.begin());
  // The words were written behind the renderer's back, so every band is marked before the update
  // below; the snapshot takes its changes from the marked bands.
  r->dirty_bands = ~std::uint64_t{0};
  VramSnapshot::update(
      r->snapshot, r->dirty_bands,
      std::span<const std::uint16_t, kVramWords>(r->native_vram.data(), kVramWords));
  // Tile 1 covers columns 64 to 127, so this gives up its right half, including the part of the
  // red fill from column 96 on.
  r->tiles[1].note_upload({96, 0, 32, 64});
  encoded([&](qel_gfx::CommandEncoder& e) {
    r->materialize(e);
    return 0;
  });
  EXPECT_TRUE(r->tiles.empty());
  EXPECT_FALSE(r->tile_depth.has_value());
  // The tiles' regions return as they were, neither joined into one nor shortened by the upload,
  // though the second reaches column 109.
  EXPECT_EQ(r->pending_regions, (std::vector<VramRect>{{10, 10, 54, 4}, {64, 10, 46, 4}}));
  // What survives from the tiles is all of tile 0 and the left half of tile 1, columns 0 to 95;
  // the rest of VRAM must show the new words.
  for (std::uint32_t y = 0; y < 64; y++)
    for (std::uint32_t x = 0; x < 96; x++) now[y * 1024 + x] = expected[y * 1024 + x];
  EXPECT_TRUE(same_picture("drained_tiles", read(r->pictures->colour),
                           native_picture(now, {0, 0, 1024, 512}, 1)));

  r->tiles.clear();
  r->pending_regions.clear();  // nothing drawn to keep: no tile, and the pictures go
  encoded([&](qel_gfx::CommandEncoder& e) {
    r->compact_flat_picture(e);
    return 0;
  });
  EXPECT_FALSE(r->pictures.has_value());
  EXPECT_TRUE(r->tiles.empty());
}

}  // namespace
}  // namespace qel_render::enhanced
