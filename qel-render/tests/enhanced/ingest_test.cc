// Taking in traces: resynchronisation and priming, the regions each frame leaves, the keep
// decision, retirement, and the history limits that paint the oldest frame or make the
// pictures.

#include <gtest/gtest.h>

#include <algorithm>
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
using qel_gpu::trace::Identity;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using Ops = std::vector<TraceOp>;
using Rects = std::vector<VramRect>;

// Pictures made here are drawn into by the renderer and then sampled, copied or read back, so one
// texture needs all four usages.
constexpr std::uint32_t kDrawn =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

// Priming takes a write like this one, over all 1024 by 512 words with the last flag true. One
// repeated word lets a test tell which upload the native copy holds by looking at a single index.
TraceOp whole(std::uint16_t word) {
  return Write{std::make_shared<const std::vector<std::uint16_t>>(kVramWords, word),
               {0, 0, 1024, 512},
               true};
}
// The word count has to match the rectangle. The last flag is true for an upload that stands
// alone; the writes that carry the words of a copy pass false, and these do not take away the
// region the copy left.
TraceOp upload(VramRect rect, std::uint16_t word) {
  return Write{
      std::make_shared<const std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h, word), rect,
      true};
}
TraceOp fill(VramRect rect) { return Fill{rect, 0x0000F8}; }
// `continues` names the id that the trace before must have ended with, and `id` is what this trace
// leaves in `last_trace`.
TraceOp marker(std::optional<std::uint64_t> continues, std::uint64_t id) {
  return Identity{continues, id};
}

// An interface quad over the rectangle.
qel_gpu::trace::Primitive quad(VramRect r) {
  // The coordinates become ints first, since the sums would not go into the braced corners from
  // 16-bit fields without narrowing. Corners run top left, top right, bottom left, bottom right.
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  const ScreenCorner corners[] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  return qel_render_testkit::interface_primitive(Shape::Quad, corners);
}

// The tests reach into the renderer's own state: they place frames, tiles and pending regions by
// hand, ingest one trace, and read what is left.
class Ingest : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    // The device exists only once the base class has set up, so the renderer comes second;
    // teardown runs the other way round, so that its textures go while the device is still there.
    r.emplace(device(), queue(), 1);
  }
  void TearDown() override {
    r.reset();
    LavapipeTest::TearDown();
  }
  // Each trace gets its own encoder, submitted before the call returns, so the work of one trace
  // is queued ahead of the next. `retain` is on by default because the retirement and history
  // limit tests depend on it.
  void ingest(Ops ops, bool retain = true) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r->ingest(encoder, std::move(ops), retain);
    queue().submit(encoder.finish());
  }
  // Leaves the native copy full of 0x1111, `last_trace` at 1 and `frame` at 1. Tests that place
  // frames by hand call it first, so that the snapshot those frames share is the primed memory.
  void prime() { ingest({whole(0x1111), marker(std::nullopt, 1)}, false); }
  // Cells are 64 by 64, sixteen to a row and counted from the top left: cell 1 starts at (64, 0)
  // and cell 64 at (0, 256). Regions are taken as given, so the caller must choose ones inside the
  // cell.
  PaintTile tile(std::size_t cell, Rects regions) {
    const auto made = [&](const char* label) {
      return texture(device(), label, 64, 64, qel_gfx::TextureFormat::Rgba8Unorm, kDrawn);
    };
    return {std::move(regions), made("raw tile"), made("raw tile aux"), PaintTile::cell(cell), {}};
  }
  // `before` and `after` are the same snapshot, so the frame changes no native words. Its regions
  // and ops need not agree, which lets a test set up one without the other.
  RawFrame kept_frame(Rects regions, Ops ops = {}) {
    RawFrame f;
    f.capture = r->capture;
    f.before = f.after = r->snapshot;
    f.regions = std::move(regions);
    f.ops = std::move(ops);
    return f;
  }

  // With the pictures made nothing retires, so every frame the keep decision keeps stays.
  void keep_everything() { r->pictures = VramPictures::create(device(), 1); }

  // Optional so that a test can emplace a fresh renderer for each case and carry no frames, tiles
  // or ids over from the last one.
  std::optional<TraceRenderer> r;
};

