// The field's exits in the running field: the game program booted through the real runtime on
// the kit map (7) with a second kit map (3) in the synthetic disc's field directory. Scripts on
// both maps change to the other in place, each change with the next of the seven kinds, and
// the maps load from the disc each time. A random battle saves the snapshot and enters the
// battle mode, whose stand-in here is the kernel menu: its first line enters the field again
// with the return pending, and the field resumes from its snapshot as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/script_assembler.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace field_run_exits_test {
namespace {

namespace kit = qel_testkit::field;
using O = kit::Operand;
using s32 = std::int32_t;

constexpr u32 kSecondMap = 3;
constexpr u32 kNoMusic = 255;
// Variables the scripts keep: the kind of the next change (-1 before the first arrival), the map
// the set-up ran on, the arrivals, and markers the resumed field must keep (600 in the upper
// half, which a fresh load clears).
constexpr u32 kNextKind = 150, kArrivedOn = 151, kArrivals = 152, kUpperMarker = 600;
constexpr u32 kGameDataVars = 0x1930;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kBattleMode = 2, kFieldMode = 1;
constexpr std::uint16_t kPadCircle = 0x2000;
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr u32 kEncounterPending = game_globals::field_encounter_battle_pending;
constexpr u32 kReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kWorkBattleMusic = game_globals::field_work + 536;
constexpr u32 kSnapshot = game_globals::field_area;
constexpr u32 kSnapshotActors = kSnapshot + 2396;
constexpr u32 kView = game_globals::field_view;
constexpr u32 kActorPc = 204, kActorSlots = 0x8C;

Bytes le_words(std::initializer_list<u32> ws) {
  Bytes b;
  for (u32 w : ws) {
    for (u32 k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
  }
  return b;
}

// Actor 0 of either map: its set-up marks the arrival, takes the next kind and, given a track,
// selects it; its main entry waits, then changes to `other` with that kind over four frames.
// With `changes` false it idles. `padding` unused returns after the code move the sections
// behind the scripts in the heap.
std::expected<Bytes, std::string> map_scripts(const kit::FieldOverlay& o, u32 map, u32 other,
                                              bool changes, u32 padding = 0,
                                              std::optional<u32> track = std::nullopt) {
  kit::ScriptAssembler a(o);
  const auto set = [&](u32 v, s32 n) {
    a.op("field_event_set_variable", {O::variable(v), O::selected_immediate(n), O::flag_byte()});
  };
  const auto add = [&](u32 v, s32 n) {
    a.op("field_event_add_variable", {O::variable(v), O::selected_immediate(n), O::flag_byte()});
  };
  a.label("setup0");
  set(kArrivedOn, static_cast<s32>(map));
  add(kArrivals, 1);
  add(kNextKind, 1);
  set(kUpperMarker, 0x1234);
  if (track) a.op("field_event_select_music_keep", {O::immediate(static_cast<s32>(*track))});
  a.op("field_event_return");
  a.label("main0");
  if (changes) {
    a.op("field_event_wait_countdown", {O::immediate(6)});
    a.op("field_event_change_map_transition",
         {O::immediate(static_cast<s32>(other)), O::immediate(0), O::variable(kNextKind),
          O::immediate(4)});
  }
  a.label("idle0").op("field_event_yield");
  a.op("field_event_jump", {O::label("idle0")});
  for (u32 i = 1; i < 4; ++i) {
    a.label("setup" + std::to_string(i)).op("field_event_return");
    a.label("main" + std::to_string(i)).op("field_event_yield");
    a.op("field_event_jump", {O::label("main" + std::to_string(i))});
  }
  for (u32 k = 0; k < padding; ++k) a.op("field_event_return");
  // The changing maps keep the host's package; the idle map gives every other entry a return,
  // since actor 0's entry 2 runs when the field resumes.
  if (changes) return setup_and_main_package(a, 4);
  a.label("none").op("field_event_return");
  auto code = a.assemble();
  if (!code) return std::unexpected(code.error());
  kit::EventPackageBuilder p(4);
  for (u32 i = 0; i < 4; ++i) {
    for (u32 e = 0; e < 4; ++e) {
      const std::string name = e == 0   ? "setup" + std::to_string(i)
                               : e == 1 ? "main" + std::to_string(i)
                                        : std::string("none");
      auto pc = a.pc_of(name);
      if (!pc) return std::unexpected(pc.error());
      p.entry(i, e, *pc);
    }
  }
  p.code(*code);
  return p.build();
}

std::expected<std::string, std::string> read_file(const char* path) {
  std::ifstream in(path);
  if (!in) return std::unexpected(std::string("cannot read ") + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const kit::FieldOverlay& overlay() {
  static const kit::FieldOverlay o = kit::FieldOverlay::load().value_or(kit::FieldOverlay{});
  return o;
}

// The second map: the kit map's description with its own scripts, as bundle and image files.
std::expected<std::vector<std::pair<u32, Bytes>>, std::string> second_map_files(
    u32 padding, std::optional<u32> track = std::nullopt) {
  auto text = read_file(QEL_FIELD_RUN_MAP);
  if (!text) return std::unexpected(text.error());
  auto d = kit::read_map_description(*text);
  if (!d) return std::unexpected(d.error());
  auto events = map_scripts(overlay(), kSecondMap, kKitMap, true, padding, track);
  if (!events) return std::unexpected(events.error());
  d->contents.event_package = std::move(*events);
  auto bundle = kit::map_bundle(d->contents);
  if (!bundle) return std::unexpected(bundle.error());
  return std::vector<std::pair<u32, Bytes>>{{kit::bundle_file(kSecondMap), std::move(*bundle)},
                                            {kit::map_image_file(kSecondMap), d->map_image}};
}

// With a track, the second map's set-up selects it and the kit map's selects no music, so that
// every change to the second map streams the track's wave bank.
OwnScene exits_scene(bool changes, u32 padding, std::optional<u32> track = std::nullopt) {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  const std::optional<u32> kit_track = track ? std::optional<u32>(kNoMusic) : std::nullopt;
  s.describe = [changes, padding, kit_track](
                   kit::MapDescription& d,
                   const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = map_scripts(o, kKitMap, kSecondMap, changes, padding, kit_track);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  if (auto files = second_map_files(padding, track)) s.field_files = std::move(*files);
  // The battle mode's entry is the kernel menu's, resident.
  s.executable = {
      {kModeTable + 16 * kBattleMode, le_words({kKernelMenuEntry, 0x80080000, 0x80080400, 0})}};
  s.game_data = {{kGameDataVars + 2 * kNextKind, {0xFF, 0xFF}}};
  return s;
}

class FieldRunExits : public ::testing::Test {
 protected:
  s32 sword(u32 address) { return static_cast<s32>(run_->word(address)); }
  std::expected<void, std::string> start(bool changes, u32 padding = 0,
                                         std::optional<u32> track = std::nullopt) {
    if (auto files = second_map_files(padding, track); !files) {
      return std::unexpected(files.error());
    }
    run_.emplace(exits_scene(changes, padding, track));
    return run_->start();
  }
  std::optional<FieldRun> run_;
};

// The script code's length moves every section after it in the heap, and with them what an
// earlier map left in the blocks the new map's sections reuse. The kit map's sprite set 0 is
// eight bytes, shorter than a sprite resource's header, so its default sprite reads past the set
// into its section's slack: with one to four more instructions an earlier map's bytes lay there.
class FieldRunExitsLayouts : public FieldRunExits, public ::testing::WithParamInterface<u32> {};

TEST_P(FieldRunExitsLayouts, ScriptsChangeMapInPlaceWithEachKind) {
  auto started = start(true, GetParam());
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(run_->variable(kArrivedOn), static_cast<s32>(kKitMap));
  ASSERT_EQ(run_->variable(kNextKind), 0);
  // Each change: the other map's set-up runs, the next kind is taken, the loop goes on.
  for (s32 kind = 0; kind < 7; ++kind) {
    SCOPED_TRACE(kind);
    const s32 arrivals = run_->variable(kArrivals);
    const u32 expected_map = kind % 2 == 0 ? kSecondMap : kKitMap;
    // A change takes many host frames (the read-ahead, the fades, the image stream).
    for (int n = 0; n < 3000 && run_->variable(kArrivals) == arrivals; ++n) {
      auto ran = run_->run_host_frame();
      ASSERT_TRUE(ran) << ran.error();
    }
    ASSERT_EQ(run_->variable(kArrivals), arrivals + 1) << "no change with kind " << kind;
    EXPECT_EQ(run_->variable(kArrivedOn), static_cast<s32>(expected_map));
    EXPECT_EQ(sword(kFieldMapId), static_cast<s32>(expected_map));
    EXPECT_EQ(run_->variable(kNextKind), kind + 1);
    // The frame loop goes on on the new map.
    const u32 frames = run_->frame_count();
    for (int n = 0; n < 500 && run_->frame_count() < frames + 2; ++n) {
      auto ran = run_->run_host_frame();
      ASSERT_TRUE(ran) << ran.error();
    }
    EXPECT_GE(run_->frame_count(), frames + 2);
  }
}

INSTANTIATE_TEST_SUITE_P(ScriptLengths, FieldRunExitsLayouts, ::testing::Range(0u, 12u));

// A track the new map's set-up selects starts once the change has read the map: its wave bank,
// more sectors than the stream's ring holds, streams while the frames run, so no kind of change
// waits on it for good, and the track plays on the second map.
TEST_F(FieldRunExits, ATrackTheSetUpSelectsPlaysAfterEachKindOfChange) {
  auto started = start(true, 0, kChosenTrack);
  ASSERT_TRUE(started) << started.error();
  for (s32 kind = 0; kind < 7; ++kind) {
    SCOPED_TRACE(kind);
    const s32 arrivals = run_->variable(kArrivals);
    for (int n = 0; n < 3000 && run_->variable(kArrivals) == arrivals; ++n) {
      auto ran = run_->run_host_frame();
      ASSERT_TRUE(ran) << ran.error();
    }
    ASSERT_EQ(run_->variable(kArrivals), arrivals + 1) << "no change with kind " << kind;
    if (kind % 2 != 0) continue;  // back on the kit map, which plays no music
    for (int n = 0; n < 1000 && sword(kMusicStarted) == 0; ++n) {
      auto ran = run_->run_host_frame();
      ASSERT_TRUE(ran) << ran.error();
    }
    EXPECT_EQ(sword(kMusicLoadedTrack), static_cast<s32>(kChosenTrack));
    EXPECT_NE(sword(kMusicStarted), 0) << "the track plays on the second map";
  }
}

// The loaded map's models lie inside the geometry section's one block, none at a block's start:
// loading leaves them as stored but for their relocation (no trim marks a model's primitive
// count or reads the group's reserved words as a heap header).
TEST_F(FieldRunExits, TheGeometrySectionsModelsStayAsStored) {
  Bytes group(16 + 56 + 8, 0);
  group[0] = 1;                                  // one model
  for (u32 k = 8; k < 16; ++k) group[k] = 0x11;  // the reserved words
  group[16 + 52] = 16;                           // its packet bytes
  OwnScene scene = exits_scene(false, 0);
  const auto scripts = scene.describe;
  scene.describe = [scripts, group](
                       kit::MapDescription& d,
                       const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    if (auto made = scripts(d, o); !made) return made;
    d.contents.geometry_groups = {group};
    return {};
  };
  run_.emplace(scene);
  auto started = run_->start();
  ASSERT_TRUE(started) << started.error();
  const u32 geometry = run_->word(kView + 0x28C + 8);
  const u32 at = geometry + run_->word(geometry + 4);
  EXPECT_EQ(run_->word(at), 1u);
  EXPECT_EQ(run_->word(at + 4), 1u) << "relocated, not trimmed";
  EXPECT_EQ(run_->word(at + 8), 0x11111111u);
  EXPECT_EQ(run_->word(at + 12), 0x11111111u);
  EXPECT_EQ(run_->word(at + 16 + 4) & 0xFFFF, 0u) << "the model's primitive count";
  EXPECT_EQ(run_->word(at + 16 + 52), 16u);
}

// The field's state a resume must bring back: variables, each actor's pc and slots, the camera.
struct FieldState {
  std::vector<std::int16_t> variables;
  std::vector<std::vector<u32>> actors;
  std::vector<u32> camera;
  bool operator==(const FieldState&) const = default;
};

TEST_F(FieldRunExits, RandomBattleSavesTheSnapshotAndTheFieldResumesAsItWas) {
  auto started = start(false);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(run_->run_field_frames(60));
  const auto state = [&] {
    FieldState s;
    for (u32 v = 0; v < 1024; ++v) s.variables.push_back(run_->variable(v));
    for (u32 i = 0; i < 4; ++i) {
      std::vector<u32> a;
      for (u32 k = 0; k < 3; ++k) a.push_back(run_->word(run_->actor(i) + kActorPosition + 4 * k));
      a.push_back(run_->word(run_->actor(i) + kActorPc) & 0xFFFF);
      for (u32 k = 0; k < 16; ++k) a.push_back(run_->word(run_->actor(i) + kActorSlots + 4 * k));
      s.actors.push_back(a);
    }
    for (u32 k = 0; k < 8; ++k) s.camera.push_back(run_->word(kView + 4 * k));
    return s;
  };
  const FieldState before = state();
  ASSERT_EQ(before.variables[kUpperMarker], 0x1234);
  // A random encounter whose battle music is the track already loaded.
  auto& memory = run_->runtime().memory();
  ASSERT_TRUE(memory.write_u16(kWorkBattleMusic,
                               run_->word(game_globals::mode_music_loaded_track) & 0xFFFF));
  ASSERT_TRUE(memory.write_u32(kEncounterPending, 1));
  ASSERT_TRUE(memory.write_u32(kBattleNotRequested, 0));
  auto& services = run_->runtime().services();
  for (int n = 0; services.mode != kBattleMode; ++n) {
    ASSERT_LT(n, 200) << "the battle was never entered";
    ASSERT_TRUE(run_->run_host_frame());
  }
  EXPECT_EQ(sword(kReturnPending), 1);
  // The snapshot holds the state from before the exit.
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(run_->word(kSnapshotActors + 372 * i + 60 + kActorPc) & 0xFFFF, before.actors[i][3]);
  }
  const u32 variables_at = kSnapshotActors + 4 * 372;
  EXPECT_EQ(run_->word(variables_at + 2 * kUpperMarker) & 0xFFFF, 0x1234u);
  // The battle's stand-in: the kernel menu, whose first line enters the field.
  for (int n = 0; run_->word(kKernelMenuRunning) != 1; ++n) {
    ASSERT_LT(n, 300) << "the kernel menu never ran";
    ASSERT_TRUE(run_->run_host_frame());
  }
  ASSERT_TRUE(memory.write_u32(kKernelMenuCursor, 0));
  services.pads.ports[0].buttons = kPadCircle;
  for (int n = 0; services.mode != kFieldMode; ++n) {
    ASSERT_LT(n, 300) << "the field was never entered again";
    ASSERT_TRUE(run_->run_host_frame());
  }
  services.pads.ports[0].buttons = 0;
  const u32 frames = run_->frame_count();
  for (int n = 0; run_->frame_count() < frames + 4; ++n) {
    ASSERT_LT(n, 1500) << "the field's frame loop never ran again";
    ASSERT_TRUE(run_->run_host_frame());
  }
  EXPECT_EQ(sword(kReturnPending), 0);
  FieldState after = state();
  // The play clock's variables (5 to 7) go on counting while the field is away.
  for (u32 v = 5; v <= 7; ++v) after.variables[v] = before.variables[v];
  for (u32 v = 0; v < 1024; ++v) EXPECT_EQ(after.variables[v], before.variables[v]) << v;
  EXPECT_EQ(after.actors, before.actors);
  EXPECT_EQ(after.camera, before.camera);
}

}  // namespace
}  // namespace field_run_exits_test
}  // namespace field_run
