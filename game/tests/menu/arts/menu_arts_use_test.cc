// The arts' healing and repair as a table, and a random cross-check against a host model over
// 50,000 parties and art records: HP + ether x healPower kept to 16 bits and capped at maxHp;
// the user's gear's HP + maxHp / 10 capped, unsigned; EP or fuel paid once when any target
// gained (sound 55), nothing and sound 4 otherwise; members without a gear passed over by a
// repair that marks the whole party.
#include <random>

#include "menu_arts_fixture.h"

namespace menu_items_test {
namespace {

// Serves both as the offset from memory at which put_art writes the record and as the address
// handed to kUseArt, so both uses must keep the same constant.
constexpr u32 kRecord = 0x8004E800;
constexpr u32 kChar = 620, kHp = 76, kMaxHp = 78, kEp = 80, kEther = 91, kGearId = 160;
// Eleven characters of 164 bytes fill 1804 bytes from 620, so the gear records start right behind
// them at 2424. HP and maximum HP take four bytes here but two in a character's record.
constexpr u32 kGear = 2424, kGearHp = 96, kGearMaxHp = 100, kFuel = 56;

using Image = std::vector<u8>;
// Copies width bytes into a zeroed word, so a two-byte field comes back zero-extended on a
// little-endian host; width must not exceed 4.
u32 image_get(const Image& g, u32 at, u32 width) {
  u32 v = 0;
  std::memcpy(&v, g.data() + at, width);
  return v;
}
// Stores only the low width bytes of v, so a two-byte result wraps as 16-bit arithmetic does: 3 -
// 4 is stored as 65535.
void image_put(Image& g, u32 at, u32 v, u32 width) { std::memcpy(g.data() + at, &v, width); }

// The rule, from its description, on a GameData image; true when the cost was paid.
bool model_use(Image& g, u32 kind, u32 user, u32 mask, const std::array<u8, 3>& party,
               const Art& art) {
  const u32 u = kChar + 164 * user;
  const u32 user_gear = g[u + kGearId];
  // Gear ids index 20 records, and 20 or more, such as 255, means no gear. Leaving here keeps the
  // later accesses through user_gear inside those records; healing never uses it.
  if (kind == 2 && user_gear >= 20) return false;
  bool applied = false;
  for (u32 s = 0; s < 3; ++s) {
    if ((mask >> s & 1) == 0 || party[s] >= 11) continue;
    const u32 t = kChar + 164 * party[s];
    if (kind == 0) {
      const u32 hp = image_get(g, t + kHp, 2), max_hp = image_get(g, t + kMaxHp, 2);
      // Only equality counts as full. HP above the maximum, which the random parties can have, is
      // still a gain: 500 of 300 is brought down to 300 and the cost is paid.
      if (hp == max_hp) continue;
      // With HP 65000, ether 200 and power 255 the sum is 116000, which leaves 50464 in 16 bits.
      // Capping before the wrap would give 65535 instead.
      const u32 healed = (hp + g[u + kEther] * art.heal_power) & 0xFFFF;
      image_put(g, t + kHp, std::min(healed, max_hp), 2);
    } else {
      const u32 tg = g[t + kGearId];
      if (tg >= 20) continue;  // no gear to check
      // The marked member's gear only decides whether a repair happens; the HP goes to the user's
      // gear. Two damaged gears among the marked ones therefore add two tenths, and a later slot
      // holding the user is checked against HP already raised in this loop.
      if (image_get(g, kGear + 164 * tg + kGearHp, 4) ==
          image_get(g, kGear + 164 * tg + kGearMaxHp, 4))
        continue;
      const u32 ug = kGear + 164 * user_gear;
      const u32 max_hp = image_get(g, ug + kGearMaxHp, 4);
      image_put(g, ug + kGearHp, std::min(image_get(g, ug + kGearHp, 4) + max_hp / 10, max_hp), 4);
    }
    applied = true;
  }
  if (!applied) return false;
  // Paid after the loop, so three healed members cost the same as one.
  if (kind == 0)
    image_put(g, u + kEp, image_get(g, u + kEp, 2) - art.ep_cost, 2);
  else
    image_put(g, kGear + 164 * user_gear + kFuel,
              image_get(g, kGear + 164 * user_gear + kFuel, 2) - art.fuel_cost, 2);
  return true;
}

class MenuArtsUse : public MenuArtsTest {
 protected:
  void SetUp() override {
    MenuArtsTest::SetUp();
    start();
  }
  // The use step with the party in the flag block; the sound it played.
  u32 use(u32 kind, u32 user, u32 mask, const std::array<u8, 3>& party, const Art& art) {
    for (u32 s = 0; s < 3; ++s) set_flag(kPartySlots + s, party[s]);
    put_art(memory + kRecord, art);
    set(menu_frame_test::kLog, 0);
    call(kUseArt, {kind, user, mask, kRecord});
    const auto played = sounds();
    // Anything but exactly one sound gives 0xFFFF, which matches neither 55 nor 4, so silence or a
    // doubled sound fails the comparison.
    return played.size() == 1 ? played[0] & 0xFF : 0xFFFF;
  }
};

struct Member {
  u16 hp, max_hp, ep;
  u8 ether, gear;
};
struct GearFigures {
  u32 hp, max_hp;
  u16 fuel;
};
// One row of the table. The three arrays have different indices: party goes by slot, members by
// character and gears by gear id, while the bits of mask stand for slots.
struct Case {
  const char* name;
  u32 kind, user, mask;
  std::array<u8, 3> party;
  std::array<Member, 3> members;     // characters 0, 1 and 2
  std::array<GearFigures, 3> gears;  // gears 0, 1 and 2
  Art art;
  u32 sound;
  // The complete list of differences: the whole image is compared afterwards, so a write that is
  // not listed here fails the case.
  std::vector<std::array<u32, 3>> changes;  // offset, width, value
};
constexpr u32 hp_of(u32 c) { return kChar + 164 * c + kHp; }
constexpr u32 ep_of(u32 c) { return kChar + 164 * c + kEp; }
constexpr u32 gear_hp_of(u32 g) { return kGear + 164 * g + kGearHp; }
constexpr u32 fuel_of(u32 g) { return kGear + 164 * g + kFuel; }

TEST_F(MenuArtsUse, HealingAndRepairFollowTheRule) {
  const std::array<u8, 3> party = {0, 1, 2};
  // Character 2 is full at 7 of 7 and gear 1 at 50 of 50; the refused cases mark just these.
  const std::array<Member, 3> hurt = {{{100, 300, 50, 10, 0}, {20, 40, 9, 3, 1}, {7, 7, 0, 1, 2}}};
  const std::array<GearFigures, 3> gears = {{{100, 1000, 500}, {50, 50, 9}, {0, 95, 1}}};
  auto with_member = [&](u32 c, Member m) {
    auto ms = hurt;
    ms[c] = m;
    return ms;
  };
  auto with_gear = [&](u32 g, GearFigures f) {
    auto gs = gears;
    gs[g] = f;
    return gs;
  };
  // Healing gives 100 + 10 x 5 = 150 HP for 50 - 4 = 46 EP, and a repair 100 + 1000 / 10 = 200 HP
  // for 500 - 30 = 470 fuel. Mask 6 marks the full gear 1 and the damaged gear 2, so gear 0 gains
  // one tenth. In the last case only slot 0 counts: gear 1 goes from 10 to 10 + 50 / 10 = 15.
  const Case cases[] = {
      {"one member healed by ether x power",
       0,
       0,
       1,
       party,
       hurt,
       gears,
       {0, 5, 4, 0},
       55,
       {{hp_of(0), 2, 150}, {ep_of(0), 2, 46}}},
      {"healing capped at max HP",
       0,
       0,
       2,
       party,
       hurt,
       gears,
       {0, 5, 4, 0},
       55,
       {{hp_of(1), 2, 40}, {ep_of(0), 2, 46}}},
      {"a full member alone: refused, no cost", 0, 0, 4, party, hurt, gears, {0, 5, 4, 0}, 4, {}},
      {"the whole party: full members skipped, paid once",
       0,
       0,
       7,
       party,
       hurt,
       gears,
       {1, 5, 4, 0},
       55,
       {{hp_of(0), 2, 150}, {hp_of(1), 2, 40}, {ep_of(0), 2, 46}}},
      {"a sum past 16 bits wraps before the cap",
       0,
       0,
       1,
       party,
       with_member(0, {65000, 65535, 50, 200, 0}),
       gears,
       {0, 255, 4, 0},
       55,
       {{hp_of(0), 2, 50464}, {ep_of(0), 2, 46}}},
      {"a repair adds a tenth of the user's gear's max HP",
       2,
       0,
       1,
       party,
       hurt,
       gears,
       {0, 0, 0, 30},
       55,
       {{gear_hp_of(0), 4, 200}, {fuel_of(0), 2, 470}}},
      {"a repair capped at max HP",
       2,
       0,
       1,
       party,
       hurt,
       with_gear(0, {950, 1000, 500}),
       {0, 0, 0, 30},
       55,
       {{gear_hp_of(0), 4, 1000}, {fuel_of(0), 2, 470}}},
      {"a repair checks the marked member's gear, repairs the user's",
       2,
       0,
       6,
       party,
       hurt,
       gears,
       {1, 0, 0, 30},
       55,
       {{gear_hp_of(0), 4, 200}, {fuel_of(0), 2, 470}}},
      {"every marked gear full: refused, no fuel",
       2,
       0,
       2,
       party,
       hurt,
       gears,
       {0, 0, 0, 30},
       4,
       {}},
      {"a member without a gear passed over",
       2,
       1,
       7,
       {1, 9, 255},
       hurt,
       with_gear(1, {10, 50, 9}),
       {1, 0, 0, 3},
       55,
       {{gear_hp_of(1), 4, 15}, {fuel_of(1), 2, 6}}},
  };
  // Each case starts from this copy, so nothing an earlier case wrote carries over.
  const Image base = game_data_image();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Image g = base;
    for (u32 c = 0; c < 3; ++c) {
      const Member& m = k.members[c];
      const u32 r = kChar + 164 * c;
      image_put(g, r + kHp, m.hp, 2), image_put(g, r + kMaxHp, m.max_hp, 2),
          image_put(g, r + kEp, m.ep, 2);
      g[r + kEther] = m.ether, g[r + kGearId] = m.gear;
      const GearFigures& f = k.gears[c];
      image_put(g, kGear + 164 * c + kGearHp, f.hp, 4),
          image_put(g, kGear + 164 * c + kGearMaxHp, f.max_hp, 4);
      image_put(g, kGear + 164 * c + kFuel, f.fuel, 2);
    }
    // Character 9 sits in slot 1 of the last case and must have no gear there; the loop above sets
    // up characters 0 to 2 only.
    image_put(g, kChar + 164 * 9 + kGearId, 255, 1);
    std::memcpy(memory + kGameData, g.data(), g.size());
    Image expected = g;
    for (const auto& [offset, width, value] : k.changes) image_put(expected, offset, value, width);
    EXPECT_EQ(use(k.kind, k.user, k.mask, k.party, k.art), k.sound);
    EXPECT_EQ(game_data_image(), expected);
    // The host model the random cross-check uses agrees with the table.
    Image modelled = g;
    EXPECT_EQ(model_use(modelled, k.kind, k.user, k.mask, k.party, k.art), k.sound == 55);
    EXPECT_EQ(modelled, expected);
  }
}

TEST_F(MenuArtsUse, AgreesWithAHostModelOnFiftyThousandRandomPartiesAndArts) {
  // The fixed seed repeats the same cases with the same standard library; std::shuffle may order
  // the characters differently in another one.
  std::mt19937 rng(118);
  auto below = [&](u32 n) { return static_cast<u32>(rng() % n); };
  const Image base = game_data_image();
  u32 mismatched = 0;
  for (u32 run = 0; run < 50000 && mismatched < 5; ++run) {
    Image g = base;
    std::array<u8, 3> party = {255, 255, 255};
    std::vector<u8> chars = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::shuffle(chars.begin(), chars.end(), rng);
    for (u32 s = 0; s < 3; ++s) party[s] = below(5) == 0 ? 255 : chars[s];
    // An empty party would leave present without entries, and below(0) would then divide by zero.
    if (party[0] == 255 && party[1] == 255 && party[2] == 255) party[0] = chars[0];
    for (u32 c = 0; c < 11; ++c) {
      const u32 r = kChar + 164 * c;
      // A third of the maxima lie within 100 of 65535, where a sum that wraps is told apart from
      // one that is capped. HP equal to the maximum in a third of the cases exercises the refusal.
      const u32 max_hp = below(3) == 0 ? 65535 - below(100) : below(2000);
      image_put(g, r + kMaxHp, max_hp, 2);
      image_put(g, r + kHp, below(3) == 0 ? max_hp : below(65536), 2);
      image_put(g, r + kEp, below(65536), 2);
      g[r + kEther] = static_cast<u8>(rng());
      g[r + kGearId] = static_cast<u8>(below(3) == 0 ? 255 : below(20));
    }
    for (u32 k = 0; k < 20; ++k) {
      const u32 r = kGear + 164 * k;
      const u32 max_hp = below(2) ? static_cast<u32>(rng()) : below(100000);
      image_put(g, r + kGearMaxHp, max_hp, 4);
      image_put(g, r + kGearHp, below(3) == 0 ? max_hp : static_cast<u32>(rng()), 4);
      image_put(g, r + kFuel, below(65536), 2);
    }
    std::vector<u32> present;
    for (u32 s = 0; s < 3; ++s) {
      if (party[s] != 255) present.push_back(s);
    }
    // Gives 0 or 2; kind 1 has no rule in the model.
    const u32 kind = below(2) * 2;
    const u32 user = party[present[below(static_cast<u32>(present.size()))]];
    u32 mask = 0;
    if (below(2)) {
      for (u32 s : present) mask |= 1u << s;
    } else {
      mask = 1u << present[below(static_cast<u32>(present.size()))];
    }
    const Art art = {static_cast<u16>(rng()), static_cast<u8>(rng()), static_cast<u8>(rng()),
                     static_cast<u16>(rng())};
    std::memcpy(memory + kGameData, g.data(), g.size());
    // Turns g into the expected image in place, so it must run after g has been copied to the
    // module's memory.
    const bool paid = model_use(g, kind, user, mask, party, art);
    const u32 sound = use(kind, user, mask, party, art);
    if (sound != (paid ? 55u : 4u) || game_data_image() != g) {
      ADD_FAILURE() << "run " << run << " kind " << kind << " user " << user << " mask " << mask;
      ++mismatched;
    }
  }
}

}  // namespace
}  // namespace menu_items_test
