// Field effects in the running field: the game program booted from its synthetic disc through the
// real runtime and devices runs the kit map, where actor 3's script prepares one template (three
// particles rising from above the actor, growing, recolouring, depth-sorted) and starts the
// effect. Frame by frame every particle of the slot follows a reference stepped here from the
// effect stage's rules (spawn, placement, move, colour, life), each drawn one is linked at its
// depth entry of the current block's scene table with its colour, and the slot is released the
// frame after its last particle ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "field/global_addresses.h"
#include "runtime/cells.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

using s32 = std::int32_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::field;
using O = kit::Operand;

constexpr u32 kOwner = 3;
constexpr u32 kCount = 3;
constexpr s32 kEmitFrames = 6;
constexpr s32 kLife = 8;
constexpr s32 kSpeed = 0x2000;     // two units a frame
constexpr s32 kRise = -20;         // the spawn point above the actor
constexpr s32 kAcceleration = 64;  // a frame, down
constexpr s32 kColor[3] = {200, 100, 20};
constexpr s32 kColorStep[3] = {10, -30, 5};
constexpr s32 kScale[2] = {1024, 2048};
constexpr s32 kScaleStep[2] = {64, -32};
constexpr u32 kDepthMode = 2;   // the projected depth
constexpr u32 kStartWait = 60;  // frames the owner's script waits first

constexpr u32 kSlotEmitters = game_globals::field_slot_emitters;
constexpr u32 kSlotStates = game_globals::field_effect_slot_states;
constexpr u32 kSlotOwners = game_globals::field_effect_slot_owners;
constexpr u32 kParticleSprites = game_globals::field_particle_sprites;
constexpr u32 kOctantTable = game_globals::field_octant_offset_table;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBlockOt = 204;
constexpr u32 kViewScaledWorld = game_globals::field_view + 0x1E4;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kGteZsf4 = 0x100C12B8 + 4 * 30;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kParticlesPointer = 0x2C;
constexpr u32 kParticleBytes = 192;
constexpr u32 kLink = 0xFFFFFF;
constexpr u32 kFrameLimit = 80;

// The owner waits, prepares template 0 and starts the effect; the others idle.
std::expected<Bytes, std::string> effect_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  const auto idle = [&](const std::string& l) {
    a.label(l).op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label(l)});
  };
  for (u32 i = 0; i < 4; ++i) {
    a.label("setup" + std::to_string(i)).op("field_event_return");
    a.label("main" + std::to_string(i));
    if (i != kOwner) {
      idle("idle" + std::to_string(i));
      continue;
    }
    a.op("field_event_wait_countdown", {O::immediate(kStartWait)});
    a.op("field_event_begin_effect",
         {O::immediate(kOwner), O::immediate(0), O::immediate(0), O::immediate(0)});
    a.op("field_event_select_emitter_template",
         {O::immediate(0), O::immediate(kCount), O::immediate(0), O::immediate(kEmitFrames)});
    a.op("field_event_set_template_vectors",
         {O::selected_immediate(0), O::selected_immediate(kRise), O::selected_immediate(0),
          O::selected_immediate(0), O::selected_immediate(-1000), O::selected_immediate(0),
          O::flag_byte()});
    a.op("field_event_set_template_08",
         {O::selected_immediate(kSpeed), O::selected_immediate(0),
          O::selected_immediate(kAcceleration), O::selected_immediate(0), O::selected_immediate(0),
          O::selected_immediate(0), O::flag_byte()});
    a.op("field_event_set_template_56", {O::immediate(1), O::immediate(kLife), O::immediate(0),
                                         O::immediate(0), O::immediate(kDepthMode)});
    a.op("field_event_set_template_6a",
         {O::selected_immediate(kColor[0]), O::selected_immediate(kColor[1]),
          O::selected_immediate(kColor[2]), O::selected_immediate(kColorStep[0]),
          O::selected_immediate(kColorStep[1]), O::selected_immediate(kColorStep[2]),
          O::flag_byte()});
    a.op("field_event_set_template_5a",
         {O::selected_immediate(kScale[0]), O::selected_immediate(kScale[1]),
          O::selected_immediate(kScaleStep[0]), O::selected_immediate(kScaleStep[1]),
          O::flag_byte()});
    a.op("field_event_start_effect");
    idle("idle3");
  }
  return setup_and_main_package(a, 4);
}

OwnScene effect_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = effect_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  return s;
}

// One particle as the effect stage's rules step it.
struct Reference {
  bool in_use = false;
  s32 delay = 0, life = 0;
  s32 position[3] = {}, velocity[3] = {};
  s32 size[3] = {};
  s32 color[3] = {};
  bool drawn = false;  // in the frame just stepped
};

