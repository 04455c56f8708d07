// Sprite part presentation: the facing table, the frame mapping onto full-size files, and which
// alternatives a sprite gets in fields, in battle and with the player's own view.
#include <vector>

#include "field/global_addresses.h"
#include "hooks/global_addresses.h"
#include "scene_hooks_fixture.h"
#include "sprite/global_addresses.h"

namespace scene_hooks_test {
namespace sprite_parts_test {
namespace {

constexpr u32 kSprite = 0x80020000, kRenderer = 0x80020100, kParts = 0x80020200;
constexpr u32 kPlayerSprite = 0x80020400;
constexpr u32 kFile = 0x80060000, kFull = 0x80064000, kFieldSprites = 0x80068000;
constexpr u32 kDescriptorList = 0x80070000, kActors = 0x80071000;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free;
constexpr u32 kRecordingFlag = 0x70000018, kPhase = 0x70B00004;
constexpr u32 kPartyBase = 0x10, kCharacter = 2, kSpriteId = 3;

class SpriteParts : public SceneModule {
 protected:
  void SetUp() override {
    SceneModule::SetUp();
    set(kRecordingFlag, 1);
    set(kQueueNextFree, 0x80030000);
    sprite_file(kFile, {10, 14, 18, 22, 26}, 60);
    sprite_file(kFull, {20, 28, 36, 44, 52}, 100);
    // The sprite: one part, sides 1, frame 21, its file its own resource block.
    set(kSprite + 32, kRenderer);
    set(kRenderer + 44, kParts);
    set(kSprite + 52, 21);
    set(kSprite + 60, 1);
    set(kSprite + 64, 1 << 2);
    set(kSprite + 68, kFile);
    set(kSprite + 72, kFile);
    set(kSprite + 88, 1);
    set(kSprite, 300 << 16);
    set(kSprite + 8, 0);
    // Two field actors: the player's (0) and the sprite's (1).
    set(game_globals::field_event_actor_count, 2);
    set(game_globals::hooks_descriptors, kDescriptorList);
    set(game_globals::hooks_controlled, 0);
    for (u32 i = 0; i < 2; i++) {
      const u32 d = kDescriptorList + 92 * i;
      set(d + 4, i == 0 ? kPlayerSprite : kSprite);
      set(d + 76, kActors + 312 * i);
      set(d + 88, 1 << 6);
    }
    set(kDescriptorList + 32, 0);  // the player stands at the origin
    set(kDescriptorList + 40, 0);
    const u32 actor = kActors + 312;
    set(actor + 228, kCharacter);
    set(actor + 292, (0x80 | (kPartyBase + kSpriteId)) << 16);
    // The party sprite of the field and its file.
    set(game_globals::hooks_party_sprite_base, kPartyBase);
    set(game_globals::field_character_sprite_ids, kSpriteId << 16);
    set(kFieldSprites + 4 + 4 * (kPartyBase + kSpriteId), kFile - kFieldSprites);
    set(game_globals::hooks_field_sprites, kFieldSprites);
    imports.answer("full_sprite", kFull);
  }

