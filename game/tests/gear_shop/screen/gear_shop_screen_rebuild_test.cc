// The gear shop's rebuild of a gear's derived values against a model of its steps written here
// from their description, on random gears, tables, pilots and skills over several seeds; and the
// cases the description names: maxima lowering hit points and fuel, the effect kinds 4, 5 and 9,
// a second rebuild giving the same record, the speed penalty, the weapon's status bits, the
// item weapons of gears 5 and 13 only, and the 32-bit mask test.
#include <random>

#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_rebuild_test {
namespace {

constexpr u32 kGameData = game_globals::game_data;
// Gear and character records have the same size but separate bases; a skills record is 32 bytes
// and is indexed by pilot.
constexpr u32 kGearsAt = kGameData + 2424, kGearBytes = 164;
constexpr u32 kCharactersAt = kGameData + 620, kCharacterBytes = 164;
constexpr u32 kSkillsAt = kGameData + 5824, kSkillBytes = 32;
constexpr u32 kPilots = game_globals::gear_shop_gear_pilots;
// The five tables: directory word, entry size.
constexpr std::array<std::pair<u32, u32>, 5> kTables = {
    {{8, 24}, {12, 16}, {16, 20}, {20, 28}, {24, 20}}};

using Bytes = std::vector<u8>;
// Low byte first and one byte at a time, so a field may lie at any offset of the vector.
u16 h16(const Bytes& b, u32 at) { return static_cast<u16>(b[at] | b[at + 1] << 8); }
u32 w32(const Bytes& b, u32 at) { return h16(b, at) | static_cast<u32>(h16(b, at + 2)) << 16; }
// Keeps the low 16 bits, so sums stored through it wrap like a halfword: 0xFFF0 + 0x20 becomes
// 0x0010.
void put16(Bytes& b, u32 at, u32 v) {
  b[at] = static_cast<u8>(v), b[at + 1] = static_cast<u8>(v >> 8);
}
void put32(Bytes& b, u32 at, u32 v) { put16(b, at, v), put16(b, at + 2, v >> 16); }

// Everything the rebuild reads and writes, as the description lays it out.
struct World {
  // The tables stand in the order of kTables. skills and character belong to the pilot, index is
  // the gear's number, and a pilot of 11 or more has no skills record.
  Bytes gear, tables[5], skills, character;
  u8 pilot = 0;
  u32 index = 0;
};

// The description's steps, byte by byte.
void model_rebuild(World& w) {
  // Works in place on the gear and the skills. The order matters: maxima first, then the sums
  // cleared and built from three parts, then the penalty and flag that need those sums, and last
  // the weapons, which replace bits the parts may have set.
  Bytes& g = w.gear;
  const u32 gear = w.index;
  const Bytes& eng = w.tables[0];
  const u32 e = 24 * g[2];
  put32(g, 100, w32(eng, e + 4)), put16(g, 104, h16(eng, e + 8));
  g[152] = eng[e + 20], g[158] = eng[e + 21], g[157] = eng[e + 22], g[159] = eng[e + 23];
  // The current value is lowered to a new maximum but never raised: 900 with a maximum of 500
  // becomes 500, while 20 stays 20.
  if (w32(g, 100) < w32(g, 96)) put32(g, 96, w32(g, 100));
  const Bytes& f3 = w.tables[1];
  const u32 f = 16 * g[3];
  put16(g, 58, h16(f3, f + 6));
  // Entry byte 14 goes to both 62 and 63.
  g[60] = f3[f + 12], g[61] = f3[f + 13], g[62] = f3[f + 14], g[63] = f3[f + 14];
  if (h16(g, 58) < h16(g, 56)) put16(g, 56, h16(g, 58));
  const u32 r = 20 * g[8];
  put16(g, 112, h16(w.tables[2], r + 8)), put16(g, 114, h16(w.tables[2], r + 10));
  // Without a skills record the unlock bits start at 0 and nothing is written back at the end.
  const bool skilled = w.pilot < 11;
  u16 unlocks = skilled ? h16(w.skills, 4) : 0;
  // All that the parts add to must start from zero, or a second rebuild would count the same parts
  // twice.
  for (u32 i = 136; i < 152; ++i) g[i] = 0;
  for (const u32 at : {64u, 66u, 68u, 72u, 110u, 126u, 130u}) put16(g, at, 0);
  for (u32 at = 76; at < 88; ++at) g[at] = 0;
  // The top four bits survive the clearing; a status weapon further down may replace them.
  put16(g, 134, h16(g, 134) & 0xF000);
  // Clears bits 4, 7 and 10, the ones kinds 8, 7 and 6 can set, so an unlock goes away with its
  // part.
  unlocks &= 0xFB6F;
  // There is no test for an empty slot: a slot holding 0 adds entry 0 like any other.
  for (u32 k = 0; k < 3; ++k) {
    const Bytes& p = w.tables[3];
    const u32 t = 28 * g[9 + k];
    put16(g, 64, h16(g, 64) + p[t + 13]), put16(g, 66, h16(g, 66) + p[t + 14]);
    put16(g, 68, h16(g, 68) + h16(p, t + 6));
    // Byte sums keep their low eight bits, so 200 + 100 is stored as 44.
    g[76] = static_cast<u8>(g[76] + p[t + 24]), g[77] = static_cast<u8>(g[77] + p[t + 20]);
    for (u32 j = 0; j < 4; ++j) g[80 + j] = static_cast<u8>(g[80 + j] + p[t + 16 + j]);
    const u16 m = h16(p, t + 22);
    const u8 b = p[t + 22];
    // Sets the third bit if the pilot already has both others: kind 6 needs bits 11 and 12 to set
    // bit 10.
    auto both = [&](u32 hi, u32 lo, u32 set) {
      if ((unlocks >> hi & 1) && (unlocks >> lo & 1))
        unlocks = static_cast<u16>(unlocks | 1u << set);
    };
    // The sums above count for any kind; a kind outside 1 to 11 adds nothing more.
    switch (p[t + 21]) {
      case 1:
        // Kinds 1 to 3 combine by OR, so two equal parts give the same mask as one, unlike the
        // added bytes of kinds 5, 10 and 11.
        put16(g, 126, h16(g, 126) | m);
        break;
      case 2:
        put16(g, 130, h16(g, 130) | m);
        break;
      case 3:
        put16(g, 134, h16(g, 134) | m);
        break;
      case 4:
        put16(g, 110, h16(g, 110) | m);
        // The mask is read from its highest bit down: 0x8001 adds the amount in byte 26 to bytes
        // 136 and 151. Two such parts add up.
        for (u32 i = 0; i < 16; ++i)
          if (m >> (15 - i) & 1) g[136 + i] = static_cast<u8>(g[136 + i] + p[t + 26]);
        break;
      case 5:
        g[79] = static_cast<u8>(g[79] + b);
        break;
      case 6:
        both(11, 12, 10);
        break;
      case 7:
        both(8, 9, 7);
        break;
      case 8:
        both(5, 6, 4);
        break;
      case 9:
        // Kind 9 uses its value twice, as a mask and as an amount: 0x0102 is ORed whole into 72,
        // and its low byte 2 is added to 86.
        put16(g, 72, h16(g, 72) | m);
        g[86] = static_cast<u8>(g[86] + b);
        break;
      case 10:
        g[86] = static_cast<u8>(g[86] + b);
        break;
      case 11:
        g[87] = static_cast<u8>(g[87] + b);
        break;
      default:
        break;
    }
  }
  // Signed, since the byte at 117 can exceed the quotient; a negative result is stored as 0. For
  // 1199 and 5: 1199 / 120 = 9, 9 - 5 = 4, and half of it is 2. The result keeps one byte, so a
  // sum of 65535 with 0 gives 273, stored as 17.
  const s32 d = static_cast<s32>(h16(g, 68) / 120) - g[117];
  g[74] = d < 0 ? 0 : static_cast<u8>(d / 2);
  if (skilled) {
    put16(w.skills, 4, unlocks);
    u16 flags = h16(w.skills, 26);
    // The flag is set by a nonzero kind 5 sum in whichever gear is rebuilt, but cleared only when
    // the pilot's character record names this gear; rebuilding another gear leaves it.
    if (g[79] != 0)
      flags |= 0x8000;
    else if (w.character[160] == gear)
      flags &= 0x7FFF;
    put16(w.skills, 26, flags);
  }
  const Bytes& wt = w.tables[4];
  const u32 v0 = 20 * g[12];
  // A weapon fills eight-byte slots from offset 16, with the halfword first and then three single
  // bytes.
  g[16 + 2] = wt[v0 + 14], put16(g, 16, h16(wt, v0 + 18)), g[16 + 3] = wt[v0 + 16],
         g[16 + 4] = wt[v0 + 17];
  g[92] = wt[v0], g[93] = wt[v0 + 1], g[94] = wt[v0 + 2], g[95] = wt[v0 + 3];
  // A weapon whose byte 17 is 100 replaces the four kept bits and leaves the parts' low twelve:
  // 0xC004 with 0x3000 gives 0x3004.
  if (wt[v0 + 17] == 100) put16(g, 134, h16(wt, v0 + 18) | (h16(g, 134) & 0x0FFF));
  // Masking out bit 3 makes 13 equal to 5, so one comparison accepts both.
  if ((gear & 0xF7) == 5) {
    // The items are at 4, 5 and 7, and 6 is skipped. The first writes over the slot at 16 that the
    // main weapon has just filled; the others go to 24 and 32.
    const u32 items[3] = {0, 1, 3};
    for (u32 j = 0; j < 3; ++j) {
      const u32 v = 20 * g[4 + items[j]];
      const u32 en = 16 + 8 * j;
      g[en + 2] = wt[v + 14], put16(g, en, h16(wt, v + 18)), g[en + 3] = wt[v + 16],
             g[en + 4] = wt[v + 17];
      // Item j gives byte j + 1 of its own entry, so 93 to 95 come from three different weapons
      // while 92 remains the main weapon's.
      g[93 + j] = wt[v + j + 1];
    }
  }
}

class GearShopRebuild : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    directory = word(state + ms::kTableDirectory);
    // Room for 256 entries in each table, so whatever byte a gear holds is a valid index.
    for (u32 k = 0; k < 5; ++k) set(directory + kTables[k].first, zeroed(kTables[k].second * 256));
  }
  u32 table(u32 k) const { return word(directory + kTables[k].first); }
  void put(u32 at, const Bytes& b) { std::memcpy(memory + at, b.data(), b.size()); }
  Bytes get(u32 at, u32 n) const { return Bytes(memory + at, memory + at + n); }
  // The world into the module, the rebuild run there, and the module's world back.
  World run(const World& in) {
    put(kGearsAt + kGearBytes * in.index, in.gear);
    for (u32 k = 0; k < 5; ++k) put(table(k), in.tables[k]);
    set_byte(kPilots + in.index, in.pilot);
    // A pilot with no skills record borrows record 0 for the copy in and out. The module must then
    // leave that record unchanged, and a stray write to it shows up in the comparison.
    const u32 p = in.pilot < 11 ? in.pilot : 0;
    put(kSkillsAt + kSkillBytes * p, in.skills);
    put(kCharactersAt + kCharacterBytes * p, in.character);
    call(kRebuildGearValues, {directory, in.index});
    // Only the gear and the skills are read back; the tables and the character in the result are
    // the input's.
    World out = in;
    out.gear = get(kGearsAt + kGearBytes * in.index, kGearBytes);
    out.skills = get(kSkillsAt + kSkillBytes * p, kSkillBytes);
    return out;
  }
  // Tables are carried over from last unless new_tables is set, so a first call with an empty
  // World must set it or there would be no tables to index.
  static World random_world(std::mt19937& rng, bool new_tables, const World& last) {
    std::uniform_int_distribution<u32> byte(0, 255);
    World w = last;
    auto fill = [&](Bytes& b, u32 n) {
      b.resize(n);
      for (u8& v : b) v = static_cast<u8>(byte(rng));
    };
    fill(w.gear, kGearBytes);
    if (new_tables) {
      for (u32 k = 0; k < 5; ++k) {
        fill(w.tables[k], kTables[k].second * 256);
        // The remainder gives 0 to 13: the eleven handled kinds and three that do nothing.
        if (k == 3) {  // part kinds mostly the named ones
          for (u32 e = 0; e < 256; ++e) w.tables[3][28 * e + 21] = static_cast<u8>(byte(rng) % 14);
        }
        // Every third weapon is made a status weapon, as a random byte would be 100 just once in
        // 256.
        if (k == 4) {
          for (u32 e = 0; e < 256; e += 3) w.tables[4][20 * e + 17] = 100;
        }
      }
    }
    fill(w.skills, kSkillBytes);
    fill(w.character, kCharacterBytes);
    // Numbers 0 to 19, so gears 5 and 13 come up among those that take no item weapons.
    w.index = byte(rng) % 20;
    // About one draw in sixteen gives a pilot from 11 to 210, which has no skills record.
    w.pilot = static_cast<u8>(byte(rng) % 16 == 0 ? 11 + byte(rng) % 200 : byte(rng) % 11);
    // In at least half the worlds the pilot sits in this gear; left to chance, the branch that
    // clears the flag would hardly be reached.
    if (byte(rng) % 2 == 0) w.character[160] = static_cast<u8>(w.index);
    return w;
  }
  u32 directory = 0;
};

