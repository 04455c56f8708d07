// The digests of what a frame draws: the same frame taken again (its own identity and timeline
// marker, its pixels and facings in buffers of their own, its placements numbered on) digests
// the same, console frame by console frame however many one trace holds, area by area; a change
// of any drawing record makes its area's digest differ, a change of the display, the scene, the
// backdrop's depth or the zoom the shown one, and records that draw nothing neither. A
// repeated frame is passed on without its drawing.

#include "qel_render/enhanced/view/digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::view {
namespace {

namespace trace = qel_gpu::trace;
using qel_render_testkit::Look;
using qel_render_testkit::Projection;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;
using qel_render_testkit::ViewCorner;

struct Frame {
  trace::Trace trace;
  std::optional<qel_gpu::DisplayInfo> display;
  std::string scene;
};

// A frame of every kind of record, built anew each time (fresh pixel buffers and facings), its
// identity numbered from `id` and its timeline at `frame`.
Frame frame(std::uint64_t id = 1, std::uint64_t timeline = 100) {
  TraceBuilder b(id);
  const ScreenCorner square[] = {{10, 10, 0xFF0000}, {40, 10}, {10, 40}, {40, 40}};
  Look textured;
  textured.textured = true;
  textured.clut = 0x7800;
  trace::Primitive sprite = qel_render_testkit::interface_primitive(Shape::Quad, square, textured);
  auto facing = std::make_shared<trace::SpriteFacing>();
  facing->parts.push_back({});
  facing->textures.emplace_back(trace::VramRect{640, 0, 4, 1},
                                std::make_shared<std::vector<std::uint16_t>>(4, 0x1234));
  sprite.facing = facing;
  const ViewCorner near[] = {{{-10, 0, 100}}, {{10, 0, 100}}, {{0, 10, 120}}};
  trace::Primitive placed = qel_render_testkit::scene_primitive(Shape::Triangle, near, Projection{},
                                                                trace::Class::kScene);
  placed.source = 3;
  trace::Camera camera;
  camera.translation = {1, 2, 3};
  b.history(std::nullopt, timeline, false)
      .fill({0, 0, 320, 240}, 0x203040)
      .upload({640, 0, 4, 1}, {1, 2, 3, 4})
      .primitive(sprite)
      .primitive(placed)
      .copy({0, 0, 0, 240, 16, 16}, std::vector<std::uint16_t>(256, 7))
      .camera(camera)
      .placement({3, 0x80100000, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 6, 7}})
      .vblank();
  qel_gpu::DisplayInfo display;
  display.width = 320;
  display.height = 240;
  display.enabled = true;
  return {b.end(std::uint16_t{500}, std::uint16_t{100}), display, "field:3"};
}

// Each console frame's areas' digests, frame after frame.
std::vector<std::vector<std::uint64_t>> drawn(const Frame& f) {
  std::vector<std::vector<std::uint64_t>> frames;
  for (const std::vector<AreaDrawing>& areas : frame_drawings(f.trace)) {
    frames.emplace_back();
    for (const AreaDrawing& a : areas) frames.back().push_back(a.digest);
  }
  return frames;
}
std::uint64_t shown(const Frame& f) {
  return shown_digest(f.trace.backdrop_depth, f.trace.zoom, f.display, f.scene);
}

template <class Record>
Record& first(Frame& f) {
  for (trace::TraceOp& op : f.trace.ops)
    if (auto* r = std::get_if<Record>(&op)) return *r;
  throw std::logic_error("no such record");
}

// The placements of a frame taken later, and the primitives' links to them, numbered on.
Frame numbered_on(std::uint32_t by) {
  Frame f = frame();
  for (trace::TraceOp& op : f.trace.ops) {
    if (auto* p = std::get_if<trace::Placement>(&op)) p->number += by;
    if (auto* p = std::get_if<trace::Primitive>(&op); p && p->source != 0) p->source += by;
  }
  return f;
}

TEST(FrameDigest, TheSameDrawingTakenAgainDigestsTheSame) {
  const Frame once = frame();
  ASSERT_EQ(drawn(once).size(), 1u) << "the identity alone makes no console frame";
  // The buffer (fill, sprite, scene and copy) and the upload beside it.
  EXPECT_EQ(drawn(once)[0].size(), 2u);
  for (const Frame& again : {frame(), frame(7, 100), frame(1, 101), numbered_on(10)}) {
    EXPECT_EQ(drawn(again), drawn(once));
    EXPECT_EQ(shown(again), shown(once));
  }
}

// Console frames taken one trace each or together in one give the same digests, in order.
TEST(FrameDigest, EachConsoleFrameHasItsOwnDigestHoweverTheyAreTaken) {
  Frame first_frame = frame(1, 100), second = frame(2, 101);
  first<trace::Fill>(second).colour = 0x102030;
  Frame both = frame(3, 102);
  both.trace.ops = first_frame.trace.ops;
  both.trace.ops.insert(both.trace.ops.end(), second.trace.ops.begin(), second.trace.ops.end());
  ASSERT_NE(drawn(first_frame), drawn(second));
  EXPECT_EQ(drawn(both), (std::vector{drawn(first_frame)[0], drawn(second)[0]}));
}

