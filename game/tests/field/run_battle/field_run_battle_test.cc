// The booted battle from the field: the game program booted through the real runtime on a disc
// with the field kit's map and the field overlay beside the battle kit's whole battle. The map's
// encounter set holds the kit formation; the player, under player control, walks until the
// field's encounter step rolls it (or a script requests it); the field changes to the battle track
// and enters mode 2 through the mode kernel; the battle is fought to its end by pad presses at the
// ring, circle ends the results, and the field resumes from its snapshot as it was, fading in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "battle/global_addresses.h"
#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/battle/field_battle.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/party_sprites.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/music.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/battle/run/battle_run.h"
#include "tests/field/run/field_run_host.h"

namespace field_run_battle {
namespace {

namespace fk = qel_testkit::field;
namespace bk = qel_testkit::battle;
namespace sound = qel_testkit::sound;
using O = fk::Operand;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;
using battle_run::BattleSteps;
using qel_testkit::menu::CharacterRecord;
using qel_testkit::menu::GameData;

constexpr u32 kFieldMode = 1, kBattleMode = 2;
// The resident directory: the field's overlay is file 8, the battle's the next.
constexpr u32 kBattleOverlayFile = 9;
constexpr u32 kFormationSlot = 2;
constexpr std::uint8_t kShatter = 1, kNoKind = 0;
// The field's encounter picks or the script's request, at this field frame; one pick within
// every eight counted steps.
constexpr s32 kPicksFrame = 150;
constexpr s32 kEncounterPeriod = 8, kEncounterPicks = 1;
// Every encounter plays this track until a map sets its own; it has no wave bank of its own and
// plays with the resident shared bank.
constexpr u32 kBattleTrack = 29;
constexpr u32 kMusicSequenceFile = 2 * kBattleTrack + 20;
constexpr u32 kGameDataMap = 8986;
constexpr u32 kMusicLoadedTrack = game_globals::mode_music_loaded_track;

// Field memory the test reads.
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr u32 kEncounterPending = game_globals::field_encounter_battle_pending;
constexpr u32 kReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kReturnFade = game_globals::mode_battle_return_fade;  // u8
constexpr u32 kFormationSelectedIndex = game_globals::field_formation_selected_index;
constexpr u32 kBattleKind = game_globals::field_battle_kind;
constexpr u32 kEncounterSet = game_globals::field_encounter_set;
constexpr u32 kEncounterWeights = game_globals::field_formation_encounter_weights;  // u8[16]
constexpr u32 kView = game_globals::field_view;
constexpr u32 kFadeChannel0 = game_globals::field_work + 0x4C;
constexpr u32 kFadeLevel = 56, kFadeActive = 82;
constexpr u32 kNearlyBlack = 0xF000;  // of the full level 0xFF00
constexpr u32 kActorPc = 204, kActorSlots = 0x8C;
// The actor whose script asks; in its FieldState, the pc and the first slot (its thread's pc).
constexpr u32 kRequester = 3, kPcWord = 3, kThreadWord = 4;
constexpr u32 kMainList = game_globals::task_main_list, kDrawList = game_globals::task_draw_list;
constexpr u32 kSpriteInBattle = game_globals::sprite_in_battle;
constexpr u32 kBattleTag = 2;
constexpr u32 kBattleTurnCount = game_globals::mode_battle_turn_count;  // u16
constexpr u32 kTurnCountVariable = 34;
constexpr u32 kMostStrikes = 150;
// What the kit battle's enemy gives when it falls.
constexpr u32 kExperience = 30, kGold = 120;
constexpr int kHostFrameLimit = 3000;

constexpr std::uint16_t kDown = 0x4000;  // the game's pad bit
constexpr std::uint16_t raw(std::uint16_t game) {
  return static_cast<std::uint16_t>(game << 8 | game >> 8);
}

// How the field asks for the battle: its encounter step rolls the map's set while the player
// holds a direction, or a script requests a formation of the set.
enum class Trigger { kEncounterStep, kScript };

// Actor 0 becomes the controlled actor at set-up and keeps player control; the set-up gives the
// trigger's kind of battle the shatter and the other kind none. Once the player, walked into the
// mesh's edge, stands there with the camera at rest, actor 3 draws the encounter picks or
// requests the battle. The others idle.
std::expected<Bytes, std::string> scripts(const fk::FieldOverlay& o, Trigger trigger) {
  fk::ScriptAssembler a(o);
  const auto idle = [&](const std::string& label) {
    a.label(label).op("field_event_yield");
    a.op("field_event_jump", {O::label(label)});
  };
  const bool step = trigger == Trigger::kEncounterStep;
  a.label("setup0");
  a.op("field_event_set_battle_sounds", {O::byte(0), O::immediate(step ? kShatter : kNoKind)});
  a.op("field_event_set_battle_sounds", {O::byte(1), O::immediate(step ? kNoKind : kShatter)});
  a.op("field_event_set_controlled", {O::actor(0)});
  a.op("field_event_set_actor_flags", {O::immediate(0)});
  a.op("field_event_return");
  a.label("main0").op("field_event_loop_player_control");
  for (u32 i = 1; i < 3; ++i) {
    const std::string n = std::to_string(i);
    a.label("setup" + n).op("field_event_return");
    idle("main" + n);
  }
  a.label("setup3").op("field_event_return");
  a.label("main3").op("field_event_wait_countdown", {O::immediate(kPicksFrame)});
  if (step) {
    a.op("field_event_draw_random_picks",
         {O::immediate(kEncounterPeriod), O::immediate(kEncounterPicks)});
  } else {
    a.op("field_event_request_battle", {O::immediate(kFormationSlot)});
  }
  idle("rest3");
  a.label("none").op("field_event_return");
  std::vector<field_run::EntryLabel> entries;
  for (u32 i = 0; i < 4; ++i) {
    entries.push_back({i, 0, "setup" + std::to_string(i)});
    entries.push_back({i, 1, "main" + std::to_string(i)});
    entries.push_back({i, 2, "none"});
    entries.push_back({i, 3, "none"});
  }
  return field_run::labelled_package(a, 4, entries);
}

// The battle track: a note of the shared bank's instrument every 48 ticks, looped.
Bytes battle_song() {
  namespace op = sound::op;
  using sound::operator+;
  const Bytes notes =
      Bytes{op::kInstrument, 0, op::kRate, 64, op::kGate, 8, op::kPan, 0x40, op::kLoopPoint} +
      sound::note(0, 48) + Bytes{op::kRest, 48, op::kEnd};
  return sound::write_music({.wave_bank = qel_testkit::disc::TessaluneDisc::kSharedWaveBank,
                             .channels = {{}, notes}})
      .bytes;
}

// The field's state a resume must bring back: variables, each actor's place, pc and slots, the
// camera.
struct FieldState {
  std::vector<std::int16_t> variables;
  std::vector<std::vector<u32>> actors;
  std::vector<u32> camera;
  bool operator==(const FieldState&) const = default;
};

class FieldRunBattle : public ::testing::TestWithParam<Trigger> {
 protected:
  void SetUp() override {
    auto text = battle_run::read_text(QEL_BATTLE_RUN_DESCRIPTION);
    ASSERT_TRUE(text) << text.error();
    auto battle = bk::read_battle_description(*text);
    ASSERT_TRUE(battle) << battle.error();
    battle_.emplace(std::move(*battle));
    auto fight = bk::field_battle(*battle_, kFormationSlot);
    ASSERT_TRUE(fight) << fight.error();

    field_run::OwnScene s;
    s.map = QEL_FIELD_RUN_MAP;
    auto shared = std::make_shared<const bk::FieldBattle>(std::move(*fight));
    s.describe = [shared, trigger = GetParam()](
                     fk::MapDescription& d,
                     const fk::FieldOverlay& o) -> std::expected<void, std::string> {
      auto events = scripts(o, trigger);
      if (!events) return std::unexpected(events.error());
      d.contents.event_package = std::move(*events);
      shared->describe(d);
      return {};
    };
    // The battle's party and inventory, on the kit map; the party's field sprites.
    Bytes data(sizeof(qel_testkit::menu::GameData));
    std::memcpy(data.data(), &battle_->data, data.size());
    s.game_data = {{0, data}, {kGameDataMap, {static_cast<std::uint8_t>(field_run::kKitMap), 0}}};
    s.field_files = fk::party_sprite_files();
    const auto ids = fk::character_sprite_ids();
    s.overlay_data = {{fk::kCharacterSpriteIds, Bytes(ids.begin(), ids.end())}};
    s.music_files = {{kMusicSequenceFile, battle_song()}};
    s.add_to_disc = [shared](qel_testkit::disc::TessaluneDisc& d) {
      return shared->add(d, kBattleOverlayFile);
    };
    run_.emplace(std::move(s));
    auto started = run_->start();
    ASSERT_TRUE(started) << started.error();
  }

