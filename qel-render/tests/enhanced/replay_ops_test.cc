// The replay's op list: copies settled into their recorded results, the room copies need, the
// overlay split, the interface modes and the replay's end.

#include "qel_render/enhanced/frame/replay_ops.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Copy;
using qel_gpu::trace::Fill;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;
using qel_render_testkit::Shape;

constexpr VramRect kArea{0, 0, 320, 240};
// The scene offset that the builder's scene primitives are drawn at. split_overlay takes a
// primitive for scene only when the offset it is given matches, so the tests must pass this one to
// have 's' count as scene.
constexpr ScreenOffset kOffset{160, 120};

// Builds a write whose word count matches its rectangle. The words are all 7, since these tests
// look at the kind and place of an op and not at its contents.
Write write(VramRect rect, bool upload) {
  return Write{std::make_shared<const std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h, 7),
               rect, upload};
}

Primitive interface() {
  const qel_render_testkit::ScreenCorner c[] = {{10, 10}, {50, 10}, {10, 50}};
  return qel_render_testkit::interface_primitive(Shape::Triangle, c);
}

Primitive scene(bool revealed = false) {
  const qel_render_testkit::ViewCorner c[] = {{{0, 0, 100}}, {{20, 0, 100}}, {{0, 20, 100}}};
  Primitive p = qel_render_testkit::scene_primitive(Shape::Triangle, c, {}, Class::kScene);
  p.revealed = revealed;
  return p;
}

// A letter per op: s scene, r revealed scene, i interface, f fill, c copy, w GPU write,
// u upload over the area, o upload beside it, v vertical blank.
std::string letters(const std::vector<TraceOp>& ops) {
  std::string out;
  for (const TraceOp& op : ops) {
    // The class is looked at before the revealed flag, so a kFlat primitive reads as 'i' whether
    // or not it is revealed.
    if (const auto* p = std::get_if<Primitive>(&op))
      out += p->class_of == Class::kFlat ? 'i' : p->revealed ? 'r' : 's';
    else if (std::holds_alternative<Fill>(op))
      out += 'f';
    else if (std::holds_alternative<Copy>(op))
      out += 'c';
    else if (const auto* w = std::get_if<Write>(&op))
      out += !w->upload ? 'w' : meets(w->rect, kArea) ? 'u' : 'o';
    else if (std::holds_alternative<qel_gpu::trace::VBlank>(op))
      out += 'v';
  }
  return out;
}

// The reverse of letters() for s, r, i, f, c, w, u and o, so an untouched list reads back as the
// text it was made from. Other characters, 'v' among them, add no op.
std::vector<TraceOp> ops_of(const std::string& text) {
  std::vector<TraceOp> ops;
  for (const char c : text) {
    switch (c) {
      case 's':
        ops.emplace_back(scene());
        break;
      case 'r':
        ops.emplace_back(scene(true));
        break;
      case 'i':
        ops.emplace_back(interface());
        break;
      case 'f':
        ops.emplace_back(Fill{{0, 0, 8, 8}, 0});
        break;
      case 'c':
        ops.emplace_back(Copy{600, 0, 0, 300, 16, 16});
        break;
      case 'w':
        ops.emplace_back(write({0, 0, 8, 8}, false));
        break;
      case 'u':
        // Only the pixel (319, 239), the area's last, is shared with kArea: the smallest overlap
        // that still counts as an upload over it.
        ops.emplace_back(write({319, 239, 4, 4}, true));
        break;
      case 'o':
        // Starts at column 320, one past the area's last column, so it touches the edge without
        // meeting it.
        ops.emplace_back(write({320, 0, 4, 4}, true));
        break;
    }
  }
  return ops;
}

TEST(HeldAreas, TakeCapturesAtTheScaleCurrentFirstAndNoneWhileHeld) {
  Capture current;
  current.scale = 2;
  current.rect = VramRect{0, 256, 320, 240};
  current.rect_is_display = true;
  current.extra_areas = {{{640, 0, 320, 240}, false}};
  // Copied before the scale changes, so it brings the same two areas at scale 1. They must be
  // missing from the result at scale 2 and be the only two at scale 1.
  Capture other = current;
  other.scale = 1;
  Capture previous;
  previous.scale = 2;
  previous.rect = VramRect{320, 256, 320, 240};
  const std::vector<Capture> older = {other, previous};
  const std::vector<CaptureArea> want = {
      {{0, 256, 320, 240}, true}, {{640, 0, 320, 240}, false}, {{320, 256, 320, 240}, false}};
  EXPECT_EQ(held_areas(current, older, 2, false), want);
  EXPECT_TRUE(held_areas(current, older, 2, true).empty());
  EXPECT_EQ(held_areas(current, older, 1, false).size(), 2u);
}

