// The buy list's detail panel after the shop's set-up on the kit's data: for the stock entry under
// the cursor, which present members may equip it and which carry it, the attack or defence
// change for each who may (its last three digits, red for a gain and blue for a loss), the units
// held and the unit price; as a table of cases, and against a host model of the rules on 20,000
// random parties and records.
#include <gtest/gtest.h>

#include <random>

#include "menu_item_shop_fixture.h"

namespace menu_item_shop_test {
namespace menu_item_shop_details_test {
namespace {

// Member c's field lies at 620 + 164 * c + offset, so character 4's first accessory slot is at 620
// + 656 + 116 = 1392.
constexpr u32 kCharacters = 620, kRecordBytes = 164;  // within GameData
// Offsets inside one character's record. Five weapon bytes fill 106 to 110, five entry items 111
// to 115, and the accessories start at 116, so reading past a list's length runs into the next
// one.
constexpr u32 kAttack = 88, kDefense = 89, kWeapons = 106, kEntryItems = 111, kAccessories = 116;
// Ids and counts are parallel arrays, slot k of one belonging to slot k of the other. Each kind's
// counts end exactly where its ids begin: 7480 + 100 = 7580 for weapons, 7680 + 200 = 7880 for
// accessories, 8080 + 150 = 8230 for items.
constexpr u32 kWeaponIds = 7580, kWeaponCounts = 7480, kAccessoryIds = 7880,
              kAccessoryCounts = 7680, kItemIds = 8230, kItemCounts = 8080;
constexpr u32 kPortraitX0 = 16, kPortraitStep = 34;  // the kit's portrait places

// What the panel shows for one member slot.
struct Slot {
  u32 character;
  bool can_equip, holds;
  // Empty when the member may not equip the entry or the change is zero; otherwise exactly three
  // places.
  std::vector<u32> attack, defense;  // the digits shown, 10 for a blank place
  // read_digits() also returns 9 for any other colouring, a value the model never gives, so a
  // wrong tint fails the comparison.
  int attack_tint, defense_tint;     // -1 none, 0 red, 1 blue
  bool operator==(const Slot&) const = default;
};
// Used by gtest to print a mismatch. A blank place prints as 10, so {B, B, 5} reads as 10105.
std::ostream& operator<<(std::ostream& o, const Slot& s) {
  o << "{c" << s.character << (s.can_equip ? " can" : "") << (s.holds ? " holds" : "") << " a";
  for (u32 d : s.attack) o << d;
  o << "/" << s.attack_tint << " d";
  for (u32 d : s.defense) o << d;
  return o << "/" << s.defense_tint << "}";
}
struct Panel {
  u32 price, held;
  bool description;
  std::vector<Slot> slots;
  bool operator==(const Panel&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Panel& p) {
  o << "price " << p.price << " held " << p.held << " description " << p.description;
  for (const Slot& s : p.slots) o << " " << s;
  return o;
}

// The rules as the panel states them, read from the game data and the tables.
struct Model {
  // The pointers refer to the emulated memory itself, not to a copy, so a panel reflects the data
  // as it stands when panel() runs.
  const u8* data;
  const u8* weapons;
  const u8* accessories;
  const u8* items;
  const u8* present;

  u8 at(u32 c, u32 offset) const { return data[kCharacters + kRecordBytes * c + offset]; }
  u16 word(const u8* table, u32 id, u32 offset) const {
    // Put together from single bytes, low byte first, so the host's own byte order and alignment
    // do not matter.
    return static_cast<u16>(table[16 * id + offset] | table[16 * id + offset + 1] << 8);
  }
  u8 weapon_attack(u32 id) const { return weapons[16 * id + 12]; }
  u8 weapon_kind(u32 id) const { return weapons[16 * id + 6]; }
  u8 accessory_defense(u32 id) const { return accessories[16 * id + 8]; }
  u16 accessory_kind(u32 id) const { return word(accessories, id, 14); }