  field_run::FieldRun& run() { return *run_; }
  qel_game::boot::GameRuntime& runtime() { return run_->runtime(); }
  u32 word(u32 address) { return run_->word(address); }
  std::uint8_t byte(u32 address) { return runtime().memory().read_u8(address).value_or(0); }
  u32 mode() { return runtime().services().mode; }
  BattleSteps steps() {
    return BattleSteps([this]() -> qel_game::boot::GameRuntime& { return runtime(); },
                       [this] { return run_->run_host_frame(); });
  }

  u32 game_word(u32 offset) { return word(qel_testkit::menu::kGameDataAddress + offset); }
  u32 experience(u32 character) {
    const u32 r = offsetof(GameData, characters) + sizeof(CharacterRecord) * character;
    return game_word(r + offsetof(CharacterRecord, expTotalA)) +
           game_word(r + offsetof(CharacterRecord, expTotalB));
  }

  FieldState state() {
    FieldState s;
    for (u32 v = 0; v < 1024; ++v) s.variables.push_back(run_->variable(v));
    for (u32 i = 0; i < 4; ++i) {
      std::vector<u32> a;
      const u32 actor = run_->actor(i);
      for (u32 k = 0; k < 3; ++k) a.push_back(word(actor + field_run::kActorPosition + 4 * k));
      a.push_back(word(actor + kActorPc) & 0xFFFF);
      for (u32 k = 0; k < 16; ++k) a.push_back(word(actor + kActorSlots + 4 * k));
      s.actors.push_back(a);
    }
    for (u32 k = 0; k < 8; ++k) s.camera.push_back(word(kView + 4 * k));
    return s;
  }

