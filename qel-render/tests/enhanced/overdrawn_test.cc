// The drawing retained frames leave out of the VRAM picture: what later fills draw over where
// nothing later reads, and pictures drawn so equal the ones every frame drawn as it came makes.

#include <gtest/gtest.h>

#include <deque>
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

using qel_gpu::trace::Copy;
using qel_gpu::trace::Fill;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VBlank;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Look;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using Ops = std::vector<TraceOp>;
using Ranges = std::vector<OpRange>;

// The two buffers have the same size and lie 256 rows apart (rows 0 to 47 and 256 to 303), so a
// fill of one never covers the other.
constexpr VramRect kFront{0, 0, 64, 48}, kBack{0, 256, 64, 48};

// Colours carry red in the low byte, so the default fill is red and the default quad below green;
// a quad dropped by mistake shows up against its fill.
TraceOp fill(VramRect r, std::uint32_t colour = 0x0000F8) { return Fill{r, colour}; }

// An interface quad over the rectangle.
TraceOp quad(VramRect r, std::uint32_t colour = 0x00F800) {
  // The far corners lie at x + w and y + h: for {8, 8, 16, 16} they run from 8 to 24. They are
  // listed row by row, the order in which a quad's two triangles share the middle pair.
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  const ScreenCorner corners[] = {
      {x, y, colour}, {x + w, y, colour}, {x, y + h, colour}, {x + w, y + h, colour}};
  return qel_render_testkit::interface_primitive(Shape::Quad, corners);
}

// A raw 15-bit sprite at (x, y), 16 x 16, reading the page at `page` (x / 64) from (u, v).
TraceOp sprite(int x, int y, std::uint32_t page, int u, int v) {
  Look look;
  look.textured = look.raw = true;
  // Bits 7 and 8 hold the colour depth, and 2 selects direct 15-bit texels, so no lookup table is
  // read. Page 4 starts at column 256, well to the right of both buffers.
  look.draw_mode = page | 2 << 7;
  const ScreenCorner corners[] = {
      {x, y, 0x808080, static_cast<std::int16_t>(u), static_cast<std::int16_t>(v)},
      {x + 16, y + 16, 0x808080, static_cast<std::int16_t>(u + 16),
       static_cast<std::int16_t>(v + 16)}};
  return qel_render_testkit::interface_primitive(Shape::Rectangle, corners, look);
}

// Only the source rectangle carries a size; x and y are the top left corner of the destination.
TraceOp copy(VramRect from, std::uint16_t x, std::uint16_t y) {
  return Copy{from.x, from.y, x, y, from.w, from.h};
}

// Sets just the ops and the held flag and leaves the snapshots, regions and options at their
// defaults, so such frames serve for asking `overdrawn` and are not meant to be drawn.
RawFrame raw(Ops ops, bool held = false) {
  RawFrame f;
  f.ops = std::move(ops);
  f.held = held;
  return f;
}

