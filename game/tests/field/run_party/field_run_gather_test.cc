// Gathering the party in the running field: the game program booted through the real runtime on
// the kit map with the party {3, 5, 7}, whose three actors become the party actors at set-up.
// After the fade-in a director's script gathers them at three points, their own motion walking
// them there frame by frame, then waits for the followers to gather behind the leader: they end
// on the leader's point with the whole trail refilled, and stay there while the leader stands.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/party_sprites.h"
#include "qel_testkit/field/script_assembler.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace field_run_gather_test {
namespace {

namespace kit = qel_testkit::field;
using O = kit::Operand;
using s32 = std::int32_t;

constexpr u32 kLeader = 0, kDirector = 3;
constexpr u32 kStartFrame = 40;  // past the fade-in
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kParty = 0x1D34;
constexpr u32 kCharacters = 0x26C, kCharacterBytes = 164, kGearId = 0xA0;
constexpr u32 kPartyActors = game_globals::mode_party_actors;
constexpr u32 kTrail = game_globals::field_trail_records, kTrailEntryBytes = 72, kTrailEntries = 32;
constexpr u32 kWorkProcessing = game_globals::field_work + 0x154;
constexpr u32 kActorPc = 0xCC;
constexpr std::int16_t kSettled = static_cast<std::int16_t>(0x8000);
// The three points (x, z) and the directions the members arrive facing; slot 1 keeps its own.
constexpr s32 kPoints[3][2] = {{-60, 60}, {-150, -120}, {80, -60}};
constexpr s32 kDirections[3] = {3, 255, 0};
// The harness's direction table: direction d is octant d's angle.
constexpr std::int16_t direction_heading(s32 d) { return static_cast<std::int16_t>(512 * d); }

// The director's script positions the test watches for.
struct Marks {
  std::uint16_t gathered = 0;  // past the gather command
  std::uint16_t behind = 0;    // past the wait behind the leader
};

std::expected<Bytes, std::string> gather_scripts(const kit::FieldOverlay& o, Marks& marks) {
  kit::ScriptAssembler a(o);
  a.label("none").op("field_event_return");
  for (u32 s = 0; s < 3; ++s) {
    a.label("setup" + std::to_string(s))
        .op("field_event_become_party_character", {O::immediate(static_cast<s32>(253 + s))});
    a.op("field_event_return");
  }
  a.label("control").op("field_event_loop_player_control");
  a.label("setup3").op("field_event_return");
  a.label("main3").op("field_event_wait_countdown", {O::immediate(kStartFrame)});
  std::vector<O> gather;
  for (const auto& p : kPoints) {
    gather.push_back(O::selected_immediate(p[0]));
    gather.push_back(O::selected_immediate(p[1]));
  }
  gather.push_back(O::flag_byte());
  for (const s32 d : kDirections) gather.push_back(O::immediate(d));
  a.op("field_event_gather_party", gather);
  a.label("gathered").op("field_event_wait_party_gathered");
  a.label("behind").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_jump", {O::label("behind")});
  auto code = a.assemble();
  if (!code) return std::unexpected(code.error());
  if ((*code)[0] == 255) return std::unexpected("the code would begin with an entrance table");
  marks.gathered = a.pc_of("gathered").value();
  marks.behind = a.pc_of("behind").value();
  const std::pair<const char*, const char*> entries[4] = {
      {"setup0", "control"}, {"setup1", "control"}, {"setup2", "control"}, {"setup3", "main3"}};
  std::vector<EntryLabel> labels;
  for (u32 i = 0; i < 4; ++i) {
    labels.insert(
        labels.end(),
        {{i, 0, entries[i].first}, {i, 1, entries[i].second}, {i, 2, "none"}, {i, 3, "none"}});
  }
  return labelled_package(a, std::move(*code), 4, labels);
}

OwnScene gather_scene(std::shared_ptr<Marks> marks) {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [marks](kit::MapDescription& d,
                       const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = gather_scripts(o, *marks);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  s.field_files = kit::party_sprite_files();
  const auto ids = kit::character_sprite_ids();
  s.overlay_data = {{kit::kCharacterSpriteIds, Bytes(ids.begin(), ids.end())}};
  s.game_data = {{kParty, {3, 5, 7}}};
  for (u32 c = 0; c < kit::kCharacterCount; ++c) {
    s.game_data.push_back({kCharacters + kCharacterBytes * c + kGearId, {kit::kNoGear}});
  }
  return s;
}

class FieldRunGather : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
  }
  s32 sword(u32 address) { return static_cast<s32>(run.word(address)); }
  std::int16_t half(u32 address) { return static_cast<std::int16_t>(run.word(address)); }
  u32 party_actor(u32 slot) { return run.word(kPartyActors + 4 * slot); }
  std::array<s32, 2> spot(u32 actor) {
    return {sword(run.actor(actor) + kActorPosition) >> 16,
            sword(run.actor(actor) + kActorPosition + 8) >> 16};
  }
  std::uint16_t director_pc() {
    return static_cast<std::uint16_t>(run.word(run.actor(kDirector) + kActorPc));
  }
  // Field frames until the director's script stands at `pc`; false after `limit` frames.
  bool run_until(std::uint16_t pc, u32 limit, std::vector<std::array<s32, 2>>* path = nullptr) {
    for (u32 f = 0; f < limit; ++f) {
      auto ran = run.run_field_frames(1);
      EXPECT_TRUE(ran) << ran.error();
      if (!ran) return false;
      if (path != nullptr) path->push_back(spot(party_actor(1)));
      if (director_pc() == pc) return true;
    }
    return false;
  }