// A repeated frame goes on without what draws: its frame marks, timeline and scene records are
// kept in order.
TEST(FrameDigest, ARepeatedFrameKeepsAllButItsDrawing) {
  Frame f = frame(4, 200);
  drop_drawing(f.trace);
  std::vector<std::size_t> kinds;
  for (const trace::TraceOp& op : f.trace.ops) kinds.push_back(op.index());
  const auto kind = [](trace::TraceOp op) { return op.index(); };
  EXPECT_EQ(kinds, (std::vector<std::size_t>{kind(trace::History{}), kind(trace::Camera{}),
                                             kind(trace::Placement{}), kind(trace::VBlank{}),
                                             kind(trace::Identity{})}));
  EXPECT_EQ(std::get<trace::Identity>(f.trace.ops.back()).id, 4u);
}

TEST(FrameDigest, AnyChangeToWhatIsDrawnOrShownMakesItDiffer) {
  enum class Changes { Drawing, Showing, Nothing };
  struct Case {
    const char* name;
    std::function<void(Frame&)> change;
    Changes changes;
  };
  const auto display = [](auto set) { return [set](Frame& f) { set(*f.display); }; };
  const Case cases[] = {
      {"a vertex moves", [](Frame& f) { first<trace::Primitive>(f).vertices[1].x += 1; },
       Changes::Drawing},
      {"a precise position's sign",
       [](Frame& f) { first<trace::Primitive>(f).vertices[0].position[0] *= -1; },
       Changes::Drawing},
      {"a vertex colour", [](Frame& f) { first<trace::Primitive>(f).vertices[2].colour ^= 1; },
       Changes::Drawing},
      {"blending", [](Frame& f) { first<trace::Primitive>(f).semi = true; }, Changes::Drawing},
      {"a palette", [](Frame& f) { first<trace::Primitive>(f).clut += 1; }, Changes::Drawing},
      {"a facing's texel",
       [](Frame& f) {
         auto facing = std::make_shared<trace::SpriteFacing>(*first<trace::Primitive>(f).facing);
         facing->textures[0].second = std::make_shared<std::vector<std::uint16_t>>(
             std::vector<std::uint16_t>{0x1234, 0x1234, 0x1235, 0x1234});
         first<trace::Primitive>(f).facing = facing;
       },
       Changes::Drawing},
      {"no facing", [](Frame& f) { first<trace::Primitive>(f).facing.reset(); }, Changes::Drawing},
      {"the placement a primitive follows",
       [](Frame& f) {
         for (trace::TraceOp& op : f.trace.ops)
           if (auto* p = std::get_if<trace::Primitive>(&op); p && p->source != 0) p->source += 1;
       },
       Changes::Drawing},
      {"a fill's colour", [](Frame& f) { first<trace::Fill>(f).colour += 1; }, Changes::Drawing},
      {"a fill's place", [](Frame& f) { first<trace::Fill>(f).rect.x = 16; }, Changes::Drawing},
      {"an uploaded word",
       [](Frame& f) {
         first<trace::Write>(f).pixels =
             std::make_shared<std::vector<std::uint16_t>>(std::vector<std::uint16_t>{1, 2, 3, 5});
       },
       Changes::Drawing},
      {"a copy's source", [](Frame& f) { first<trace::Copy>(f).source_y = 8; }, Changes::Drawing},
      {"a record more",
       [](Frame& f) {
         f.trace.ops.insert(f.trace.ops.begin() + 2, trace::Fill{{0, 0, 8, 8}, 1});
       },
       Changes::Drawing},
      {"two records of one area swapped",
       [](Frame& f) { std::swap(f.trace.ops[1], f.trace.ops[3]); }, Changes::Drawing},
      {"the backdrop's depth", [](Frame& f) { f.trace.backdrop_depth = 501; }, Changes::Showing},
      {"the zoom", [](Frame& f) { f.trace.zoom.reset(); }, Changes::Showing},
      {"the display's left edge", display([](auto& d) { d.x = 320; }), Changes::Showing},
      {"the display's top edge", display([](auto& d) { d.y = 240; }), Changes::Showing},
      {"the display's width", display([](auto& d) { d.width = 256; }), Changes::Showing},
      {"the display's height", display([](auto& d) { d.height = 224; }), Changes::Showing},
      {"the display's nominal width", display([](auto& d) { d.nominal_width = 368; }),
       Changes::Showing},
      {"24-bit colour", display([](auto& d) { d.depth24 = true; }), Changes::Showing},
      {"interlacing", display([](auto& d) { d.interlaced = true; }), Changes::Showing},
      {"the PAL timing", display([](auto& d) { d.pal = true; }), Changes::Showing},
      {"the display off", display([](auto& d) { d.enabled = false; }), Changes::Showing},
      {"no display", [](Frame& f) { f.display.reset(); }, Changes::Showing},
      {"the scene", [](Frame& f) { f.scene = "field:4"; }, Changes::Showing},
      // Records that draw nothing: the scene's camera and placements, and the device's copy of
      // what a copy wrote, which memory holds already.
      {"the camera", [](Frame& f) { first<trace::Camera>(f).translation[2] = 4; },
       Changes::Nothing},
      {"a placement", [](Frame& f) { first<trace::Placement>(f).translation[0] = 6; },
       Changes::Nothing},
      {"the words a copy wrote",
       [](Frame& f) {
         for (trace::TraceOp& op : f.trace.ops)
           if (auto* w = std::get_if<trace::Write>(&op); w && !w->upload)
             w->pixels = std::make_shared<std::vector<std::uint16_t>>(256, 8);
       },
       Changes::Nothing},
  };
  const Frame base = frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame changed = frame();
    c.change(changed);
    EXPECT_EQ(drawn(changed) != drawn(base), c.changes == Changes::Drawing);
    EXPECT_EQ(shown(changed) != shown(base), c.changes == Changes::Showing);
  }
}

}  // namespace
}  // namespace qel_render::enhanced::view
