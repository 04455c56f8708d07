// The gear's model: its two files read whole from the model directory into blocks of their
// own, the shop's directory selected again; the actor made from them with the gear's settings,
// the second file freed, the record marked loaded and the values panel laid out. The member
// switch: the next or previous member who owns a gear (wrapping at both ends), counted over the
// present characters only; a frame, the model released, a frame, the new gear's files read and
// its model loaded, a frame; refused, with no frame, while the camera moves or with one member.
#include <cstring>

#include "field/global_addresses.h"
#include "gear_shop_screen_fixture.h"
#include "tests/shared/host/heap_blocks.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_members_test {
namespace {

constexpr u32 kCharacters = game_globals::game_data + 620, kCharacterBytes = 164, kGearId = 160;
constexpr u32 kMemberIndex = game_globals::gear_shop_current_member_index;
constexpr u32 kMemberCount = game_globals::gear_shop_available_member_count;
constexpr u32 kEditedGear = game_globals::gear_shop_edited_gear;
constexpr u32 kFileIds = game_globals::gear_shop_model_file_ids;
constexpr u32 kVariants = game_globals::gear_shop_model_variants;
constexpr u32 kField60 = game_globals::gear_shop_model_field60_values;
constexpr u32 kField1c = game_globals::gear_shop_model_field1c_values;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kModelGroup = 4 << 8, kShopGroup = 16 << 8;

// The model directory's files: gear g's first file is 40 + 2g, of 13 + g bytes, the second
// 8 + g bytes; every byte tells its file and place.
class GearShopModel : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    for (u32 g = 0; g < 17; ++g) {
      set_half(kFileIds + 2 * g, static_cast<u16>(40 + 2 * g));
      set_byte(kVariants + g, static_cast<u8>(g + 3));
      set_half(kField60 + 2 * g, static_cast<u16>(0x1200 + g));
      set_half(kField1c + 2 * g, static_cast<u16>(0xF000 + g));
    }
  }
  static std::vector<u8> contents(u32 file, u32 size) {
    std::vector<u8> out(size);
    for (u32 i = 0; i < size; ++i) out[i] = static_cast<u8>(file * 7 + i);
    return out;
  }
  // Gear g's two files on the disc double.
  void put_files(u32 g) {
    u32 data = kModelDiscData;
    const u32 sizes[2] = {13 + g, 8 + g};
    for (u32 k = 0; k < 2; ++k) {
      const u32 file = 40 + 2 * g + k;
      const std::vector<u8> bytes = contents(file, sizes[k]);
      std::memcpy(memory + data, bytes.data(), bytes.size());
      set(kModelDisc + 4 + 12 * k, file), set(kModelDisc + 8 + 12 * k, sizes[k]);
      set(kModelDisc + 12 + 12 * k, data);
      data += 0x100;
    }
    set(kModelDisc, 2);
  }
  std::vector<u8> bytes_at(u32 address, u32 size) const {
    std::vector<u8> out(size);
    for (u32 i = 0; i < size; ++i) out[i] = static_cast<u8>(byte(address + i));
    return out;
  }
  std::vector<u32> used() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
  u32 files() const { return word(state + gs::kModelFiles); }
  // The disc and animator calls in the log, in order.
  std::vector<std::pair<u32, u32>> calls() const {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& e : log()) {
      if (e.first >= kTagDirectory && e.first <= kTagCallEntry) out.push_back(e);
    }
    return out;
  }
};

