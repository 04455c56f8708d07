// The raster pass: frames drawn into the VRAM picture, made on demand, or into a smaller
// target from the bands and pictures of their before-snapshot; the band cache; buffers kept
// per pass; the capture a frame samples and the capture a held frame places.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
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
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Look;
using qel_render_testkit::Picture;
using qel_render_testkit::Pixel;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using qel_render_testkit::shown;

// One bit for each of the 64 bands. A band is 8 whole rows of VRAM, so bit 40 stands for rows 320
// to 327.
constexpr std::uint64_t kAll = ~std::uint64_t{0};

std::vector<std::uint16_t> pattern() { return qel_render_testkit::vram_pattern(); }

// The span has a fixed extent and is built from the bare pointer, so the vector must hold at least
// kVramWords words; a shorter one would be read past its end.
std::shared_ptr<const VramSnapshot> snapshot_of(const std::vector<std::uint16_t>& words) {
  return qel_render_testkit::snapshot_of(
      std::span<const std::uint16_t, kVramWords>(words.data(), kVramWords));
}

// Fills the whole rectangle with one word. The closing true marks the write as an upload; the
// target test builds the other kind by hand, with false.
TraceOp upload(VramRect rect, std::uint16_t word) {
  return qel_gpu::trace::Write{
      std::make_shared<const std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h, word), rect,
      true};
}

// An opaque raw 15-bit sprite of w x h at (x, y) reading the page at `page` from (u, v).
qel_gpu::trace::Primitive sprite(int x, int y, int w, int h, std::uint32_t page, int u, int v) {
  Look look;
  look.textured = look.raw = true;
  // The low four bits of the page count steps of 64 words across and bit 4 adds 256 rows: 9 is
  // (576, 0), and 8 | 1 << 4 is (512, 256). The 2 at bit 7 selects 15-bit texels.
  look.draw_mode = page | 2 << 7;
  // The second corner is exclusive, and position and texel grow by the same w and h, so texels map
  // one to one onto native pixels: a sprite at x 70 with u 24 shows texel column 39 at x 85.
  const ScreenCorner corners[] = {
      {x, y, 0x808080, static_cast<std::int16_t>(u), static_cast<std::int16_t>(v)},
      {x + w, y + h, 0x808080, static_cast<std::int16_t>(u + w), static_cast<std::int16_t>(v + h)}};
  return qel_render_testkit::interface_primitive(Shape::Rectangle, corners, look);
}

Picture expected_over(const std::vector<std::uint16_t>& words, VramRect area, std::uint32_t scale) {
  return qel_render_testkit::native_picture(words, area, scale);
}

void put(std::vector<std::uint16_t>& words, VramRect r, std::uint16_t word) {
  qel_render_testkit::put_words(words, r, word);
}

class RasterPass : public qel_render_testkit::LavapipeTest {
 protected:
  // The renderer is kept between calls at the same scale, so a loop inside one test gets it back
  // with the state of the round before and must reset what it needs fresh. A call with another
  // scale destroys the old renderer, and references to it with it.
  TraceRenderer& renderer(std::uint32_t scale) {
    if (!renderer_ || renderer_->scale != scale) renderer_.emplace(device(), queue(), scale);
    return *renderer_;
  }
  void materialize(TraceRenderer& r) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.materialize(encoder);
    queue().submit(encoder.finish());
  }
  // Builds a target whose textures measure the area times the scale. The two leading members,
  // pictures and sampled, start empty; a test fills in what its frame needs before it calls
  // raster.
  RawTarget target(VramRect area, std::uint32_t scale) {
    const auto made = [&](const char* label, qel_gfx::TextureFormat format, std::uint32_t use) {
      return texture(device(), label, area.w * scale, area.h * scale, format, use);
    };
    const std::uint32_t drawn = usage::kRenderAttachment | usage::kCopySrc | usage::kTextureBinding;
    return {{},
            {},
            made("raw tile", qel_gfx::TextureFormat::Rgba8Unorm, drawn),
            made("raw tile aux", qel_gfx::TextureFormat::Rgba8Unorm, drawn),
            made("raw tile depth", qel_gfx::TextureFormat::Depth32Float, usage::kRenderAttachment),
            area};
  }
  // With a target given, the frame is drawn there and not into the renderer's own pictures, so
  // tests that go this way neither prime the renderer nor queue the frame in raw_frames.
  void raster(TraceRenderer& r, const RawFrame& frame, const RawTarget& t) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.raster(encoder, frame, &t);
    queue().submit(encoder.finish());
  }
  Picture read(const qel_gfx::Texture& t) { return qel_render_testkit::read_picture(gpu(), t); }

  std::optional<TraceRenderer> renderer_;
};