TEST_F(GearShopRebuild, TheRebuildEqualsTheModelOnRandomGearsOverSeveralSeeds) {
  u32 checked = 0;
  for (const u32 seed : {1u, 77u, 20260u, 4242u}) {
    std::mt19937 rng(seed);
    World w;
    for (u32 n = 0; n < 5000; ++n) {
      // New tables every 250 worlds, 20 sets per seed; the gear, skills and pilot change each
      // time.
      w = random_world(rng, n % 250 == 0, w);
      World want = w;
      model_rebuild(want);
      const World got = run(w);
      // The first world that differs reports all its differing bytes and ends the test, so one
      // wrong step does not flood the output with thousands of failures.
      if (got.gear != want.gear || got.skills != want.skills) {
        for (u32 i = 0; i < kGearBytes; ++i)
          if (got.gear[i] != want.gear[i])
            ADD_FAILURE() << "seed " << seed << " gear " << w.index << " byte " << i << ": "
                          << u32(got.gear[i]) << " vs " << u32(want.gear[i]);
        for (u32 i = 0; i < kSkillBytes; ++i)
          if (got.skills[i] != want.skills[i])
            ADD_FAILURE() << "seed " << seed << " skills byte " << i;
        return;
      }
      ++checked;
    }
  }
  // 4 seeds of 5000 worlds; the count shows that the loops really ran.
  EXPECT_EQ(checked, 20000u);
}

