// The object pass: entries 0 to 30 in order, the back colour (pulsed for highlighted objects),
// the box-test switch reset after every object, hidden objects left alone, root-only objects
// still running their surfaces, image animations and trails, and every drawn part's transform
// and light matrix in its display mode as a host model over the coprocessor's reference gives.
#include <algorithm>

#include "battle_draw_fixture.h"

namespace battle_draw_test {
namespace battle_draw_pass_test {
namespace {

using DrawPass = BattleDrawTest;

// Two elements share a word and the ninth stands alone, sign-extended, which is the layout of the
// control registers the model drawer's double logs, so the result compares word for word with a
// logged matrix.
std::array<u32, 5> packed(const Rotation& m) {
  return {HostGte::pair(m[0], m[1]), HostGte::pair(m[2], m[3]), HostGte::pair(m[4], m[5]),
          HostGte::pair(m[6], m[7]), static_cast<u32>(static_cast<s32>(m[8]))};
}

// The drawn parts' packet buffers, in drawing order.
std::vector<u32> drawn_packets(const std::vector<Call>& draws) {
  std::vector<u32> out;
  for (const Call& c : draws) out.push_back(c.args[1]);
  return out;
}

// The objects are made out of order, and the one at entry 31 is a complete object too, so its
// absence from the draws and from the three animation steps shows that the pass ends at entry 30.
TEST_F(DrawPass, VisitsEntriesZeroToThirtyInOrder) {
  std::vector<u32> expected;
  for (const u32 index : {30u, 0u, 31u, 7u}) {
    const u32 o = make_object_of(index, {{0}});
    give_image_anims(o, 1);
    if (index != 31) expected.push_back(word(entry(o, 1) + part::kPackets));
  }
  // Creation order is 30, 0, 7 while drawing order is 0, 7, 30. Sorting by address gives drawing
  // order as long as packet buffers lie in ascending entry order.
  std::ranges::sort(expected);
  call(kDrawObjects, {0});
  EXPECT_EQ(drawn_packets(calls(kCallDrawModel)), expected);
  EXPECT_EQ(calls(kCallStepImageAnim).size(), 3u);
  for (const Call& c : calls(kCallDrawModel)) EXPECT_EQ(c.args[3], 1u) << "draw variant";
}

// Mask bit 1 highlights the object at entry 1, so both its parts take the pulsed word, whose low
// byte is red: 0x11 becomes 0x11 * 16 = 272. Entry 2 takes the scene's bytes 10, 20, 30, which
// give 160, 320, 480.
TEST_F(DrawPass, HighlightedObjectsTakeThePulsedColourAndTheBoxTestEndsOff) {
  for (u32 i = 0; i < 3; i++) set_byte(kScene + 1140 + i, static_cast<u8>(10 * (i + 1)));
  set_half(kHighlightMask, 1u << 1);
  make_object_of(1, {{0}, {1}});
  const u32 second = make_object_of(2, {{2}});
  set_half(second + obj::kFlags, 0x41);  // no box test, no shadow
  call(kDrawObjects, {0x00332211});
  const auto lights = calls(kCallLightMatrix);
  ASSERT_EQ(lights.size(), 3u);
  for (u32 k = 0; k < 2; k++) {
    EXPECT_EQ((std::array<u32, 3>{lights[k].args[6], lights[k].args[7], lights[k].args[8]}),
              (std::array<u32, 3>{0x11 * 16, 0x22 * 16, 0x33 * 16}))
        << "part " << k;
    EXPECT_EQ(lights[k].args[9], 1u) << "box test on";
  }
  EXPECT_EQ((std::array<u32, 3>{lights[2].args[6], lights[2].args[7], lights[2].args[8]}),
            (std::array<u32, 3>{160, 320, 480}));
  EXPECT_EQ(lights[2].args[9], 0u);
  // In the first pass the last object had its box test off, so a zero switch afterwards would
  // prove nothing. With 0x40 cleared the last object turns the test on, and a zero must come from
  // the reset.
  set_half(second + obj::kFlags, 0x01);
  call(kDrawObjects, {0x00332211});
  EXPECT_EQ(sword(kBoxTestWord), 0) << "after an object with the box test on";
}

TEST_F(DrawPass, HiddenObjectsKeepTheirStepsAndRootOnlyObjectsRunThem) {
  make_pool(8);
  TrailSpec t;
  t.part = 0;
  SurfaceSpec f;
  f.part = 0;
  // One chain of two vertices: there is a length for each vertex, 100 and then 0 for the last, so
  // chains and positions must have matching counts.
  f.chains = {{100, 0}};
  f.anchors = {{5, 6, 7}};
  f.positions = {{1, 1, 1}, {1, 1, 300}};
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "root only, shown" : "hidden");
    clear_log();
    const u32 o = shown ? make_object(3, 1, {1000, 0, 0}) : make_object_of(3, {{0}}, {1000, 0, 0});
    set_byte(o + obj::kShown, shown ? 1 : 0);
    give_image_anims(o, 2);
    const u32 trails = give_trails(o, {t});
    const auto layout = give_surfaces(o, {f});
    set_matrix(kLightMatrix, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0});
    // A copy of the trail's bytes from before the pass: a hidden object must leave them identical,
    // a shown one must change them.
    const std::vector<u8> before = [&] {
      std::vector<u8> b(memory + trails, memory + trails + trail::kBytes);
      return b;
    }();
    call(kDrawObjects, {0});
    EXPECT_TRUE(calls(kCallDrawModel).empty());
    EXPECT_EQ(calls(kCallStepImageAnim).size(), shown ? 2u : 0u);
    EXPECT_EQ(calls(kCallAllocSprite).size(), shown ? 1u : 0u);
    EXPECT_EQ(std::vector<u8>(memory + trails, memory + trails + trail::kBytes) == before, !shown);
    // The chain's first vertex is put at its anchor on the root part, x = 1000 + 5 = 1005. A
    // hidden object's vertex keeps its starting 1, 1, 1.
    EXPECT_EQ(vertex_position(layout[0], 0),
              shown ? (std::array<s16, 3>{1005, 6, 7}) : (std::array<s16, 3>{1, 1, 1}));
    EXPECT_EQ(light_row(1), shown ? (std::array<s16, 3>{0, 0, 0}) : (std::array<s16, 3>{4, 5, 6}))
        << "both trackers off: rows 1 and 2 zero";
    EXPECT_EQ(light_row(2), shown ? (std::array<s16, 3>{0, 0, 0}) : (std::array<s16, 3>{7, 8, 9}));
  }
}