TEST_F(RasterPass, PicturesAreMadeAtTheScale) {
  // At scale 3 the 1024 x 512 words of VRAM become 3072 x 1536 pixels, the size checked for all
  // four textures.
  const VramPictures p = VramPictures::create(device(), 3);
  const std::uint32_t drawn =
      usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;
  struct Expected {
    const qel_gfx::Texture& texture;
    const char* label;
    qel_gfx::TextureFormat format;
    std::uint32_t usage;
  };
  // Usage flags are compared for equality, so a flag too many fails as well as one missing. Depth
  // is only ever attached, and the scratch texture only copied from and to.
  for (const Expected& e :
       {Expected{p.colour, "vram picture", qel_gfx::TextureFormat::Rgba8Unorm, drawn},
        Expected{p.aux, "vram picture aux", qel_gfx::TextureFormat::Rgba8Unorm, drawn},
        Expected{p.depth, "vram picture depth", qel_gfx::TextureFormat::Depth32Float,
                 usage::kRenderAttachment},
        Expected{p.scratch, "vram copy scratch", qel_gfx::TextureFormat::Rgba8Unorm,
                 usage::kCopySrc | usage::kCopyDst}}) {
    SCOPED_TRACE(e.label);
    EXPECT_EQ(e.texture.label(), e.label);
    EXPECT_EQ(e.texture.size().width, 3072u);
    EXPECT_EQ(e.texture.size().height, 1536u);
    EXPECT_EQ(e.texture.format(), e.format);
    EXPECT_EQ(e.texture.usage(), e.usage);
  }
}

TEST_F(RasterPass, MaterializeWaitsForPrimingThenDrawsTheNativeCopyOnce) {
  TraceRenderer& r = renderer(1);
  r.native_vram = pattern();
  r.dirty_bands = kAll;
  materialize(r);
  // Until it is primed the renderer makes no pictures and must leave the dirty bits set; clearing
  // them here would lose the bands that the first real pass has to take up.
  EXPECT_FALSE(r.pictures);
  EXPECT_EQ(r.dirty_bands, kAll);

  r.primed = true;
  materialize(r);
  ASSERT_TRUE(r.pictures);
  EXPECT_EQ(r.dirty_bands, 0u);
  // The dirty bands have been taken into the snapshot, which now equals the native copy word for
  // word.
  EXPECT_EQ(r.snapshot->to_vec(), r.native_vram);
  EXPECT_TRUE(qel_render_testkit::same_picture("native_copy", read(r.pictures->colour),
                                               expected_over(r.native_vram, {0, 0, 1024, 512}, 1)));
  // Made pictures are drawn into, not started again: a native copy changed meanwhile stays
  // out of them.
  put(r.native_vram, {0, 0, 64, 64}, 0x7FFF);
  // The bands are marked dirty again, so the change is announced; the picture must still show the
  // old pattern, because it exists already and only frames alter it.
  r.dirty_bands = kAll;
  materialize(r);
  EXPECT_TRUE(qel_render_testkit::same_picture("native_copy_kept", read(r.pictures->colour),
                                               expected_over(pattern(), {0, 0, 1024, 512}, 1)));
}