// The placed particle's speed along y: the way (0, -980, 0) normalised to 4096 as the geometry
// library rounds it, at the template's speed; the same for every particle.
struct Placement {
  s32 origin[3];  // the owner's position, whole units
  s32 velocity_y;
};

class FieldRunEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    // The particle pictures and the octant table are disc data of the overlay: picture 0 here is
    // 8 x 6 about its centre; every octant takes offset row 0.
    const std::array<u16, 12> picture = {4, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    Bytes bytes(24);
    std::memcpy(bytes.data(), picture.data(), 24);
    ASSERT_TRUE(memory().write(kParticleSprites, bytes));
    ASSERT_TRUE(memory().write(kOctantTable, Bytes(8, 0)));
  }

  qel_core::memory::GameMemory& memory() { return run.runtime().memory(); }
  u32 word(u32 address) { return run.word(address); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  u16 half(u32 address) { return memory().read_u16(address).value_or(0); }
  s16 shalf(u32 address) { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) {
    u8 b = 0;
    (void)memory().read(address, {&b, 1});
    return b;
  }

  void frame() {
    // No yield of the loop's own inside a frame: the host regains the game at the frame end.
    ASSERT_TRUE(memory().write_u32(kPollCount, 0));
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
  }

  u32 particle_address(u32 p) {
    return word(word(kSlotEmitters) + kParticlesPointer) + kParticleBytes * p;
  }

  // The scene entry of each packet linked in the current block's table.
  std::vector<std::pair<u32, u32>> scene_links() {
    std::vector<std::pair<u32, u32>> out;
    const u32 ot = word(kCurrentDrawBlock) + kBlockOt;
    for (u32 k = 0; k < 4097; ++k) {
      u32 steps = 0;
      for (u32 p = word(ot + 4 * k) & kLink; p != kLink && steps < 256; ++steps) {
        const u32 node = 0x80000000 | p;
        if (node >= ot && node < ot + 4 * 4097) break;
        out.push_back({node, k});
        p = word(node) & kLink;
      }
    }
    return out;
  }

  // The entry of a particle drawn at `position` (12 fraction bits): its corners lie symmetric
  // about it in the screen plane, so their average depth is its own under the view.
  s32 expected_entry(const s32 (&position)[3]) {
    s32 z = sword(kViewScaledWorld + 28);
    for (u32 c = 0; c < 3; ++c) {
      z += (shalf(kViewScaledWorld + 12 + 2 * c) * static_cast<s16>(position[c] >> 12)) >> 12;
    }
    const s32 otz = (4 * z * sword(kGteZsf4)) >> 12;
    return (otz >> (word(kDepthShift) & 31));
  }

  // One frame of the effect stage over the reference, as its rules give it.
  static void step(std::array<Reference, kCount>& ps, s32& emit, const Placement& at) {
    s32 accumulator = 0;
    for (Reference& p : ps) {
      p.drawn = false;
      if (!p.in_use) {
        if (emit == 0) continue;
        p = Reference{};
        p.in_use = true;
        p.delay = accumulator + 1;
        accumulator += 1;
        p.life = kLife;
        p.position[1] = kRise;
        p.velocity[1] = -1000 - kRise;
        p.size[0] = kScale[0], p.size[1] = kScale[1];
        for (u32 c = 0; c < 3; ++c) p.color[c] = kColor[c];
      }
      if (p.delay != 0) {
        if (--p.delay == 0) {
          // Placed: straight up the way turns into the normal at the template's speed; the spawn
          // point (on the actor's axis, so its facing leaves it) joins the owner's position.
          p.velocity[1] = at.velocity_y;
          for (u32 c = 0; c < 3; ++c) p.position[c] = (at.origin[c] + p.position[c]) * 4096;
        }
        continue;
      }
      p.velocity[1] += kAcceleration;
      for (u32 c = 0; c < 3; ++c) p.position[c] += p.velocity[c];
      p.size[0] = static_cast<s16>(p.size[0] + kScaleStep[0]);
      p.size[1] = static_cast<s16>(p.size[1] + kScaleStep[1]);
      for (u32 c = 0; c < 3; ++c) p.color[c] = std::clamp(p.color[c] + kColorStep[c], 0, 255);
      if (p.life == 1) {
        p.life = 0;
        p.in_use = false;
        continue;
      }
      p.drawn = true;
      p.life = (p.life - 1) & 0xFFFF;
    }
    if (emit != 0) emit -= 1;
  }

  FieldRun run{effect_scene()};
};