// Settling keeps the number of ops: the copy's place is taken by a vertical blank and the GPU
// write after it becomes an upload, so "cw" turns into "vo". The write must directly follow and
// cover exactly the destination; a 16 by 8 write after a 16 by 16 copy settles nothing.
TEST(SettledCopies, BecomeTheirRecordedResultUnlessACaptureOrTheEffectHoldsThem) {
  // The destination lies beside the displayed area: its settled result reads as 'o'.
  const Copy copy{600, 0, 0, 300, 16, 16};
  const VramRect destination{0, 300, 16, 16}, source{600, 0, 16, 16};
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    std::vector<CaptureArea> held;
    // The effect keeps a copy only when it contains the whole destination, rows 300 to 315 here.
    // Height 64 from row 256 reaches row 319 and holds it; height 50 ends at row 305 and does not.
    std::optional<VramRect> effect;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"followed by its result", {copy, write(destination, false)}, {}, {}, "vo"},
      {"followed by another rectangle", {copy, write({0, 300, 16, 8}, false)}, {}, {}, "cw"},
      {"last op", {copy}, {}, {}, "c"},
      // The result holds the words right after the copy; what comes later is drawn after it.
      {"result then overwritten",
       {copy, write(destination, false), write({8, 308, 2, 2}, true)},
       {},
       {},
       "voo"},
      {"written elsewhere later",
       {copy, write(destination, false), write({100, 100, 2, 2}, true)},
       {},
       {},
       "vou"},
      {"held source", {copy, write(destination, false)}, {{source, false}}, {}, "cw"},
      {"held display destination",
       {copy, write(destination, false)},
       {{destination, true}},
       {},
       "cw"},
      {"held destination not a display",
       {copy, write(destination, false)},
       {{destination, false}},
       {},
       "vo"},
      {"effect holds the destination",
       {copy, write(destination, false)},
       {},
       VramRect{0, 256, 64, 64},
       "cw"},
      {"effect holds part of it",
       {copy, write(destination, false)},
       {},
       VramRect{0, 256, 64, 50},
       "vo"},
  };
  // Taken by value because settle_copies rewrites the list in place and the table is const.
  for (Case c : cases) {
    settle_copies(c.ops, c.held, c.effect);
    EXPECT_EQ(letters(c.ops), c.want) << c.name;
  }
}

TEST(CopyNeeds, SizeTheScratchOnlyForCopiesWithinTheEffect) {
  const ReplayFrame frame{kArea, 10, 240, 2};
  const VramRect effect{0, 0, 320, 480};
  const std::vector<TraceOp> within = {Copy{0, 0, 0, 240, 100, 40}, Copy{10, 10, 0, 300, 50, 60}};
  const CopyNeeds a = copy_needs(within, frame, effect);
  // Width and height are each the largest over the copies, here from different ones: 100 columns
  // plus a margin of 10 on both sides, at scale 2, gives 240; 60 rows, doubled, at scale 2, also
  // gives 240.
  EXPECT_EQ(a.width, (100u + 20) * 2);
  EXPECT_EQ(a.height, 2u * 60 * 2);
  EXPECT_FALSE(a.copies_display);
  // Without an effect the same copies need no scratch, and their sources in the displayed area are
  // reported instead.
  const CopyNeeds b = copy_needs(within, frame, std::nullopt);
  EXPECT_EQ(b.width, 0u);
  EXPECT_TRUE(b.copies_display);
  // Both sources sit just outside: column 330 is the first past 320 plus the margin of 10, and row
  // 240 is the first below the area. No margin is added to the rows.
  const std::vector<TraceOp> beside = {Copy{330, 0, 0, 300, 10, 10}, Copy{0, 240, 0, 300, 10, 10}};
  EXPECT_FALSE(copy_needs(beside, frame, std::nullopt).copies_display);
  // The margin widens the displayed columns.
  EXPECT_TRUE(copy_needs(std::vector<TraceOp>{Copy{325, 0, 0, 300, 10, 10}}, frame, std::nullopt)
                  .copies_display);
}

TEST(CopyScratch, GrowsOnlyWhenTooSmallToExactlyTheNeed) {
  using Size = std::optional<std::array<std::uint32_t, 2>>;
  struct Case {
    Size present;
    CopyNeeds needs;
    Size want;
  };
  // A scratch that is too small in one direction is replaced by the need in both, so 100 by 50
  // becomes 80 by 60 and loses width. No size comes back when the present one suffices or when a
  // needed side is 0. The last case is cut to 512 rows at scale 2, which is 1024.
  const Case cases[] = {
      {Size{{100, 50}}, {80, 60}, Size{{80, 60}}}, {Size{{100, 60}}, {80, 60}, Size{}},
      {Size{}, {80, 60}, Size{{80, 60}}},          {Size{}, {0, 60}, Size{}},
      {Size{}, {5000, 3000}, Size{{700, 1024}}},  // cut to the frame's width and VRAM's rows
  };
  for (const Case& c : cases) EXPECT_EQ(scratch_size(c.present, c.needs, 700, 2), c.want);
}