// Fresh pictures start from the VRAM the first retained frame found; pictures already made
// take frames as they come. Their regions join the pending ones once each.
TEST_F(RasterPass, MaterializeDrawsEveryRetainedFrameOldestFirst) {
  TraceRenderer& r = renderer(1);
  r.primed = true;
  std::vector<std::uint16_t> words = pattern();
  RawFrame first;
  first.before = first.after = snapshot_of(words);
  first.capture = r.capture;
  // Fill colours are 24-bit with red in the low byte, and each channel keeps its top five bits:
  // 0x0000F8 has red 0xF8 >> 3 = 31, which is the word 0x001F expected below.
  first.ops = {qel_gpu::trace::Fill{{16, 16, 32, 8}, 0x0000F8}};
  // One region is empty and one is given twice. The second frame repeats it again, and it must
  // still be pending only once.
  first.regions = {{16, 16, 32, 8}, {0, 0, 0, 4}, {16, 16, 32, 8}};
  RawFrame second = first;
  // This snapshot disagrees with the first everywhere. If pictures were started from it, or
  // started again for the second frame, 0x1234 would show outside the drawn rectangles.
  second.before = second.after = snapshot_of(std::vector<std::uint16_t>(kVramWords, 0x1234));
  second.ops = {upload({40, 20, 16, 8}, 0x83E0)};
  second.regions = {{16, 16, 32, 8}, {40, 20, 16, 8}};
  r.raw_frames = {first, second};
  materialize(r);
  EXPECT_TRUE(r.raw_frames.empty());
  EXPECT_EQ(r.pending_regions, (std::vector<VramRect>{{16, 16, 32, 8}, {40, 20, 16, 8}}));
  put(words, {16, 16, 32, 8}, 0x001F);
  // The upload overlaps the fill in columns 40 to 47 of rows 20 to 23. Putting it second makes the
  // upload win there, so drawing the frames in the wrong order fails the comparison.
  put(words, {40, 20, 16, 8}, 0x83E0);
  EXPECT_TRUE(qel_render_testkit::same_picture("retained_frames", read(r.pictures->colour),
                                               expected_over(words, {0, 0, 1024, 512}, 1)));
}

// Frames drawn in one submission need buffers of their own; without the retain flag each is
// submitted apart and the streams serve.
TEST_F(RasterPass, FramesKeepTheirBuffersOrTheirOwnSubmissions) {
  for (const bool retain : {false, true}) {
    SCOPED_TRACE(retain ? "retained" : "submitted apart");
    TraceRenderer& r = renderer(1);
    // Both rounds share one renderer. Without the reset, the second would draw over the first's
    // picture and not start from its own zeroed snapshot.
    r.pictures.reset();
    r.primed = true;
    r.retain = retain;
    const std::vector<std::uint16_t> words(kVramWords, 0);
    RawFrame one;
    one.before = one.after = snapshot_of(words);
    one.capture = r.capture;
    // Words of their own each time, so that neither leaves the native texture as the other wants
    // it.
    const std::uint16_t loaded = retain ? 0x7C00 : 0x03FF, small = retain ? 0x001F : 0x7FE0;
    one.ops = {qel_gpu::trace::Fill{{0, 0, 16, 16}, 0x0000F8}, upload({32, 0, 8, 8}, loaded)};
    RawFrame two = one;
    // The two frames differ in the number of fills, their colours and the size of the upload, so a
    // frame drawn from the other's buffers cannot give the expected picture.
    two.ops = {qel_gpu::trace::Fill{{64, 0, 32, 4}, 0x00F800},
               qel_gpu::trace::Fill{{0, 32, 4, 4}, 0xF80000}, upload({96, 0, 4, 4}, small)};
    r.raw_frames = {one, two};
    materialize(r);
    std::vector<std::uint16_t> expected = words;
    put(expected, {0, 0, 16, 16}, 0x001F);
    put(expected, {32, 0, 8, 8}, loaded);
    put(expected, {64, 0, 32, 4}, 0x03E0);
    put(expected, {0, 32, 4, 4}, 0x7C00);
    put(expected, {96, 0, 4, 4}, small);
    EXPECT_TRUE(qel_render_testkit::same_picture(retain ? "retained_buffers" : "own_submissions",
                                                 read(r.pictures->colour),
                                                 expected_over(expected, {0, 0, 1024, 512}, 1)));
  }
}

TEST_F(RasterPass, UploadsOfAnyWidthShowTheirWords) {
  TraceRenderer& r = renderer(1);
  r.primed = true;
  std::vector<std::uint16_t> words(kVramWords, 0);
  // Neighbouring words differ, so a row read from a wrong offset shows. The largest value is 599 *
  // 37 + 1 = 22163 + 1 = 22164, below 0x8000, so bit 15 comes only from the mask on every fifth
  // word: k = 5 gives 186 | 0x8000 = 0x80BA.
  const auto row_words = [](std::uint32_t w, std::uint32_t h) {
    auto out = std::make_shared<std::vector<std::uint16_t>>();
    for (std::uint32_t k = 0; k < w * h; k++)
      out->push_back(static_cast<std::uint16_t>((k * 37 + 1) | (k % 5 == 0 ? 0x8000 : 0)));
    return out;
  };
  RawFrame frame;
  frame.before = frame.after = snapshot_of(words);
  frame.capture = r.capture;
  // Rows of 400, 256 and 2 bytes: only the middle one is a multiple of 256. The last load also has
  // an odd number of words, five, and the first starts at an odd column.
  for (const VramRect rect :
       {VramRect{3, 10, 200, 3}, VramRect{500, 40, 128, 2}, VramRect{700, 60, 1, 5}}) {
    const auto pixels = row_words(rect.w, rect.h);
    frame.ops.emplace_back(qel_gpu::trace::Write{pixels, rect, true});
    for (std::uint32_t k = 0; k < pixels->size(); k++)
      words[(rect.y + k / rect.w) * 1024 + rect.x + k % rect.w] = (*pixels)[k];
  }
  r.raw_frames = {frame};
  materialize(r);
  EXPECT_TRUE(qel_render_testkit::same_picture("uploads", read(r.pictures->colour),
                                               expected_over(words, {0, 0, 1024, 512}, 1)));
}