  // A sprite file whose groups 0 to 2 all have facings starting at `starts`.
  void sprite_file(u32 file, std::initializer_list<u32> starts, u32 frames) {
    set(file + 4, 0x100);
    set(file + 8, 0x40);
    set(file + 12, 0x80);
    set(file + 0x40, 0x8000 | frames);
    const u32 table = file + 0x100;
    set(table, 3 | 0x10 << 16);  // 3 groups; group 0's entry at +0x10
    set(table + 4, 0x10 | 0x10 << 16);
    const u32 entry = table + 0x10;
    set(entry, 2);
    u32 k = 0;
    for (const u32 s : starts) {
      const u32 slot = entry + 4 + 2 * k;
      const u32 list = entry + 0x40 + 4 * k;
      set_half(slot, static_cast<std::uint16_t>(list - slot));
      set(list, s | 0xFE00);  // the frame number is bits 0-8
      k++;
    }
  }
  void set_half(u32 address, std::uint16_t value) {
    const u32 w = word(address & ~3u);
    const u32 shift = (address & 2) * 8;
    set(address & ~3u, (w & ~(0xFFFFu << shift)) | static_cast<u32>(value) << shift);
  }
  std::vector<u32> presented_kinds() {
    std::vector<u32> kinds;
    for (const auto& c : imports.calls())
      if (c.name == "present") kinds.push_back(c.args[0]);
    return kinds;
  }
};

TEST_F(SpriteParts, TheFacingTableFindsAGroupsFrameLists) {
  const u32 table = kFile + 0x100, entry = table + 0x10;
  EXPECT_EQ(call(kFacingTable, {kFile, 0, 2}), entry + 0x48);
  EXPECT_EQ(call(kFacingTable, {kFile, 2, 4}), entry + 0x50);
  EXPECT_EQ(call(kFacingTable, {kFile, 3, 0}), 0u);  // past the group count
  set(entry, 1);
  EXPECT_EQ(call(kFacingTable, {kFile, 0, 0}), 0u);  // a group without facings
}

TEST_F(SpriteParts, FramesMapRunByRunOntoTheFullSizeFile) {
  struct Case {
    u32 frame, mapped;
  } cases[] = {{21, 42}, {10, 20}, {13, 26}, {26, 52}, {29, 58}, {30, 0xFFFFFFFF}, {9, 0xFFFFFFFF}};
  for (const auto& c : cases)
    EXPECT_EQ(call(kFullSizeFrame, {kFile, kFull, c.frame, 0}), c.mapped) << c.frame;
  // A run of 40 between the first two facings counts as a run of 1.
  sprite_file(kFile, {0, 40, 80, 120, 160}, 200);
  EXPECT_EQ(call(kFullSizeFrame, {kFile, kFull, 40, 3}), 28u);
  EXPECT_EQ(call(kFullSizeFrame, {kFile, kFull, 41, 3}), 0xFFFFFFFFu);
  // A mapped frame past the full-size file's frames is none.
  sprite_file(kFile, {10, 14, 18, 22, 26}, 60);
  sprite_file(kFull, {20, 28, 36, 44, 52}, 41);
  EXPECT_EQ(call(kFullSizeFrame, {kFile, kFull, 21, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(call(kFullSizeFrame, {kFile, kFull, 20, 0}), 40u);
}

TEST_F(SpriteParts, AFieldPartySpriteGetsItsFullSizeAlternative) {
  set(kPhase, 1);
  call(kPresentSpriteParts, {kSprite, 0x80040000, 0, 0});
  EXPECT_EQ(presented_kinds(), (std::vector<u32>{3, 5}));
  EXPECT_EQ(word(0x80000E50), 42u);  // frame 21 = s2 + 3 maps to t2 + 6
  EXPECT_EQ(word(0x70B0000C + 72), kFull);
  EXPECT_EQ(word(0x70B00000), 0u);
  EXPECT_EQ(word(0x70000008), 0u);  // the owner word is back
}

TEST_F(SpriteParts, ThePlayersViewGivesFacingButNeverFullSizeAlternatives) {
  set(kPhase, 1);
  set(kWideView + 12, 1);
  call(kPresentSpriteParts, {kSprite, 0x80040000, 0, 0});
  EXPECT_EQ(presented_kinds(), (std::vector<u32>{3, 4}));
  // ratan2(0, 300) is 0: the facing is the heading offset less a quarter turn.
  EXPECT_EQ(static_cast<s32>(word(0x80000E4C)), -1024);
  imports.clear();
  set(kDescriptorList + 4, kSprite);  // the sprite is the player's own
  call(kPresentSpriteParts, {kSprite, 0x80040000, 0, 0});
  EXPECT_EQ(presented_kinds(), (std::vector<u32>{3}));
}

TEST_F(SpriteParts, NoAlternativeInBattleOrOnTheWorldMap) {
  set(kPhase, 1);
  for (const u32 flag : {game_globals::sprite_in_battle, game_globals::sprite_in_worldmap}) {
    for (const u32 around : {0u, 1u}) {
      imports.clear();
      set(kWideView + 12, around);
      set(flag & ~3u, 1u << (8 * (flag & 3)));
      call(kPresentSpriteParts, {kSprite, 0x80040000, 0, 0});
      EXPECT_EQ(presented_kinds(), (std::vector<u32>{3})) << flag << " " << around;
      set(flag & ~3u, 0);
    }
  }
}

TEST_F(SpriteParts, WithoutRecordingOnlyTheSpriteRecordIsMade) {
  set(kPhase, 1);
  set(kRecordingFlag, 0);
  set(kWideView + 12, 1);
  set(kProjectionCount, 77);
  call(kPresentSpriteParts, {kSprite, 0x80040000, 0, 0});
  EXPECT_EQ(presented_kinds(), (std::vector<u32>{3}));
  EXPECT_EQ(word(kProjectionCount), 77u + 4);  // only the double's own corners
  EXPECT_EQ(word(0x70000004), 0u);
}

}  // namespace
}  // namespace sprite_parts_test
}  // namespace scene_hooks_test
