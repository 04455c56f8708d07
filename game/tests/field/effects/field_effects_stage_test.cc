// The frame's effect stage: the particles' cycle under the defaults, emission and release, the
// random draws of a spawn in their order, placement by attach mode, depth modes, and the freeze
// while a video-memory column is saved.
#include <algorithm>

#include "field_effects_fixture.h"

namespace field_effects_test {
namespace field_effects_stage_test {
namespace {

using StageTest = EffectsTest;

bool drawn_at(const EffectsTest& t, u32 entry, u32 quad) {
  const auto packets = t.entry_packets(entry);
  return std::find(packets.begin(), packets.end(), quad) != packets.end();
}

// The defaults with `count` particles: all spawn in the first frame with delays 1 to n, one is
// placed a frame, each is drawn in 27 frames and ends in the 28th, and spawns again (placed at
// once) while emission lasts: a cycle of 29 frames from its placement.
TEST_F(StageTest, UnderTheDefaultsEachParticleIsDrawn27FramesOfA29FrameCycle) {
  constexpr u32 kCount = 4, kFrames = 64;
  reset(0);
  edit(0, [](Template& t) { t.count = kCount; });
  start(0);
  for (u32 f = 1; f <= kFrames; ++f) {
    SCOPED_TRACE(f);
    clear_scene();
    stage();
    if (f == 1) {
      for (u32 p = 0; p < kCount; ++p) {
        EXPECT_EQ(particle(0, 0, p).in_use, 1) << p;
        EXPECT_EQ(particle(0, 0, p).delay, p) << "spawned with delay " << p + 1 << ", counted once";
      }
    }
    for (u32 p = 0; p < kCount; ++p) {
      const u32 placed = p + 1;
      const bool drawn = f > placed && (f - placed - 1) % 29 < 27;
      EXPECT_EQ(drawn_at(*this, 1, quad_address(0, 0, p)), drawn) << "particle " << p;
    }
    EXPECT_EQ(copy(0, 0).emit_frames, 128 - f);
  }
  EXPECT_EQ(state(0), 1);
}

TEST_F(StageTest, EndlessEmissionNeverCountsDownAndKeepsTheSlot) {
  reset(0);
  edit(0, [](Template& t) {
    t.count = 1;
    t.emit_frames = 0x7FFF;
    t.life = 3;
  });
  start(0);
  // Placed, drawn twice, ended: two frames drawn of every four.
  EXPECT_EQ(call(kStageFrames, {300, 1}), 150u);
  EXPECT_EQ(copy(0, 0).emit_frames, 0x7FFF);
  EXPECT_EQ(state(0), 1);
}

// Emission ended, the slot lives while a particle is in use, and goes the frame after the last
// one ends.
TEST_F(StageTest, TheSlotIsReleasedTheFrameAfterItsLastParticleEnds) {
  reset(0);
  edit(0, [](Template& t) {
    t.count = 2;
    t.emit_frames = 1;
    t.life = 6;
  });
  start(0);
  u32 frames = 0;
  while (particle(0, 0, 1).in_use != 0 || frames == 0) {
    stage();
    ++frames;
    ASSERT_EQ(state(0), 1) << frames;
    ASSERT_LT(frames, 20u);
  }
  EXPECT_EQ(copy(0, 0).emit_frames, 0);
  // Particle 1: placed in frame 2, drawn in frames 3 to 7, ended in frame 8.
  EXPECT_EQ(frames, 8u);
  stage();
  EXPECT_EQ(state(0), 0);
  EXPECT_EQ(owner(0), -1);
}

TEST_F(StageTest, ASlotOfEightCountZeroTemplatesIsReleasedByTheNextStage) {
  reset(0);
  start(0);
  edit(1, [](Template& t) { t.count = 1; });
  start(0);
  ASSERT_EQ(active_slots(), 2u);
  stage();
  EXPECT_EQ(state(0), 0);
  EXPECT_EQ(state(1), 1);
}

// The start delay: the copy waits, alive, without spawning.
TEST_F(StageTest, AStartDelayHoldsTheCopyAliveWithoutSpawning) {
  reset(0);
  edit(0, [](Template& t) {
    t.count = 1;
    t.start_delay = 3;
  });
  start(0);
  stages(3);
  EXPECT_EQ(state(0), 1);
  EXPECT_EQ(particle(0, 0, 0).in_use, 0);
  EXPECT_EQ(copy(0, 0).emit_frames, 128);
  stage();
  EXPECT_EQ(particle(0, 0, 0).in_use, 1);
  EXPECT_EQ(copy(0, 0).emit_frames, 127);
}

// A life of 0 at placement wraps at the first draw: 65,535 frames drawn before it ends.
TEST_F(StageTest, ALifeOf0IsDrawnIn65535FramesBeforeItEnds) {
  reset(0);
  edit(0, [](Template& t) {
    t.count = 1;
    t.emit_frames = 1;
    t.life = 0;
  });
  start(0);
  EXPECT_EQ(call(kStageFrames, {65540, 1}), 65535u);
  EXPECT_EQ(state(0), 0);
}

TEST_F(StageTest, AStaggerOf0DrawsTheParticleInItsSpawnFrameUnplaced) {
  reset(1);
  set_actor_position(1, 300, 0, 0);
  edit(0, [](Template& t) {
    t.count = 1;
    t.spawn_interval = 0;
    t.aim_spread = 0;
  });
  start(0);
  stage();
  const Particle p = particle(0, 0, 0);
  EXPECT_EQ(p.delay, 0);
  // Emitter space, not the actor's: the way to the aim point taken whole, once.
  EXPECT_EQ(p.position, (Vec32{0, -1000, 0, p.position.pad}));
  EXPECT_EQ(p.life, 27);
  EXPECT_TRUE(drawn_at(*this, 1, quad_address(0, 0, 0)));
}

TEST_F(StageTest, AParticleLifeOf1EndsOnItsFirstMovingFrameUndrawn) {
  reset(0);
  edit(0, [](Template& t) {
    t.count = 2;
    t.life = 1;
  });
  start(0);
  stage();  // particle 0 placed
  stage();  // particle 0 moves and ends; particle 1 placed
  EXPECT_EQ(particle(0, 0, 0).in_use, 0);
  EXPECT_EQ(particle(0, 0, 0).life, 0);
  EXPECT_EQ(call(kStageFrames, {20, 1}), 0u);
  EXPECT_EQ(state(0), 1) << "still emitting";
}

TEST_F(StageTest, WhileAColumnIsSavedNothingAgesOrDrawsAndThenItResumes) {
  reset(0);
  edit(0, [](Template& t) {
    t.count = 3;
    t.life = 4;
  });
  start(0);
  stages(3);
  const auto block_bytes = bytes(block(0), 8 * kTemplateBytes);
  const auto pool = bytes(copy(0, 0).particles, 3 * kParticleBytes);
  const u32 seed = word(kRandSeed);
  set(kVramColumnSaved, 1);
  clear_scene();
  for (u32 f = 0; f < 10; ++f) stage();
  EXPECT_EQ(bytes(block(0), 8 * kTemplateBytes), block_bytes);
  EXPECT_EQ(bytes(copy(0, 0).particles, 3 * kParticleBytes), pool);
  EXPECT_EQ(word(kRandSeed), seed);
  EXPECT_TRUE(linked_entries().empty());
  set(kVramColumnSaved, 0);
  stage();
  EXPECT_EQ(copy(0, 0).emit_frames, 124);
  EXPECT_FALSE(linked_entries().empty());
}

// One spawn's draws, reckoned beside the game: the random angle (flag bit 0), the radius (unless
// bit 7 fixes it), the circle's angle, then the aim's spread; the facing offset of the owner's
// facing seen from the view's angle; the circle flattened by bit 6.
TEST_F(StageTest, ASpawnDrawsItsRandomNumbersInOrderAndAimsFromTheCircle) {
  struct Case {
    u16 flags;
    s16 facing, view_angle;
  };
  for (const Case c : {Case{0x01, 0, 0}, Case{0x00, 700, 100}, Case{0x80, 2048, 4000},
                       Case{0x40, 3000, 512}, Case{0xC1, 1500, 1500}}) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " facing " << c.facing);
    reset(2);
    set_facing(2, c.facing);
    set_half(kViewAngle, static_cast<u16>(c.view_angle));
    edit(0, [&](Template& t) {
      t.count = 2;
      t.spawn_interval = 3;
      t.flags = c.flags;
      t.angle = 123;
      t.spawn_radius = 300;
      t.aim_spread = 200;
      t.spawn_offset = {11, -7, 5, 0};
      t.aim_point = {-40, -900, 60, 0};
      t.acceleration = {1, -2, 3, 0};
      t.particle_scale = {100, 200, 300, 0};
      t.scale_step = {-1, 2, -3, 0};
      for (u32 k = 0; k < 8; ++k) {
        t.facing_offsets[k][0] = static_cast<s16>(10 * k);
        t.facing_offsets[k][1] = static_cast<s16>(-3 * static_cast<s32>(k));
      }
    });
    const Template t = edited(0);
    start(0);
    Random r{word(kRandSeed)};
    stage();
    for (u32 p = 0; p < 2; ++p) {
      SCOPED_TRACE(p);
      const u16 angle = (c.flags & 1) ? static_cast<u16>(r.next() & 0xFFF) : t.angle;
      const s32 radius = (c.flags & 0x80) ? t.spawn_radius : r.below(t.spawn_radius);
      const s32 a = r.below(4095);
      const u32 cs = word(kRcossin + 4 * static_cast<u32>(a));
      const s32 cosine = static_cast<s16>(cs >> 16), sine = static_cast<s16>(cs);
      const u32 turned = ((c.facing & 0xFFF) + (c.view_angle & 0xFFF)) & 0xFFF;
      const s16* offset = t.facing_offsets[octant_row(turned >> 9)];
      const s32 z = (c.flags & 0x40) ? 0 : (radius * sine) >> 12;
      const Vec32 position{t.spawn_offset.x + offset[0] + ((radius * cosine) >> 12),
                           t.spawn_offset.y, t.spawn_offset.z + offset[1] + z, 0};
      const s32 d = r.below(t.aim_spread);
      const Vec32 velocity{t.aim_point.x + ((cosine * d) >> 12) - position.x,
                           t.aim_point.y - t.spawn_offset.y,
                           t.aim_point.z + ((sine * d) >> 12) - position.z, 0};
      const Particle q = particle(0, 0, p);
      EXPECT_EQ(q.in_use, 1);
      EXPECT_EQ(q.delay, 3 * p + 2) << "staggered by 3, counted down once";
      EXPECT_EQ(q.life, 28);
      EXPECT_EQ(q.angle, angle);
      EXPECT_EQ(q.position, (Vec32{position.x, position.y, position.z, q.position.pad}));
      EXPECT_EQ(q.velocity, (Vec32{velocity.x, velocity.y, velocity.z, q.velocity.pad}));
      EXPECT_EQ(q.acceleration, (Vec32{1, -2, 3, q.acceleration.pad}));
      EXPECT_EQ(q.scale, (Vec16{100, 200, 300, q.scale.pad}));
      EXPECT_EQ(q.scale_step, (Vec16{-1, 2, -3, q.scale_step.pad}));
      EXPECT_EQ(std::vector<u8>(q.color, q.color + 3), (std::vector<u8>{128, 32, 0}));
      EXPECT_EQ(std::vector<s8>(q.color_step, q.color_step + 3), (std::vector<s8>{-4, -1, 0}));
    }
    EXPECT_EQ(word(kRandSeed), r.seed) << "no other draws";
    call(kReleaseAll);
  }
}

// Placement from emitter point (10, 5, -20) (no circle, no facing offset), the owner (actor 1)
// at (100, -20, 50) facing a quarter turn, which turns (x, y, z) into (z, y, -x).
struct Placed {
  u32 mode;
  s16 gear_actor;  // mode 1: the node matrix double answers for gear actor 2
  s32 pitch;
  Vec32 position;  // in whole units x 4096, or x 8192 in mode 3 (the owner's scale is 2048)
  s16 draw_scale;
};

TEST_F(StageTest, ThePlacementTakesThePointIntoTheWorldByAttachMode) {
  const DescriptorRecord::Matrix quarter = [] {
    DescriptorRecord::Matrix m;
    m.m[0][0] = 0, m.m[0][2] = 4096, m.m[2][0] = -4096, m.m[2][2] = 0;
    return m;
  }();
  for (const Placed c :
       {Placed{0, 0, 0, {80, -15, 40, 0}, 4096}, Placed{1, 2, 0, {-33, 18, -11, 0}, 4096},
        Placed{1, 5, 0, {20, 10, -40, 0}, 4096},  // no such gear actor: identity
        Placed{2, 0, 0, {-39, 12, -17, 0}, 4096}, Placed{3, 0, 1024, {90, -18, 45, 0}, 2048},
        Placed{3, 0, 2048, {90, -20, 47, 0}, 2048}}) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << " gear actor " << c.gear_actor << " pitch " << c.pitch);
    reset(1);
    set_actor_position(1, 100, -20, 50);
    set_facing(1, 1024);
    set_half(field.actor(1) + kActorScale, 2048);
    set_half(kViewAngle, 0);
    set(kCameraPitch, static_cast<u32>(c.pitch));
    DescriptorRecord d = descriptor(1);
    d.transform = quarter;
    d.transform.t[0] = 1, d.transform.t[1] = 2, d.transform.t[2] = 3;
    set_descriptor(1, d);
    DescriptorRecord::Matrix node = quarter;
    node.t[0] = 7, node.t[1] = 8, node.t[2] = 9;
    write(kNodeMatrix, node);
    set(kNodeActor, 2);
    set(kNodeCalls, 0);
    edit(0, [&](Template& t) {
      t.count = 1;
      t.flags = static_cast<u16>(c.mode << 4);
      t.spawn_offset = {10, 5, -20, 0};
      t.aim_point = {10, -995, -20, 0};
      t.aim_spread = 0;
      t.gear_actor = c.gear_actor;
      t.gear_node = 3;
    });
    start(1);
    stage();
    const Particle p = particle(0, 0, 0);
    const s32 unit = c.mode == 3 ? 8192 : 4096;
    EXPECT_EQ(p.position, (Vec32{unit * c.position.x, unit * c.position.y, unit * c.position.z,
                                 p.position.pad}));
    EXPECT_EQ(copy(0, 0).draw_scale, c.draw_scale);
    // Straight down at the default speed 0x8000 (8 units a frame), within the normal's rounding.
    EXPECT_NEAR(p.velocity.x, 0, 16);
    EXPECT_NEAR(p.velocity.y, -0x8000, 16);
    EXPECT_NEAR(p.velocity.z, 0, 16);
    if (c.mode == 1) {
      ASSERT_EQ(word(kNodeCalls), 1u);
      EXPECT_EQ(sword(kNodeCalls + 4), c.gear_actor);
      EXPECT_EQ(sword(kNodeCalls + 8), 3);
    } else {
      EXPECT_EQ(word(kNodeCalls), 0u);
    }
    call(kReleaseAll);
  }
}

