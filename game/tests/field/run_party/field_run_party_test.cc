// The field party in the running field: the game program booted through the real runtime on the
// kit map with the party {3} and the kit's party sprite files in the synthetic disc's field
// directory. Actor 0 becomes the leader at set-up; after the fade-in a script joins characters 5
// and 7, each join reading the member's sprite file from the disc and the apply command after it
// rebuilding the member's map actor on the leader's spot. While the pad walks the leader, the
// two followers replay its trail 10 and 20 entries behind, and when it stops they settle on
// their idle animations.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/party_sprites.h"
#include "qel_testkit/field/script_assembler.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace field_run_party_test {
namespace {

namespace kit = qel_testkit::field;
using O = kit::Operand;
using s32 = std::int32_t;

constexpr u32 kLeader = 0, kFollower1 = 1, kFollower2 = 2, kDirector = 3;
constexpr u32 kFirst = 3, kSecond = 5, kThird = 7;
constexpr u32 kJoinFrame = 40;  // past the fade-in
// Game data: the party, the characters' records (their gear) and the joined mask.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kParty = 0x1D34, kJoined = 0x1D30;
constexpr u32 kCharacters = 0x26C, kCharacterBytes = 164, kGearId = 0xA0;
constexpr u32 kMembers = game_globals::mode_party_members,
              kPartyActors = game_globals::mode_party_actors,
              kSpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kTrailIndices = game_globals::field_trail_indices;
constexpr u32 kActorFlags = 0, kIdleAnimation = 0xE6, kAnimation = 0xE8;
constexpr u32 kDescriptorModel = 4, kDescriptorTranslation = 32;
constexpr u32 kControlledFlag = 0x4000;
constexpr std::uint16_t kRight = 0x0020;  // the pad's raw bits for right (bytes swapped)
constexpr u32 kWalkFrames = 30;

// The scripts. Actor 0 shows slot 0's character and runs player control. Actors 1 and 2 each
// declare a member in their entry 0 by the bytes 22 and the character (in the kit's overlay
// opcode 22 binds a counterpart slot, here slot 2, which shows the actor's first map sprite
// while the slot has no gear), then show that character: at set-up neither is a member and the
// actor is removed; rebuilt after the join, it becomes the member's party actor. Their main
// entries run player control, which marks them as followers. Actor 3 joins 5 and 7.
std::expected<Bytes, std::string> party_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  a.label("none").op("field_event_return");
  a.label("setup0").op("field_event_become_party_character", {O::immediate(253)});
  a.op("field_event_return");
  a.label("main0").op("field_event_loop_player_control");
  for (const u32 member : {kSecond, kThird}) {
    const std::string n = std::to_string(member);
    a.label("declare" + n).raw({22, static_cast<std::uint8_t>(member), 0x80});
    a.op("field_event_become_party_character", {O::immediate(static_cast<s32>(member))});
    a.op("field_event_return");
  }
  a.label("follow").op("field_event_loop_player_control");
  a.label("setup3").op("field_event_return");
  a.label("main3").op("field_event_wait_countdown", {O::immediate(kJoinFrame)});
  for (const u32 member : {kSecond, kThird}) {
    a.op("field_event_join_party", {O::immediate(static_cast<s32>(member))});
    a.op("field_event_apply_party_sprite");
  }
  a.label("rest3").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_jump", {O::label("rest3")});
  auto code = a.assemble();
  if (!code) return std::unexpected(code.error());
  if ((*code)[0] == 255) return std::unexpected("the code would begin with an entrance table");
  const std::pair<const char*, const char*> entries[4] = {
      {"setup0", "main0"}, {"declare5", "follow"}, {"declare7", "follow"}, {"setup3", "main3"}};
  std::vector<EntryLabel> labels;
  for (u32 i = 0; i < 4; ++i) {
    labels.insert(
        labels.end(),
        {{i, 0, entries[i].first}, {i, 1, entries[i].second}, {i, 2, "none"}, {i, 3, "none"}});
  }
  return labelled_package(a, std::move(*code), 4, labels);
}

OwnScene party_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = party_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  s.field_files = kit::party_sprite_files();
  const auto ids = kit::character_sprite_ids();
  s.overlay_data = {{kit::kCharacterSpriteIds, Bytes(ids.begin(), ids.end())}};
  s.game_data = {{kParty, {static_cast<std::uint8_t>(kFirst), 0xFF, 0xFF}}};
  // No member pilots a gear, so the counterpart binding in the members' entries reads no record.
  for (u32 c = 0; c < kit::kCharacterCount; ++c) {
    s.game_data.push_back({kCharacters + kCharacterBytes * c + kGearId, {kit::kNoGear}});
  }
  return s;
}

