// The model instance stage: placements (tilt over gear link over parent, drift, the 16-bit
// translation), flag bits 6 and 5, light and fog, the always-drawn pieces, the two tables; and
// the morph step with its restore list, channels and normals.
#include "field/global_addresses.h"
#include "field_drawing_fixture.h"

namespace field_drawing_test {
namespace {

constexpr u32 kTrx = 4, kTry = 5, kTrz = 6, kR11R12 = 7, kR13R21 = 8;

class Instances : public FieldDrawingTest {
 protected:
  std::vector<Call> draws() const { return calls({kCallDrawModel}); }
  std::vector<Call> draws_of(u32 i) const {
    std::vector<Call> out;
    for (const Call& c : draws()) {
      if (c.args[0] == mesh_of(i)) out.push_back(c);
    }
    return out;
  }
  std::vector<s32> draw_translation(const Call& c) const {
    return {static_cast<s32>(c.args[kTrx]), static_cast<s32>(c.args[kTry]),
            static_cast<s32>(c.args[kTrz])};
  }
  void place(u32 i, const Matrix& m) {
    edit_descriptor(i, [&](auto& d) { d.matrix = m; });
  }
  void set_off_screen(std::initializer_list<u32> instances) {
    set(kOffScreenCount, static_cast<u32>(instances.size()));
    u32 k = 0;
    for (const u32 i : instances) set(kOffScreenInstances + 4 * k++, i);
  }
  void set_drift(s16 a, s16 b, s16 c, u8 mode) {
    set_half(kWorkPieceDrift, static_cast<u16>(a));
    set_half(kWorkPieceDrift + 2, static_cast<u16>(b));
    set_half(kWorkPieceDrift + 4, static_cast<u16>(c));
    set_byte(kWorkPieceDriftMode, mode);
  }
};

TEST_F(Instances, FlagBitSixResetsTheTransformAndBitFiveStopsBeforeTheTest) {
  add_instance(0, 0x40);
  add_instance(1, 0x20);
  set_half(instance_at(1) + 18, 1);  // mode 1: lit
  for (const u32 i : {0u, 1u}) {
    edit_descriptor(i, [](auto& d) {
      d.matrix = translation(5, 6, 7);
      d.transform = translation(99, 99, 99);
    });
  }
  call(kInstanceStage);
  for (const u32 i : {0u, 1u}) EXPECT_EQ(descriptor(i).transform.t[0], 5) << i;
  EXPECT_EQ(calls({kCallLoadLightMatrix}).size(), 1u);  // descriptor 1's light only
  EXPECT_TRUE(calls({kCallOffScreenTest, kCallDrawModel}).empty());
}

// A tilt wins over a gear link, a gear link over a parent.
TEST_F(Instances, TiltOverGearLinkOverParent) {
  struct Case {
    u32 tilt_axis;
    u16 gear_link;
    u8 parent;
    bool node_asked;
    s32 world_x;  // the descriptor's transform after the pass
  };
  const Case cases[] = {
      {2, 0x3005, 1, false, 10},   // tilted: the transform stays the matrix
      {0, 0x3005, 1, true, 1010},  // node at x 1000
      {0, 0xFFFF, 1, false, 110},  // parent at x 100
      {0, 0xFFFF, 255, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world_x);
    clear_calls();
    add_actor(0);
    add_instance(0);
    add_instance(1);
    place(0, translation(10, 20, 30));
    edit_descriptor(1, [](auto& d) { d.matrix = d.transform = translation(100, 0, 0); });
    put(kNodeMatrix, translation(1000, 0, 0));
    edit_view([](auto& v) { v.scaled_world = translation(0, 0, 500); });
    edit_actor(0, [&](auto& a) {
      a.state = c.tilt_axis;
      a.model_turn_angle = 1024;
      a.attached_layer_node = c.gear_link;
      a.link_actor = c.parent;
    });
    call(kInstanceStage);
    const auto nodes = calls({kCallNodeMatrix});
    ASSERT_EQ(nodes.size(), c.node_asked ? 1u : 0u);
    if (c.node_asked) {
      EXPECT_EQ(nodes[0].args[1], 3u);
      EXPECT_EQ(nodes[0].args[2], 5u);
    }
    EXPECT_EQ(descriptor(0).transform.t[0], c.world_x);
    const auto drawn = draws_of(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(draw_translation(drawn[0]), (std::vector<s32>{c.world_x, 20, 530}));
    // Only the tilt about y turns the draw matrix: its sine lands in row 0, column 2.
    EXPECT_EQ(std::abs(low(drawn[0].args[kR13R21])), c.tilt_axis == 2 ? 4096 : 0);
  }
}

// The drift vector is piece_drift in the order 0, 2, 1; mode 0 drifts scenery, mode 1 also free
// actors, any other mode nothing; the total accumulates in every mode.
TEST_F(Instances, DriftModesAndTheAccumulatedTotal) {
  struct Case {
    u8 mode;
    bool piece_drifts, actor_drifts;
  };
  for (const Case c : {Case{0, true, false}, Case{1, true, true}, Case{2, false, false},
                       Case{0x80, true, false}, Case{0x81, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    add_actor(0);
    add_instance(0);
    add_instance(1);
    set(kWorkDriftTotal, 0), set(kWorkDriftTotal + 4, 0), set(kWorkDriftTotal + 8, 0);
    set_drift(1, 2, 3, c.mode);
    call(kInstanceStage);
    call(kInstanceStage);
    const std::vector<s32> total = {sword(kWorkDriftTotal), sword(kWorkDriftTotal + 4),
                                    sword(kWorkDriftTotal + 8)};
    EXPECT_EQ(total, (std::vector<s32>{2, 6, 4}));
    const auto moved = [](bool on) {
      return on ? std::vector<s32>{2, 6, 4} : std::vector<s32>{0, 0, 0};
    };
    const auto t = [this](u32 i) {
      const auto m = descriptor(i).matrix;
      return std::vector<s32>{m.t[0], m.t[1], m.t[2]};
    };
    EXPECT_EQ(t(1), moved(c.piece_drifts));
    EXPECT_EQ(t(0), moved(c.actor_drifts));
    // The transform copied before the drift lags a frame behind.
    EXPECT_EQ(descriptor(1).transform.t[0], c.piece_drifts ? 1 : 0);
  }
}

TEST_F(Instances, AScenePieceIsDrawnAtItsTranslationWrappedToSixteenBits) {
  add_instance(0);
  place(0, translation(70000, -70000, 300));
  call(kInstanceStage);
  const auto drawn = draws_of(0);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(draw_translation(drawn[0]), (std::vector<s32>{70000 - 65536, -70000 + 65536, 300}));
}

// Bit 7 of the drift mode draws off-screen unattached descriptors; attached ones stay culled.
TEST_F(Instances, OffScreenPiecesAreDrawnOnlyWhenAlwaysDrawn) {
  for (const u8 mode : {u8{0}, u8{0x80}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    clear_calls();
    add_actor(0);
    add_instance(0);
    add_instance(1);
    add_instance(2);
    edit_actor(0, [](auto& a) { a.state = 1; });  // tilted
    set_byte(kWorkPieceDriftMode, mode);
    set_off_screen({instance_at(0), instance_at(1)});
    call(kInstanceStage);
    EXPECT_TRUE(draws_of(0).empty());
    EXPECT_EQ(draws_of(1).size(), mode ? 1u : 0u);
    EXPECT_EQ(draws_of(2).size(), 1u);
    // The test sees the draw matrix loaded.
    const auto tests = calls({kCallOffScreenTest});
    ASSERT_EQ(tests.size(), 3u);
    EXPECT_EQ(tests[2].args[0], instance_at(2));
  }
}

// An instance the widened view drew for the host is not drawn again, even when always drawn.
TEST_F(Instances, AnInstanceTheWidenedViewDrewIsNotDrawnAgain) {
  add_instance(0);
  add_instance(1);
  set_byte(kWorkPieceDriftMode, 0x80);
  set(kDrawnAlreadyInstance, instance_at(0));
  call(kInstanceStage);
  EXPECT_TRUE(draws_of(0).empty());
  EXPECT_EQ(draws_of(1).size(), 1u);
}

TEST_F(Instances, LitInstancesTakeTheLightAtHalfScaleAndFogOnlyWhileTheGateIsOn) {
  add_instance(0);
  add_instance(1);
  set_half(instance_at(0) + 18, 1);
  edit_view([](auto& v) { v.projection = 400; });
  set_half(kView + 0x284, 0x100), set_half(kView + 0x286, 0x200), set_half(kView + 0x288, 0x300);
  for (const u32 k : {0u, 1u, 2u}) set_byte(kWorkFogColor + k, static_cast<u8>(10 + k));
  for (const u32 k : {0u, 1u, 2u}) set_byte(kWorkFarColor + k, static_cast<u8>(20 + k));
  set_half(kWorkFogRange, 100), set_half(kWorkFogRange + 2, 1000);
  call(kInstanceStage);
  EXPECT_TRUE(calls({kCallModelSetColor}).empty());
  const auto lights = calls({kCallLoadLightMatrix});
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].args[0], 2048u);           // m00, m01
  EXPECT_EQ(lights[0].args[2], 2048u);           // m11, m12
  EXPECT_EQ(lights[0].args[4] & 0xFFFF, 2048u);  // m22
  EXPECT_EQ(gte_control(13), 0x100 >> 4 << 4);   // RBK
  EXPECT_EQ(gte_control(15), 0x300 >> 4 << 4);   // BBK
  const auto modes = draws();
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].args[3], 1u);

  clear_calls();
  set_half(kWorkSpriteGate, 1);
  call(kInstanceStage);
  const auto fog = calls({kCallModelSetColor});
  ASSERT_EQ(fog.size(), 1u);
  EXPECT_EQ(fog[0].args, (std::vector<u32>{10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gte_control(21), 20 * 16);  // RFC
  EXPECT_EQ(gte_control(23), 22 * 16);  // BFC
}

TEST_F(Instances, BitFifteenDrawsIntoTheBackdropTable) {
  add_instance(0, 0x8000);
  add_instance(1);
  set(kDrawBufferIndex, 1);
  call(kInstanceStage);
  const auto drawn = draws();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].args[1], packet_of(0, 1));
  EXPECT_EQ(drawn[0].args[2], backdrop_entry(0));
  EXPECT_EQ(drawn[1].args[2], scene_entry(0));
}

// Camera-facing mode 2 takes the orbit times the descriptor's rotation scaled by the scene's
// scale; mode 1 the orbit times the camera's pitch (itself scaled) times it.
TEST_F(Instances, CameraFacingModesTurnTheDrawMatrix) {
  for (const u16 facing : {u16{0}, u16{1}, u16{2}}) {
    SCOPED_TRACE(facing);
    clear_calls();
    add_instance(0, facing);
    edit_view([](auto& v) {
      v.scale = 2048;
      v.orbit = Matrix{};
      v.orbit.m[0][0] = 0, v.orbit.m[0][1] = -4096, v.orbit.m[1][0] = 4096, v.orbit.m[1][1] = 0;
      v.model_view = Matrix{};
    });
    call(kInstanceStage);
    const auto drawn = draws_of(0);
    ASSERT_EQ(drawn.size(), 1u);
    const u32 r11r12 = drawn[0].args[kR11R12];
    if (facing == 0) {
      EXPECT_EQ(r11r12, 4096u);
    } else {
      // Row 0 of the orbit picks the negated row 1 of the turned matrix.
      EXPECT_EQ(high(r11r12), -2048);
      EXPECT_EQ(low(r11r12), 0);
    }
  }
}

// The morph step on a model of four vertices: entries 0 and 1 are the channels' targets, entry
// 2 the restore list; each channel's update is the default weight step.
class Morphs : public FieldDrawingTest {
 protected:
  static constexpr u32 kModel = kScratch;
  static constexpr u32 kVertices = kScratch + 0x100, kBase = kScratch + 0x140;
  static constexpr u32 kNormals = kScratch + 0x180;
  static constexpr u32 kState = kScratch + 0x200;
  static constexpr u32 kTable = kScratch + 0x300;
  static constexpr u32 kDeltas0 = kScratch + 0x400, kDeltas1 = kScratch + 0x440;
  static constexpr u32 kNormalDeltas0 = kScratch + 0x480, kRestore = kScratch + 0x4C0;
  static constexpr u32 kInstance = kScratch + 0x500;
  static constexpr u32 kStepWeight = 0x8003014C;