// Into a target of (64, 32, 64, 32) at scale 2: its before-snapshot first, then what overlaps
// the area. No copy is drawn, and a load outside the area and outside what the frame samples
// is left out, so the sprite that reads there sees what the snapshot held.
TEST_F(RasterPass, AFrameDrawnIntoATargetTakesOnlyWhatItNeeds) {
  constexpr std::uint32_t kScale = 2;
  constexpr VramRect kArea{64, 32, 64, 32};
  TraceRenderer& r = renderer(kScale);
  const std::vector<std::uint16_t> before = pattern();
  RawFrame frame;
  frame.before = frame.after = snapshot_of(before);
  frame.capture = r.capture;
  // The copy and the write marked false both land on (100, 40), inside the area, yet the expected
  // picture keeps the snapshot there. The 0xF8F800 fill has green and blue at 31, which is the
  // word 0x7FE0.
  frame.ops = {
      qel_gpu::trace::Copy{64, 32, 100, 40, 16, 8},
      qel_gpu::trace::Write{std::make_shared<const std::vector<std::uint16_t>>(16 * 8, 0x7FFF),
                            {100, 40, 16, 8},
                            false},
      upload({600, 8, 16, 8}, 0x03E0),
      qel_gpu::trace::Fill{{64, 32, 16, 8}, 0xF8F800},
      sprite(70, 48, 16, 8, 9, 24, 8),  // page (576, 0): texels (600, 8) on
      upload({120, 56, 8, 8}, 0xFC00),
      qel_gpu::trace::Fill{{0, 0, 32, 32}, 0x0000F8}};
  RawTarget t = target(kArea, kScale);
  // Asks for the whole area to be drawn from the before-snapshot first; the frame's own ops then
  // go over it.
  t.pictures = {kArea};
  // The bounds are inclusive and in the order left, right, top, bottom. A band is taken at its
  // full width, so noting columns 512 to 519 also brings in the snapshot's words at column 600
  // that the sprite reads.
  t.sampled.note(512, 519, 8, 15);  // band 1, but not the load at (600, 8)
  raster(r, frame, t);

  std::vector<std::uint16_t> expected = before;
  put(expected, {64, 32, 16, 8}, 0x7FE0);
  // The sprite's texels are taken from before and not from expected, since the 0x03E0 load at
  // (600, 8) must not have reached the native texture.
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++)
      expected[(48 + y) * 1024 + 70 + x] = before[(8 + y) * 1024 + 600 + x];
  put(expected, {120, 56, 8, 8}, 0xFC00);
  EXPECT_TRUE(qel_render_testkit::same_picture("raw_target", read(t.colour),
                                               expected_over(expected, kArea, kScale)));
}