class FieldRunParty : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
  }
  void frame() {
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
  }
  s32 sword(u32 address) { return static_cast<s32>(run.word(address)); }
  s32 x(u32 actor) { return sword(run.actor(actor) + kActorPosition) >> 16; }
  s32 z(u32 actor) { return sword(run.actor(actor) + kActorPosition + 8) >> 16; }
  std::int16_t half(u32 address) { return static_cast<std::int16_t>(run.word(address)); }
  std::int16_t animation(u32 actor) { return half(run.actor(actor) + kAnimation); }
  std::int16_t idle(u32 actor) { return half(run.actor(actor) + kIdleAnimation); }
  u32 descriptor(u32 actor) { return run.word(kViewDescriptors) + kDescriptorBytes * actor; }
  u32 sprite(u32 actor) { return run.word(descriptor(actor) + kDescriptorModel); }
  std::vector<s32> members() { return {sword(kMembers), sword(kMembers + 4), sword(kMembers + 8)}; }
  // The mark of the party sprite file a slot's block holds.
  u32 block_mark(u32 slot) {
    return run.word(run.word(kSpriteBlocks + 4 * slot) + kit::kPartySpriteMark) & 0xFF;
  }
  // Frames until both joins are applied.
  void join_both() {
    for (u32 f = 0; f < 120 && (run.word(kGameData + kJoined) & 0xA0) != 0xA0; ++f) {
      frame();
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(run.word(kGameData + kJoined) & 0xA0, 0xA0u) << "the joins were never applied";
    frame();  // the director's run ends after each apply; the followers take their main entries
  }

  FieldRun run{party_scene()};
};

TEST_F(FieldRunParty, JoinedMembersSpritesComeFromTheDiscAndTheyAppearAtTheLeader) {
  // At set-up only the leader is a party actor; the party's first file is in block 0.
  EXPECT_EQ(members(), (std::vector<s32>{3, 255, 255}));
  EXPECT_EQ(sword(kPartyActors), static_cast<s32>(kLeader));
  EXPECT_NE(run.word(run.actor(kLeader) + kActorFlags) & kControlledFlag, 0u);
  EXPECT_EQ(block_mark(0), kit::character_sprite_file(kFirst));
  EXPECT_NE(run.word(run.actor(kFollower1) + kActorFlags) & 1u, 0u) << "not a member yet";
  join_both();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(members(), (std::vector<s32>{3, 5, 7}));
  EXPECT_EQ(sword(kPartyActors + 4), static_cast<s32>(kFollower1));
  EXPECT_EQ(sword(kPartyActors + 8), static_cast<s32>(kFollower2));
  EXPECT_EQ(block_mark(1), kit::character_sprite_file(kSecond));
  EXPECT_EQ(block_mark(2), kit::character_sprite_file(kThird));
  for (const u32 f : {kFollower1, kFollower2}) {
    EXPECT_EQ(run.word(run.actor(f) + kActorFlags) & 1u, 0u) << f;
    EXPECT_EQ(x(f), x(kLeader)) << f;
    EXPECT_EQ(z(f), z(kLeader)) << f;
    EXPECT_EQ(run.word(sprite(f)), run.word(sprite(kLeader))) << f;
    EXPECT_EQ(run.word(descriptor(f) + kDescriptorTranslation),
              run.word(descriptor(kLeader) + kDescriptorTranslation))
        << f;
  }
  (void)kDirector;
}

TEST_F(FieldRunParty, FollowersReplayTheLeadersTrailAndSettleWhenItStops) {
  join_both();
  ASSERT_FALSE(HasFatalFailure());
  const s32 start_x = x(kLeader), start_z = z(kLeader);
  // The leader's place and animation after each walking frame; entry 1 is frame 1's.
  std::vector<s32> leader_x = {start_x};
  std::vector<std::int16_t> leader_animation = {animation(kLeader)};
  run.runtime().services().pads.ports[0].buttons = kRight;
  for (u32 f = 1; f <= kWalkFrames; ++f) {
    frame();
    ASSERT_FALSE(HasFatalFailure());
    leader_x.push_back(x(kLeader));
    leader_animation.push_back(animation(kLeader));
    EXPECT_EQ(z(kLeader), start_z);
    // The newest entry is this frame's, so the 10th newest is the leader nine frames ago, the
    // 20th nineteen; before the trail holds that many, a follower waits where it stands.
    const s32 first = f >= 10 ? leader_x[f - 9] : start_x;
    const s32 second = f >= 20 ? leader_x[f - 19] : start_x;
    EXPECT_EQ(x(kFollower1), first) << "frame " << f;
    EXPECT_EQ(x(kFollower2), second) << "frame " << f;
    if (f >= 10) {
      EXPECT_EQ(animation(kFollower1), leader_animation[f - 9]) << "frame " << f;
    }
    const s32 write = sword(kTrailIndices);
    if (f >= 10) {
      EXPECT_EQ((sword(kTrailIndices + 4) - write) & 31, 9) << "frame " << f;
    }
    if (f >= 20) {
      EXPECT_EQ((sword(kTrailIndices + 8) - write) & 31, 19) << "frame " << f;
    }
  }
  EXPECT_GT(leader_x.back(), start_x + 20) << "the leader walked";
  EXPECT_LT(x(kFollower2), x(kFollower1));
  EXPECT_LT(x(kFollower1), x(kLeader));
  EXPECT_NE(animation(kFollower1), idle(kFollower1)) << "walking, not idle";
  // The leader stops: the trail stands still and the followers settle where they are.
  run.runtime().services().pads.ports[0].buttons = 0;
  for (u32 f = 0; f < 2; ++f) frame();
  const s32 stop1 = x(kFollower1), stop2 = x(kFollower2);
  for (u32 f = 0; f < 4; ++f) frame();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(x(kFollower1), stop1);
  EXPECT_EQ(x(kFollower2), stop2);
  for (const u32 f : {kFollower1, kFollower2}) {
    EXPECT_EQ(animation(f), idle(f) < 0 ? 0 : idle(f)) << f;
  }
}

}  // namespace
}  // namespace field_run_party_test
}  // namespace field_run
