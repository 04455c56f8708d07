#include "qel_testkit/battle/command_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "qel_testkit/console_memory.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::battle {
namespace command_panel_test {
namespace {

// What the panel draws for a menu state, read as the command loop reads it: the state's page
// pointer, each half's list and set until a list of 255, each set's entries until 0xFFFF; a
// layout reference takes the member's layout byte and draws nothing for 255; a shade above
// 0x1FFF dims to 16 while its command's seal mask is set.
struct Drawn {
  u32 list, glyph;
  s16 x, y;
  u32 level;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Drawn& d) {
  return o << "{list " << d.list << ", glyph " << d.glyph << " at " << d.x << "," << d.y
           << ", level " << d.level << "}";
}

struct Member {
  std::array<u8, 16> layouts{};
  std::array<u16, 16> masks{};
};

class Reader {
 public:
  explicit Reader(const u8* base) : base_(base) {}
  u32 word(u32 a) const { return console_memory::word(base_, a); }
  u16 half(u32 a) const {
    u16 v;
    std::memcpy(&v, base_ + a, 2);
    return v;
  }
  u8 byte(u32 a) const { return base_[a]; }

  std::vector<Drawn> draw(u32 state, const Member& m) const {
    std::vector<Drawn> out;
    const u32 page = word(kPanelPages + 4 * state);
    for (u32 h = 0; h < 2; ++h) {
      const u32 list = byte(page + h);
      if (list == 255) break;
      u32 e = word(kPanelGlyphSets + 4 * byte(page + 2 + h));
      for (u32 k = 0; k < 64; ++k, e += 8) {
        const u16 id = half(e);
        if (id == 0xFFFF) break;
        u32 glyph = id;
        if ((id & 0xC000) != 0) {
          glyph = m.layouts.at(id & 0xFF);
          if (glyph == 255) continue;
        }
        const u16 shade = half(e + 6);
        const u32 level = shade > 0x1FFF ? (m.masks[shade & 0xF] != 0 ? 16u : (shade >> 1) & 0x78u)
                                         : (shade >> 1) & 0x7Fu;
        out.push_back(
            {list, glyph, static_cast<s16>(half(e + 2)), static_cast<s16>(half(e + 4)), level});
      }
    }
    return out;
  }