// A band whose block "native vram" already holds from an earlier target is not written again:
// the texture is overwritten behind the cache's back to show it. A write the frame draws
// empties the bands it covers.
TEST_F(RasterPass, TheBandCacheWritesABandOnceUntilAWriteCoversIt) {
  TraceRenderer& r = renderer(1);
  std::vector<std::uint16_t> words(kVramWords, 0);
  put(words, {512, 320, 16, 8}, 0x001F);
  const auto held = snapshot_of(words);
  // The same words in another block of band 40.
  auto copied = std::make_shared<VramSnapshot>(*held);
  // Changing one word of band 40 and then putting it back goes through two updates, so the band
  // ends in a new block with the old contents. This tells a cache that compares blocks from one
  // that compares words.
  std::vector<std::uint16_t> other = words;
  other[40 * kBandWords] = 1;
  std::uint64_t dirty = 1ull << 40;
  (void)VramSnapshot::update(copied, dirty,
                             std::span<const std::uint16_t, kVramWords>(other.data(), kVramWords));
  dirty = 1ull << 40;
  const std::shared_ptr<const VramSnapshot> again = VramSnapshot::update(
      copied, dirty, std::span<const std::uint16_t, kVramWords>(words.data(), kVramWords));
  ASSERT_NE(again->bands()[40], held->bands()[40]);

  // Draws the given ops and then a sprite that reads band 40, and returns one pixel of it: (4, 4)
  // shows texel (516, 324). The target is new on each call, so only the renderer's native texture
  // and its cache carry over from step to step.
  const auto drawn_by = [&](const std::shared_ptr<const VramSnapshot>& before,
                            std::vector<TraceOp> more) {
    RawFrame frame;
    frame.before = frame.after = before;
    frame.capture = r.capture;
    frame.ops = std::move(more);
    frame.ops.emplace_back(sprite(0, 0, 16, 8, 8 | 1 << 4, 0, 64));  // texels (512, 320) on
    RawTarget t = target({0, 0, 32, 16}, 1);
    t.sampled.note(512, 527, 320, 327);
    raster(r, frame, t);
    return read(t.colour).at(4, 4);
  };
  const std::vector<std::uint16_t> green(1024 * 8, 0x03E0);
  // Writes green over the 8 rows of band 40 directly through the queue, so the cache still
  // believes that the band holds what it last wrote.
  const auto overwrite = [&] {
    queue().write_texture(r.native_vram_texture, qel_gfx::Origin{0, 320, 0},
                          {reinterpret_cast<const std::uint8_t*>(green.data()), green.size() * 2},
                          2048, {1024, 8, 1});
  };
  struct Step {
    const char* name;
    std::shared_ptr<const VramSnapshot> before;
    std::vector<TraceOp> ops;
    bool overwritten_first;
    std::uint16_t seen;
  };
  // The steps depend on their order. Green in the second proves that nothing was written; red in
  // the third proves that a new block is, even with equal words. The fourth leaves 0x7C00 in the
  // texture and empties the band's entry, so the fifth must write the same block again or it would
  // still see 0x7C00.
  const Step steps[] = {
      {"first_use_writes_the_band", held, {}, false, 0x001F},
      {"the_same_block_is_not_written_again", held, {}, true, 0x03E0},
      {"another_block_is_written", again, {}, true, 0x001F},
      {"a_drawn_write_over_the_band", again, {upload({512, 320, 16, 8}, 0x7C00)}, false, 0x7C00},
      {"is_written_again_after_it", again, {}, false, 0x001F},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.overwritten_first) overwrite();
    EXPECT_EQ(drawn_by(s.before, s.ops), shown(s.seen));
  }
}

// A frame that samples its own capture binds that capture's picture, not the current one's.
TEST_F(RasterPass, AFrameSamplesTheCaptureItWasTakenWith) {
  TraceRenderer& r = renderer(1);
  r.primed = true;
  std::vector<std::uint16_t> words(kVramWords, 0);
  // Red lies in native VRAM under the capture's rectangle. A sprite that read VRAM and not the
  // capture would come out red where green is expected.
  put(words, {0, 256, 64, 64}, 0x001F);
  Capture capture = Capture::create(device(), 64, 64);
  capture.rect = VramRect{0, 256, 64, 64};
  // The serial differs from that of the renderer's current capture, so the two can be told apart.
  capture.serial = r.capture.serial + 1;
  const std::vector<std::uint8_t> green = [] {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 64 * 64; i++) bytes.insert(bytes.end(), {0, 255, 0, 255});
    return bytes;
  }();
  queue().write_texture(capture.picture->texture, 0, green, 64 * 4, {64, 64, 1});
  RawFrame frame;
  frame.before = frame.after = snapshot_of(words);
  frame.capture = capture;
  frame.ops = {sprite(200, 100, 16, 8, 1 << 4, 0, 0)};  // texels (0, 256) on
  r.raw_frames = {frame};
  materialize(r);
  const Picture got = read(r.pictures->colour);
  // Two opposite corners and the middle of the sprite. Sampled green arrives with alpha 0 although
  // the capture's texels hold 255.
  for (const auto& [x, y] : {std::pair{200u, 100u}, {215u, 107u}, {208u, 104u}})
    EXPECT_EQ(got.at(x, y), (Pixel{0, 255, 0, 0}));
  // Column 216 is the first past the sprite, 200 + 16, and keeps the empty snapshot.
  EXPECT_EQ(got.at(216, 100), shown(0));
}