  void SetUp() override {
    FieldDrawingTest::SetUp();
    std::memset(memory + kScratch, 0, 0x600);
    set_half(kModel, 0);  // no normals
    set(kModel + 8, kVertices);
    set(kModel + 12, kNormals);
    set(kModel + 28, kTable);
    for (u32 v = 0; v < 4; ++v) {
      vertex(kBase, v, {s16(100 * v), s16(10 * v), 0});
      vertex(kVertices, v, {1111, 1111, 1111});
      vertex(kNormals, v, {4096, 0, 0});
    }
    set(kState, kModel);
    set(kState + 4, kBase);
    set(kState + 12, 2);
    set(kState + 16, kState + 20);
    channel(0, 0, 0, 0);
    channel(1, 0, 0, 0);
    set(kTable, 2);
    target(0, 2, kDeltas0, kNormalDeltas0);
    target(1, 1, kDeltas1, 0);
    target(2, 3, kRestore, 0);
    delta(kDeltas0, 0, {8, 16, -8}, 1);
    delta(kDeltas0, 1, {4, 4, 4}, 2);
    delta(kDeltas1, 0, {100, 0, 0}, 1);
    delta(kNormalDeltas0, 0, {0, 4096, 0}, 1);
    delta(kNormalDeltas0, 1, {0, 0, 4096}, 2);
    for (const u32 k : {0u, 1u, 2u}) set_half(kRestore + 2 * k, static_cast<u16>(k));
    set(kInstance + 20, kState);
  }
  void vertex(u32 array, u32 v, std::array<s16, 3> xyz) {
    for (u32 k = 0; k < 3; ++k) set_half(array + 8 * v + 2 * k, static_cast<u16>(xyz[k]));
  }
  std::array<s16, 3> vertex_of(u32 array, u32 v) const {
    return {shalf(array + 8 * v), shalf(array + 8 * v + 2), shalf(array + 8 * v + 4)};
  }
  void channel(u32 c, s32 target_weight, s32 weight, s32 step) {
    const u32 k = kState + 20 + 32 * c;
    set(k, kStepWeight);
    set(k + 4, u(target_weight));
    set(k + 8, u(weight));
    set(k + 12, u(step));
  }
  s32 weight_of(u32 c) const { return sword(kState + 20 + 32 * c + 8); }
  void target(u32 e, s32 count, u32 deltas, u32 normals) {
    set(kTable + 4 + 12 * e, u(count));
    set(kTable + 8 + 12 * e, deltas);
    set(kTable + 12 + 12 * e, normals);
  }
  void delta(u32 list, u32 k, std::array<s16, 3> d, s16 index) {
    for (u32 j = 0; j < 3; ++j) set_half(list + 8 * k + 2 * j, static_cast<u16>(d[j]));
    set_half(list + 8 * k + 6, static_cast<u16>(index));
  }
  void step() { call(kMorphStep, {kInstance}); }
};

TEST_F(Morphs, TheRestoreListResetsOnlyItsVerticesAndChannelsAddInOrder) {
  channel(0, 2048, 0, 4096);  // weight 2048 this frame
  channel(1, 4096, 0, 4096);
  step();
  EXPECT_EQ(vertex_of(kVertices, 0), (std::array<s16, 3>{0, 0, 0}));
  EXPECT_EQ(vertex_of(kVertices, 1), (std::array<s16, 3>{100 + 4 + 100, 10 + 8, -4}));
  EXPECT_EQ(vertex_of(kVertices, 2), (std::array<s16, 3>{202, 22, 2}));
  EXPECT_EQ(vertex_of(kVertices, 3), (std::array<s16, 3>{1111, 1111, 1111}));  // no target's
  // A second frame starts again from the unmorphed copy.
  step();
  EXPECT_EQ(vertex_of(kVertices, 1), (std::array<s16, 3>{204, 18, -4}));
}

TEST_F(Morphs, AChannelReturningZeroIsStillCalledAndChangesNothing) {
  channel(0, 0, 100, 100);  // stepped down to 0 this frame
  channel(1, 4096, 0, 4096);
  target(1, 0, kDeltas1, 0);  // a target of no deltas
  step();
  EXPECT_EQ(weight_of(0), 0);
  EXPECT_EQ(weight_of(1), 4096);
  EXPECT_EQ(vertex_of(kVertices, 1), (std::array<s16, 3>{100, 10, 0}));
  EXPECT_EQ(vertex_of(kVertices, 2), (std::array<s16, 3>{200, 20, 0}));
}

TEST_F(Morphs, TheSumKeepsItsLowSixteenBits) {
  vertex(kBase, 1, {32767, 0, 0});
  channel(0, 0, 0, 0);
  channel(1, 4096, 0, 4096);
  step();
  EXPECT_EQ(vertex_of(kVertices, 1)[0], static_cast<s16>(32767 + 100));
}

TEST_F(Morphs, NormalsMoveOnlyWithFlagBitFourAndAreNormalised) {
  channel(0, 4096, 0, 4096);
  step();
  EXPECT_EQ(vertex_of(kNormals, 1), (std::array<s16, 3>{4096, 0, 0}));
  set_half(kModel, 0x10);
  step();
  const auto n = vertex_of(kNormals, 1);
  EXPECT_NEAR(n[0], 2896, 2);  // (1, 1, 0) normalised
  EXPECT_NEAR(n[1], 2896, 2);
  EXPECT_EQ(n[2], 0);
  // Normals are not restored: the next frame adds to this frame's.
  step();
  const auto m = vertex_of(kNormals, 1);
  EXPECT_LT(m[0], n[0]);
  EXPECT_GT(m[1], n[1]);
}

// The model file puts its lists where its offsets say: a delta list, a restore list, a vertex
// array or the target table in RAM's last bytes reads (and the vertices are written) on from
// RAM's start, as the console reads them, and the step comes out as with every list inside RAM.
TEST_F(Morphs, ListsAcrossTheEndOfRamReadOnFromItsStart) {
  constexpr u32 kRamEnd = 0x80200000;
  const auto mirrored = [](u32 address) { return 0x80000000u | (address & 0x1FFFFFu); };
  // Normals morph too, channel 1's from a list of its own.
  const auto prepare = [this] {
    set_half(kModel, 0x10);
    channel(0, 2048, 0, 4096);
    channel(1, 4096, 0, 4096);
    target(1, 1, kDeltas1, kDeltas1);
  };
  const auto vertices_of = [&](u32 array) {
    std::vector<s16> out;
    for (u32 k = 0; k < 4 * 8; k += 2) out.push_back(static_cast<s16>(half(mirrored(array + k))));
    return out;
  };
  prepare();
  step();
  const std::vector<s16> vertices = vertices_of(kVertices), normals = vertices_of(kNormals);
  struct Case {
    const char* what;
    u32 list, bytes, pointer_at, before_end;
  };
  const Case cases[] = {
      {"a delta list", kDeltas0, 16, kTable + 8, 4},
      {"a normal delta list", kNormalDeltas0, 16, kTable + 12, 4},
      {"the restore list", kRestore, 6, kTable + 8 + 24, 2},
      {"the vertex array", kVertices, 32, kModel + 8, 12},
      {"the normal array", kNormals, 32, kModel + 12, 12},
      {"the target table", kTable, 40, kModel + 28, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    prepare();
    const u32 moved = kRamEnd - c.before_end;
    for (u32 k = 0; k < c.bytes; ++k) set_byte(mirrored(moved + k), byte(c.list + k));
    set(c.pointer_at, moved);
    step();
    EXPECT_EQ(vertices_of(c.list == kVertices ? moved : kVertices), vertices);
    EXPECT_EQ(vertices_of(c.list == kNormals ? moved : kNormals), normals);
  }
}

TEST_F(Instances, MorphsStepOnlyWithFlagBitThirteenAndSetTheListGlobals) {
  add_instance(0);
  add_instance(1, 0x2000);
  add_instance(2, 0x2000);
  set(instance_at(0) + 20, kScratch);  // morphs, but no flag
  set(instance_at(2) + 20, kScratch);
  std::memset(memory + kScratch, 0, 0x100);
  set(kScratch, kScratch + 0x40);  // a model with no morphs of its own: count 0
  set(kScratch + 0x40 + 28, kScratch + 0x80);
  set(kScratch + 0x80 + 4, 0);  // restore list of no vertices
  set(game_globals::field_morph_list_index, 7);
  call(kInstanceStage);
  EXPECT_EQ(word(game_globals::field_morph_list_descriptor), 2u);
  EXPECT_EQ(word(game_globals::field_morph_list_index), 0u);
  EXPECT_EQ(draws().size(), 3u);
}

}  // namespace
}  // namespace field_drawing_test