  // The digits of a change: its nine-digit form's last three places, leading zeros blank.
  static std::vector<u32> digits(s32 change) {
    std::vector<u32> out;
    // No change means no digits at all, not three blanks: without this return the search below
    // would find no non-zero digit and every place would come out as 10.
    if (change == 0) return out;
    // Adding 1,000,000,000 pads the number to ten characters and substr drops the leading 1: a
    // change of 5 becomes 000000005, whose first non-zero digit is at 8, so places 6 and 7 are
    // blank and the result is {10, 10, 5}.
    const std::string nine = std::to_string(1000000000 + change).substr(1);
    const std::size_t first = nine.find_first_not_of('0');
    for (std::size_t k = 6; k < 9; ++k) out.push_back(k < first ? 10 : nine[k] - '0');
    return out;
  }
  // The digits carry only the size of the change; its direction is kept in the tint alone.
  static void set_change(s32 current, s32 next, std::vector<u32>& shown, int& tint) {
    const s32 change = next > current ? next - current : current - next;
    shown = digits(change);
    tint = change == 0 ? -1 : next < current ? 1 : 0;
  }

  // Id 0 is refused because it would match every empty slot. A weapon id up to 49 is looked for
  // only in the kWeapons list and a higher one only in kEntryItems, so 50 lying in kWeapons gives
  // no mark.
  bool carries(u32 c, u8 id, u32 kind) const {
    if (id == 0 || kind == 2) return false;
    for (u32 k = 0; k < (kind == 1 ? 3u : 5u); ++k) {
      const u32 offset = kind == 1 ? kAccessories : id > 49 ? kEntryItems : kWeapons;
      if (at(c, offset + k) == id) return true;
    }
    return false;
  }

  void weapon_change(u32 c, u8 id, Slot& s) const {
    if (c != 4) {
      // Only the first of the five weapons counts here. The base attack is on both sides and
      // cancels out: 20 + 25 against 20 + 30 is a gain of 5.
      set_change(at(c, kAttack) + weapon_attack(at(c, kWeapons)),
                 at(c, kAttack) + weapon_attack(id), s.attack, s.attack_tint);
      return;
    }
    // Character 4 is measured by the sum of four entry items, without the base attack; the fifth
    // byte of that list takes no part.
    s32 current = 0, next = 0;
    for (u32 k = 0; k < 4; ++k) {
      const u8 w = at(c, kEntryItems + k);
      current += weapon_attack(w);
      // Every weapon of the new one's kind is replaced, not just one. Testing one side for kind 5
      // is enough, since the kinds must also be equal.
      const bool same = weapon_kind(w) != 5 && weapon_kind(w) == weapon_kind(id);
      next += same ? weapon_attack(id) : weapon_attack(w);
    }
    set_change(current, next, s.attack, s.attack_tint);
  }

  void accessory_change(u32 c, u8 id, Slot& s) const {
    s32 current = at(c, kDefense), next = at(c, kDefense);
    s32 bonus[3];
    bool replaced[3] = {};
    bool any = false;
    for (u32 k = 0; k < 3; ++k) {
      const u8 a = at(c, kAccessories + k);
      bonus[k] = accessory_defense(a);
      current += bonus[k];
      // All accessories of the new one's kind are marked, and kind 0 matches nothing, not even
      // another 0.
      replaced[k] = accessory_kind(a) != 0 && accessory_kind(a) == accessory_kind(id);
      any = any || replaced[k];
    }
    if (!any) {
      // With no match exactly one slot gives way, the one with the smallest bonus, and a tie goes
      // to the later slot: bonuses 5, 3, 3 mark slot 2, 5, 3, 4 mark slot 1, and 2, 3, 4 mark slot
      // 0.
      if (bonus[2] <= std::min(bonus[0], bonus[1])) {
        replaced[2] = true;
      } else if (bonus[1] <= bonus[0]) {
        replaced[1] = true;
      } else {
        replaced[0] = true;
      }
    }
    // The new bonus is added once for each replaced slot, so two matches of 6 replaced by a 1 lose
    // 10 together.
    for (u32 k = 0; k < 3; ++k) next += replaced[k] ? accessory_defense(id) : bonus[k];
    set_change(current, next, s.defense, s.defense_tint);
  }