TEST_F(GearShopModel, BothFilesAreReadWholeFromTheModelDirectoryIntoBlocksOfTheirOwn) {
  for (const u32 g : {0u, 6u, 16u}) {
    SCOPED_TRACE(::testing::Message() << "gear " << g);
    clear_log();
    put_files(g);
    const std::vector<u32> before = used();
    call(kModelReadFiles, {g});
    const u32 first = 40 + 2 * g;
    const std::vector<std::pair<u32, u32>> want = {
        {kTagDirectory, kModelGroup}, {kTagCdRead, first}, {kTagCdSync, 0},
        {kTagCdRead, first + 1},      {kTagCdSync, 0},     {kTagDirectory, kShopGroup}};
    EXPECT_EQ(calls(), want);
    const u32 script = word(files()), model = word(files() + 4);
    EXPECT_EQ(bytes_at(script, 13 + g), contents(first, 13 + g));
    EXPECT_EQ(bytes_at(model, 8 + g), contents(first + 1, 8 + g));
    std::vector<u32> after = used();
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_NE(std::find(after.begin(), after.end(), script), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), model), after.end());
    EXPECT_EQ(word(game_globals::heap_last_request_size), (8 + g + 3) & ~3u)
        << "a block of the aligned size the directory gives";
    call(kHeapFree, {script});
    call(kHeapFree, {model});
  }
}

TEST_F(GearShopModel, LoadingMakesTheActorWithTheGearsSettingsAndFreesTheSecondFile) {
  constexpr u32 kGear = 6;
  put_files(kGear);
  set_byte(kEditedGear, kGear);
  call(kModelReadFiles, {kGear});
  const u32 script = word(files()), model = word(files() + 4);
  set_half(model_node + 86, 100), set_half(model_node + 84, 50);
  set(kDepthShift, 7);
  set(menu_widgets_test::kRenders, 0);
  clear_log();
  call(kModelLoadGear, {kGear});
  const std::vector<std::pair<u32, u32>> want = {{kTagCreateActor, 1}, {kTagCallEntry, kGear + 3}};
  EXPECT_EQ(calls(), want);
  const std::vector<u32> args = {1, script, model, 576, 0, 449, files() + 8};
  for (u32 k = 0; k < args.size(); ++k) {
    EXPECT_EQ(word(kCreateArgs + 4 * k), args[k]) << "argument " << k;
  }
  EXPECT_EQ(half(model_actor + 96), 0x1200u + kGear);
  EXPECT_EQ(half(model_actor + 28), 0xF000u + kGear);
  EXPECT_EQ(shalf(model_node + 86), 100 - 1024) << "turned to face the view";
  EXPECT_EQ(shalf(model_node + 84), 50 - 32);
  EXPECT_EQ(word(kDepthShift), 0u);
  const std::vector<u32> blocks = used();
  EXPECT_EQ(std::find(blocks.begin(), blocks.end(), model), blocks.end()) << "second file freed";
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), script), blocks.end()) << "first kept";
  EXPECT_EQ(byte(files() + 18), 1u);
  EXPECT_EQ(flag(gf::kGearValuesShown), 1u);
  EXPECT_EQ(word(menu_widgets_test::kRenders), 1u) << "the values panel's name rendered";
}

class GearShopMembers : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    set_present({1, 4, 6});
    set(kMemberCount, 3);
    for (const auto& [c, g] : {std::pair{1u, 3u}, {4u, 7u}, {6u, 11u}})
      set_byte(kCharacters + kCharacterBytes * c + kGearId, static_cast<u8>(g));
    set_byte(word(state + gs::kModelFiles) + 18, 1);
    for (u32 g = 0; g < 17; ++g) set_half(kFileIds + 2 * g, static_cast<u16>(40 + 2 * g));
  }
  // The switch's own steps in the log: frames, the release, the reads and the load.
  std::vector<std::pair<u32, u32>> steps() const {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& e : log()) {
      if (e.first == kTagVsync) out.emplace_back(kTagVsync, 0);
      if (e.first == kTagFreeActor || e.first == kTagCdRead || e.first == kTagCreateActor)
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
    EXPECT_EQ(byte(word(state + gs::kModelFiles) + 18), 1u) << "the new gear's model loaded";
    const u32 first = 40 + 2 * c.gear;
    const std::vector<std::pair<u32, u32>> want = {
        {kTagVsync, 0},          {kTagFreeActor, 1},   {kTagVsync, 0}, {kTagCdRead, first},
        {kTagCdRead, first + 1}, {kTagCreateActor, 1}, {kTagVsync, 0}};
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
}  // namespace gear_shop_screen_members_test
}  // namespace gear_shop_screen_test