  // The player walks (into the mesh's edge, then stands there) until the field requests the
  // battle; the pad is let go.
  // The host frames walked.
  std::expected<int, std::string> walk_into_an_encounter() {
    runtime().services().pads.ports[0].buttons = raw(kDown);
    for (int n = 0; n < kHostFrameLimit; ++n) {
      if (word(kBattleNotRequested) == 0) {
        runtime().services().pads.ports[0].buttons = 0;
        return n;
      }
      if (auto ran = run_->run_host_frame(); !ran) return std::unexpected(ran.error());
    }
    return std::unexpected("no encounter while walking");
  }

  // Host frames until the mode kernel runs mode 2; the field's state as its last frame left it.
  std::expected<FieldState, std::string> run_to_the_battle() {
    FieldState last = state();
    for (int n = 0; mode() != kBattleMode; ++n) {
      if (n == kHostFrameLimit) return std::unexpected("mode 2 was never entered");
      last = state();
      if (auto ran = run_->run_host_frame(); !ran) return std::unexpected(ran.error());
    }
    return last;
  }

  std::optional<bk::SetupBattle> battle_;
  std::optional<field_run::FieldRun> run_;
};

TEST_P(FieldRunBattle, TheMapsFormationIsFoughtAndTheFieldResumesAsItWas) {
  const bool step = GetParam() == Trigger::kEncounterStep;
  // The roll reads the weights of the map's formations, which no field routine writes (the map
  // carries only the set itself): the one formation's weight is put in place.
  for (u32 k = 0; step && k < bk::kEncounterSetSlots; ++k) {
    ASSERT_TRUE(runtime().memory().write_u8(kEncounterWeights + k, k == kFormationSlot ? 255 : 0));
  }
  ASSERT_TRUE(run().run_field_frames(4));
  const FieldState start = state();
  const u32 gold = game_word(offsetof(GameData, gold));
  const u32 exp0 = experience(0), exp1 = experience(1);

  // The encounter step rolls the map's formation, or the script names it: the set as the map
  // carried it, its slot chosen; a rolled battle is pending until the battle track is in.
  auto walked = walk_into_an_encounter();
  ASSERT_TRUE(walked) << walked.error();
  EXPECT_GT(*walked, kPicksFrame);
  EXPECT_EQ(byte(kFormationSelectedIndex), kFormationSlot);
  EXPECT_EQ(word(kEncounterPending), step ? 1u : 0u);
  auto set = bk::get<bk::BattleFormation>(
      runtime().memory(), kEncounterSet + sizeof(bk::BattleFormation) * kFormationSlot);
  ASSERT_TRUE(set);
  EXPECT_EQ(std::memcmp(&*set, &battle_->formation, sizeof(bk::BattleFormation)), 0);
  auto before = run_to_the_battle();
  ASSERT_TRUE(before) << before.error();
  EXPECT_NE(before->actors[0], start.actors[0]) << "the player walked";
  EXPECT_EQ(word(kReturnPending), 1u);
  EXPECT_EQ(byte(kBattleKind), kShatter) << "the trigger's own kind";
  if (step) {
    EXPECT_EQ(static_cast<s32>(word(kMusicLoadedTrack)), static_cast<s32>(kBattleTrack));
  } else {
    EXPECT_EQ(static_cast<s32>(word(kMusicLoadedTrack)), -1) << "a script's battle keeps the music";
  }

  // The battle: its main routine's set-up puts the chosen formation in place and the ring waits.
  BattleSteps battle = steps();
  auto ring = battle.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  EXPECT_EQ(byte(kSpriteInBattle), 1);
  auto active = bk::get<bk::BattleFormation>(runtime().memory(), bk::kFormationActive);
  ASSERT_TRUE(active);
  EXPECT_EQ(std::memcmp(&*active, &battle_->formation, sizeof(bk::BattleFormation)), 0);
  auto strikes = battle.strike_until_the_enemies_fall(kMostStrikes);
  ASSERT_TRUE(strikes) << strikes.error();
  auto results = battle.run_to_results();
  ASSERT_TRUE(results) << results.error();
  EXPECT_EQ(byte(bk::kOutcome), 1) << "won";
  auto left = battle.confirm_results();
  ASSERT_TRUE(left) << left.error();

  // Back in the field: the return fade asked for, the battle's blocks and tasks gone.
  EXPECT_EQ(mode(), kFieldMode);
  EXPECT_EQ(byte(kReturnFade), 1);
  EXPECT_EQ(byte(kSpriteInBattle), 0);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
  // The field fades in from black: channel 0 runs from its full level down to none, and the
  // field's frame loop runs again.
  std::vector<u32> levels;
  const u32 frames = run().frame_count();
  const auto fading = [&] { return (word(kFadeChannel0 + kFadeActive) & 0xFFFF) != 0; };
  for (int n = 0; run().frame_count() < frames + 4 || fading(); ++n) {
    ASSERT_LT(n, kHostFrameLimit) << "the field never faded in";
    auto ran = run().run_host_frame();
    ASSERT_TRUE(ran) << ran.error();
    if (fading()) levels.push_back(word(kFadeChannel0 + kFadeLevel));
  }
  ASSERT_FALSE(levels.empty()) << "no fade ran";
  EXPECT_GE(levels.front(), kNearlyBlack);
  EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend())) << "the level only falls";
  EXPECT_EQ(word(kReturnPending), 0u);
  EXPECT_EQ(mode(), kFieldMode);
  for (const battle_run::HeapBlock& b : battle_run::blocks_of_tag(runtime().memory(), kBattleTag)) {
    ADD_FAILURE() << "a battle block stays at " << std::hex << b.address;
  }
  // The battle's rewards are in the game data the field goes on with.
  EXPECT_EQ(game_word(offsetof(GameData, gold)), gold + kGold);
  EXPECT_EQ(experience(0), exp0 + kExperience);
  EXPECT_EQ(experience(1), exp1 + kExperience);
  FieldState after = state();
  // The play clock's variables (5 to 7) go on counting while the field is away; the field takes
  // the battle's turn count into its variable every frame.
  for (u32 v = 5; v <= 7; ++v) after.variables[v] = before->variables[v];
  EXPECT_EQ(before->variables[kTurnCountVariable], 0);
  EXPECT_GT(word(kBattleTurnCount) & 0xFFFF, 0u);
  EXPECT_EQ(after.variables[kTurnCountVariable], static_cast<s32>(word(kBattleTurnCount) & 0xFFFF));
  after.variables[kTurnCountVariable] = 0;
  for (u32 v = 0; v < 1024; ++v) EXPECT_EQ(after.variables[v], before->variables[v]) << v;
  // The script that asked for the battle goes on after its request: the yield it left the field
  // on has run.
  // (Its pc, and the thread's word that keeps it, one instruction on.)
  if (!step) {
    for (const u32 k : {kPcWord, kThreadWord}) {
      EXPECT_EQ(after.actors[kRequester][k], before->actors[kRequester][k] + 1) << k;
      after.actors[kRequester][k] = before->actors[kRequester][k];
    }
  }
  EXPECT_EQ(after.actors, before->actors);
  EXPECT_EQ(after.camera, before->camera);
}

INSTANTIATE_TEST_SUITE_P(Triggers, FieldRunBattle,
                         ::testing::Values(Trigger::kEncounterStep, Trigger::kScript),
                         [](const ::testing::TestParamInfo<Trigger>& info) {
                           return info.param == Trigger::kEncounterStep ? "EncounterStep"
                                                                        : "Script";
                         });

}  // namespace
}  // namespace field_run_battle
