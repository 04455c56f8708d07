// The effect emitters and particles: the requests' cases, spawning and motion against a host
// model written from the rules over 600 frames of seeded emitters, and the particles' drawing.
#include <array>
#include <cmath>
#include <cstdlib>

#include "worldmap_effects_fixture.h"

namespace worldmap_effects_test {
namespace {

// The two vectors lie 8 bytes apart, so a position with its pad exactly fills the room before the
// angles.
constexpr u32 kScratchPosition = 0x1F8000A0, kScratchAngles = 0x1F8000A8;

// The default pad is a marker: finding 0x5A5A in a record shows that the fourth halfword was
// copied along with the three coordinates.
void put_vector(EffectsWorld& w, u32 at, s16 x, s16 y, s16 z, s16 pad = 0x5A5A) {
  const s16 v[4] = {x, y, z, pad};
  w.put(at, v, sizeof v);
}

// A plain emitter: spawns every frame, exact zero spreads, aims up.
Emitter plain(s16 max, s16 life, s16 shape = 1) {
  Emitter e;
  e.max_particles = max, e.life = life, e.shape = shape;
  // Bit 0x04 makes the spawn spread exact and bit 0x08 the target spread. With spreads of zero,
  // the random directions then move neither the spawn point nor the aim.
  e.flags = 0x0C;
  e.target_offset[1] = -100;
  // Positions and speeds carry 12 fraction bits, so 0x1000 is one whole unit a frame.
  e.speed = 0x1000;
  return e;
}

// Counts by shape, not life, because a particle whose life has reached 0 still holds its slot
// until the next update releases it.
s32 live_slots(const EffectsWorld& w) {
  s32 n = 0;
  for (u32 k = 0; k < kSlots; ++k) n += w.particle(k).shape != 0;
  return n;
}

TEST_F(WorldmapEffects, TheAllocationResetsTheRecordsCountersAndFreesEverySlot) {
  Emitter e = plain(3, 9);
  e.delay_left = 7, e.duration_left = -2, e.live_particles = 5, e.period_left = 4;
  e.position[0] = 11, e.position[1] = 12, e.position[2] = 13, e.position[3] = 14;
  e.angles[0] = 21, e.angles[1] = 22, e.angles[2] = 23, e.angles[3] = 24;
  // Running (0x80), timed (0x10) and both spreads exact (0x0C).
  e.flags = 0x9C;
  // The first and last of the 512 records show that the reset reaches both ends of the table.
  for (u32 n : {0u, 511u}) w.set_emitter(n, e);
  // The heap's block holds old particles.
  for (u32 k = 0; k < 0x4C00; k += 4) w.set(kHeapBase + k, 0x01010101);
  w.call(kAllocSlots);
  // 256 slots of 76 bytes make 0x4C00.
  EXPECT_EQ(w.calls(), (std::vector<LoggedCall>{{kHeapAlloc, 0x4C00, 0, kHeapBase}}));
  EXPECT_EQ(w.slots(), kHeapBase);
  for (u32 n : {0u, 511u}) {
    const Emitter got = w.emitter(n);
    EXPECT_EQ(got.delay_left, 0);
    EXPECT_EQ(got.duration_left, 0);
    EXPECT_EQ(got.live_particles, 0);
    EXPECT_EQ(got.period_left, 0);
    EXPECT_EQ(got.position[0] | got.position[1] | got.position[2], 0);
    EXPECT_EQ(got.position[3], 14) << "the pad is not written";
    EXPECT_EQ(got.angles[0] | got.angles[1] | got.angles[2], 0);
    EXPECT_EQ(got.flags, 0x9C) << "an emitter stored running keeps running";
    EXPECT_EQ(got.max_particles, 3);
  }
  for (u32 k = 0; k < kSlots; ++k) {
    EXPECT_EQ(w.particle(k).life, 0);
    EXPECT_EQ(w.particle(k).shape, 0);
  }
  // The log is cumulative, so the allocation's entry must go before the free can be compared
  // alone.
  w.clear_calls();
  w.call(kFreeSlots);
  EXPECT_EQ(w.calls(), (std::vector<LoggedCall>{{kHeapFree, kHeapBase, 0, 0}}));
}

TEST_F(WorldmapEffects, StartingARunningGroupMovesAndTurnsItWithoutARestart) {
  // A group is eight consecutive records, so group 3 is records 24 to 31.
  for (u32 n = 24; n < 32; ++n) {
    Emitter e = plain(50, 100);
    e.delay = 2, e.duration = 40, e.period = 3;
    e.flags |= 0x10;
    w.set_emitter(n, e);
  }
  w.call(kAllocSlots);
  put_vector(w, kScratchPosition, 100, -20, 300);
  put_vector(w, kScratchAngles, 10, -20, 30);
  EXPECT_EQ(w.call(kStartEmitters, 3, kScratchPosition, kScratchAngles), 0u);
  for (u32 n = 24; n < 32; ++n) {
    const Emitter e = w.emitter(n);
    // The start adds the running bit 0x80 to the stored 0x1C.
    EXPECT_EQ(e.flags, 0x9C);
    EXPECT_EQ(e.delay_left, 2);
    EXPECT_EQ(e.duration_left, 40);
    EXPECT_EQ(e.period_left, 3);
    EXPECT_EQ((std::array<s16, 4>{e.position[0], e.position[1], e.position[2], e.position[3]}),
              (std::array<s16, 4>{100, -20, 300, 0x5A5A}))
        << "all eight bytes are copied";
    // The angles are stored negated, unlike the position.
    EXPECT_EQ((std::array<s16, 3>{e.angles[0], e.angles[1], e.angles[2]}),
              (std::array<s16, 3>{-10, 20, -30}));
  }
  // Eight frames take each counter off its starting value. The delay uses two, the period three
  // more, and frame 6 spawns and reloads the period, leaving delay 0, duration 34 and period 1. A
  // restart would put back 2, 40 and 3, and clear the live count.
  for (int f = 0; f < 8; ++f) w.call(kRunEmitters);
  const Emitter before = w.emitter(24);
  ASSERT_GT(before.live_particles, 0);
  // A pad of 1 in place of the marker shows that the second start copies the fourth halfword too.
  put_vector(w, kScratchPosition, -5, 6, -7, 1);
  put_vector(w, kScratchAngles, 1, 2, 3);
  w.call(kStartEmitters, 3, kScratchPosition, kScratchAngles);
  const Emitter moved = w.emitter(24);
  EXPECT_EQ(moved.delay_left, before.delay_left);
  EXPECT_EQ(moved.duration_left, before.duration_left);
  EXPECT_EQ(moved.period_left, before.period_left);
  EXPECT_EQ(moved.live_particles, before.live_particles);
  EXPECT_EQ((std::array<s16, 4>{moved.position[0], moved.position[1], moved.position[2],
                                moved.position[3]}),
            (std::array<s16, 4>{-5, 6, -7, 1}));
  EXPECT_EQ((std::array<s16, 3>{moved.angles[0], moved.angles[1], moved.angles[2]}),
            (std::array<s16, 3>{-1, -2, -3}));
}

TEST_F(WorldmapEffects, AStartWithoutPositionOrAnglesPlacesTheGroupAtTheOriginUnturned) {
  w.call(kAllocSlots);
  // The records are written after the allocation, which would otherwise clear their positions and
  // angles and leave the start nothing to reset.
  for (u32 n = 8; n < 16; ++n) {
    Emitter e = plain(4, 10);
    e.position[0] = 300, e.position[1] = 400, e.position[2] = 500;
    e.angles[0] = 600, e.angles[1] = 700, e.angles[2] = 800;
    e.spawn_offset[0] = 30, e.spawn_offset[1] = -40, e.spawn_offset[2] = 50;
    w.set_emitter(n, e);
  }
  // A zero address stands for an argument that is not given.
  w.call(kStartEmitters, 1, 0, 0);
  for (u32 n = 8; n < 16; ++n) {
    const Emitter e = w.emitter(n);
    EXPECT_EQ(e.position[0] | e.position[1] | e.position[2], 0) << n;
    EXPECT_EQ(e.angles[0] | e.angles[1] | e.angles[2], 0) << n;
  }
  w.call(kRunEmitters);
  // The spawn point is the offset from the origin, unturned, then one step of its motion.
  const Particle p = w.particle(0);
  ASSERT_EQ(p.shape, 1);
  // A particle moves in the frame that spawns it. Its velocity can be read back after that step
  // because this emitter has no acceleration to change it.
  EXPECT_EQ(p.position[0], 30 * 4096 + p.velocity[0]);
  EXPECT_EQ(p.position[1], -40 * 4096 + p.velocity[1]);
  EXPECT_EQ(p.position[2], 50 * 4096 + p.velocity[2]);
}

TEST_F(WorldmapEffects, ATimedEmitterSpawnsAfterItsDelayForItsDurationThenGoesIdle) {
  Emitter e = plain(10, 50);
  // Bit 0x10 turns the delay and duration on; an emitter without it ignores both and runs until
  // stopped.
  e.delay = 3, e.duration = 2, e.flags |= 0x10;
  w.set_emitter(0, e);
  w.call(kAllocSlots);
  w.call(kStartEmitters, 0, 0, 0);
  std::vector<s16> live;
  std::vector<bool> running;
  for (int f = 1; f <= 7; ++f) {
    w.call(kRunEmitters);
    live.push_back(w.emitter(0).live_particles);
    running.push_back((w.emitter(0).flags & 0x80) != 0);
  }
  // Frames 1 to 3 use up the delay, frames 4 and 5 spawn and use up the duration, and frame 6
  // finds it at 0 and clears the running bit. The two particles live on, since their life is 50.
  EXPECT_EQ(live, (std::vector<s16>{0, 0, 0, 1, 2, 2, 2}));
  EXPECT_EQ(running, (std::vector<bool>{true, true, true, true, true, false, false}));
}

TEST_F(WorldmapEffects, PeriodsSpaceTheSpawnsUpToTheEmittersLimit) {
  struct Case {
    s16 period, max;
    std::vector<s16> live;  // after frames 1 to 8
  } cases[] = {
      {0, 5, {1, 2, 3, 4, 5, 5, 5, 5}},
      {2, 9, {0, 0, 1, 1, 1, 2, 2, 2}},  // the period counts down first
      {1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // A new world for each case gives it an empty pool and cleared counters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period * 100 + c.max);
    EffectsWorld fresh;
    ASSERT_FALSE(fresh.start());
    // With period 2, frames 1 and 2 count down to 0 and frame 3 spawns and reloads it, so spawns
    // come at frames 3 and 6. Limits of 0 and -1 both mean no particles.
    Emitter e = plain(c.max, 100);
    e.period = c.period;
    fresh.set_emitter(0, e);
    fresh.call(kAllocSlots);
    fresh.call(kStartEmitters, 0, 0, 0);
    std::vector<s16> live;
    for (int f = 0; f < 8; ++f) {
      fresh.call(kRunEmitters);
      live.push_back(fresh.emitter(0).live_particles);
    }
    EXPECT_EQ(live, c.live);
    // The emitter's counter and the occupied slots are kept apart, so they are checked against
    // each other.
    EXPECT_EQ(live_slots(fresh), live.back());
    // The fixture's tear-down looks only at its own world, so a trap in this one has to be checked
    // here.
    EXPECT_FALSE(fresh.failure) << *fresh.failure;
  }
}

TEST_F(WorldmapEffects, AFullPoolSpawnsNothingUntilASlotIsFreed) {
  w.set_emitter(0, plain(10, 50, 2));
  w.call(kAllocSlots);
  Particle held{};
  held.emitter = 300, held.life = 0, held.shape = 3;
  // Fills the pool with particles of life 0, then the second pass gives life to the others,
  // leaving slot 77 alone due for release.
  for (u32 k = 0; k < kSlots; ++k) w.set_particle(k, held);
  held.life = 40;
  for (u32 k = 0; k < kSlots; ++k)
    if (k != 77) w.set_particle(k, held);
  Emitter other = w.emitter(300);
  // The allocation cleared this counter. It is set to match the 256 held slots, so that one
  // release shows as 255.
  other.live_particles = 256;
  w.set_emitter(300, other);
  w.call(kStartEmitters, 0, 0, 0);
  // Emitters look for a slot before the particles are updated, so a slot released in a frame can't
  // be taken until the next one.
  w.call(kRunEmitters);
  EXPECT_EQ(w.emitter(0).live_particles, 0) << "no slot was free for the spawn";
  // Slot 77 ran out and was freed in that update; the next frame's spawn takes it.
  EXPECT_EQ(w.particle(77).shape, 0);
  EXPECT_EQ(w.emitter(300).live_particles, 255);
  w.call(kRunEmitters);
  EXPECT_EQ(w.emitter(0).live_particles, 1);
  EXPECT_EQ(w.particle(77).shape, 2);
  EXPECT_EQ(w.particle(77).emitter, 0);
}

TEST_F(WorldmapEffects, ColoursClampAndScalesWrapAsTheParticleLives) {
  w.call(kAllocSlots);
  Particle p{};
  p.emitter = 5, p.life = 2, p.shape = 1;
  p.r = 250, p.g = 5, p.b = 128, p.r_step = 10, p.g_step = -10, p.b_step = 0;
  p.scale_x = 0xFFF0, p.scale_y = 8, p.scale_step_x = 0x20, p.scale_step_y = -16;
  p.velocity[0] = 100, p.acceleration[0] = -30;
  w.set_particle(9, p);
  Emitter e = w.emitter(5);
  // The particle was placed by hand, so its emitter's count is set to 1 for the release to bring
  // back to 0. The emitter itself isn't running; its particles are updated all the same.
  e.live_particles = 1;
  w.set_emitter(5, e);
  w.call(kRunEmitters);
  Particle got = w.particle(9);
  // 250 + 10 stops at 255 and 5 - 10 stops at 0, while a step of 0 leaves 128.
  EXPECT_EQ((std::array<int, 3>{got.r, got.g, got.b}), (std::array<int, 3>{255, 0, 128}));
  // Scales wrap at 16 bits instead: 0xFFF0 + 0x20 gives 0x10, and 8 - 16 gives 0xFFF8.
  EXPECT_EQ(got.scale_x, 0x10);
  EXPECT_EQ(got.scale_y, 0xFFF8);
  EXPECT_EQ(got.position[0], 100) << "moved by the velocity before the acceleration";
  EXPECT_EQ(got.velocity[0], 70);
  EXPECT_EQ(got.life, 1);
  w.call(kRunEmitters);
  got = w.particle(9);
  EXPECT_EQ((std::array<int, 3>{got.r, got.g, got.b}), (std::array<int, 3>{255, 0, 128}));
  // The second step adds the velocity left by the first, 100 + 70.
  EXPECT_EQ(got.position[0], 170);
  EXPECT_EQ(got.life, 0);
  EXPECT_EQ(got.shape, 1) << "drawn in its last frame";
  // This third update finds life already 0, so it releases the slot without moving the particle.
  w.call(kRunEmitters);
  got = w.particle(9);
  EXPECT_EQ(got.shape, 0);
  EXPECT_EQ(got.emitter, 0);
  EXPECT_EQ(w.emitter(5).live_particles, 0);
}

TEST_F(WorldmapEffects, StoppingAGroupsParticlesFreesThemInTheNextUpdate) {
  // Records 16 and 23 are the ends of group 2, and 24 is the first of group 3, so a range off by
  // one at either end would show.
  for (u32 n : {16u, 23u, 24u}) w.set_emitter(n, plain(6, 500));
  w.call(kAllocSlots);
  w.call(kStartEmitters, 2, 0, 0);
  w.call(kStartEmitters, 3, 0, 0);
  for (int f = 0; f < 4; ++f) w.call(kRunEmitters);
  ASSERT_EQ(w.emitter(16).live_particles, 4);
  ASSERT_EQ(w.emitter(23).live_particles, 4);
  // The emitters are stopped before their particles. Otherwise each would spawn once more in the
  // next update and end with a live count of 1, not 0.
  w.call(kStopEmitters, 2);
  EXPECT_EQ(w.emitter(16).flags, 0x0C);
  w.call(kStopParticles, 2);
  // Stopping sets their life to 0 but leaves the shape, so the 12 slots still count as taken.
  EXPECT_EQ(live_slots(w), 12) << "they stay until the update";
  w.call(kRunEmitters);
  EXPECT_EQ(w.emitter(16).live_particles, 0);
  EXPECT_EQ(w.emitter(23).live_particles, 0);
  EXPECT_EQ(w.emitter(24).live_particles, 5) << "group 3 runs on";
  // Emitter 24 spawns its fifth particle in the same update that releases the other eight.
  EXPECT_EQ(live_slots(w), 5);
}

// The spawn's random direction draws y, then x, then z, then the distance: the spread itself
// when exact, else the draw's remainder by the spread (a spread of 0 leaves the draw itself).
TEST_F(WorldmapEffects, TheSpawnSpreadDrawsItsDirectionYThenXThenZThenItsDistance) {
  struct Case {
    u8 flags;
    u16 spread;
  } cases[] = {{0x0C, 100}, {0x08, 100}, {0x08, 0}, {0x08, 7}};
  for (const auto& c : cases) {
    // The trace number joins both inputs: flags 0x08 with spread 7 shows as 8007.
    SCOPED_TRACE(c.flags * 1000 + c.spread);
    EffectsWorld fresh;
    ASSERT_FALSE(fresh.start());
    Emitter e = plain(1, 10);
    e.flags = c.flags;
    e.spawn_spread = c.spread;
    // With no speed, the step taken in the spawning frame leaves the particle on its spawn point.
    e.speed = 0;
    fresh.set_emitter(0, e);
    fresh.call(kAllocSlots);
    fresh.call(kStartEmitters, 0, 0, 0);
    constexpr u32 kSeed = 0x2468ACE1;
    // Seeded just before the update, so that the draws made in it are the only ones counted.
    fresh.set(kRandSeed, kSeed);
    fresh.call(kRunEmitters);
    Generator g{kSeed};
    // The order of these three declarators matters: each draws from the generator, and they are
    // evaluated left to right. Each component runs from -2048 to 2047.
    const double y = (g.next() & 0xFFF) - 2048, x = (g.next() & 0xFFF) - 2048,
                 z = (g.next() & 0xFFF) - 2048;
    // For spread 100 the distance is 0 to 99. A spread of 0 must be kept from the remainder, which
    // would divide by zero, and can give a distance up to 32,767.
    const double d = (c.flags & 0x04) ? c.spread : c.spread ? g.next() % c.spread : g.next();
    const double length = std::sqrt(x * x + y * y + z * z);
    const Particle p = fresh.particle(0);
    // Within the normalisation's own error; another order would miss by far more.
    const double tolerance = 0.01 * d + 0.05;
    EXPECT_NEAR(p.position[0] / 4096.0, d * x / length, tolerance);
    EXPECT_NEAR(p.position[1] / 4096.0, d * y / length, tolerance);
    EXPECT_NEAR(p.position[2] / 4096.0, d * z / length, tolerance);
    // The target spread is exact in these cases, so the aim draws a direction but no distance.
    for (int k = 0; k < 3; ++k) g.next();  // the aim's direction
    // Equal seeds show that the number of draws agrees as well: six when the spawn spread is
    // exact, seven when it is not.
    EXPECT_EQ(fresh.word(kRandSeed), g.seed);
    EXPECT_FALSE(fresh.failure) << *fresh.failure;
  }
}

// A host model of the frame's update, from the rules: the emitters' timing, periods, limits and
// slot choice, the generator's draws, and the particles' motion, colours, scales and release.
// The spawn's turned, normalised directions are the geometry library's; the model takes the
// first velocity, the angle and (where a spread or a turn moves it) the spawn point from the
// module, and checks the point itself where neither does.
struct Model {
  std::array<Emitter, kEmitters> e{};
  std::array<Particle, kSlots> p{};
  Generator g{0};
  std::vector<u32> spawned;  // this frame's slots

  void start(u32 group, const s16* position, const s16* angles) {
    // The group's first record decides for all eight, so they restart together or not at all.
    const bool fresh = (e[8 * group].flags & 0x80) == 0;
    for (u32 n = 8 * group; n < 8 * group + 8; ++n) {
      Emitter& x = e[n];
      if (fresh) {
        x.flags |= 0x80;
        x.delay_left = x.delay, x.duration_left = x.duration, x.period_left = x.period;
        x.live_particles = 0;
      }
      for (int i = 0; i < 3; ++i) {
        x.position[i] = position ? position[i] : 0;
        x.angles[i] = angles ? static_cast<s16>(-angles[i]) : 0;
      }
      // Without a position the pad keeps its old value, although the coordinates become 0.
      if (position) x.position[3] = position[3];
    }
  }
  // Only the running bit goes; the counters and the live particles stay as they are.
  void stop(u32 group) {
    for (u32 n = 8 * group; n < 8 * group + 8; ++n) e[n].flags &= 0x7F;
  }
  void stop_particles(u32 group) {
    // Life 0 marks a particle for release. The next move frees the slot and counts it off its
    // emitter.
    for (auto& q : p)
      if (q.shape != 0 && q.emitter >= s16(8 * group) && q.emitter < s16(8 * group + 8)) q.life = 0;
  }
  // Keeps the generator in step with the module by discarding the draws. A level direction needs
  // one component fewer and an exact distance needs no draw, so a spread takes two to four. Its
  // size changes how a draw is used, not how many are made.
  void draws(bool level, bool exact, u16 spread) {
    (void)spread;
    g.next();
    g.next();
    if (!level) g.next();
    if (!exact) g.next();
  }
  void run() {
    spawned.clear();
    for (u32 n = 0; n < kEmitters; ++n) {
      Emitter& x = e[n];
      if ((x.flags & 0x80) == 0) continue;
      if (x.flags & 0x10) {
        if (x.delay_left != 0) {
          x.delay_left--;
          continue;
        }
        // The frame that finds the duration used up spawns nothing; it just clears the running
        // bit.
        if (x.duration_left == 0) {
          x.flags &= 0x7F;
          continue;
        }
        // The duration counts frames, not spawns. With duration 60 and period 1, an emitter spawns
        // every second frame, 30 times at most.
        x.duration_left--;
      }
      if (x.period_left != 0) {
        x.period_left--;
        continue;
      }
      // Reloaded before the checks below, so an emitter held back by its shape, its limit or a
      // full pool waits a whole period before it tries again.
      x.period_left = x.period;
      if (x.shape == 0 || x.max_particles < 1 || x.live_particles >= x.max_particles) continue;
      u32 s = 0;
      while (s < kSlots && p[s].shape != 0) ++s;
      // A full pool ends the attempt before the draws, so the generator stays where it was.
      if (s == kSlots) continue;
      Particle& q = p[s];
      q.emitter = static_cast<s16>(n), q.life = x.life, q.shape = x.shape;
      // The spawn point's draws come before the aim's, each with its own level and exact bits.
      draws(x.flags & 0x20, x.flags & 0x04, x.spawn_spread);
      draws(x.flags & 0x40, x.flags & 0x08, x.target_spread);
      for (int i = 0; i < 3; ++i) {
        // The offset is neither turned nor spread here. The test replaces this position when the
        // emitter has angles or a spread.
        q.position[i] = (x.position[i] + x.spawn_offset[i]) * 4096;
        q.acceleration[i] = x.acceleration[i];
      }
      q.acceleration[3] = 0;
      q.r = x.r, q.g = x.g, q.b = x.b, q.flags = x.flags;
      q.r_step = x.r_step, q.g_step = x.g_step, q.b_step = x.b_step, q.options = x.options;
      q.scale_x = x.scale_x, q.scale_y = x.scale_y;
      q.scale_step_x = x.scale_step_x, q.scale_step_y = x.scale_step_y;
      // The low two flag bits go into bits 5 and 6, which 0x9D has clear: 1 gives 0xBD and 2 gives
      // 0xDD.
      q.tpage = static_cast<u16>(0x9D | (x.flags & 3) << 5);
      x.live_particles++;
      // Kept for the test, which must supply the velocity and angle before move() runs.
      spawned.push_back(s);
    }
  }
  static u8 clamp(int v) { return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v); }
  void move() {
    for (auto& q : p) {
      if (q.shape == 0) continue;
      // A particle spawned with life 20 is moved in 20 frames, the first being the one that
      // spawned it, and is released in the next.
      if (q.life >= 1) {
        q.life--;
        q.r = clamp(q.r + q.r_step), q.g = clamp(q.g + q.g_step), q.b = clamp(q.b + q.b_step);
        q.scale_x = static_cast<u16>(q.scale_x + q.scale_step_x);
        q.scale_y = static_cast<u16>(q.scale_y + q.scale_step_y);
        // Position takes the old velocity, then velocity takes the acceleration. The other order
        // would move each particle one acceleration further per step.
        for (int i = 0; i < 3; ++i) q.position[i] += q.velocity[i];
        for (int i = 0; i < 3; ++i) q.velocity[i] += q.acceleration[i];
      } else {
        e[q.emitter].live_particles--;
        q.emitter = q.life = q.shape = 0;
      }
    }
  }
};

TEST_F(WorldmapEffects, AHostModelOfTheUpdateAgreesOverSixHundredFramesOfSeededEmitters) {
  Emitter fountain = plain(12, 20, 1);
  // Life 20 outlasts the 12 frames it takes to reach the limit, so this emitter is held back by
  // its count. Its colour steps run red into 255 and green into 0.
  fountain.speed = 0x3000, fountain.acceleration[1] = 40;
  fountain.r = 250, fountain.g = 5, fountain.b = 128;
  fountain.r_step = 10, fountain.g_step = -10, fountain.b_step = 1;
  fountain.scale_step_x = 30, fountain.scale_step_y = -20;
  fountain.flags = 0x0C | 1, fountain.options = 1;
  Emitter level = plain(30, 45, 2);
  // Bits 0x20 and 0x40 make both directions level, so each takes two draws, as both distances are
  // exact.
  level.period = 2, level.flags = 0x6C | 2, level.speed = 0x1800;
  level.target_offset[0] = 100, level.target_offset[1] = 0, level.target_offset[2] = 50;
  level.acceleration[0] = 5, level.acceleration[1] = -3, level.acceleration[2] = 7;
  level.spawn_offset[0] = -16, level.spawn_offset[2] = 9;
  // Shape 0 never spawns, yet its period goes on counting, and the record comparison checks that.
  Emitter shapeless = plain(10, 10, 0);
  shapeless.period = 5;
  Emitter limitless = plain(0, 10, 1);
  Emitter timed = plain(50, 100, 3);
  timed.delay = 10, timed.duration = 60, timed.period = 1, timed.flags |= 0x10;
  // The limit of 300 is above the pool's 256 slots, so the pool is what stops it. Neither spread
  // is exact, so each spawn takes the full eight draws.
  Emitter spray = plain(300, 250, 4);
  spray.flags = 0x03, spray.spawn_spread = 40, spray.target_spread = 30, spray.speed = 0x800;
  spray.acceleration[1] = 2;
  Emitter standing = plain(10, 15, 5);
  // Stored with the running bit set and never started, so it runs from the first update.
  standing.period = 3, standing.flags = 0x8C;
  const std::pair<u32, Emitter> records[] = {{0, fountain},  {1, level},    {2, shapeless},
                                             {3, limitless}, {8, timed},    {9, timed},
                                             {16, spray},    {40, standing}};
  for (const auto& [n, e] : records) w.set_emitter(n, e);
  w.call(kAllocSlots);
  Model m;
  // Copied after the allocation, so the model begins with the same bytes as the module.
  for (u32 n = 0; n < kEmitters; ++n) m.e[n] = w.emitter(n);
  for (u32 k = 0; k < kSlots; ++k) m.p[k] = w.particle(k);
  constexpr u32 kSeed = 0x600DF00D;
  w.set(kRandSeed, kSeed);
  m.g.seed = kSeed;

  const s16 here[4] = {100, -50, 200, 7}, there[4] = {-300, 0, 90, 0}, turn[4] = {100, 200, 300, 0};
  // Zero angles given by address take a different path from no angles, and should have the same
  // result.
  const s16 still[4] = {0, 0, 0, 0};
  // Makes the same start in the module and the model, passing address 0 for an argument left out.
  auto start = [&](u32 group, const s16* position, const s16* angles) {
    if (position) w.put(kScratchPosition, position, 8);
    if (angles) w.put(kScratchAngles, angles, 8);
    w.call(kStartEmitters, group, position ? kScratchPosition : 0, angles ? kScratchAngles : 0);
    m.start(group, position, angles);
  };
  int most_live = 0, spawns = 0, spawns_checked = 0;
  for (int f = 0; f < 600; ++f) {
    switch (f) {
      case 0:
        start(0, here, nullptr);
        start(1, here, still);
        break;
      case 1:
        start(2, there, turn);
        break;
      case 150:
        // Group 0 is still running here, so this start only moves it; the one at frame 400 follows
        // a stop and restarts it.
        start(0, there, nullptr);
        break;
      case 260:
        // The group's emitter keeps running, so it refills the slots that this frees.
        w.call(kStopParticles, 2);
        m.stop_particles(2);
        break;
      case 280:
        w.call(kStopEmitters, 2);
        m.stop(2);
        break;
      case 300:
        w.call(kStopEmitters, 0);
        m.stop(0);
        break;
      case 400:
        start(0, here, nullptr);
        break;
      case 450:
        // The timed emitters used 10 frames of delay and 60 of duration and went idle in frame 70,
        // so this start runs them afresh.
        start(1, there, nullptr);
        break;
    }
    w.call(kRunEmitters);
    m.run();
    for (u32 s : m.spawned) {
      Particle& q = m.p[s];
      const Particle got = w.particle(s);
      const Emitter& x = m.e[static_cast<u32>(q.emitter)];
      // The module's record is read after its first move. Taking the acceleration off gives the
      // velocity at the spawn, which the model's own move() then carries forward.
      for (int i = 0; i < 3; ++i) q.velocity[i] = got.velocity[i] - q.acceleration[i];
      q.angle = got.angle;
      // The model knows the spawn point only when nothing turns it and the spread is exactly 0.
      const bool modelled =
          !x.angles[0] && !x.angles[1] && !x.angles[2] && (x.flags & 0x04) && x.spawn_spread == 0;
      if (!modelled) {
        // Stepping back by one velocity gives the point before the move. This adopts the module's
        // value, so these spawn points aren't checked, though their later motion is.
        for (int i = 0; i < 3; ++i) q.position[i] = got.position[i] - q.velocity[i];
      } else {
        ++spawns_checked;
      }
      const double speed =
          std::sqrt(double(q.velocity[0]) * q.velocity[0] + double(q.velocity[1]) * q.velocity[1] +
                    double(q.velocity[2]) * q.velocity[2]);
      // The aim is normalised and then scaled, so its length should be the emitter's speed. For
      // 0x3000 the allowance is 12,288 / 64 + 2 = 194.
      EXPECT_NEAR(speed, x.speed, x.speed / 64.0 + 2) << "frame " << f << " slot " << s;
    }
    spawns += static_cast<int>(m.spawned.size());
    m.move();
    // Checked first each frame and fatal, because one draw too many or too few would upset the
    // later spawns.
    ASSERT_EQ(w.word(kRandSeed), m.g.seed) << "frame " << f;
    for (u32 n = 0; n < kEmitters; ++n) {
      const Emitter got = w.emitter(n);
      ASSERT_EQ(std::memcmp(&got, &m.e[n], sizeof got), 0) << "frame " << f << " emitter " << n;
    }
    int live = 0;
    for (u32 k = 0; k < kSlots; ++k) {
      const Particle got = w.particle(k);
      // Compares the whole 76 bytes, including the fields the update shouldn't touch.
      ASSERT_EQ(std::memcmp(&got, &m.p[k], sizeof got), 0) << "frame " << f << " slot " << k;
      live += got.shape != 0;
    }
    most_live = std::max(most_live, live);
  }
  // Without a full pool, the model's rule for a missing slot would go untested.
  EXPECT_EQ(most_live, 256) << "the pool filled at some frame";
  EXPECT_GT(spawns, 600);
  // Guards against the position check being skipped for nearly every spawn.
  EXPECT_GT(spawns_checked, 100);
}

}  // namespace
}  // namespace worldmap_effects_test