struct Case {
  const char* name;
  std::function<void(World&)> set;
  std::function<void(const World&)> check;
};

// Expected values are written out here instead of taken from model_rebuild, so a mistake shared by
// the model and the module would still be caught.
TEST_F(GearShopRebuild, TheNamedCases) {
  World base;
  base.gear.assign(kGearBytes, 0);
  for (u32 k = 0; k < 5; ++k) base.tables[k].assign(kTables[k].second * 256, 0);
  base.skills.assign(kSkillBytes, 0);
  // Byte 160 becomes 255, which matches no gear, so the pilot sits elsewhere unless a case says
  // otherwise.
  base.character.assign(kCharacterBytes, 0xFF);
  base.index = 3;
  base.pilot = 2;
  const Case cases[] = {
      {"hp above the new maximum",
       [](World& w) {
         put32(w.tables[0], 24 * 1 + 4, 500);
         w.gear[2] = 1;
         put32(w.gear, 96, 900);
       },
       [](const World& w) {
         EXPECT_EQ(w32(w.gear, 96), 500u);
         EXPECT_EQ(w32(w.gear, 100), 500u);
       }},
      {"hp below keeps",
       [](World& w) {
         put32(w.tables[0], 24 * 1 + 4, 500);
         w.gear[2] = 1;
         put32(w.gear, 96, 20);
       },
       [](const World& w) { EXPECT_EQ(w32(w.gear, 96), 20u); }},
      {"fuel above the new maximum",
       [](World& w) {
         put16(w.tables[1], 16 * 2 + 6, 300);
         w.gear[3] = 2;
         put16(w.gear, 56, 301);
       },
       [](const World& w) { EXPECT_EQ(h16(w.gear, 56), 300u); }},
      {"kind 9 with 0x0102",
       [](World& w) {
         w.tables[3][28 * 4 + 21] = 9;
         put16(w.tables[3], 28 * 4 + 22, 0x0102);
         w.gear[9] = 4;
       },
       [](const World& w) {
         EXPECT_EQ(h16(w.gear, 72), 0x0102u);
         EXPECT_EQ(w.gear[86], 2u);
       }},
      {"kind 4 with 0x8001 and 5",
       [](World& w) {
         w.tables[3][28 * 4 + 21] = 4;
         put16(w.tables[3], 28 * 4 + 22, 0x8001);
         w.tables[3][28 * 4 + 26] = 5;
         // The second slot this time, so the cases do not all rest on slot 9.
         w.gear[10] = 4;
       },
       [](const World& w) {
         EXPECT_EQ(w.gear[136], 5u);
         EXPECT_EQ(w.gear[151], 5u);
         EXPECT_EQ(w.gear[140], 0u);
         EXPECT_EQ(h16(w.gear, 110), 0x8001u);
       }},
      {"no kind 5, the pilot elsewhere: its flag stays",
       [](World& w) {
         put16(w.skills, 26, 0x8000);
         w.character[160] = 9;
       },
       [](const World& w) { EXPECT_EQ(h16(w.skills, 26), 0x8000u); }},
      {"no kind 5, the pilot in this gear: its flag is cleared",
       [](World& w) {
         // Bit 0 is set as well, to show that the clearing takes the top bit alone.
         put16(w.skills, 26, 0x8001);
         w.character[160] = 3;
       },
       [](const World& w) { EXPECT_EQ(h16(w.skills, 26), 0x0001u); }},
      {"speed penalty 1199 and 5",
       [](World& w) {
         put16(w.tables[3], 28 * 5 + 6, 1199);
         w.gear[9] = 5;
         w.gear[117] = 5;
       },
       [](const World& w) { EXPECT_EQ(w.gear[74], 2u); }},
      {"speed penalty 600 (three parts of 200) and 4",
       [](World& w) {
         // All three slots hold 0, so entry 0 counts three times: 600 / 120 = 5, 5 - 4 = 1, and
         // half of 1 is 0.
         put16(w.tables[3], 28 * 0 + 6, 200);
         w.gear[117] = 4;
       },
       [](const World& w) {
         EXPECT_EQ(h16(w.gear, 68), 600u);
         EXPECT_EQ(w.gear[74], 0u);
       }},
      {"a status weapon",
       [](World& w) {
         w.tables[4][20 * 6 + 17] = 100;
         put16(w.tables[4], 20 * 6 + 18, 0x3000);
         w.gear[12] = 6;
         put16(w.gear, 134, 0xC123);
         // Part entry 0 serves all three slots, and ORing 0x0004 three times still gives 0x0004.
         w.tables[3][21] = 3;
         put16(w.tables[3], 22, 0x0004);
       },
       [](const World& w) { EXPECT_EQ(h16(w.gear, 134), 0x3004u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = base;
    c.set(w);
    c.check(run(w));
  }
}

TEST_F(GearShopRebuild, ASecondRebuildGivesTheSameRecordAndLeavesTheHighUnlockBits) {
  std::mt19937 rng(9);
  // The true is needed here, as an empty World brings no tables.
  World w = random_world(rng, true, World{});
  w.pilot = 1;
  // All bits set, with a pilot below 11 so that they are written back; the rebuild has no step
  // that changes bits 13 to 15.
  put16(w.skills, 4, 0xFFFF);
  const World once = run(w);
  const World twice = run(once);
  EXPECT_EQ(twice.gear, once.gear);
  EXPECT_EQ(twice.skills, once.skills);
  EXPECT_EQ(h16(twice.skills, 4) & 0xE000u, 0xE000u);
}

TEST_F(GearShopRebuild, OnlyGears5And13TakeTheirItemWeapons) {
  World w;
  w.gear.assign(kGearBytes, 0);
  for (u32 k = 0; k < 5; ++k) w.tables[k].assign(kTables[k].second * 256, 0);
  w.skills.assign(kSkillBytes, 0), w.character.assign(kCharacterBytes, 0);
  w.pilot = 0;
  w.gear[12] = 1, w.gear[4] = 2, w.gear[5] = 3, w.gear[7] = 4;
  // Byte 14 is ten times the entry's number, so the value found in a slot tells which weapon
  // filled it: 10 for the main one, 20, 30 and 40 for the items.
  for (u32 e = 1; e <= 4; ++e) w.tables[4][20 * e + 14] = static_cast<u8>(10 * e);
  for (const auto& [gear, item_weapons] :
       {std::pair{13u, true}, {4u, false}, {12u, false}, {5u, true}}) {
    SCOPED_TRACE(::testing::Message() << "gear " << gear);
    w.index = gear;
    const World got = run(w);
    EXPECT_EQ(got.gear[16 + 2], item_weapons ? 20u : 10u);
    EXPECT_EQ(got.gear[24 + 2], item_weapons ? 30u : 0u);
    EXPECT_EQ(got.gear[32 + 2], item_weapons ? 40u : 0u);
  }
}

TEST_F(GearShopRebuild, TheMaskTestAppliesItsTablesMask) {
  set(game_globals::gear_shop_bit_masks32 + 4 * 7, 0x00F00080);
  // The mask has several bits set, so the result must be the value ANDed with the table's word,
  // not a 0 or 1 and not a shift by 7.
  EXPECT_EQ(call(kTestBit32, {0xFFFFFFFF, 7}), 0x00F00080u);
  EXPECT_EQ(call(kTestBit32, {0x00000080, 7}), 0x80u);
  EXPECT_EQ(call(kTestBit32, {0xFFFFFFFF, 32}), 0u) << "no mask past the table";
}

}  // namespace
}  // namespace gear_shop_screen_rebuild_test
}  // namespace gear_shop_screen_test