// A held frame places its capture's picture, less its sides, over the capture's rectangle when
// the capture is at the renderer's scale and fits the VRAM picture.
TEST_F(RasterPass, AHeldFramePlacesItsCapture) {
  struct Case {
    const char* name;
    VramRect rect;
    std::uint32_t side, scale;
    bool held, placed;
  };
  // Each case but the first changes one thing. The fourth would end at column 1016 + 16 = 1032,
  // past the picture's 1024, and must be left out whole, not cut off at the edge.
  const Case cases[] = {
      {"placed", {100, 50, 16, 8}, 0, 1, true, true},
      {"less_its_sides", {100, 50, 16, 8}, 2, 1, true, true},
      {"at_another_scale", {100, 50, 16, 8}, 0, 2, true, false},
      {"past_the_right_edge", {1016, 50, 16, 8}, 0, 1, true, false},
      {"not_held", {100, 50, 16, 8}, 0, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer(1);
    r.pictures.reset();
    r.primed = true;
    // The texture carries the sides on both its left and right, while the rectangle does not count
    // them: 16 + 2 * 2 = 20 columns for the second case.
    const std::uint32_t width = c.rect.w + 2 * c.side;
    Capture capture = Capture::create(device(), width, c.rect.h);
    capture.rect = c.rect;
    capture.side = c.side;
    capture.scale = c.scale;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < c.rect.h; y++)
      for (std::uint32_t x = 0; x < width; x++) {
        // Side columns are red 255, a value that the inner ones cannot reach (at most 8 * 17 =
        // 136), so a side that slips into the picture is seen. Inner columns step by 8, which also
        // shows a shift by one.
        const bool side = x < c.side || x >= width - c.side;
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(side ? 255 : 8 * x), 0, 255, 255});
      }
    queue().write_texture(capture.picture->texture, 0, bytes, width * 4, {width, c.rect.h, 1});
    RawFrame frame;
    frame.before = frame.after = snapshot_of(std::vector<std::uint16_t>(kVramWords, 0));
    frame.capture = capture;
    frame.held = c.held;
    r.raw_frames = {frame};
    materialize(r);
    const Picture got = read(r.pictures->colour);
    // The snapshot is all zero words, so a capture that is not placed leaves a picture of zero
    // bytes, alpha included.
    Picture expected{1024, 512, std::vector<std::uint8_t>(1024 * 512 * 4, 0)};
    if (c.placed)
      for (std::uint32_t y = 0; y < c.rect.h; y++)
        for (std::uint32_t x = 0; x < c.rect.w; x++)
          expected.set(c.rect.x + x, c.rect.y + y,
                       {static_cast<std::uint8_t>(8 * (x + c.side)), 0, 255, 255});
    // A placed column x shows texture column x + side: with side 2, the leftmost pixel has red 8 *
    // 2 = 16. Alpha stays 255 here, unlike in a sampled sprite.
    EXPECT_TRUE(qel_render_testkit::same_picture(std::string("placed_") + c.name, got, expected));
  }
}

// Drawing that writes depth is noted until the pictures are made again.
TEST_F(RasterPass, DepthOrderedDrawsAreNoted) {
  TraceRenderer& r = renderer(1);
  RenderOptions ordered;
  // Without painter ordering the scene triangle is ordered by depth, which is what makes its
  // drawing write depth.
  ordered.fidelity.painter_ordering = false;
  const qel_render_testkit::ViewCorner corners[] = {
      {{-10, -10, 100}}, {{10, -10, 100}}, {{0, 10, 100}}};
  const auto scene = qel_render_testkit::scene_primitive(Shape::Triangle, corners, {},
                                                         qel_gpu::trace::Class::kScene);
  for (const auto& [options, depth] : {std::pair{RenderOptions{}, false}, {ordered, true}}) {
    r.pictures.reset();
    r.primed = true;
    RawFrame frame;
    frame.before = frame.after = snapshot_of(std::vector<std::uint16_t>(kVramWords, 0));
    frame.capture = r.capture;
    frame.options = options;
    frame.ops = {scene};
    // The flag is set before both rounds. The first expects false, so making the pictures must
    // clear it; the second expects true, so the draw that follows must set it again.
    r.depth_drawn = true;
    r.raw_frames = {frame};
    materialize(r);
    EXPECT_EQ(r.depth_drawn, depth);
  }
}

}  // namespace
}  // namespace qel_render::enhanced