namespace worldmap_effects_test {
namespace {

struct Drawn {
  u32 quad;
  std::array<s16, 8> xy;
};

Drawn read_quad(const EffectsWorld& w, u32 quad) {
  Drawn d{quad, {}};
  for (u32 k = 0; k < 4; ++k) {
    // A quad is 40 bytes: a tag, a colour word, then four corners of 8 bytes, each x, y and a
    // texture word. Corner 3 starts at byte 32.
    d.xy[2 * k] = w.shalf(quad + 8 + 8 * k);
    d.xy[2 * k + 1] = w.shalf(quad + 10 + 8 * k);
  }
  return d;
}

class WorldmapParticles : public WorldmapEffects {
 protected:
  void SetUp() override {
    WorldmapEffects::SetUp();
    // The slots must exist before place() writes to them through the slots pointer.
    w.call(kAllocSlots);
    w.call(kAllocQuads);
    w.set_screen();
    w.set_camera();
    w.set(kBlocksX, 10);
    w.set(kBlocksZ, 10);
    // Selects the second buffer, whose address quads() reads from the second pointer.
    w.set(kDisplayBufferIndex, 1);
  }
  // A live particle of the kit's shape 2 (16 units square) at whole units (x, y, z).
  void place(u32 k, s32 x, s32 y, s32 z, u16 scale = 4096, u8 options = 0, s16 angle = 0) {
    Particle p{};
    p.emitter = 3, p.life = 5, p.shape = 2, p.angle = angle;
    p.position[0] = x * 4096, p.position[1] = y * 4096, p.position[2] = z * 4096;
    // Only the x scale varies, with 4096 as full size, so a test can tell width from height.
    p.scale_x = scale, p.scale_y = 4096;
    p.r = 10, p.g = 20, p.b = 30, p.options = options, p.tpage = 0xBD;
    w.set_particle(k, p);
  }
  u32 quads() const { return w.word(kEffectQuads + 4); }
};

// At depth 1,000 a unit is 0.256 pixels, so x 700 puts the left edge at 160 + 692 * 0.256, about
// 337, past a 320-pixel screen. The mirrored x -700 is just as far outside, but it is still drawn.
// The depth limit lies between 3,071 and 3,072.
TEST_F(WorldmapParticles, OnlyParticlesWhollyRightOrBelowOrTooFarOrBehindAreLeftOut) {
  struct Case {
    s32 x, y, z;
    bool drawn;
  } cases[] = {
      {0, 0, -1000, true},    {700, 0, -1000, false}, {-700, 0, -1000, true},
      {0, 700, -1000, false}, {0, -700, -1000, true}, {0, 0, -3071, true},
      {0, 0, -3072, false},   {0, 0, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
    w.clear_ot();
    // Empties the pool as well as the table, so the last case's particle can't be linked again.
    for (u32 k = 0; k < kSlots; ++k) w.set_particle(k, Particle{});
    place(40, c.x, c.y, c.z);
    w.call(kDrawParticles);
    const auto linked = w.linked();
    if (!c.drawn) {
      EXPECT_TRUE(linked.empty());
      continue;
    }
    // The first quad of buffer 1, at the entry of its depth, with the particle's colour, page and
    // the shape's texture cell.
    ASSERT_EQ(linked, std::vector<u32>{quads()});
    const u32 q = quads();
    // An entry covers 16 units of depth: 1,000 goes to entry 62 and 3,071 to entry 191.
    EXPECT_EQ(w.word(kOt + 4 * static_cast<u32>(-c.z >> 4)) & 0xFFFFFF, q & 0xFFFFFF);
    EXPECT_EQ(w.word(q) >> 24, 9u);
    // Red is the lowest byte: 10, 20 and 30 are 0x0A, 0x14 and 0x1E, under the code 0x2E.
    EXPECT_EQ(w.word(q + 4), 0x2E1E140Au) << "colour and semi-transparent textured code";
    EXPECT_EQ(w.half(q + 22), 0xBD);
    EXPECT_EQ((std::array<u16, 4>{w.half(q + 12), w.half(q + 20), w.half(q + 28), w.half(q + 36)}),
              kit::effect_tables().uvs[2]);
    const Drawn d = read_quad(w, q);
    // The shape reaches 8 units each way, so at depth 1,000 its corners lie about 2 pixels from
    // the centre.
    const double scale = 256.0 / -c.z;
    EXPECT_NEAR(d.xy[0], 160 + (c.x - 8) * scale, 1.0);
    EXPECT_NEAR(d.xy[1], 108 + (c.y - 8) * scale, 1.0);
    EXPECT_NEAR(d.xy[6], 160 + (c.x + 8) * scale, 1.0);
    EXPECT_NEAR(d.xy[7], 108 + (c.y + 8) * scale, 1.0);
  }
}

TEST_F(WorldmapParticles, QuadsAreTakenInSlotOrderAcrossTheWrapScaledAndTurned) {
  // The camera stands near the area's far x edge: a particle at x 100 lies 180 units ahead.
  w.set_camera(20400 * 4096, 0);
  place(3, 100, 0, -1000);
  place(9, 20400, 0, -256, 8192);
  place(12, 20400, 0, -1000);  // drawn into the third quad
  // Angle 1024 is a quarter of the 4096 in a full turn, and is given together with option 1.
  place(14, 20400, 0, -256, 4096, 1, 1024);
  w.call(kDrawParticles);
  // The four particles take quads 40 bytes apart in slot order, so slots 3, 9, 12 and 14 are at q,
  // q + 40, q + 80 and q + 120.
  const u32 q = quads();
  const Drawn wrapped = read_quad(w, q), wide = read_quad(w, q + 40),
              turned = read_quad(w, q + 120);
  EXPECT_NEAR(wrapped.xy[0], 160 + (180 - 8) * 0.256, 1.0);
  // At depth 256 a unit is one pixel, and scale 8192 doubles the 8-unit half width to 16.
  EXPECT_NEAR(wide.xy[0], 160 - 16, 1.0);
  EXPECT_NEAR(wide.xy[2], 160 + 16, 1.0);
  // A quarter turn about the view axis brings the first corner to the top right.
  EXPECT_NEAR(turned.xy[0], 160 + 8, 1.0);
  EXPECT_NEAR(turned.xy[1], 108 - 8, 1.0);
  // Depths 1,000, 256, 1,000 and 256, the deeper drawn first; an entry holds its last linked
  // first.
  EXPECT_EQ(w.linked(), (std::vector<u32>{q + 80, q, q + 120, q + 40}));
}

}  // namespace
}  // namespace worldmap_effects_test

namespace worldmap_effects_test {
namespace {

// Numbers that come from game memory and name nothing: a shape past the table and an emitter
// past the records touch nothing beyond them.
TEST_F(WorldmapEffects, ShapesAndEmittersPastTheirTablesReadAndWriteNothingBeyond) {
  w.call(kAllocSlots);
  w.call(kAllocQuads);
  w.set_screen();
  w.set_camera();
  Particle p{};
  // With life 0 it is released in the next update, the step that counts a particle off its
  // emitter's record.
  p.emitter = 600, p.life = 0, p.shape = 2;
  w.set_particle(0, p);
  // Life 5 keeps this one in its slot through the update, so the drawing meets its shape.
  p.emitter = 2, p.life = 5, p.shape = 10;
  // In front of the camera and within the depth limit, so its shape is the reason it isn't drawn.
  p.position[2] = -500 * 4096;
  w.set_particle(1, p);
  // A marker inside what would be record 600, where a count taken off that emitter would fall.
  const u32 past = kEmitterRecords + 84 * 600 + 10;
  w.set(past, 0x12345678);
  w.call(kRunEmitters);
  EXPECT_EQ(w.word(past), 0x12345678u);
  EXPECT_EQ(w.particle(0).shape, 0) << "freed all the same";
  w.call(kDrawParticles);
  EXPECT_TRUE(w.linked().empty());
}

}  // namespace
}  // namespace worldmap_effects_test