// Whether the slot's pass found nothing alive: no particle in use and no emission before it.
bool releases(const std::array<Reference, kCount>& ps, s32 emit) {
  return emit == 0 &&
         std::none_of(ps.begin(), ps.end(), [](const Reference& p) { return p.in_use; });
}

TEST_F(FieldRunEffects, TheParticlesFollowTheEmittersStepsAndTheSlotGoesWithTheLast) {
  // The start: the first frame in which the owner's slot is active.
  u32 frames = 0;
  for (; byte(kSlotStates) == 0; ++frames) {
    ASSERT_LT(frames, kFrameLimit) << "no effect started";
    frame();
  }
  ASSERT_GT(frames, 0u) << "the pictures are written before the start";
  EXPECT_EQ(shalf(kSlotOwners), static_cast<s16>(kOwner));
  // How many stages have run since: the emission counts them down.
  const u32 block = word(kSlotEmitters);
  const s32 ran = kEmitFrames - static_cast<s32>(half(block + 4));
  ASSERT_GE(ran, 1);
  ASSERT_LT(ran, kEmitFrames);
  // A particle placed in the last of them and not moved yet gives the placed speed.
  const u32 actor = run.actor(kOwner);
  Placement at{{sword(actor + 32) >> 16, sword(actor + 36) >> 16, sword(actor + 40) >> 16}, 0};
  for (u32 p = 0; p < kCount; ++p) {
    const u32 q = particle_address(p);
    if (half(q) != 0 && half(q + 2) == 0 && half(q + 4) == kLife) at.velocity_y = sword(q + 28);
  }
  ASSERT_NEAR(at.velocity_y, -kSpeed, kSpeed / 256) << "2 units a frame up, as a normal rounds";
  // The quads took picture 0's texture coordinates at the start.
  EXPECT_EQ(byte(particle_address(0) + 80 + 12), 1);
  EXPECT_EQ(byte(particle_address(0) + 80 + 13), 2 + 64);

  std::array<Reference, kCount> ps{};
  s32 emit = kEmitFrames;
  for (s32 k = 0; k < ran - 1; ++k) step(ps, emit, at);
  u32 drawn_frames = 0, checked = 0;
  bool released = false;
  for (u32 f = 0; f < kFrameLimit && !released; ++f) {
    SCOPED_TRACE(::testing::Message() << "stage " << ran + static_cast<s32>(f));
    if (f > 0) frame();
    if (releases(ps, emit)) {
      EXPECT_EQ(byte(kSlotStates), 0);
      EXPECT_EQ(shalf(kSlotOwners), -1);
      released = true;
      break;
    }
    step(ps, emit, at);
    ASSERT_EQ(byte(kSlotStates), 1);
    EXPECT_EQ(half(block + 4), emit) << "one stage a frame";
    const auto links = scene_links();
    const u32 buffer = word(kDrawBufferIndex);
    bool drew = false;
    for (u32 p = 0; p < kCount; ++p) {
      SCOPED_TRACE(p);
      const Reference& r = ps[p];
      const u32 q = particle_address(p);
      EXPECT_EQ(half(q) != 0, r.in_use);
      if (r.in_use) {
        EXPECT_EQ(half(q + 2), r.delay);
        EXPECT_EQ(half(q + 4), r.life);
        for (u32 c = 0; c < 3; ++c) {
          EXPECT_EQ(sword(q + 8 + 4 * c), r.position[c]) << "position " << c;
          EXPECT_EQ(sword(q + 24 + 4 * c), r.velocity[c]) << "velocity " << c;
          EXPECT_EQ(byte(q + 72 + c), r.color[c]) << "colour " << c;
        }
        EXPECT_EQ(shalf(q + 56), r.size[0]);
        EXPECT_EQ(shalf(q + 58), r.size[1]);
        ++checked;
      }
      const u32 quad = q + 80 + 40 * buffer;
      const auto link = std::find_if(links.begin(), links.end(),
                                     [quad](const auto& l) { return l.first == quad; });
      EXPECT_EQ(link != links.end(), r.drawn);
      if (r.drawn && link != links.end()) {
        drew = true;
        EXPECT_NEAR(static_cast<s32>(link->second), expected_entry(r.position), 1);
        for (u32 c = 0; c < 3; ++c) EXPECT_EQ(byte(quad + 4 + c), r.color[c]) << "quad colour";
      }
    }
    if (drew) ++drawn_frames;
  }
  EXPECT_TRUE(released) << "the slot outlived its particles";
  EXPECT_GT(drawn_frames, static_cast<u32>(kLife));
  EXPECT_GE(checked, 3 * static_cast<u32>(kLife)) << "particle frames compared";
}

}  // namespace
}  // namespace field_run