// Both traces upload the whole memory, so the native copy ends at 0x2222 in every case. What
// differs is the state the second frame starts from: with last id 5, continuing 5 gives a `before`
// of 0x2222, while continuing 4 leaves it at 0x1111 and the upload counts as one of the frame's
// own writes.
TEST_F(Ingest, AWholeUploadThatContinuesTheLastTraceReplacesTheNativeCopy) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> last;  // the id the previous trace ended with, if any
    std::optional<std::uint64_t> continues;
    bool replaced;
  };
  const Case cases[] = {
      {"continues the last id", 5, 5, true},
      {"continues another id", 5, 4, false},
      {"continues nothing", 5, std::nullopt, false},
      {"the last trace had no marker", std::nullopt, 5, false},
  };
  for (const Case& c : cases) {
    r.emplace(device(), queue(), 1);
    // A VBlank stands in for the missing marker, so both kinds of first trace have two ops and
    // differ only in the id.
    ingest(
        {whole(0x1111), c.last ? marker(std::nullopt, *c.last) : TraceOp{qel_gpu::trace::VBlank{}}},
        false);
    EXPECT_EQ(r->last_trace, c.last) << c.name;
    // Called after the first trace, whose frame has gone by then, so the single frame found below
    // is the second trace's.
    keep_everything();
    ingest({whole(0x2222), marker(c.continues, 9)}, false);
    EXPECT_EQ(r->last_trace, 9u) << c.name;
    ASSERT_EQ(r->raw_frames.size(), 1u) << c.name;
    // The frame found the new words only when they replaced the copy before it was taken in.
    EXPECT_EQ(r->raw_frames.back().before->to_vec()[777], c.replaced ? 0x2222 : 0x1111) << c.name;
    EXPECT_EQ(r->native_vram[777], 0x2222) << c.name;
    EXPECT_EQ(r->dirty_bands, 0u) << c.name;
    for (const TraceOp& op : r->raw_frames.back().ops)
      EXPECT_FALSE(std::holds_alternative<Identity>(op)) << c.name;
  }
  // A trace without a marker clears the id instead of keeping the old 9, so no later trace can
  // claim to continue across the gap.
  ingest({fill({0, 0, 8, 8}), upload({0, 0, 1, 1}, 1)}, false);
  EXPECT_EQ(r->last_trace, std::nullopt);
}

// Before priming, drawing and small uploads are dropped: no frame is counted, and the word 7 never
// reaches the native copy. Only the marker is followed, through 1, then none for the empty trace,
// then 2.
TEST_F(Ingest, NothingCountsBeforeAWholeUploadPrimes) {
  ingest({fill({0, 0, 8, 8}), upload({0, 0, 4, 4}, 7), marker(std::nullopt, 1)}, false);
  ingest({}, false);
  ingest({marker(std::nullopt, 2)}, false);
  EXPECT_FALSE(r->primed);
  EXPECT_EQ(r->frame, 0u);
  EXPECT_TRUE(r->logs.empty());
  EXPECT_TRUE(r->raw_frames.empty());
  EXPECT_EQ(r->native_vram[0], 0);
  EXPECT_EQ(r->written_bands, 0u);
  EXPECT_EQ(r->last_trace, 2u);
  prime();
  EXPECT_TRUE(r->primed);
  EXPECT_EQ(r->frame, 1u);
  EXPECT_EQ(r->native_vram[0], 0x1111);
  // One bit for each band of 8 rows: 512 rows make 64 bands, and the whole upload sets them all.
  EXPECT_EQ(r->written_bands, ~std::uint64_t{0});
  ingest({upload({0, 20, 4, 9}, 7)}, false);  // rows 20 to 28: bands 2 and 3
  EXPECT_EQ(r->frame, 2u);
  // Bits add up from trace to trace, and priming set every one, so they are cleared by hand to
  // make the next trace's own bits visible.
  r->written_bands = 0;
  // Rows 500 to 539 run past the bottom edge. The band bits stop at row 511, giving bands 62 and
  // 63, and do not wrap round to bands 0 and 1.
  ingest({upload({0, 20, 4, 9}, 7), upload({0, 500, 4, 40}, 7)}, false);
  EXPECT_EQ(r->written_bands, 0b1100u | std::uint64_t{1} << 62 | std::uint64_t{1} << 63);
}