 private:
  const u8* base_;
};

Member member() {
  Member m;
  for (u8 i = 0; i < 16; ++i) m.layouts[i] = static_cast<u8>(40 + i);
  return m;
}

// The ring as the command loop's rules give it: each state's direction (0 right, 1 down, 2 left,
// 3 up), its page's first layout byte (on foot +0 and +4, in gear +8 and +12) and the seal mask
// the state needs (none for defend and charge).
struct RingState {
  u8 state, direction, first;
  std::optional<u8> mask;
};
constexpr RingState kRing[] = {
    {1, 0, 0, 9},    {2, 1, 0, 11},   {3, 2, 0, {}},  {4, 3, 0, 10},  {7, 0, 4, 5},   {8, 1, 4, 11},
    {9, 2, 4, 8},    {10, 3, 4, 7},   {16, 0, 8, 9},  {17, 1, 8, 12}, {18, 2, 8, {}}, {19, 3, 8, 6},
    {21, 0, 12, 13}, {22, 1, 12, 12}, {23, 2, 12, 8}, {24, 3, 12, 4},
};

TEST(BattleCommandPanelKit, EachRingStateShowsItsPageWithItsOwnSealAndItsFrame) {
  game_memory::ModuleMemory m;
  ASSERT_TRUE(put_command_panel(m.memory(), command_panel()));
  const Reader r(m.base());
  for (const RingState& s : kRing) {
    Member who = member();
    const std::vector<Drawn> open = r.draw(s.state, who);
    ASSERT_EQ(open.size(), 5u) << +s.state;
    for (u32 d = 0; d < 4; ++d) {
      EXPECT_EQ(open[d].list, 0u) << +s.state;
      EXPECT_EQ(open[d].glyph, 40u + s.first + d) << +s.state;
      EXPECT_EQ(open[d].x, kPanelPlaces[d].x) << +s.state;
      EXPECT_EQ(open[d].y, kPanelPlaces[d].y) << +s.state;
      EXPECT_NE(open[d].level, 16u) << +s.state;
    }
    EXPECT_EQ(open[4], (Drawn{1, kPanelFrameGlyph + u32{s.direction}, kPanelPlaces[s.direction].x,
                              kPanelPlaces[s.direction].y, 0}))
        << +s.state;
    // The seal the ring refuses the state by dims its glyph, on every page that shows it.
    if (s.mask) {
      who.masks[*s.mask] = 1;
      for (const RingState& t : kRing) {
        if (t.first != s.first) continue;
        EXPECT_EQ(r.draw(t.state, who)[s.direction].level, 16u) << +s.state << " on " << +t.state;
      }
    }
    // A layout byte of 255 leaves its place empty.
    who.layouts[s.first + s.direction] = 255;
    EXPECT_EQ(r.draw(s.state, who).size(), 4u) << +s.state;
  }
}

TEST(BattleCommandPanelKit, AttackPagesShowRingPageAAloneAndOtherStatesNothing) {
  game_memory::ModuleMemory m;
  ASSERT_TRUE(put_command_panel(m.memory(), command_panel()));
  const Reader r(m.base());
  for (const auto& [state, first] : {std::pair{5u, 0u}, std::pair{25u, 8u}}) {
    const std::vector<Drawn> d = r.draw(state, member());
    ASSERT_EQ(d.size(), 4u) << state;
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(d[k].glyph, 40u + first + k) << state;
  }
  for (const u32 state : {0u, 6u, 11u, 12u, 13u, 14u, 15u, 20u}) {
    EXPECT_TRUE(r.draw(state, member()).empty()) << state;
  }
}

// The whole disc's panel: the attack pages add the four attack buttons in list 1 after their ring
// page; every other state draws as the kit's panel does.
TEST(BattleCommandPanelKit, TheDiscsAttackPagesAlsoShowTheAttackButtons) {
  game_memory::ModuleMemory plain, with_buttons;
  ASSERT_TRUE(put_command_panel(plain.memory(), command_panel()));
  ASSERT_TRUE(put_command_panel(with_buttons.memory(), command_panel_with_attack_buttons()));
  const Reader r(plain.base()), b(with_buttons.base());
  for (const u32 state : {5u, 25u}) {
    const std::vector<Drawn> ring = r.draw(state, member());
    const std::vector<Drawn> d = b.draw(state, member());
    ASSERT_EQ(d.size(), ring.size() + 4) << state;
    EXPECT_EQ(std::vector<Drawn>(d.begin(), d.begin() + ring.size()), ring) << state;
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(d[ring.size() + k], (Drawn{1, kAttackButtonGlyph + k, kAttackButtonPlaces[k].x,
                                           kAttackButtonPlaces[k].y, 0}))
          << state;
    }
  }
  for (u32 state = 0; state < kPanelPageCount; ++state) {
    if (state == 5 || state == 25) continue;
    EXPECT_EQ(b.draw(state, member()), r.draw(state, member())) << state;
  }
}

TEST(BattleCommandPanelKit, RefusesAPanelItCannotPlaceAndWritesNothing) {
  CommandPanel too_many = command_panel();
  too_many.sets.resize(20, {{1, 0, 0, 0}});
  CommandPanel missing_set = command_panel();
  missing_set.pages[3].sets[1] = 8;
  CommandPanel bad_list = command_panel();
  bad_list.pages[1].lists[1] = 2;
  CommandPanel too_large = command_panel();
  too_large.sets[0].resize(400);
  for (const auto& [what, panel] : {std::pair{"sets", &too_many}, std::pair{"set", &missing_set},
                                    std::pair{"list", &bad_list}, std::pair{"size", &too_large}}) {
    game_memory::ModuleMemory m;
    const auto put = put_command_panel(m.memory(), *panel);
    EXPECT_FALSE(put) << what;
    const Reader r(m.base());
    EXPECT_EQ(r.word(kPanelPages), 0u) << what;
    EXPECT_EQ(r.word(kPanelGlyphSets), 0u) << what;
    EXPECT_EQ(r.word(kPanelData), 0u) << what;
  }
}

// A resource table's entry n, read as the game reads one: the u16 offset at 4 + 2n from the
// table's start, the text up to its 0.
std::string entry(const std::vector<u8>& table, u32 n) {
  const u32 at = table.at(4 + 2 * n) | table.at(5 + 2 * n) << 8;
  std::string out;
  for (u32 k = at; table.at(k) != 0; ++k) out.push_back(static_cast<char>(table[k]));
  return out;
}

TEST(BattleCommandPanelKit, GearMenuTextHoldsEachArtsTwoLinesWhereTheMenuLooks) {
  std::vector<GearArtTexts> gears;
  for (u8 g = 0; g < 3; ++g) gears.push_back(gear_art_texts(g));
  gears[2][3] = {"", "last"};
  const auto file = gear_menu_text(gears);
  ASSERT_TRUE(file) << file.error();
  for (const auto& [gear, art, first, second] :
       {std::tuple{0u, 0u, "G0 A0 1", "G0 A0 2"}, std::tuple{1u, 2u, "G1 A2 1", "G1 A2 2"},
        std::tuple{2u, 1u, "G2 A1 1", "G2 A1 2"}, std::tuple{2u, 3u, "", "last"}}) {
    EXPECT_EQ(entry(*file, 8 * gear + 2 * art), first);
    EXPECT_EQ(entry(*file, 8 * gear + 2 * art + 1), second);
  }
}

TEST(BattleCommandPanelKit, GearMenuTextRefusesWhatItsTableCannotHold) {
  EXPECT_FALSE(gear_menu_text(std::vector<GearArtTexts>(257)));
  EXPECT_TRUE(gear_menu_text(std::vector<GearArtTexts>(256)));
  std::vector<GearArtTexts> inner_zero(1);
  inner_zero[0][1].second = std::string("a\0b", 3);
  EXPECT_FALSE(gear_menu_text(inner_zero));
  // Four gears: 68 bytes of key and offsets, then 31 lines before the last; with 30 lines of
  // 2,112 bytes and one of 2,107 the last starts at 65,535, one byte more puts it past.
  std::vector<GearArtTexts> long_lines(4);
  for (GearArtTexts& g : long_lines) {
    for (GearArtLines& l : g) l = {std::string(2111, 'x'), std::string(2111, 'y')};
  }
  long_lines[3][3] = {std::string(2106, 'x'), "last"};
  const auto longest = gear_menu_text(long_lines);
  ASSERT_TRUE(longest) << longest.error();
  EXPECT_EQ(entry(*longest, 31), "last");
  long_lines[3][3].first.push_back('x');
  EXPECT_FALSE(gear_menu_text(long_lines));
}

}  // namespace
}  // namespace command_panel_test
}  // namespace qel_testkit::battle