TEST_F(DrawPass, PartsFollowTheirDisplayModesAsTheHostModelDoes) {
  std::mt19937 rng(28130);
  std::uniform_int_distribution<s32> m(-4096, 4096), t(-3000, 3000);
  auto random_matrix = [&] {
    HostMatrix h;
    for (auto& e : h.m) e = static_cast<s16>(m(rng));
    for (auto& e : h.t) e = t(rng);
    return h;
  };
  const s16 modes[] = {-1, 0, 1, 2, 5};
  for (u32 round = 0; round < 200; round++) {
    clear_log();
    const u32 buffer = round & 1;
    set(kBuffer, buffer);
    // Part 3 has no model, part 5 is hidden, part 7 names a model past the table of six.
    std::vector<ObjectPartSpec> parts(7);
    // The mode comes from k % 5, so the drawn parts 1, 2, 4 and 6 have modes 0, 1, 5 and 0.
    for (u32 k = 1; k < 8; k++) {
      parts[k - 1] = {static_cast<u16>(k == 3 ? qel_testkit::battle::kNoObjectModel : k - 1),
                      0,
                      k != 5,
                      modes[k % 5],
                      {}};
    }
    const u32 o = make_object_of(4, parts, {0, 0, 0}, 6);
    set_half(entry(o, 7) + part::kModel, 6);
    // The scale runs from 1024 to 1024 + 199 * 37 = 8387, which stays positive when the expected
    // matrix narrows it to s16.
    const u16 s = static_cast<u16>(1024 + round * 37);
    set_half(o + obj::kScale, s);
    const HostMatrix camera = random_matrix(), base = random_matrix(), root = random_matrix();
    HostMatrix light = random_matrix();
    set_matrix(kCameraMatrix, camera);
    set_matrix(kLightMatrix, light);
    set_matrix(entry(o, 0) + part::kBase, base);
    set_matrix(entry(o, 0) + part::kWorld, root);
    std::vector<HostMatrix> worlds(8);
    for (u32 k = 1; k < 8; k++) {
      worlds[k] = random_matrix();
      set_matrix(entry(o, k) + part::kWorld, worlds[k]);
    }
    call(kDrawObjects, {0});

    // No tracker is set here, so the pass writes zeros to the point-light rows, elements 3 to 8,
    // before any part uses the matrix. The host model must do so before its first product.
    for (u32 r = 1; r < 3; r++) light.m[3 * r] = light.m[3 * r + 1] = light.m[3 * r + 2] = 0;
    HostGte g;
    // The root's two matrices have separate uses: its base goes into the view transform, its world
    // matrix into the light product. Swapping them would change both results.
    const HostMatrix view_base = g.compose(camera, base);
    const HostMatrix object_light = g.mul(light, root);
    const auto draws = calls(kCallDrawModel);
    const auto lights = calls(kCallLightMatrix);
    const u32 drawn[] = {1, 2, 4, 6};
    ASSERT_EQ(draws.size(), 4u) << "round " << round;
    for (u32 n = 0; n < 4; n++) {
      const u32 k = drawn[n];
      const HostMatrix l = g.mul(object_light, worlds[k]);
      HostMatrix x = g.compose(view_base, worlds[k]);
      const s16 mode = modes[k % 5];
      // From mode 1 up the part's own rotation is replaced by the object's scale on the diagonal,
      // while the translation stays. Mode 1 keeps the middle column (elements 1, 4, 7) of the view
      // and base product; higher modes zero it except for the scale.
      if (mode >= 1) {
        x.m[0] = x.m[8] = static_cast<s16>(s);
        x.m[2] = x.m[3] = x.m[5] = x.m[6] = 0;
        if (mode == 1) {
          x.m[1] = view_base.m[1], x.m[4] = view_base.m[4], x.m[7] = view_base.m[7];
        } else {
          x.m[1] = x.m[7] = 0, x.m[4] = static_cast<s16>(s);
        }
      }
      const Call& d = draws[n];
      SCOPED_TRACE(testing::Message() << "round " << round << " part " << k << " mode " << mode);
      EXPECT_EQ(d.args[0], layouts.at(4).models[k - 1]);
      EXPECT_EQ(d.args[1], word(entry(o, k) + part::kPackets + 4 * buffer));
      EXPECT_EQ(d.args[2], kOt);
      const auto rot = packed(x.m);
      for (u32 i = 0; i < 5; i++) ASSERT_EQ(d.args[4 + i], rot[i]) << "rotation word " << i;
      // A log record holds eleven words, which the draw call fills up to ty, so tz is the first
      // word of the light record that follows.
      ASSERT_EQ((std::array<s32, 3>{static_cast<s32>(d.args[9]), static_cast<s32>(d.args[10]),
                                    static_cast<s32>(lights[n].args[0])}),
                x.t);
      const auto lw = packed(l.m);
      for (u32 i = 0; i < 5; i++) ASSERT_EQ(lights[n].args[1 + i], lw[i]) << "light word " << i;
    }
  }
}

