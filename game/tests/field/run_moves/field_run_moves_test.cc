// The actors' movement commands in the running field: a kit map of its own (a floor parted by a
// wall, a second layer raised into a plateau over part of it, and the last layer, which is never
// walked) booted through the real runtime and devices. Actor 1's script walks straight, moves
// around the wall's end, jumps onto the plateau and off it again and falls back to the floor,
// while the field frame's motion stages carry it over the walk mesh: its position, layer and
// triangles each frame follow the golden trace. And the controlled actor's point walk into a
// platform actor higher than it can step stands still until its 65th still frame ends it.
#include <gtest/gtest.h>

#include <sstream>

#include "field/global_addresses.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/field/walk_mesh.h"
#include "qel_testkit/files.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/window_memory.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
using O = kit::Operand;
using s32 = std::int32_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;

constexpr u32 kActors = 4;
constexpr u32 kPlayer = 0;
constexpr u32 kMover = 1;
constexpr u32 kTraceFrames = 112;
constexpr u32 kWorkEncounterWord =
    game_globals::field_work + 0xFC;  // the inhibition is its upper half
constexpr u32 kFadeInFrames = 36;  // the scripts run through the fade-in before frames are logged
constexpr u32 kSpriteGravity = 28;
constexpr u32 kDescriptorModel = 4;

// The mesh: 6 x 6 cells of 64 units from (-192, -192) on every walked layer. Layer 0 is flat at
// height 0 with a wall along x = 0 from z = -192 to 64; layer 1 is a plateau at -40 over
// x 0..128, z -128..0 and lies at 60, under the floor, elsewhere.
constexpr s16 kOrigin = -192, kCell = 64;
constexpr u32 kCells = 6;
constexpr u32 kWallRows = 4;
constexpr s16 kPlateau = -40, kBelow = 60;

kit::WalkMesh moves_mesh() {
  kit::WalkMesh mesh(3);
  mesh.grid(0, kOrigin, kOrigin, kCell, kCells, kCells, 0);
  mesh.grid(1, kCells, kCells, [](u32 c, u32 r) {
    const s16 x = static_cast<s16>(kOrigin + kCell * static_cast<s32>(c));
    const s16 z = static_cast<s16>(kOrigin + kCell * static_cast<s32>(r));
    const bool raised = x >= 0 && x <= 128 && z >= -128 && z <= 0;
    return kit::MeshVertex{x, raised ? kPlateau : kBelow, z};
  });
  mesh.grid(2, kOrigin, kOrigin, kCell, 1, 1, 0);
  return mesh;
}

// Cell (row, column) is triangles 2k and 2k + 1 with k = row x 6 + column; the second holds the
// cell's +x edge, the first of the next cell its -x edge.
std::expected<void, std::string> wall_off(kit::WalkMesh& mesh) {
  for (u32 r = 0; r < kWallRows; ++r) {
    const u32 left = 2 * (r * kCells + 2) + 1, right = 2 * (r * kCells + 3);
    if (auto cut = mesh.wall_between(0, left, right); !cut) return cut;
  }
  return {};
}

void place(kit::ScriptAssembler& a, s32 x, s32 z) {
  a.op("field_event_place", {O::selected_immediate(x), O::selected_immediate(z), O::flag_byte()});
}
void idle(kit::ScriptAssembler& a, const std::string& label) {
  a.label(label).op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_jump", {O::label(label)});
}
void move_to(kit::ScriptAssembler& a, s32 x, s32 y, s32 z) {
  a.op("field_event_move_to", {O::half(x), O::half(z), O::byte(0xE0), O::half(y)});
}
// The jump arc's pair: the setup form (mode, X, Z, Y or layer, parameter) and the flight form.
void arc(kit::ScriptAssembler& a, s32 mode, s32 x, s32 z, s32 y, s32 parameter) {
  a.op("field_event_arc",
       {O::byte(mode), O::half(x), O::half(z), O::half(y), O::half(parameter), O::byte(0xF0)});
  a.op("field_event_arc", {O::byte(3)});
}