  u32 held(u8 id, u32 kind) const {
    const u32 ids = kind == 0 ? kWeaponIds : kind == 1 ? kAccessoryIds : kItemIds;
    const u32 counts = kind == 0 ? kWeaponCounts : kind == 1 ? kAccessoryCounts : kItemCounts;
    const u32 n = kind == 0 ? 100 : kind == 1 ? 200 : 150;
    // The first slot with the id decides, and later slots with the same id are not added. An id
    // found nowhere counts as 0.
    for (u32 k = 0; k < n; ++k) {
      if (data[ids + k] == id) return data[counts + k];
    }
    return 0;
  }

  Panel panel(u8 id, u32 kind) const {
    Panel p;
    // Bit c of the mask says whether character c may equip the entry. Items get a mask of 0, so no
    // member can ever equip one.
    const u16 mask = kind == 0 ? word(weapons, id, 0) : kind == 1 ? word(accessories, id, 0) : 0;
    p.price = kind == 0   ? word(weapons, id, 4)
              : kind == 1 ? word(accessories, id, 2)
                          : word(items, id, 2);
    p.held = held(id, kind);
    p.description = id != 0;
    // Members take slots in character order without gaps, and those after the ninth are left out.
    // build() walks the present bytes the same way, which keeps the two slot lists comparable.
    for (u32 c = 0; c < 16 && p.slots.size() < 9; ++c) {
      if (present[c] != 1) continue;
      // The carried mark does not depend on the mask: a member who may not equip the entry is
      // still marked when carrying it.
      Slot s{c, (mask >> c & 1) != 0, carries(c, id, kind), {}, {}, -1, -1};
      if (s.can_equip && kind == 0) weapon_change(c, id, s);
      if (s.can_equip && kind == 1) accessory_change(c, id, s);
      p.slots.push_back(s);
    }
    return p;
  }
};

class Details : public ItemShopTest {
 protected:
  void SetUp() override {
    ItemShopTest::SetUp();
    open(0);
    script({});
    call(kSetUp);
    // The directory exists for reading once the set-up has run; its words 0, 1 and 7 give the
    // weapon, accessory and item tables.
    const u32 directory = word(state + ms::kTableDirectory);
    weapons = word(directory);
    accessories = word(directory + 4);
    items = word(directory + 28);
  }

  u8* data_bytes() { return memory + kGameData; }
  // Returns a reference into the emulated memory, so assigning to it changes the member's record
  // directly.
  u8& character(u32 c, u32 offset) { return data_bytes()[kCharacters + kRecordBytes * c + offset]; }
  // Writes the same offsets that Model reads and leaves the other bytes of the 16-byte record as
  // they were. The kind is one byte here but two in an accessory's record.
  void weapon(u8 id, u16 mask, u8 kind, u8 attack, u16 price = 0) {
    set_half(weapons + 16 * id, mask);
    set_half(weapons + 16 * id + 4, price);
    set_byte(weapons + 16 * id + 6, kind);
    set_byte(weapons + 16 * id + 12, attack);
  }
  void accessory(u8 id, u16 mask, u16 kind, u8 defense, u16 price = 0) {
    set_half(accessories + 16 * id, mask);
    set_half(accessories + 16 * id + 2, price);
    set_byte(accessories + 16 * id + 8, defense);
    set_half(accessories + 16 * id + 14, kind);
  }
  void present(std::initializer_list<u32> characters) {
    // Cleared first, so that members from an earlier call do not stay present.
    std::memset(memory + state + st::kMemberPresent, 0, 16);
    for (const u32 c : characters) set_byte(state + st::kMemberPresent + c, 1);
  }
  // Replaces the first stock entry, the one build() asks for with its argument 0.
  void stock(u8 id, u8 kind) {
    set_byte(state + st::kStockIds, id);
    set_byte(state + st::kStockKinds, kind);
  }