TEST(ScreenReaders, MoveIntoTheInterface) {
  qel_render_testkit::Look look;
  look.textured = true;
  look.raw = true;
  look.draw_mode = 2u << 7;  // 15-bit texels, page (0, 0)
  const qel_render_testkit::ViewCorner c[] = {{{0, 0, 100}, 0x808080, 0, 0},
                                              {{20, 0, 100}, 0x808080, 20, 0},
                                              {{0, 20, 100}, 0x808080, 0, 20}};
  std::vector<TraceOp> ops = {
      qel_render_testkit::scene_primitive(Shape::Triangle, c, {}, Class::kScene, look), scene()};
  reclass_screen_readers(ops, {0, 0, 64, 64}, {});
  EXPECT_EQ(std::get<Primitive>(ops[0]).class_of, Class::kFlat);
  // This one is built without the textured look, so it reads nothing from the screen and stays
  // scene.
  EXPECT_EQ(std::get<Primitive>(ops[1]).class_of, Class::kScene);
  std::get<Primitive>(ops[0]).class_of = Class::kScene;
  // The area now starts at column 500, clear of the texels at 0 to 20, so only the held capture
  // can cause the move. The class was put back first, or the earlier call's result would pass for
  // this one's.
  reclass_screen_readers(ops, {500, 0, 64, 64}, std::vector<CaptureArea>{{{0, 0, 32, 32}, false}});
  EXPECT_EQ(std::get<Primitive>(ops[0]).class_of, Class::kFlat);
}

TEST(OverlaySplit, SetsAsideWhatFollowsTheLastSceneAnchor) {
  struct Case {
    const char* ops;
    // Index of an op that must stay along with those before it: 3 in "sififi" keeps the first four
    // ops. An index at or before the last anchor changes nothing.
    std::optional<std::size_t> effect_end;
    const char* kept;
    const char* overlay;
  };
  // A revealed scene is no anchor: in "rirf" the 'i' between the two moves out, while both
  // revealed primitives stay. With no anchor at all, as in "iiff", the whole list becomes overlay.
  const Case cases[] = {
      {"fisfis", std::nullopt, "fisfis", ""},
      {"sifwi", std::nullopt, "s", "ifwi"},
      {"rirf", std::nullopt, "rr", "if"},
      {"sififi", 3, "sifi", "fi"},
      {"sififi", 0, "s", "ififi"},
      {"iiff", std::nullopt, "", "iiff"},
  };
  for (const Case& c : cases) {
    std::vector<TraceOp> ops = ops_of(c.ops), overlay;
    split_overlay(ops, overlay, kOffset, c.effect_end);
    EXPECT_EQ(letters(ops), c.kept) << c.ops;
    EXPECT_EQ(letters(overlay), c.overlay) << c.ops;
  }
  // A scene primitive drawn off the frame's scene offset is interface.
  std::vector<TraceOp> ops = ops_of("si"), overlay;
  split_overlay(ops, overlay, ScreenOffset{100, 100}, std::nullopt);
  EXPECT_EQ(ops.size(), 0u);
}

TEST(InterfaceModes, RemoveTheirPrimitivesAndFills) {
  struct Case {
    Interface mode;
    const char* kept;
    const char* overlay;
  };
  // Hidden takes out the interface primitives but leaves fills, and empties the overlay including
  // its upload. Only takes out scene primitives and fills. Copies and writes in the main list stay
  // in all three modes.
  const Case cases[] = {
      {Interface::Shown, "sifcwu", "iu"},
      {Interface::Hidden, "sfcwu", ""},
      {Interface::Only, "icwu", "iu"},
  };
  for (const Case& c : cases) {
    std::vector<TraceOp> ops = ops_of("sifcwu"), overlay = ops_of("iu");
    apply_interface(ops, overlay, c.mode, kOffset);
    EXPECT_EQ(letters(ops), c.kept) << int(c.mode);
    EXPECT_EQ(letters(overlay), c.overlay) << int(c.mode);
  }
}

TEST(ReplayEnd, LeavesOutTrailingWritesThatCannotShow) {
  struct Case {
    const char* ops;
    // A count of the ops to replay, one past the last kept, so 0 means that nothing is left.
    std::size_t end;
    const char* trimmed;
  };
  // Trimming runs from the back and stops at the first op that is not a write or is an upload over
  // the area. GPU writes go even though 'w' lies inside the area, but one ahead of a kept op
  // stays, as in "swu".
  const Case cases[] = {
      {"sww", 1, "s"},  {"swo", 1, "s"}, {"swuw", 3, "swu"},
      {"wuo", 2, "wu"}, {"ww", 0, ""},   {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<TraceOp> ops = ops_of(c.ops);
    EXPECT_EQ(replay_end(ops, kArea), c.end) << c.ops;
    // trim_overlay shortens its list in place, so it gets a copy; what remains must be as long as
    // the end that replay_end gave for the same ops.
    std::vector<TraceOp> overlay = ops;
    trim_overlay(overlay, kArea);
    EXPECT_EQ(letters(overlay), c.trimmed) << c.ops;
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame
