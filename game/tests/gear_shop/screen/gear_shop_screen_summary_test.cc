// The buy list's summary of a gear against a model of its table written here, on random gears
// and characters over several seeds, with the cases it names (gears 5 and 13 taking six tenths
// of two weapons, gear 9's pilot under the game's flag 0x1000, the frame factor without the
// parts'); and the gears found carrying a part, by kind, over the present members only.
#include <cstring>
#include <random>

#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_summary_test {
namespace {

constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGearsAt = kGameData + 2424, kGearBytes = 164;
constexpr u32 kCharactersAt = kGameData + 620, kCharacterBytes = 164, kGearId = 160;
constexpr u32 kGameFlags = kGameData + 0x22B6;
constexpr u32 kPilots = game_globals::gear_shop_gear_pilots;
constexpr u32 kMasks32 = game_globals::gear_shop_bit_masks32;

class GearShopSummary : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    directory = word(state + ms::kTableDirectory);
  }
  u32 gear_at(u32 g) const { return kGearsAt + kGearBytes * g; }
  u32 character_at(u32 c) const { return kCharactersAt + kCharacterBytes * c; }
  u32 directory = 0;
};

u16 h16(const std::vector<u8>& b, u32 at) { return static_cast<u16>(b[at] | b[at + 1] << 8); }
u32 w32(const std::vector<u8>& b, u32 at) {
  return h16(b, at) | static_cast<u32>(h16(b, at + 2)) << 16;
}

// The summary's fourteen values, as its table gives them, from the gear's and pilot's bytes.
struct Summary {
  u32 hp, max_hp;
  u16 defense, ether_defense, value68, value6a, fuel, max_fuel, attack;
  u8 hit, speed, frame_factor, value9d, guard;
  bool operator==(const Summary&) const = default;
};
Summary model_summary(const std::vector<u8>& g, const std::vector<u8>& pilot, u32 gear) {
  Summary s{};
  s.hp = w32(g, 96), s.max_hp = w32(g, 100);
  s.defense = static_cast<u16>(h16(g, 64) + h16(g, 112));
  s.ether_defense = static_cast<u16>(h16(g, 66) + h16(g, 114) + pilot[44] + pilot[92]);
  s.value68 = static_cast<u16>(h16(g, 68) + h16(g, 104));
  s.value6a = h16(g, 106);
  s.fuel = h16(g, 56), s.max_fuel = h16(g, 58);
  const u32 l = (gear & 0xF7) == 5 ? (g[18] + g[34]) * 6 / 10 : g[18];
  s.attack = static_cast<u16>((g[116] + g[86]) * g[60] + l);
  s.hit = static_cast<u8>(g[77] + g[159]);
  s.speed = static_cast<u8>(g[152] - g[74]);
  s.frame_factor = g[158];
  s.value9d = g[157];
  s.guard = g[156];
  return s;
}

TEST_F(GearShopSummary, TheSummaryEqualsTheModelOnRandomGearsOverSeveralSeeds) {
  for (const u32 seed : {1u, 77u, 4096u}) {
    std::mt19937 rng(seed);
    for (u32 n = 0; n < 150; ++n) {
      const u32 gear = rng() % 20, pilot = rng() % 11;
      std::vector<u8> g(kGearBytes), c(kCharacterBytes);
      for (u8& b : g) b = static_cast<u8>(rng());
      for (u8& b : c) b = static_cast<u8>(rng());
      std::memcpy(memory + gear_at(gear), g.data(), g.size());
      std::memcpy(memory + character_at(pilot), c.data(), c.size());
      set_byte(kPilots + gear, static_cast<u8>(pilot));
      set_half(kGameFlags, static_cast<u16>(rng() & ~0x1000u));
      call(kGearSummary, {directory, gear});
      const u32 d = directory;
      const Summary got{word(d + 156),
                        word(d + 160),
                        static_cast<u16>(half(d + 164)),
                        static_cast<u16>(half(d + 166)),
                        static_cast<u16>(half(d + 168)),
                        static_cast<u16>(half(d + 170)),
                        static_cast<u16>(half(d + 172)),
                        static_cast<u16>(half(d + 174)),
                        static_cast<u16>(half(d + 176)),
                        static_cast<u8>(byte(d + 178)),
                        static_cast<u8>(byte(d + 179)),
                        static_cast<u8>(byte(d + 180)),
                        static_cast<u8>(byte(d + 181)),
                        static_cast<u8>(byte(d + 182))};
      ASSERT_EQ(got, model_summary(g, c, gear)) << "seed " << seed << " gear " << gear;
    }
  }
}

TEST_F(GearShopSummary, GearsFiveAndThirteenTakeSixTenthsOfTwoWeapons) {
  const std::pair<u32, u32> cases[] = {{5, 6}, {13, 6}, {4, 7}, {12, 7}, {7, 7}};
  for (const auto& [gear, l] : cases) {
    SCOPED_TRACE(gear);
    for (u32 i = 0; i < kGearBytes; ++i) set_byte(gear_at(gear) + i, 0);
    set_byte(gear_at(gear) + 18, 7);
    set_byte(gear_at(gear) + 34, 3);
    call(kGearSummary, {directory, gear});
    EXPECT_EQ(half(directory + 176), l);
  }
}

TEST_F(GearShopSummary, UnderTheFlagGearNineTakesCharacterTensEtherDefence) {
  for (u32 i = 0; i < kGearBytes; ++i) set_byte(gear_at(9) + i, 0);
  set_half(gear_at(9) + 66, 100);  // the parts' armour
  set_byte(character_at(3) + 44, 1), set_byte(character_at(3) + 92, 2);
  set_byte(character_at(10) + 44, 20), set_byte(character_at(10) + 92, 30);
  set_byte(kPilots + 9, 3);
  set_half(kGameFlags, 0);
  call(kGearSummary, {directory, 9});
  EXPECT_EQ(half(directory + 166), 103u) << "the table's pilot";
  set_half(kGameFlags, 0x1000);
  call(kGearSummary, {directory, 9});
  EXPECT_EQ(half(directory + 166), 150u);
  EXPECT_EQ(byte(kPilots + 9), 10u) << "the table now names character 10";
}

TEST_F(GearShopSummary, ThePartsFrameFactorIsLeftOut) {
  set_byte(gear_at(2) + 84, 9);   // the parts'
  set_byte(gear_at(2) + 158, 4);  // the gear's own
  call(kGearSummary, {directory, 2});
  EXPECT_EQ(byte(directory + 180), 4u);
}

// Members 1 and 4 present with gears 3 and 7, member 6 absent with gear 9 carrying everything.
class GearShopHolders : public GearShopSummary {
 protected:
  void SetUp() override {
    GearShopSummary::SetUp();
    set_present({1, 4});
    for (const auto& [c, g] : {std::pair{1u, 3u}, {4u, 7u}, {6u, 9u}})
      set_byte(character_at(c) + kGearId, static_cast<u8>(g));
    for (u32 g = 0; g < 20; ++g) set(kMasks32 + 4 * g, (1u << g) | 0x10000u << (g % 8));
    const auto lay = [&](u32 g, u8 frame, u8 engine, u8 field3, std::array<u8, 3> parts,
                         std::array<u8, 4> weapons, std::array<u8, 4> items) {
      const u32 r = gear_at(g);
      set_byte(r + 8, frame), set_byte(r + 2, engine), set_byte(r + 3, field3);
      for (u32 k = 0; k < 3; ++k) set_byte(r + 9 + k, parts[k]);
      for (u32 k = 0; k < 4; ++k) set_byte(r + 12 + k, weapons[k]), set_byte(r + 4 + k, items[k]);
    };
    lay(3, 12, 5, 9, {20, 21, 22}, {30, 31, 32, 50}, {60, 61, 62, 49});
    lay(7, 13, 6, 9, {23, 20, 24}, {33, 34, 35, 36}, {63, 64, 65, 66});
    lay(9, 12, 5, 9, {20, 21, 22}, {30, 31, 32, 33}, {60, 61, 62, 63});
  }
};

TEST_F(GearShopHolders, TheHoldersByKind) {
  struct Case {
    s32 item, kind;
    u32 holders;
  };
  const Case cases[] = {
      {0, 0, 0},                   // no item
      {12, 0, 1u << 3},            // a frame
      {12, 1, 0},                  // not an engine
      {5, 1, 1u << 3},             // an engine
      {9, 2, 1u << 3 | 1u << 7},   // the third part, on both
      {20, 3, 1u << 3 | 1u << 7},  // an accessory in another slot
      {24, 3, 1u << 7},
      {30, 4, 1u << 3},  // a weapon
      {60, 4, 1u << 3},  // a part item
      {49, 4, 0},        // below 50 the weapons only
      {50, 4, 0},        // 50 on the part items only
      {12, 5, 0},        // no such kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "item " << c.item << " kind " << c.kind);
    EXPECT_EQ(call(kFindPartHolders, {static_cast<u32>(c.item), static_cast<u32>(c.kind)}),
              c.holders);
  }
}

}  // namespace
}  // namespace gear_shop_screen_summary_test
}  // namespace gear_shop_screen_test