// Actor 1 at 8 units a frame: a straight walk (which makes no mesh test; the refind form then
// finds its triangles and frees it for the motion stages), moves around the wall's end, the
// release of the moves' held height, a jump onto the plateau's layer, a jump off it to a point
// at the same height over the lower floor, and the fall onto that floor.
void mover(kit::ScriptAssembler& a) {
  a.label("setup1");
  place(a, -160, -96);
  a.op("field_event_set_motion_divisor", {O::immediate(128)});
  a.op("field_event_return");
  a.label("main1");
  a.op("field_event_wait_countdown", {O::immediate(kFadeInFrames)});
  a.op("field_event_walk", {O::byte(0), O::half(-96), O::half(96), O::half(0), O::byte(0xE0)});
  a.op("field_event_walk", {O::byte(1)});
  a.op("field_event_arc", {O::byte(15)});
  move_to(a, -32, 0, 128);
  move_to(a, 96, 0, 128);
  move_to(a, 96, 0, -40);
  a.op("field_event_start_fall");
  arc(a, 0x80, 48, -80, 1, 8);
  a.op("field_event_wait_countdown", {O::immediate(6)});
  arc(a, 0, 160, 96, kPlateau, 8);
  a.op("field_event_start_fall");
  idle(a, "rest1");
}

// A platform's model: a square table top 48 units wide, 50 units up, one face each way round.
namespace models_kit = qel_testkit::models;
constexpr s16 kTableHalf = 24, kTableTop = -50;
models_kit::Model table_model() {
  models_kit::Model m;
  m.vertices = {{-kTableHalf, kTableTop, -kTableHalf},
                {kTableHalf, kTableTop, -kTableHalf},
                {-kTableHalf, kTableTop, kTableHalf},
                {kTableHalf, kTableTop, kTableHalf}};
  models_kit::Group g{models_kit::kF3, {}};
  for (const std::array<std::uint16_t, 4> face :
       {std::array<std::uint16_t, 4>{0, 1, 2, 0}, std::array<std::uint16_t, 4>{1, 3, 2, 0},
        std::array<std::uint16_t, 4>{0, 2, 1, 0}, std::array<std::uint16_t, 4>{1, 2, 3, 0}}) {
    models_kit::Primitive p;
    p.indices = face;
    p.aux = {200, 100, 50, 0x20};
    g.primitives.push_back(p);
  }
  m.groups.push_back(g);
  m.box_min = {-kTableHalf, kTableTop, -kTableHalf};
  m.box_max = {kTableHalf, 0, kTableHalf};
  return m;
}

// The heights both actors stand (96) with radius 8, by the extents command's halves.
void stand_tall(kit::ScriptAssembler& a) {
  a.op("field_event_set_extents", {O::byte(8), O::byte(8), O::byte(48), O::byte(8)});
}

// The controlled actor walks, once the fade-in is over, to a point past actor 2, a platform
// whose table top stands higher than it can step: it walks into it and stands still.
constexpr s32 kPlayerStart[2] = {-160, -160}, kTablePlace[2] = {-96, -160};
constexpr s32 kPlayerGoal[2] = {-32, -160};
void blocked_player(kit::ScriptAssembler& a) {
  a.label("main0");
  stand_tall(a);
  a.op("field_event_wait_countdown", {O::immediate(kFadeInFrames)});
  a.op("field_event_walk_player_to", {O::selected_immediate(kPlayerGoal[0]),
                                      O::selected_immediate(kPlayerGoal[1]), O::flag_byte()});
  a.op("field_event_yield");
  idle(a, "rest0");
  a.label("setup2");
  place(a, kTablePlace[0], kTablePlace[1]);
  a.op("field_event_set_flag_bits", {O::byte(2), O::half(0x80)});  // layer_flags: a platform
  a.op("field_event_return");
  a.label("main2");
  stand_tall(a);
  idle(a, "rest2");
}

enum class Scene { kMover, kBlockedPlayer };

// Every actor's entries: set-up and main as labelled, talk and touch entries that do nothing.
std::expected<Bytes, std::string> package(const kit::ScriptAssembler& a) {
  std::vector<EntryLabel> entries;
  for (u32 i = 0; i < kActors; ++i) {
    const std::string n = std::to_string(i);
    entries.insert(entries.end(),
                   {{i, 0, "setup" + n}, {i, 1, "main" + n}, {i, 2, "none"}, {i, 3, "none"}});
  }
  return labelled_package(a, kActors, entries);
}