  std::shared_ptr<Marks> marks = std::make_shared<Marks>();
  FieldRun run{gather_scene(marks)};
};

TEST_F(FieldRunGather, ThePartyWalksToThreePointsThenGathersBehindTheLeader) {
  ASSERT_EQ(party_actor(0), kLeader);
  ASSERT_EQ(party_actor(1), 1u);
  ASSERT_EQ(party_actor(2), 2u);
  const auto start1 = spot(1);
  // The gathering: the members walk, frame by frame, while the trail is held.
  std::vector<std::array<s32, 2>> path;
  ASSERT_TRUE(run_until(marks->gathered, 400, &path)) << "the gathering never ended";
  for (u32 s = 0; s < 3; ++s) {
    EXPECT_EQ(spot(party_actor(s)), (std::array<s32, 2>{kPoints[s][0], kPoints[s][1]})) << s;
  }
  EXPECT_EQ(half(run.actor(kLeader) + kActorHeading),
            static_cast<std::int16_t>(direction_heading(kDirections[0]) | kSettled));
  EXPECT_EQ(half(run.actor(2) + kActorHeading),
            static_cast<std::int16_t>(direction_heading(kDirections[2]) | kSettled));
  // Slot 1 walked there: its way passes through places between its start and its point.
  ASSERT_GT(path.size(), 3u);
  u32 between = 0;
  for (const auto& p : path) {
    if (p != start1 && p != std::array<s32, 2>{kPoints[1][0], kPoints[1][1]}) between += 1;
  }
  EXPECT_GT(between, 2u) << "put there rather than walked";
  EXPECT_EQ(run.word(kWorkProcessing) & 0xFF, 0u);

  // Behind the leader: the followers walk to its point, and the trail is refilled there.
  ASSERT_TRUE(run_until(marks->behind, 400)) << "the wait never ended";
  const auto leader = spot(kLeader);
  EXPECT_EQ(leader, (std::array<s32, 2>{kPoints[0][0], kPoints[0][1]}));
  for (const u32 f : {1u, 2u}) EXPECT_EQ(spot(f), leader) << f;
  const s32 leader_y = sword(run.actor(kLeader) + kActorPosition + 4) >> 16;
  for (u32 k = 0; k < kTrailEntries; ++k) {
    const u32 e = kTrail + kTrailEntryBytes * k;
    EXPECT_EQ(half(e + 8), leader[0]) << k;
    EXPECT_EQ(half(e + 10), leader_y) << k;
    EXPECT_EQ(half(e + 12), leader[1]) << k;
  }
  // While the leader stands, the followers replaying the trail stay on its point.
  for (u32 f = 0; f < 10; ++f) ASSERT_TRUE(run.run_field_frames(1));
  for (const u32 f : {1u, 2u}) EXPECT_EQ(spot(f), leader) << f;
}

}  // namespace
}  // namespace field_run_gather_test
}  // namespace field_run
