// The member switch: the next or previous member who owns a gear (wrapping at both ends),
// counted over the present characters only; a frame, the model released, a frame, the new
// gear's files read and its model loaded, a frame; refused, with no frame, while the camera
// moves or with one member.
#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace {

constexpr u32 kCharacters = game_globals::game_data + 620, kCharacterBytes = 164, kGearId = 160;
constexpr u32 kMemberIndex = game_globals::gear_shop_current_member_index;
constexpr u32 kMemberCount = game_globals::gear_shop_available_member_count;
constexpr u32 kEditedGear = game_globals::gear_shop_edited_gear;

class GearShopMembers : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    set_present({1, 4, 6});
    set(kMemberCount, 3);
    for (const auto& [c, g] : {std::pair{1u, 3u}, {4u, 7u}, {6u, 11u}})
      set_byte(kCharacters + kCharacterBytes * c + kGearId, static_cast<u8>(g));
    set_byte(word(state + gs::kModelFiles) + 18, 1);
  }
  // The switch's own steps in the log: frames, the release, the read and the load.
  std::vector<std::pair<u32, u32>> steps() const {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& e : log()) {
      if (e.first == kTagVsync) out.emplace_back(kTagVsync, 0);
      if (e.first == kTagFreeActor || e.first == kTagReadFiles || e.first == kTagLoadGear)
        out.push_back(e);
    }
    return out;
  }
};

struct Switch {
  s32 index;
  u32 direction;
  s32 new_index;
  u32 gear;
};

TEST_F(GearShopMembers, TheSwitchWrapsAndCountsOnlyThePresentCharacters) {
  const Switch cases[] = {{0, 1, 2, 11}, {2, 0, 0, 3}, {0, 0, 1, 7}, {1, 1, 0, 3}};
  for (const Switch& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " direction " << c.direction);
    clear_log();
    set(kMemberIndex, static_cast<u32>(c.index));
    set_byte(word(state + gs::kModelFiles) + 18, 1);
    call(kSwitchMember, {c.direction});
    EXPECT_EQ(sword(kMemberIndex), c.new_index);
    EXPECT_EQ(byte(kEditedGear), c.gear);
    EXPECT_EQ(byte(word(state + gs::kModelFiles) + 18), 0u) << "the record no longer loaded";
    const std::vector<std::pair<u32, u32>> want = {
        {kTagVsync, 0},        {kTagFreeActor, 1},     {kTagVsync, 0},
        {kTagReadFiles, c.gear}, {kTagLoadGear, c.gear}, {kTagVsync, 0}};
    EXPECT_EQ(steps(), want);
  }
}

TEST_F(GearShopMembers, ASwitchIsRefusedWhileTheCameraMovesOrWithOneMember) {
  set(kMemberIndex, 1);
  set_byte(state + gs::kCameraAxes, 5);
  call(kSwitchMember, {0});
  EXPECT_EQ(sword(kMemberIndex), 1);
  EXPECT_TRUE(log().empty()) << "no frame runs";
  set_byte(state + gs::kCameraAxes, 0);
  set(kMemberCount, 1);
  call(kSwitchMember, {1});
  EXPECT_EQ(sword(kMemberIndex), 1);
  EXPECT_TRUE(log().empty());
}

TEST_F(GearShopMembers, AnIndexPastThePresentMembersFindsNobodyAndRunsNoFrame) {
  set(kMemberCount, 5);  // more than the three present
  set(kMemberIndex, 3);
  call(kSwitchMember, {0});
  EXPECT_EQ(sword(kMemberIndex), 4);
  EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace gear_shop_screen_test