// A particle held at the view's centre `distance` ahead: its depth entry by depth mode.
TEST_F(StageTest, TheDepthModeChoosesTheEntryAndOnlyEntries1To4095AreDrawn) {
  struct Case {
    s32 distance;
    u32 shift;
    u32 mode;
    s32 entry;  // -1 not drawn
  };
  for (const Case c :
       {Case{1000, 0, 0, 1}, Case{1000, 0, 1, 984}, Case{1000, 0, 2, 1000}, Case{1000, 0, 3, 1016},
        Case{1024, 6, 1, -1}, Case{1088, 6, 1, 1}, Case{1024, 6, 2, 16}, Case{1024, 6, 3, 32},
        Case{4090, 0, 3, -1}, Case{4090, 0, 2, 4090}, Case{4090, 0, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.distance << " >> " << c.shift << " mode " << c.mode);
    reset(0);
    set_view_ahead(c.distance);
    set(kDepthShift, c.shift);
    edit(0, [&](Template& t) {
      t.count = 1;
      t.speed = 0;  // it stays at the owner's origin
      t.flags = static_cast<u16>(c.mode << 1);
    });
    start(0);
    stage();
    clear_scene();
    stage();
    const auto linked = linked_entries();
    if (c.entry < 0) {
      EXPECT_TRUE(linked.empty());
    } else {
      ASSERT_EQ(linked.size(), 1u);
      EXPECT_EQ(static_cast<s32>(linked[0].first), c.entry);
      EXPECT_EQ(linked[0].second, std::vector<u32>{quad_address(0, 0, 0)});
    }
    call(kReleaseAll);
  }
}

// Two frames of one particle's flight after its placement: speed, acceleration, growth and
// colour steps, with the quad of the frame's buffer coloured and projected about the centre.
TEST_F(StageTest, AFlyingParticleMovesGrowsRecoloursAndDrawsIntoItsBuffersQuad) {
  reset(0);
  set_view_ahead(1000);
  edit(0, [](Template& t) {
    t.count = 1;
    t.speed = 0;
    t.acceleration = {0, 0, 4096, 0};
    t.color[0] = 250, t.color[1] = 3, t.color[2] = 50;
    t.color_step[0] = 10, t.color_step[1] = -4, t.color_step[2] = 1;
    t.particle_scale = {4096, 4096, 4096, 0};
    t.scale_step = {0, 0, 0, 0};
    t.flags = 2 << 1;
  });
  start(0);
  stage();
  for (u32 buffer = 0; buffer < 2; ++buffer) {
    SCOPED_TRACE(buffer);
    set(kDrawBufferIndex, buffer);
    clear_scene();
    stage();
    const Particle p = particle(0, 0, 0);
    const s32 frames = static_cast<s32>(buffer) + 1;
    EXPECT_EQ(p.velocity, (Vec32{0, 0, 4096 * frames, p.velocity.pad}));
    EXPECT_EQ(p.position.z, 4096 * frames * (frames + 1) / 2);
    const Quad& q = p.quads[buffer];
    EXPECT_EQ(q.r0, 255);
    EXPECT_EQ(q.g0, 0);
    EXPECT_EQ(q.b0, 50 + frames);
    // Sprite 0's corners (+-64, +-48) at depth 1000 + z, projected at a plane of 256.
    const s32 depth = 1000 + frames * (frames + 1) / 2;
    EXPECT_NEAR(q.x0, 160 - 64 * 256 / depth, 1);
    EXPECT_NEAR(q.y3, 112 + 48 * 256 / depth, 1);
    const auto linked = linked_entries();
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(static_cast<s32>(linked[0].first), depth);
    EXPECT_EQ(linked[0].second, std::vector<u32>{particle_address(0, 0, 0) + 0x50 + 40 * buffer});
  }
}

}  // namespace
}  // namespace field_effects_stage_test
}  // namespace field_effects_test