TEST_F(Ingest, RevealedDrawingAddsRegionsOnlyForModelsOrUnderTheSeal) {
  prime();
  keep_everything();
  struct Case {
    const char* name;
    qel_gpu::trace::Class class_of;
    bool seal;
    bool kept;
  };
  const Case cases[] = {
      {"interface", qel_gpu::trace::Class::kFlat, false, false},
      {"world", qel_gpu::trace::Class::kScene, false, false},
      {"sprite", qel_gpu::trace::Class::kSpritePiece, false, false},
      {"model", qel_gpu::trace::Class::kModel, false, true},
      {"world under the seal", qel_gpu::trace::Class::kScene, true, true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the size afterwards says whether this case's frame was kept.
    r->raw_frames.clear();
    r->set_seal(c.seal);
    qel_gpu::trace::Primitive p = quad({10, 10, 20, 20});
    p.revealed = true;
    p.class_of = c.class_of;
    ingest({p}, false);
    EXPECT_EQ(r->raw_frames.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept) {
      EXPECT_EQ(r->raw_frames.back().regions, (Rects{raw_bounds(p)})) << c.name;
    }
  }
  r->raw_frames.clear();
  // The last case left the seal on, and under it the revealed quad below would add a region.
  r->set_seal(false);
  qel_gpu::trace::Primitive p = quad({10, 10, 20, 20});
  p.revealed = true;
  ingest({p, upload({500, 500, 2, 2}, 1)}, false);  // kept for its write, with no regions
  ASSERT_EQ(r->raw_frames.size(), 1u);
  EXPECT_EQ(r->raw_frames.back().regions, Rects{});
}

// An upload leaves nothing of the drawing under it, because the native copy now holds those words.
// A fill takes the drawing's region away too but leaves one of its own, so the second frame ends
// with a single region and not two.
TEST_F(Ingest, FillsAndUploadsCoverWhatEarlierDrawingLeft) {
  prime();
  keep_everything();
  const qel_gpu::trace::Primitive p = quad({10, 10, 20, 20});
  const VramRect bounds = raw_bounds(p);
  ingest({p, upload(bounds, 3)}, false);
  ASSERT_EQ(r->raw_frames.size(), 1u);
  EXPECT_EQ(r->raw_frames.back().regions, Rects{});
  ingest({p, fill(bounds)}, false);
  EXPECT_EQ(r->raw_frames.back().regions, (Rects{bounds}));

  // A tile's region partly covered splits; in a list of 64 it stays whole.
  r->raw_frames.clear();
  r->pictures.reset();
  // Sixty-four 2 by 2 squares in an 8 by 8 grid from (600, 0). The fill at x 601 covers the right
  // half of the first square and the left half of the second.
  Rects many;
  for (std::uint16_t i = 0; i < 64; i++)
    many.push_back({static_cast<std::uint16_t>(600 + 2 * (i % 8)),
                    static_cast<std::uint16_t>(2 * (i / 8)), 2, 2});
  r->tiles = {tile(0, {{0, 0, 64, 64}}), tile(9, many)};
  r->pending_regions = {{10, 10, 30, 30}};
  ingest({fill({16, 16, 8, 8}), fill({601, 0, 2, 2})}, false);
  // The pieces come out top, bottom, left, right. Cutting rows 16 to 23 and columns 16 to 23 from
  // the 64 by 64 region leaves 16 rows above, 40 below, and 16 and 40 columns beside the hole.
  EXPECT_EQ(r->tiles[0].regions,
            (Rects{{0, 0, 64, 16}, {0, 24, 64, 40}, {0, 16, 16, 8}, {24, 16, 40, 8}}));
  EXPECT_EQ(r->pending_regions,
            (Rects{{10, 10, 30, 6}, {10, 24, 30, 16}, {10, 16, 6, 8}, {24, 16, 16, 8}}));
  EXPECT_EQ(r->tiles[1].regions, many);  // two partly covered entries, neither split
  EXPECT_EQ(r->raw_frames.back().regions, (Rects{{16, 16, 8, 8}, {601, 0, 2, 2}}));
}

// A copy's fields are source x and y, destination x and y, then size. The first copy shares only
// the 8 by 8 corner from (108, 108) with the earlier frame's region, yet the whole 16 by 16
// destination is added, both to that frame and to the copying one.
TEST_F(Ingest, DrawingMovesWithACopy) {
  prime();
  r->raw_frames = {kept_frame({{100, 100, 16, 16}}), kept_frame({{0, 0, 4, 4}})};
  r->tiles = {tile(127, {{1000, 500, 4, 4}})};
  const qel_gpu::trace::Copy from_frame{108, 108, 300, 300, 16, 16};
  const qel_gpu::trace::Copy from_nothing{700, 0, 400, 0, 8, 8};
  ingest(
      {from_frame,
       Write{std::make_shared<const std::vector<std::uint16_t>>(256, 5), {300, 300, 16, 16}, false},
       from_nothing},
      false);
  ASSERT_EQ(r->raw_frames.size(), 3u);
  EXPECT_EQ(r->raw_frames[0].regions, (Rects{{100, 100, 16, 16}, {300, 300, 16, 16}}));
  EXPECT_EQ(r->raw_frames[1].regions, (Rects{{0, 0, 4, 4}}));
  EXPECT_EQ(r->tiles[0].regions, (Rects{{1000, 500, 4, 4}}));
  // The copy from nothing drawn leaves what the native copy holds: no region of its own.
  EXPECT_EQ(r->raw_frames[2].regions, (Rects{{300, 300, 16, 16}}));
}

// Drawing counts as in the source whether it sits in this frame, an earlier frame, a tile or the
// capture's rectangle, and a partial overlap is enough: the tile's region covers columns 704 to
// 707 of a source spanning 700 to 707.
TEST_F(Ingest, ACopyKeepsItsDestinationOnlyWhenItsSourceHoldsDrawing) {
  const VramRect source{700, 0, 8, 8}, destination{400, 0, 8, 8};
  const qel_gpu::trace::Copy copy{700, 0, 400, 0, 8, 8};
  const TraceOp copied =
      Write{std::make_shared<const std::vector<std::uint16_t>>(64, 5), destination, false};
  const qel_gpu::trace::Primitive drawn = quad({700, 0, 6, 6});
  struct Case {
    const char* name;
    Ops before;  // the frame's ops ahead of the copy
    Rects earlier_frame, tile_regions;
    std::optional<VramRect> captured;
    Rects regions;  // the frame's, after it
  };
  const Case cases[] = {
      {"nothing drawn there", {}, {}, {}, std::nullopt, {}},
      {"drawn there by the frame", {drawn}, {}, {}, std::nullopt, {raw_bounds(drawn), destination}},
      {"drawn elsewhere by the frame",
       {quad({0, 0, 6, 6})},
       {},
       {},
       std::nullopt,
       {raw_bounds(quad({0, 0, 6, 6}))}},
      {"drawn there by an earlier frame", {}, {source}, {}, std::nullopt, {destination}},
      {"drawn there in a tile", {}, {}, {{704, 0, 4, 4}}, std::nullopt, {destination}},
      {"a capture's area", {}, {}, {}, source, {destination}},
  };
  for (const Case& c : cases) {
    r.emplace(device(), queue(), 1);
    prime();
    keep_everything();
    // Assigned after priming and replacing the whole list, so the placed frame is the only earlier
    // one the copy can find.
    if (!c.earlier_frame.empty()) r->raw_frames = {kept_frame(c.earlier_frame)};
    if (!c.tile_regions.empty()) r->tiles = {tile(11, c.tile_regions)};
    if (c.captured) r->capture.rect = c.captured;
    Ops ops = c.before;
    ops.push_back(copy);
    ops.push_back(copied);
    ingest(ops, false);
    // The frame is kept for its write even where the copy leaves no region, so the first case
    // still has a frame to look at.
    ASSERT_FALSE(r->raw_frames.empty()) << c.name;
    EXPECT_EQ(r->raw_frames.back().regions, c.regions) << c.name;
  }

  // A swap by copy of a buffer only the native copy holds leaves no history behind it, so
  // nothing keeps later frames waiting until the pictures must be made.
  r.emplace(device(), queue(), 1);
  prime();
  ingest({copy, copied});
  // A region left by the copy would hold its frame at the head of the history, and this many
  // frames behind it would go over the limit.
  for (int k = 0; k < int{TraceRenderer::kMostFrames} + 2; k++) ingest({upload({0, 0, 4, 4}, 1)});
  EXPECT_TRUE(r->raw_frames.empty());
  EXPECT_FALSE(r->pictures.has_value());
}

// When the source holds nothing drawn, the destination is cut out of earlier regions as an upload
// would cut it: {400, 0, 8, 16} keeps only its lower half, {400, 8, 8, 8}. When the source holds
// drawing, the destination region stays, and it is not added a second time.
TEST_F(Ingest, ACopyTakesAwayTheDrawingItReplacesUnlessItReadsIt) {
  const VramRect destination{400, 0, 8, 8};
  struct Case {
    const char* name;
    Rects earlier;  // an earlier frame's regions, and the pending regions
    qel_gpu::trace::Copy copy;
    Rects after;
  };
  const Case cases[] = {
      {"over the whole of it", {destination}, {700, 0, 400, 0, 8, 8}, {}},
      {"over part of it", {{400, 0, 8, 16}}, {700, 0, 400, 0, 8, 8}, {{400, 8, 8, 8}}},
      {"out of it",
       {destination, {700, 0, 8, 8}},
       {700, 0, 400, 0, 8, 8},
       {destination, {700, 0, 8, 8}}},
      {"elsewhere", {destination}, {700, 0, 600, 0, 8, 8}, {destination}},
  };
  for (const Case& c : cases) {
    r.emplace(device(), queue(), 1);
    prime();
    keep_everything();
    r->raw_frames = {kept_frame(c.earlier)};
    r->pending_regions = c.earlier;
    ingest({c.copy}, false);
    EXPECT_EQ(r->raw_frames.front().regions, c.after) << c.name;
    EXPECT_EQ(r->pending_regions, c.after) << c.name;
  }
}

// Two buffers drawn in turn, each a plain background copied in, a piece of the other buffer
// copied beside and a quad over it: a still screen's history stays three frames long, and what
// it keeps gives the picture of every frame drawn.
TEST_F(Ingest, BuffersCopiedOverInTurnKeepAShortHistory) {
  // Frame 3 draws the buffer at x 64 and reads the one at 0. The piece is read from columns 0 to
  // 23 but lands at column 40, so drawing passes on once and no further. Frame i therefore still
  // needs frames i - 1 and i - 2, while its copies replace the last of frame i - 3.
  const auto drawn = [](std::uint16_t i) {
    const auto x = static_cast<std::uint16_t>(64 * (i % 2)),
               other = static_cast<std::uint16_t>(64 - x);
    return Ops{qel_gpu::trace::Copy{700, 0, x, 300, 64, 32},
               qel_gpu::trace::Copy{other, 300, static_cast<std::uint16_t>(x + 40), 300, 24, 24},
               quad({static_cast<std::uint16_t>(x + 4 * (i % 5)), 304, 16, 16})};
  };
  const auto picture = [&](bool retain) {
    r.emplace(device(), queue(), 1);
    prime();
    // The background is only ever uploaded, so copying it carries no drawing and clears the
    // buffer's older regions.
    ingest({upload({700, 0, 64, 32}, 0x7C1F)}, false);
    // Without the retain flag the pictures, made now, take every frame as it comes.
    const auto materialize = [&] {
      qel_gfx::CommandEncoder e = device().create_command_encoder();
      r->materialize(e);
      queue().submit(e.finish());
    };
    // The reference run has its pictures before the first frame is drawn; the retained run makes
    // them only after the last one, from the history still held.
    if (!retain) materialize();
    std::size_t longest = 0;
    // Runs past the frame limit, so a history that kept growing would show up as tiles or pictures
    // in the checks below.
    for (std::uint16_t i = 0; i < TraceRenderer::kMostFrames + 8; i++) {
      ingest(drawn(i), retain);
      longest = std::max(longest, r->raw_frames.size());
    }
    if (retain) {
      EXPECT_EQ(longest, 3u);
      EXPECT_TRUE(r->tiles.empty());
      EXPECT_FALSE(r->pictures.has_value());
    }
    materialize();
    return r->pictures ? qel_render_testkit::read_picture(gpu(), r->pictures->colour)
                       : qel_render_testkit::Picture{};
  };
  const qel_render_testkit::Picture kept = picture(true);
  EXPECT_TRUE(kept == picture(false));
}

// The first placed frame has no regions, so it retires at once and its uploads go into the tiles.
// Cell 0 is covered whole and goes; cell 1 is covered for 10 of its 64 columns and stays, with
// that part noted as uploaded.
TEST_F(Ingest, RetiredFramesUploadOverTilesAndEmptyTilesGo) {
  prime();
  r->raw_frames = {kept_frame({}, {upload({0, 0, 64, 64}, 1), upload({64, 0, 10, 64}, 1)}),
                   kept_frame({{512, 256, 4, 4}})};
  r->tiles = {tile(0, {{0, 0, 4, 4}}), tile(1, {{64, 0, 64, 64}}), tile(2, {{128, 0, 4, 4}})};
  // The tiles are placed by hand, so their shared depth texture must be as well. It lasts as long
  // as one tile is left and goes with the last.
  r->tile_depth = texture(device(), "raw tile depth", 64, 64, qel_gfx::TextureFormat::Depth32Float,
                          usage::kRenderAttachment);
  ingest({fill({128, 0, 4, 4})});
  // Cell 2's region was filled over; cell 0 was wholly uploaded by the retired frame.
  ASSERT_EQ(r->tiles.size(), 1u);
  EXPECT_EQ(r->tiles[0].rect, PaintTile::cell(1));
  EXPECT_EQ(r->tiles[0].uploaded_regions(true), (Rects{{64, 0, 10, 64}}));
  ASSERT_EQ(r->raw_frames.size(), 2u);
  EXPECT_EQ(r->raw_frames[0].regions, (Rects{{512, 256, 4, 4}}));
  EXPECT_TRUE(r->tile_depth.has_value());
  // Takes away the last region by hand; the unrelated fill that follows only gives the renderer a
  // trace in which to drop the empty tile.
  cover(r->tiles[0].regions, PaintTile::cell(1));
  ingest({fill({900, 0, 4, 4})});
  EXPECT_TRUE(r->tiles.empty());
  EXPECT_FALSE(r->tile_depth.has_value());
}

TEST_F(Ingest, FullSizeSpritesStandInWhenChosen) {
  auto record = std::make_shared<qel_gpu::trace::SpriteFacing>();
  record->parts.resize(3);
  // Three parts and one texture, held by both primitives through the same record.
  record->textures = {{{512, 0, 2, 2}, std::make_shared<const std::vector<std::uint16_t>>(4, 1)}};
  for (const bool chosen : {false, true}) {
    r.emplace(device(), queue(), 1);
    RenderOptions options;
    options.full_size_sprites = chosen;
    r->set_options(options, 1);
    prime();
    keep_everything();
    qel_gpu::trace::Primitive p = quad({10, 10, 8, 8});
    p.full_size = record;
    ingest({p, p, qel_gpu::trace::VBlank{}}, false);
    ASSERT_EQ(r->raw_frames.size(), 1u);
    const Ops& kept = r->raw_frames.back().ops;
    // Five is one texture write, the record's three parts once for the two primitives that share
    // it, and the VBlank. When not chosen, the three ops stay as they came, record included.
    ASSERT_EQ(kept.size(), chosen ? 5u : 3u) << chosen;
    EXPECT_EQ(std::holds_alternative<Write>(kept[0]), chosen);
    for (const TraceOp& op : kept)
      if (const auto* q = std::get_if<qel_gpu::trace::Primitive>(&op)) {
        EXPECT_EQ(q->full_size != nullptr, !chosen);
      }
  }
}

// A fill leaves a region that later frames must still show, so its frame stays. An upload is
// wholly in the native copy, so its frame has nothing left to keep and retires in the same call.
TEST_F(Ingest, AnIdleSceneKeepsNothing) {
  prime();
  ingest({fill({0, 0, 8, 8})});
  EXPECT_EQ(r->raw_frames.size(), 1u);  // the priming frame had no regions and went
  r->raw_frames.clear();
  ingest({upload({0, 0, 8, 8}, 1)});
  EXPECT_TRUE(r->raw_frames.empty());
}

TEST_F(Ingest, TheHistoryLimitsPaintTheOldestOrMakeThePictures) {
  // Fills 8 wide at steps of 16, sixty to a row, never touch one another, so no frame covers an
  // older one and none can retire early.
  const auto small = [](std::uint16_t i) {
    return Ops{fill({static_cast<std::uint16_t>(16 * (i % 60)),
                     static_cast<std::uint16_t>(300 + 8 * (i / 60)), 8, 8})};
  };
  prime();
  for (std::uint16_t i = 0; i < 32; i++) ingest(small(i));
  EXPECT_EQ(r->raw_frames.size(), 32u);
  EXPECT_TRUE(r->tiles.empty());
  ingest(small(32));
  EXPECT_EQ(r->raw_frames.size(), 32u);
  EXPECT_EQ(r->tiles.size(), 1u);
  // The oldest fill is at (0, 300): row 300 lies in the fifth row of cells, and 4 * 16 + 0 is 64.
  EXPECT_EQ(r->tiles[0].rect, PaintTile::cell(64));
  EXPECT_FALSE(r->pictures.has_value());

  // With the pictures made, they take the frames a headset frame's catch-up at a time: no long
  // history builds up to be drawn all at once.
  r.emplace(device(), queue(), 1);
  prime();
  ingest(small(0));
  {
    qel_gfx::CommandEncoder e = device().create_command_encoder();
    r->materialize(e);
    queue().submit(e.finish());
  }
  ASSERT_EQ(TraceRenderer::kMostWaiting, 4u);
  for (std::uint16_t i = 1; i <= 33; i++) {
    ingest(small(i));
    // The fourth waiting frame makes the pictures draw all four. After i = 4 none wait and 5
    // regions are pending, counting frame 0's; after i = 5 one waits and there are still 5.
    const std::size_t waiting = i % 4;
    ASSERT_EQ(r->raw_frames.size(), waiting) << "frame " << i;
    EXPECT_EQ(r->pending_regions.size(), i + 1u - waiting) << "frame " << i;
    EXPECT_EQ(r->pictures_behind(), waiting > 0) << "frame " << i;
  }
  EXPECT_TRUE(r->tiles.empty());
  EXPECT_TRUE(r->pictures.has_value());
  EXPECT_EQ(r->pending_regions.size(), 33u);
  // Reading the pictures draws the frame that waits first.
  {
    const auto made = [&](const char* label) {
      return texture(device(), label, 320, 240, qel_gfx::TextureFormat::Rgba8Unorm, kDrawn);
    };
    const qel_gfx::Texture colour = made("frame"), aux = made("frame aux");
    qel_gfx::CommandEncoder e = device().create_command_encoder();
    // The waiting frame's fill lies at (528, 300), outside the area copied, and is drawn into the
    // pictures all the same.
    r->copy_display(e, {0, 0, 320, 240}, colour, aux);
    queue().submit(e.finish());
  }
  EXPECT_TRUE(r->raw_frames.empty());
  EXPECT_EQ(r->pending_regions.size(), 34u);

  // Op storage is reserved exactly: 10,000 ops hold over 2 MiB, 4,000 fewer.
  ASSERT_GT(10'000 * sizeof(TraceOp), 2u << 20);
  ASSERT_LT(4'000 * sizeof(TraceOp), 2u << 20);
  struct Case {
    const char* name;
    std::size_t frames;
    std::size_t ops;  // in all
    bool painted;
  };
  // Storage alone does not decide. Over 2 MiB paints the oldest frame at eight frames but not at
  // seven, while the larger store of 17,500 ops paints at seven too.
  const Case cases[] = {
      {"7 frames of 17,500 ops", 7, 17'500, true},
      {"7 frames of 10,000 ops", 7, 10'000, false},
      {"8 frames of 10,000 ops", 8, 10'000, true},
      {"8 frames of 4,000 ops", 8, 4'000, false},
  };
  for (const Case& c : cases) {
    r.emplace(device(), queue(), 1);
    prime();
    for (std::uint16_t i = 0; i < c.frames; i++) {
      Ops ops = small(i);
      // Reserving first fixes the capacity, which `resize` alone might round up; the VBlanks add
      // storage without adding regions. Seven frames of 10,000 ops get 1,428 each.
      ops.reserve(c.ops / c.frames);
      ops.resize(c.ops / c.frames, qel_gpu::trace::VBlank{});
      ingest(std::move(ops));
    }
    EXPECT_EQ(r->raw_frames.size(), c.painted ? c.frames - 1 : c.frames) << c.name;
    EXPECT_EQ(r->tiles.size(), c.painted ? 1u : 0u) << c.name;
  }
}

// Frames the retained pictures let wait and then take together give the picture they give
// taken one at a time, the drawing a later frame fills over left out, kept where a later copy
// reads it.
TEST_F(Ingest, FramesTakenTogetherGiveThePictureOfFramesTakenOneAtATime) {
  // Two buffers drawn in turn, each cleared before its drawing: frame i is gone by frame i + 2.
  const auto drawn = [](std::uint16_t i) {
    const std::uint16_t x = 64 * (i % 2);
    // Differs for each frame, so a frame left out or drawn in the wrong order shows in the
    // picture: frame 0 gives 0x008010 and frame 10 gives 0x0060B0.
    const std::uint32_t colour = 0x000010u * (i + 1) | 0x001000u * (8 - i % 8);
    const auto at = static_cast<std::uint16_t>(4 * (i % 5));
    return Ops{Fill{{x, 300, 64, 32}, colour},
               quad({static_cast<std::uint16_t>(x + at), 304, 16, 16})};
  };
  struct Case {
    const char* name;
    std::function<void(Ops&, std::uint16_t)> edit;
  };
  const Case cases[] = {
      {"buffers cleared in turn", [](Ops&, std::uint16_t) {}},
      {"a copy out of the other buffer, kept",
       [](Ops& ops, std::uint16_t i) {
         // Each frame copies to its own 16 columns, from 216 at frame 1 to 360 at frame 10, and
         // nothing overwrites them. Frame i - 1's drawing must therefore be drawn for this copy,
         // even though frame i + 1 clears the buffer it came from.
         ops.push_back(qel_gpu::trace::Copy{static_cast<std::uint16_t>(64 * ((i + 1) % 2)), 300,
                                            static_cast<std::uint16_t>(200 + 16 * i), 300, 16, 16});
       }},
      {"a fill over part of a buffer",
       [](Ops& ops, std::uint16_t i) {
         // Goes ahead of the frame's own clear, which hides the strip in its buffer. In the other
         // buffer it crosses rows 310 to 313 of the last drawing, which shows above and below and
         // so cannot be left out.
         ops.insert(ops.begin(), Fill{{0, 310, 128, 4}, 0x00F800u * (i % 2)});
       }},
  };
  const auto pictures = [&](const Case& c, bool one_at_a_time) {
    r.emplace(device(), queue(), 1);
    prime();
    ingest(drawn(0));
    {
      qel_gfx::CommandEncoder e = device().create_command_encoder();
      r->materialize(e);
      queue().submit(e.finish());
    }
    std::size_t most_waiting = 0;
    for (std::uint16_t i = 1; i <= 10; i++) {
      Ops ops = drawn(i);
      c.edit(ops, i);
      ingest(std::move(ops));
      most_waiting = std::max(most_waiting, r->raw_frames.size());
      qel_gfx::CommandEncoder e = device().create_command_encoder();
      // The run taken together catches up only at the end: ingest itself draws at frames 4 and 8,
      // and this call takes frames 9 and 10.
      if (one_at_a_time || i == 10) r->catch_up(e);
      queue().submit(e.finish());
    }
    // Measured after ingest, which has already drawn the frames when the fourth arrives, so the
    // most ever seen waiting is three.
    EXPECT_EQ(most_waiting, one_at_a_time ? 1u : TraceRenderer::kMostWaiting - 1) << c.name;
    EXPECT_TRUE(r->raw_frames.empty()) << c.name;
    EXPECT_TRUE(r->pictures.has_value()) << c.name;  // the newest drawing is still in them
    // The expectation above has already recorded the failure; returning here avoids reading an
    // empty optional.
    if (!r->pictures)
      return std::pair{qel_render_testkit::Picture{}, qel_render_testkit::Picture{}};
    return std::pair{qel_render_testkit::read_picture(gpu(), r->pictures->colour),
                     qel_render_testkit::read_picture(gpu(), r->pictures->aux)};
  };
  for (const Case& c : cases) {
    const auto each = pictures(c, true);
    const auto together = pictures(c, false);
    EXPECT_TRUE(each.first == together.first) << c.name;
    EXPECT_TRUE(each.second == together.second) << c.name;
  }
}

}  // namespace
}  // namespace qel_render::enhanced