// Which ops of each frame later fills draw over, unread.
TEST(Overdrawn, LeavesOutWhatLaterFillsDrawOverUnread) {
  struct Case {
    const char* name;
    std::deque<RawFrame> frames;
    std::vector<Ranges> left_out;
  };
  // Expected ranges are half open and listed per frame: {0, 2} leaves out ops 0 and 1, and an
  // empty list keeps the whole frame. In the texture case the sprite reads (8, 8) to (24, 24),
  // just where the quad was drawn, so both quad and fill stay. The copy reads only (0, 0) to (4,
  // 4): the fill beneath must stay, but the quad at (32, 24) can go, giving {1, 2}.
  const std::vector<Case> cases = {
      {"a console frame drawn again",
       {raw({fill(kFront), quad({8, 8, 16, 16}), VBlank{}, fill(kFront), quad(kFront)})},
       {{{0, 2}}}},
      {"across frames",
       {raw({fill(kFront), quad({8, 8, 16, 16})}), raw({VBlank{}, fill(kFront)})},
       {{{0, 2}}, {}}},
      {"the displayed buffer stays",
       {raw({fill(kFront), quad(kFront), VBlank{}, fill(kBack), quad(kBack)})},
       {{}}},
      {"what sticks out stays",
       {raw({fill(kFront), quad({32, 32, 64, 64}), VBlank{}, fill(kFront)})},
       {{{0, 1}}}},
      {"a later texture read keeps it",
       {raw({fill(kFront), quad({8, 8, 16, 16}), VBlank{}, sprite(0, 256, 0, 8, 8), fill(kFront)})},
       {{}}},
      {"a texture read elsewhere does not",
       {raw({fill(kFront), quad({8, 8, 16, 16}), VBlank{}, sprite(0, 256, 4, 8, 8), fill(kFront)})},
       {{{0, 2}}}},
      {"a later copy keeps what it reads",
       {raw({fill(kFront), quad({32, 24, 16, 16}), VBlank{}, copy({0, 0, 4, 4}, 512, 0),
             fill(kFront)})},
       {{{1, 2}}}},
      {"a frame that places a capture",
       {raw({fill(kFront), quad(kFront)}, true), raw({fill(kFront)})},
       {{}, {}}},
      {"nothing after", {raw({fill(kFront), quad(kFront)})}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole lists are compared, so a frame with nothing to leave out must still have its own
    // empty entry.
    EXPECT_EQ(overdrawn(c.frames), c.left_out);
  }
}

// Retained frames drawn at once into the picture, the overdrawn drawing left out, give the
// picture of every frame drawn whole into it as it came, colour and aux alike.
class OverdrawnPictures : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    words = qel_render_testkit::vram_pattern();
  }

  // Both snapshots hold the starting VRAM rather than the result of the ops. The two ways of
  // drawing get identical frames, so any difference in their pictures comes from how they were
  // drawn. The fixed-size span needs `words` to hold at least kVramWords entries.
  RawFrame frame(const TraceRenderer& r, Ops ops) const {
    RawFrame f;
    f.capture = r.capture;
    f.before = f.after = qel_render_testkit::snapshot_of(
        std::span<const std::uint16_t, kVramWords>(words.data(), kVramWords));
    f.ops = std::move(ops);
    f.options = r.options;
    return f;
  }

  // The pictures once the frames are drawn: retained and drawn together, or each drawn whole
  // as it comes.
  std::pair<qel_render_testkit::Picture, qel_render_testkit::Picture> drawn(
      const std::vector<Ops>& frames, bool together) {
    TraceRenderer r(device(), queue(), 2);
    r.primed = true;
    r.retain = true;
    r.native_vram = words;
    // The native VRAM was just assigned directly, so all 64 band bits are set to mark every part
    // of it as changed.
    r.dirty_bands = ~std::uint64_t{0};
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    // With no frame retained yet, this only makes the pictures from the starting VRAM. It has to
    // come first, as `raster` below draws into them.
    r.materialize(encoder);
    for (const Ops& ops : frames) {
      // Retained frames wait in the queue until the second `materialize`, which sees them all and
      // can leave drawing out. The other branch draws each frame at once, before the next one is
      // known.
      if (together)
        r.raw_frames.push_back(frame(r, ops));
      else
        r.raster(encoder, frame(r, ops), nullptr);
    }
    r.materialize(encoder);
    queue().submit(encoder.finish());
    return {qel_render_testkit::read_picture(gpu(), r.pictures->colour),
            qel_render_testkit::read_picture(gpu(), r.pictures->aux)};
  }

  std::vector<std::uint16_t> words;
};

TEST_F(OverdrawnPictures, EqualTheFramesDrawnOneByOne) {
  struct Case {
    const char* name;
    std::vector<Ops> frames;
    bool left_out;  // whether anything is
  };
  const VramRect inner{8, 8, 24, 16};
  // In the first case the third frame's fill covers the first frame's drawing and the fourth
  // covers the second's. In the other two, something reads the front buffer before it is filled
  // again: the copy takes (0, 0) to (48, 32), which contains `inner`, and the sprite takes (8, 8)
  // to (24, 24) from it. Their results land at column 512, where a wrongly dropped quad would be
  // visible.
  const std::vector<Case> cases = {
      {"double buffered",
       {{fill(kFront, 0x0000F8), quad(inner, 0x00F800), VBlank{}},
        {fill(kBack, 0xF80000), quad({8, 264, 24, 16}), VBlank{}},
        {fill(kFront, 0xF8F800), quad({16, 16, 24, 16}, 0xF800F8), VBlank{}},
        {fill(kBack, 0x00F8F8), VBlank{}}},
       true},
      {"copied before the fill",
       {{fill(kFront, 0x0000F8), quad(inner, 0x00F800), VBlank{}},
        {copy({0, 0, 48, 32}, 512, 64), VBlank{}},
        {fill(kFront, 0xF8F800), VBlank{}}},
       false},
      {"read as a texture before the fill",
       {{fill(kFront, 0x0000F8), quad(inner, 0x00F800), VBlank{}},
        {sprite(512, 128, 0, 8, 8), VBlank{}},
        {fill(kFront, 0xF8F800), VBlank{}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<RawFrame> frames;
    for (const Ops& ops : c.frames) frames.push_back(raw(ops));
    // Asked separately from the drawing, so that equal pictures cannot pass merely because nothing
    // was left out.
    const std::vector<Ranges> left_out = overdrawn(frames);
    EXPECT_EQ(
        std::any_of(left_out.begin(), left_out.end(), [](const Ranges& r) { return !r.empty(); }),
        c.left_out);
    // The second pair, drawn frame by frame, is the reference.
    const auto [colour, aux] = drawn(c.frames, true);
    const auto [colour_each, aux_each] = drawn(c.frames, false);
    EXPECT_TRUE(qel_render_testkit::same_picture(std::string("overdrawn_colour_") + c.name, colour,
                                                 colour_each));
    EXPECT_TRUE(
        qel_render_testkit::same_picture(std::string("overdrawn_aux_") + c.name, aux, aux_each));
  }
}

}  // namespace
}  // namespace qel_render::enhanced