  // The panel the build left, read back from its lists.
  Panel build() {
    Panel p;
    // The price is the call's return value. Everything below is read from memory the call fills,
    // so it has to come first.
    p.price = call(kBuildDetails, {0});
    p.held = half(kHeldCount);
    p.description = detail(sd::kDescriptionShown) != 0;
    const u32 b = buffer_index();
    std::vector<bool> holds(9, false);
    for (u32 k = 0; k < detail(sd::kHolderCount); ++k) {
      // The marks are packed one after another, so a mark's slot is known only from its x: at 98,
      // (98 - 14 - 16) / 34 = slot 2. Each quad has two 40-byte copies, one per display buffer,
      // hence the step of 80. A mark left of the first portrait wraps to a huge index and at()
      // throws.
      const s32 x = shalf(details() + sd::kHolderMarks + 80 * k + 40 * b + 8);
      holds.at(static_cast<u32>(x - 14 - static_cast<s32>(kPortraitX0)) / kPortraitStep) = true;
    }
    u32 s = 0;
    for (u32 c = 0; c < 16 && s < 9; ++c) {
      if (byte(state + st::kMemberPresent + c) != 1) continue;
      Slot slot{c, detail(sd::kFrameShown + s) != 0, holds[s], {}, {}, -1, -1};
      // The two rows of digits differ in their lists and in their height on screen, 190 for attack
      // and 198 for defence.
      slot.attack_tint = read_digits(sd::kAttackDigits, sd::kAttackCounts, sd::kAttackBuffers, s,
                                     190, slot.attack);
      slot.defense_tint = read_digits(sd::kDefenseDigits, sd::kDefenseCounts, sd::kDefenseBuffers,
                                      s, 198, slot.defense);
      p.slots.push_back(slot);
      ++s;
    }
    return p;
  }
  // A slot's digits at their three places (10 for a place left blank) and their tint.
  int read_digits(u32 list, u32 counts, u32 buffers, u32 s, s32 y, std::vector<u32>& shown) {
    const u32 n = detail(counts + s);
    if (n == 0) return -1;
    shown.assign(3, 10);
    int tint = -1;
    for (u32 k = 0; k < n; ++k) {
      // A slot owns 240 bytes: three digits, each with two 40-byte copies. Which copy is current
      // is kept per slot, apart from the display's own buffer index.
      const u32 quad = details() + list + 240 * s + 80 * k + 40 * detail(buffers + s);
      // Digits stand 8 pixels apart and slots 26: the last digit of slot 2 is at 73 + 52 + 16 =
      // 141, which gives place 2. Blank places have no quad and keep the 10 assigned above.
      const s32 place = (shalf(quad + 8) - 73 - 26 * static_cast<s32>(s)) / 8;
      EXPECT_EQ(shalf(quad + 10), y);
      // The digit is recovered from the texture column, 24 texels to a digit after a margin of 4:
      // u = 124 is a 5.
      shown.at(static_cast<u32>(place)) = (byte(quad + 12) - 4u) / 24;
      const u8 r = byte(quad + 4), g = byte(quad + 5), bl = byte(quad + 6);
      // On the PlayStation's GPU a set bit 0 in this command byte draws the texture raw and
      // ignores the colour, so the tint counts only when the bit is clear.
      const bool shaded = (byte(quad + 7) & 1) == 0;
      tint = shaded && r == 128 && g == 64 && bl == 64   ? 0
             : shaded && r == 64 && g == 64 && bl == 128 ? 1
                                                         : 9;
    }
    return tint;
  }
  Panel model(u8 id, u32 kind) {
    const Model m{data_bytes(), memory + weapons, memory + accessories, memory + items,
                  memory + state + st::kMemberPresent};
    return m.panel(id, kind);
  }