OwnScene moves_scene(Scene scene) {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MOVES_MAP;
  s.describe = [scene](kit::MapDescription& d,
                       const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    d.contents.walk_mesh = moves_mesh();
    if (auto walled = wall_off(d.contents.walk_mesh); !walled) return walled;
    kit::ScriptAssembler a(o);
    a.label("none").op("field_event_return");
    a.label("setup0");
    if (scene == Scene::kBlockedPlayer) {
      place(a, kPlayerStart[0], kPlayerStart[1]);
    } else {
      place(a, -64, -160);
    }
    a.op("field_event_return");
    if (scene == Scene::kBlockedPlayer) {
      // Every actor's model is the table; only actor 2 is a platform.
      d.contents.geometry_groups = {
          models_kit::build_group(std::vector<models_kit::Model>{table_model()}).bytes};
      blocked_player(a);
      a.label("setup1").op("field_event_return");
      idle(a, "main1");
    } else {
      a.label("main0");
      idle(a, "rest0");
      mover(a);
      a.label("setup2").op("field_event_return");
      idle(a, "main2");
    }
    a.label("setup3").op("field_event_return");
    idle(a, "main3");
    auto events = package(a);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  if (scene == Scene::kBlockedPlayer) {
    // The primitive types the table's packets are built and drawn by, which the player's
    // executable carries.
    qel_testkit::WindowMemory table(
        models_kit::kPrimitiveTypes,
        models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount);
    (void)models_kit::install_primitive_types(table);
    auto bytes = table.bytes(models_kit::kPrimitiveTypes,
                             models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount);
    s.executable = {{models_kit::kPrimitiveTypes, Bytes(bytes->begin(), bytes->end())}};
  }
  return s;
}

kit::ActorRecord actor_record(FieldRun& run, u32 i) {
  auto r = kit::read_record<kit::ActorRecord>(run.runtime().memory(), run.actor(i));
  return r.value_or(kit::ActorRecord{});
}

TEST(FieldRunMoves, TheMoverWalksMovesJumpsOntoTheUpperLayerAndFallsBackToTheGoldenTrace) {
  FieldRun run(moves_scene(Scene::kMover));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  // The kit's sprite set gives its animations no gravity; the mover falls at one unit a frame
  // per frame, as a field actor's sprite is made.
  const u32 sprite =
      run.word(run.word(kViewDescriptors) + kDescriptorBytes * kMover + kDescriptorModel);
  ASSERT_TRUE(run.runtime().memory().write_u32(sprite + kSpriteGravity, 0x10000));
  std::ostringstream trace;
  for (u32 f = 1; f <= kTraceFrames; ++f) {
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
    const kit::ActorRecord a = actor_record(run, kMover);
    trace << run.frame_count() << ' ' << a.pc << " | " << a.whole(0) << ' ' << a.whole(1) << ' '
          << a.whole(2) << " | " << a.layer << ' ' << a.triangle[0] << ' ' << a.triangle[1] << " | "
          << a.heading << ' ' << std::hex << a.flags << std::dec << '\n';
  }
  const auto difference = qel_testkit::golden_difference(
      trace.str(), QEL_FIELD_RUN_MOVES_TRACE, ::testing::TempDir() + "field_run_moves_trace.txt");
  if (difference) FAIL() << *difference;
}

TEST(FieldRunMoves, APlayerWalkHeldByAnActorEndsOnItsSixtyFifthStillFrame) {
  FieldRun run(moves_scene(Scene::kBlockedPlayer));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  std::vector<kit::ActorRecord> frames;
  u16 walking_pc = 0;
  bool ended = false;
  for (u32 f = 1; f <= 160 && !ended; ++f) {
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
    frames.push_back(actor_record(run, kPlayer));
    const kit::ActorRecord& a = frames.back();
    if (a.stuck == 1) walking_pc = a.pc;
    ended = walking_pc != 0 && a.pc != walking_pc;
  }
  ASSERT_TRUE(ended) << "the walk never ended";
  ASSERT_GE(frames.size(), 67u);
  // The walk stopped short of the table (its edge 24 units from its centre) and stood there: the
  // count rose by one a frame, from the first still frame to 64, and the 65th ended the walk.
  const std::size_t end = frames.size() - 1;
  for (std::size_t k = 1; k <= 64; ++k) {
    const kit::ActorRecord& a = frames[end - 65 + k];
    EXPECT_EQ(a.stuck, k) << "frame " << end - 65 + k;
    EXPECT_EQ(a.whole(0), frames[end].whole(0));
    EXPECT_EQ(a.pc, walking_pc);
  }
  EXPECT_EQ(frames[end - 65].stuck, 0);
  EXPECT_LT(frames[end].whole(0), kTablePlace[0] - kTableHalf);
  EXPECT_GT(frames[end].whole(0), kPlayerStart[0]);
  EXPECT_EQ(frames[end].stuck, 0);
  EXPECT_EQ(frames[end].heading & 0x8000, 0x8000);
  EXPECT_EQ(static_cast<s16>(run.word(kWorkEncounterWord) >> 16), -1);
}

}  // namespace
}  // namespace field_run