// The drawing's loops count their poll passes inline: from counts on either side of the budget
// and past the wrap, and wherever a poll may not yield or count, the final count and the yields
// are the kernel poll's.
TEST_F(DrawPass, InlinePollPointsCountAndYieldAsTheKernelPoll) {
  imports.answer("yield", 0);
  struct Cell {
    u32 address;
    bool byte;
  };
  const Cell held[] = {{0, false},          {0x100C11B0, true},    // none, a critical section
                       {0x100C1234, false}, {0x70B00000, false},   // an interrupt, alternative
                       {0x100C11C8, false}, {0x70A00000, false}};  // saved ranges, capture
  struct Case {
    u32 start, passes;
  };
  // The starts straddle the budget of 0x10000. In the last case, with nothing held, 16 passes
  // reach the first yield, 0x20000 more give two further yields, and 0x11 passes remain in the
  // count.
  const Case cases[] = {{0, 1},          {0, 0x10000},     {0xFFFE, 1},  {0xFFFE, 2},
                        {0xFFFF, 1},     {0xFFFF, 3},      {0x10005, 2}, {0xFFFFFFFF, 1},
                        {0xFFFFFFFF, 2}, {0xFFF0, 0x20021}};
  for (const Cell& cell : held) {
    if (cell.address != 0) cell.byte ? set_byte(cell.address, 1) : set(cell.address, 1);
    for (const Case& c : cases) {
      imports.clear();
      // The last argument picks the poll: 0 runs the kernel's, 1 the inline one. The import log is
      // cleared between the two so that each one's yields are counted alone.
      const u32 kernel = call(kPollPasses, {c.start, c.passes, 0});
      const size_t kernel_yields = imports.count("yield");
      imports.clear();
      EXPECT_EQ(call(kPollPasses, {c.start, c.passes, 1}), kernel)
          << std::hex << cell.address << " " << c.start << " " << c.passes;
      EXPECT_EQ(imports.count("yield"), kernel_yields)
          << std::hex << cell.address << " " << c.start << " " << c.passes;
    }
    // The cell is released before the next is tried, so each condition is tested by itself.
    if (cell.address != 0) cell.byte ? set_byte(cell.address, 0) : set(cell.address, 0);
  }
  // Anchors: the 65,536th pass yields and starts the count again; a critical section holds it.
  imports.clear();
  // The loop above compares the two polls with each other and would pass if both were wrong alike;
  // these checks fix the actual numbers.
  EXPECT_EQ(call(kPollPasses, {0xFFFE, 2, 1}), 0u);
  EXPECT_EQ(imports.count("yield"), 1u);
  set_byte(0x100C11B0, 1);
  imports.clear();
  EXPECT_EQ(call(kPollPasses, {0xFFFE, 2, 1}), 0x10000u);
  EXPECT_EQ(imports.count("yield"), 0u);
  set_byte(0x100C11B0, 0);
}

}  // namespace
}  // namespace battle_draw_pass_test
}  // namespace battle_draw_test