  // Table addresses as SetUp() found them. They do not follow later changes to the directory, and
  // neither do weapon(), accessory() and model(), which rely on them.
  u32 weapons = 0, accessories = 0, items = 0;
};

// The arguments are ordered by pair, digits then tint, with the carried mark last; Slot itself
// puts both digit lists before both tints.
Slot slot(u32 c, bool can, std::vector<u32> attack = {}, int attack_tint = -1,
          std::vector<u32> defense = {}, int defense_tint = -1, bool holds = false) {
  return {c, can, holds, attack, defense, attack_tint, defense_tint};
}
constexpr u32 B = 10;  // a blank place

TEST_F(Details, WeaponsShowTheAttackChangeRedForStrongerBlueForWeakerAndNothingForEqual) {
  present({0, 1, 2, 3});
  // Mask 0x000F lets characters 0 to 3 equip it. Against its attack of 30 the worn 25, 30, 40 and
  // 36 give +5, 0, -10 and -6.
  weapon(41, 0x000F, 1, 30, 777);
  weapon(42, 0, 1, 25);
  weapon(43, 0, 1, 40);
  weapon(44, 0, 1, 36);
  const std::pair<u32, u8> worn[4] = {{0, 42}, {1, 41}, {2, 43}, {3, 44}};
  for (const auto& [c, w] : worn) character(c, kWeapons) = w, character(c, kAttack) = 20;
  character(1, kWeapons + 1) = 41;  // a second carried weapon counts for the mark
  stock(41, 0);
  const Panel p = build();
  EXPECT_EQ(p.price, 777u);
  EXPECT_EQ(p.slots, (std::vector<Slot>{slot(0, true, {B, B, 5}, 0),
                                        slot(1, true, {}, -1, {}, -1, true),  // the same weapon
                                        slot(2, true, {B, 1, 0}, 1), slot(3, true, {B, B, 6}, 1)}));
  EXPECT_EQ(p, model(41, 0));
}

// The game's data can put the stocked entry's record in the last bytes of RAM, for each of the
// three kinds: its fields read on from RAM's start, as the console reads them.
TEST_F(Details, ARecordAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 41;
  const u32 directory = word(state + ms::kTableDirectory);
  struct Row {
    const char* kind_name;
    u8 kind;
    u32 directory_word;
    std::vector<std::array<u32, 3>> fields;  // offset, value, bytes
    Slot slot;
  };
  const Row rows[] = {
      {"weapon",
       0,
       0,
       {{0, 0x0001, 2}, {4, 777, 2}, {6, 1, 1}, {12, 30, 1}},
       slot(0, true, {B, 3, 0}, 0)},
      {"accessory",
       1,
       4,
       {{0, 0x0001, 2}, {2, 777, 2}, {8, 30, 1}, {14, 4, 2}},
       slot(0, true, {}, -1, {B, 3, 0}, 0)},
      {"item", 2, 28, {{2, 777, 2}}, slot(0, false)},
  };
  present({0});
  // Everything worn is id 0, whose record is zeroed below, so the new entry's 30 is the whole
  // change: 20 becomes 50 and the panel shows {B, 3, 0}.
  character(0, kWeapons) = 0;
  character(0, kAttack) = 20;
  for (u32 k = 0; k < 3; ++k) character(0, kAccessories + k) = 0;
  character(0, kDefense) = 20;
  for (const Row& row : rows) {
    stock(kId, row.kind);
    // Each odd distance splits a different halfword across the end: 15 the accessory kind at
    // offset 14, 5 the weapon price at 4, 3 the accessory and item price at 2, and 1 the mask at
    // 0. Both bytes of 777 are non-zero, so losing either half changes the price.
    for (const u32 before_end : {15u, 5u, 3u, 1u}) {
      SCOPED_TRACE(std::string(row.kind_name) + ", " + std::to_string(before_end));
      // The table's base is moved back by 16 * 41 bytes, so that record 41 begins exactly at this
      // address.
      const u32 entry = kRamEnd - before_end;
      set(directory + row.directory_word, entry - 16 * kId);
      set_mirrored(entry - 16 * kId, 0, 16);  // record 0, the one worn
      // The four placements overlap, so bytes of the previous one must be cleared before the
      // fields are written.
      set_mirrored(entry, 0, 16);
      for (const auto& f : row.fields) set_mirrored(entry + f[0], f[1], f[2]);
      const Panel p = build();
      EXPECT_EQ(p.price, 777u);
      // Compared with a fixed slot because model() still reads the tables found at set-up, not the
      // moved one.
      EXPECT_EQ(p.slots, std::vector<Slot>{row.slot});
    }
  }
}

// Which of equally weak slots is replaced does not change the total, so the tie rule shows in no
// case; these cases pin the slot that is.
TEST_F(Details, AccessoriesReplaceTheirKindOrTheWeakestSlot) {
  struct Case {
    std::array<std::pair<u8, u8>, 3> worn;  // defence, kind
    u8 defense, kind;
    std::vector<u32> digits;
    int tint;
    const char* what;
  };
  // The base is 40. Two replaced: 40 + 6 + 1 + 6 = 53 falls to 43. In the kind 0 case only the
  // weakest slot gives way, 62 to 57; were 0 to match, all three would go and the loss would be
  // 19.
  const Case cases[] = {
      {{{{5, 1}, {3, 2}, {3, 3}}}, 10, 4, {B, B, 7}, 0, "5, 3, 3: a slot of 3 is replaced"},
      {{{{5, 1}, {3, 2}, {4, 3}}}, 10, 4, {B, B, 7}, 0, "slot 1 the weakest"},
      {{{{2, 1}, {3, 2}, {4, 3}}}, 10, 4, {B, B, 8}, 0, "slot 0 the weakest"},
      {{{{6, 2}, {1, 3}, {6, 2}}}, 1, 2, {B, 1, 0}, 1, "two of its kind both replaced"},
      {{{{6, 0}, {9, 0}, {7, 0}}}, 1, 0, {B, B, 5}, 1, "kind 0 never matches"},
  };
  present({5});
  character(5, kDefense) = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (u32 k = 0; k < 3; ++k) {
      accessory(static_cast<u8>(130 + k), 0, c.worn[k].second, c.worn[k].first);
      character(5, kAccessories + k) = static_cast<u8>(130 + k);
    }
    accessory(120, 0xFFFF, c.kind, c.defense);
    stock(120, 1);
    const Panel p = build();
    EXPECT_EQ(p.slots, (std::vector<Slot>{slot(5, true, {}, -1, c.digits, c.tint)}));
    EXPECT_EQ(p, model(120, 1));
  }
}

TEST_F(Details, Character4CountsTheNewWeaponInPlaceOfEachOfItsKindButKind5) {
  struct Case {
    std::array<u8, 4> kinds;
    u8 kind;
    std::vector<u32> digits;
    const char* what;
  };
  // Four weapons of attack 10; the new one 15.
  const Case cases[] = {
      {{1, 2, 1, 3}, 1, {B, 1, 0}, "two of its kind"},
      {{1, 2, 3, 4}, 4, {B, B, 5}, "one of its kind"},
      {{1, 2, 3, 4}, 6, {}, "none of its kind"},
      {{5, 5, 5, 5}, 5, {}, "only kind 5"},
  };
  present({4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (u32 k = 0; k < 4; ++k) {
      weapon(static_cast<u8>(50 + k), 0, c.kinds[k], 10);
      character(4, kEntryItems + k) = static_cast<u8>(50 + k);
    }
    weapon(41, 0x0010, c.kind, 15);
    stock(41, 0);
    const Panel p = build();
    EXPECT_EQ(p.slots, (std::vector<Slot>{slot(4, true, c.digits, c.digits.empty() ? -1 : 0)}));
    EXPECT_EQ(p, model(41, 0));
  }
}

TEST_F(Details, AChangeOf1000ShowsItsLastThreeDigitsAndItemsChangeNothing) {
  // Four weapons of one kind at 0, replaced by one of 250: a change of 1,000.
  present({4});
  for (u32 k = 0; k < 4; ++k) {
    weapon(static_cast<u8>(50 + k), 0, 2, 0);
    character(4, kEntryItems + k) = static_cast<u8>(50 + k);
  }
  weapon(46, 0xFFFF, 2, 250);
  stock(46, 0);
  // The nine-digit form is 000001000: its first non-zero digit lies before the last three places,
  // so the zeros count as digits and are not blanked.
  EXPECT_EQ(build().slots, (std::vector<Slot>{slot(4, true, {0, 0, 0}, 0)})) << "1000 shows 000";
  // An item: its description and held units, nobody marked or changed.
  present({0, 7});
  set_half(items + 16 * 101 + 2, 35);
  stock(101, 2);
  const Panel p = build();
  EXPECT_EQ(p.price, 35u);
  EXPECT_TRUE(p.description);
  EXPECT_EQ(p.slots, (std::vector<Slot>{slot(0, false), slot(7, false)}));
  EXPECT_EQ(p, model(101, 2));
}

// A label's place (its corners' screen points) and the width of its text.
constexpr u32 kLabelVerts = 80, kLabelWidth = 126;

TEST_F(Details, TheHeldNumberShowsABlankAndOneDigitBelow10AndTwoDigitsFrom10) {
  struct Case {
    u8 held;
    u32 first_code;
  };
  // A tens digit t has code 16 + t, and the rendered byte is that code modulo 20 plus 1: 10 units
  // give 17 and so 18, 99 give 25 and so 6. A count of 0 takes the same form as 9, a blank and one
  // digit.
  for (const Case c :
       {Case{9, 0x40}, Case{10, 17 % 20 + 1}, Case{0, 0x40}, Case{99, 25 % 20 + 1}}) {
    SCOPED_TRACE(int(c.held));
    data_bytes()[kItemIds + 3] = 101;
    data_bytes()[kItemCounts + 3] = c.held;
    stock(101, 2);
    set(menu_widgets_test::kRenders, 0);
    EXPECT_EQ(build().held, c.held);
    // The held text is the last rendered: its first byte decodes the tens' code.
    const u32 n = word(menu_widgets_test::kRenders);
    // Without at least one render, n - 1 would wrap round and the reads below would go far outside
    // the log.
    ASSERT_GE(n, 1u);
    EXPECT_EQ(byte(menu_widgets_test::kRenderTexts + 4 * (n - 1)), c.first_code);
    EXPECT_EQ(word(menu_widgets_test::kRenders + 4 + 16 * (n - 1) + 12), 1u) << "plane 1";
    EXPECT_EQ(detail(sd::kHeldShown), 1);
    // The label keeps the number's width, from which its quads take as many texels of the image
    // as its place on screen is wide.
    const u32 label = details() + sd::kHeld;
    // Checked separately because a label of no width at all would satisfy the equality that
    // follows.
    EXPECT_GT(byte(label + kLabelWidth), 0u);
    EXPECT_EQ(byte(label + kLabelWidth),
              shalf(label + kLabelVerts + 8) - shalf(label + kLabelVerts));
  }
}

TEST_F(Details, AnEmptyRowHidesTheDescriptionAndTenMembersShowTheFirstNine) {
  // Eleven members are present, so characters 9 and 10 get no slot and the last one shown is 8.
  present({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  stock(0, 0);
  const Panel p = build();
  EXPECT_FALSE(p.description);
  ASSERT_EQ(p.slots.size(), 9u);
  EXPECT_EQ(p.slots.back().character, 8u);
  EXPECT_EQ(p, model(0, 0));
  EXPECT_EQ(shop_flag(sf::kPortraits), 1);
}

TEST_F(Details, TheChangesEqualTheHostModelOn20000RandomPartiesAndRecords) {
  // A fixed seed, so that the case number in a failure leads to the same case on a rerun.
  std::mt19937 rng(175);
  const auto pick = [&rng](u32 n) { return static_cast<u32>(rng() % n); };
  // Small pools make stocked, worn and held ids coincide often. The weapon ids lie on both sides
  // of 49, so both carried lists are searched, and 0 stands for an empty slot.
  const u8 weapon_pool[] = {0, 40, 41, 42, 43, 50, 51, 52, 53};
  const u8 accessory_pool[] = {0, 120, 121, 122, 123, 124};
  u32 shown_changes = 0, compared = 0;
  for (u32 n = 0; n < 20000; ++n) {
    // Record 0 is randomised too, so an empty slot can add attack or defence and the panel must
    // count it as the model does.
    for (const u8 id : weapon_pool) {
      // Kinds run from 0 to 6 and so include 5. A third of the attacks are drawn from 252 to 255,
      // which lets character 4's four weapons sum to as much as 1,020, past three digits.
      weapon(id, static_cast<u16>(rng()), static_cast<u8>(pick(7)),
             static_cast<u8>(pick(3) == 0 ? 255 - pick(4) : pick(256)), static_cast<u16>(rng()));
    }
    for (const u8 id : accessory_pool) {
      accessory(id, static_cast<u16>(rng()), static_cast<u16>(pick(4)), static_cast<u8>(pick(256)),
                static_cast<u16>(rng()));
    }
    std::memset(memory + state + st::kMemberPresent, 0, 16);
    for (u32 c = 0; c < 16; ++c) {
      // Characters 0 to 10 are present half the time and the rest one time in eight, about six
      // members on average but sometimes more than the nine slots.
      if (pick(c < 11 ? 2 : 8) == 0) set_byte(state + st::kMemberPresent + c, 1);
    }
    for (u32 c = 0; c < 16; ++c) {
      character(c, kAttack) = static_cast<u8>(pick(256));
      character(c, kDefense) = static_cast<u8>(pick(256));
      for (u32 k = 0; k < 5; ++k) {
        character(c, kWeapons + k) = weapon_pool[pick(9)];
        character(c, kEntryItems + k) = weapon_pool[pick(9)];
      }
      for (u32 k = 0; k < 3; ++k) character(c, kAccessories + k) = accessory_pool[pick(6)];
    }
    // Only the first three slots are redrawn. The same id can land in several of them with
    // different counts, which tests that the first one decides.
    for (u32 k = 0; k < 3; ++k) {
      data_bytes()[kWeaponIds + k] = weapon_pool[pick(9)];
      data_bytes()[kWeaponCounts + k] = static_cast<u8>(pick(100));
      data_bytes()[kAccessoryIds + k] = accessory_pool[pick(6)];
      data_bytes()[kAccessoryCounts + k] = static_cast<u8>(pick(100));
    }
    const u32 kind = pick(3);
    const u8 id = kind == 0   ? weapon_pool[pick(9)]
                  : kind == 1 ? accessory_pool[pick(6)]
                              : static_cast<u8>(100 + pick(20));
    stock(id, static_cast<u8>(kind));
    // Either buffer may be current, so both copies of the quads get built and read back.
    set_buffer_index(pick(2));
    const Panel got = build();
    const Panel want = model(id, kind);
    // Stops at the first difference, whose two panels are printed in full, instead of reporting
    // thousands.
    ASSERT_EQ(got, want) << "case " << n;
    for (const Slot& s : want.slots) shown_changes += !s.attack.empty() || !s.defense.empty();
    compared += static_cast<u32>(want.slots.size());
  }
  // Guards against a run that agrees only because nothing was shown. Random masks admit about half
  // the members and items change nothing, so roughly a third of the slots can show a change.
  EXPECT_GT(shown_changes, compared / 4) << "changes shown often enough to count";
}

}  // namespace
}  // namespace menu_item_shop_details_test
}  // namespace menu_item_shop_test
