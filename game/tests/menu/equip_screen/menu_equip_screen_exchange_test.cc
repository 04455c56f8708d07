// The preview, confirm and cancel: the exchange as one table of (inventory, kept block, slot,
// previewed item, charge) against (slot, inventory, charge, page, auto confirm), and 2,000
// random runs of moves, confirms and cancels over random inventories against a host model of
// the exchange written here, with every item kept equipped or counted but the named drops.
#include <random>

#include "menu_equip_screen_fixture.h"

namespace menu_equip_screen_test {
namespace menu_equip_screen_exchange_test {
namespace {

using Entries = std::vector<std::pair<u8, u8>>;

// Member, character and gear numbers all differ in these tests (1; 2 or 4; 6), so using one index
// in place of another leads to a different record.
constexpr u32 kMember = 1, kGear = 6;

// The slot fields of a character or a gear as offsets in its record.
u32 slot_offset(bool gear, s32 page, s32 part) {
  if (gear) {
    // The page is tested first because part 0 means the weapon on page 0 but item 0 on the other
    // page.
    if (page != 0) return gr::kPartItems + static_cast<u32>(part);
    return part == 0 ? gr::kWeapons : gr::kParts + static_cast<u32>(part) - 1;
  }
  if (page != 0) return ch::kEntryItems + static_cast<u32>(part);
  return part == 0 ? ch::kWeapons : ch::kAccessories + static_cast<u32>(part) - 1;
}

// Builds the state an exchange starts from. open must run before preview, since confirm and cancel
// work against the block that open has kept.
class ExchangeTest : public MenuEquipScreenTest {
 protected:
  // In gear mode c is ignored: the record is that of kGear, whichever character is seated.
  u32 record(bool gear, u32 c) const { return gear ? mm::gear(kGear) : mm::character(c); }
  // Seat character c, give it (or its gear) this equipment and keep it, as opening the list does.
  void open(bool gear, u32 c, std::array<u8, 5> weapons, std::array<u8, 5> entries,
            std::array<u8, 3> accessories) {
    seat(kMember, c, kGear);
    const u32 r = record(gear, c);
    const u32 w = gear ? gr::kWeapons : ch::kWeapons, e = gear ? gr::kPartItems : ch::kEntryItems;
    const u32 a = gear ? gr::kParts : ch::kAccessories;
    // A gear has four weapon and four item bytes where a character has five, so the fifth array
    // value goes unused in gear mode.
    for (u32 k = 0; k < (gear ? 4u : 5u); ++k) {
      set_byte(r + w + k, weapons[k]);
      set_byte(r + e + k, entries[k]);
    }
    for (u32 k = 0; k < 3; ++k) set_byte(r + a + k, accessories[k]);
    // Keeping comes after the writes, so the kept block holds this equipment and not the bytes
    // that were there before.
    call(kKeepParts, {kMember, gear});
  }
  // The preview: candidate `id` under the cursor written into the slot.
  void preview(bool gear, s32 page, s32 part, u8 id) {
    // The candidate under the cursor is at scroll plus list_row. With scroll 1 and row 2 that is
    // index 3, which is where the id goes.
    set_byte(kCandidateIds + 3, id);
    Screen s = slot_screen(static_cast<s32>(kMember), gear, page, part, 1);
    s.list_row = 2;
    put(s);
    call(kPreview);
  }
};

// One row of the table. Rows are filled by position, so a field added or moved here shifts the
// values of the rows below; arrays given short are filled up with zeros, meaning empty slots.
struct ExchangeCase {
  const char* name;
  bool gear;
  u32 character;
  s32 page, part;
  std::array<u8, 5> weapons, entries;
  std::array<u8, 3> accessories;
  u8 added;  // the last preview
  Entries inventory;
  u8 charge_id, charge;  // a charge byte before (id 0: none)
  // After the confirm.
  u8 slot;
  // Compared in entry order with free entries left out, so a row also fixes which entry a returned
  // item lands in.
  Entries held;
  // Checked just for rows with a nonzero charge_id; elsewhere the 0 is a filler.
  u8 charge_after;
  s32 page_after;
  u8 auto_confirm;
  u8 first_entry_after;  // entry items or part items [0]
};

// Gives consecutive ids the same count: (1, 2) makes ids 1 to 100 with two of each, leaving no
// free entry for an item the list does not hold.
Entries full_inventory(u8 first, u8 count) {
  Entries e;
  for (u32 k = 0; k < 100; ++k) e.push_back({static_cast<u8>(first + k), count});
  return e;
}
// Blanks the entries with this id, then drops every entry whose id is 0. Called with id 0 it just
// removes the free entries and keeps the order of the rest. The list is taken by value, so the
// caller's stays as it was.
Entries without(Entries e, u8 id) {
  for (auto& entry : e) {
    if (entry.first == id) entry = {0, 0};
  }
  Entries out;
  for (const auto& entry : e) {
    if (entry.first != 0) out.push_back(entry);
  }
  return out;
}

const std::vector<ExchangeCase>& exchange_cases() {
  // Built once, on the first call. To read a row, take weapon 5 with 7 previewed over {7, 1}, {5,
  // 2}: the 7 is used up and its entry freed, the 5 comes back as a third, and {5, 3} remains.
  static const std::vector<ExchangeCase> cases = {
      {"the empty choice of an accessory slot returns the accessory",
       false,
       2,
       0,
       1,
       {5},
       {},
       {10, 11, 12},
       0,
       {{10, 2}},
       0,
       0,
       0,
       {{10, 3}},
       0,
       0,
       0,
       0},
      {"an empty row of the weapon list leaves weapon and inventory",
       false,
       2,
       0,
       0,
       {5},
       {},
       {},
       0,
       {{7, 1}},
       0,
       0,
       5,
       {{7, 1}},
       0,
       0,
       0,
       0},
      {"an empty row of the ammunition list leaves the slot",
       false,
       4,
       1,
       1,
       {5, 6},
       {0, 60},
       {},
       0,
       {{61, 1}},
       0,
       0,
       60,
       {{61, 1}},
       0,
       1,
       0,
       0},
      {"the last of an entry frees it, the old one counts one more",
       false,
       2,
       0,
       0,
       {5},
       {},
       {},
       7,
       {{7, 1}, {5, 2}},
       0,
       0,
       7,
       {{5, 3}},
       0,
       0,
       0,
       0},
      {"a return onto 99 leaves 99",
       false,
       2,
       0,
       0,
       {5},
       {},
       {},
       7,
       {{7, 3}, {5, 99}},
       0,
       0,
       7,
       {{7, 2}, {5, 99}},
       0,
       0,
       0,
       0},
      {"an item no entry holds goes to the first free entry",
       false,
       2,
       0,
       0,
       {5},
       {},
       {},
       7,
       {{7, 3}, {0, 0}, {9, 1}},
       0,
       0,
       7,
       {{7, 2}, {5, 1}, {9, 1}},
       0,
       0,
       0,
       0},
      {"a full inventory loses the returned item",
       false,
       2,
       0,
       0,
       {200},
       {},
       {},
       7,
       full_inventory(1, 2),
       0,
       0,
       7,
       [] {
         Entries e = full_inventory(1, 2);
         // Ids start at 1, so index 6 is weapon 7: one of its two is equipped. Weapon 200 finds
         // neither an entry of its own nor a free one and is gone.
         e[6].second = 1;
         return e;
       }(),
       0,
       0,
       0,
       0},
      {"an item no entry holds is equipped, counts unchanged",
       false,
       2,
       0,
       0,
       {5},
       {},
       {},
       7,
       {{5, 1}},
       0,
       0,
       7,
       {{5, 2}},
       0,
       0,
       0,
       0},
      {"the tidy frees counts of 0 and cuts counts over 99",
       false,
       2,
       0,
       0,
       {5},
       {},
       {},
       7,
       {{7, 2}, {9, 120}, {11, 0}, {5, 1}},
       0,
       0,
       7,
       {{7, 1}, {9, 99}, {5, 2}},
       0,
       0,
       0,
       0},
      {"accessory swap",
       false,
       2,
       0,
       3,
       {},
       {},
       {10, 11, 12},
       13,
       {{13, 5}},
       0,
       0,
       13,
       {{13, 4}, {12, 1}},
       0,
       0,
       0,
       0},
      {"full charge: the replaced ammunition returns",
       false,
       4,
       1,
       0,
       {5},
       {60},
       {},
       61,
       {{61, 2}, {60, 1}},
       61,
       100,
       61,
       {{61, 1}, {60, 2}},
       100,
       1,
       0,
       61},
      {"charge below full: set to 100, the replaced ammunition dropped",
       false,
       4,
       1,
       0,
       {5},
       {60},
       {},
       61,
       {{61, 2}, {60, 1}},
       61,
       40,
       61,
       {{61, 1}, {60, 1}},
       100,
       1,
       0,
       61},
      {"character 4's new weapon returns its first ammunition and turns the page",
       false,
       4,
       0,
       0,
       {5},
       {60, 61},
       {},
       7,
       {{7, 1}, {5, 1}, {60, 98}},
       0,
       0,
       7,
       {{5, 2}, {60, 99}},
       0,
       1,
       1,
       0},
      {"the returned ammunition goes to the first free entry",
       false,
       4,
       0,
       0,
       {5},
       {60},
       {},
       7,
       {{7, 2}},
       0,
       0,
       7,
       {{7, 1}, {5, 1}, {60, 1}},
       0,
       1,
       1,
       0},
      {"ammunition onto 99 stays 99",
       false,
       4,
       0,
       0,
       {5},
       {60},
       {},
       7,
       {{7, 2}, {60, 99}},
       0,
       0,
       7,
       {{7, 1}, {60, 99}, {5, 1}},
       0,
       1,
       1,
       0},
      {"character 4 on an empty weapon row keeps the page",
       false,
       4,
       0,
       0,
       {5},
       {60},
       {},
       0,
       {{7, 2}},
       0,
       0,
       5,
       {{7, 2}},
       0,
       0,
       0,
       60},
      {"gear mode: character 4's part item 0 returns into the entry the tidy freed",
       true,
       4,
       0,
       0,
       {5},
       {70},
       {},
       7,
       {{7, 1}, {5, 1}},
       0,
       0,
       7,
       {{70, 1}, {5, 2}},
       0,
       1,
       1,
       0},
      {"gear accessory swap",
       true,
       2,
       0,
       2,
       {},
       {},
       {30, 31, 32},
       40,
       {{40, 1}, {31, 1}},
       0,
       0,
       40,
       {{31, 2}},
       0,
       0,
       0,
       0},
      {"gear ammunition below full drops the replaced one",
       true,
       4,
       1,
       3,
       {5, 0, 0, 8},
       {0, 0, 0, 70},
       {},
       71,
       {{71, 2}, {70, 4}},
       71,
       99,
       71,
       {{71, 1}, {70, 4}},
       100,
       1,
       0,
       0},
  };
  return cases;
}

// Each row runs the real sequence of open, preview and confirm, checking the state after the
// preview as well as after the confirm.
TEST_F(ExchangeTest, ConfirmTableOfCases) {
  for (const ExchangeCase& c : exchange_cases()) {
    SCOPED_TRACE(c.name);
    // All rows share one memory, so items, charges and equipment of the previous row have to be
    // cleared first.
    std::memset(memory + mm::kGameData, 0, mm::kGameDataBytes);
    open(c.gear, c.character, c.weapons, c.entries, c.accessories);
    // Accessories have their own inventory; weapons and ammunition share the other one, so this
    // flag is enough to pick it.
    const bool accessory = c.page == 0 && c.part != 0;
    const Inventory inv = inventory_of(c.gear, accessory);
    fill(inv, c.inventory);
    const u32 ammo = c.gear ? kGearAmmo : kAmmo;
    // Charge bytes are indexed from id 50: ammunition 61 has byte 11.
    if (c.charge_id != 0) set_byte(ammo + c.charge_id - 50, c.charge);
    preview(c.gear, c.page, c.part, c.added);
    const u32 field = record(c.gear, c.character) + slot_offset(c.gear, c.page, c.part);
    EXPECT_EQ(byte(field), c.added);
    // A preview writes the slot and leaves the counts alone; items move at the confirm.
    EXPECT_EQ(held(inv), c.inventory.empty() ? Entries{} : without(c.inventory, 0)) << "preview";
    call(kConfirm);
    EXPECT_EQ(byte(field), c.slot);
    EXPECT_EQ(held(inv), c.held);
    if (c.charge_id != 0) {
      EXPECT_EQ(byte(ammo + c.charge_id - 50), c.charge_after);
    }
    EXPECT_EQ(screen().part_page, c.page_after);
    EXPECT_EQ(screen().auto_confirm, c.auto_confirm);
    // Read on whichever page the row works, because a new weapon for character 4 empties item 0
    // although the slot being changed is the weapon.
    const u32 first = record(c.gear, c.character) + (c.gear ? gr::kPartItems : ch::kEntryItems);
    EXPECT_EQ(byte(first), c.first_entry_after);
    // The new equipment is the kept one.
    const u32 r = record(c.gear, c.character);
    // Confirm has to keep the result again, or a later cancel would bring back equipment that has
    // already gone into the inventory.
    for (u32 k = 0; k < (c.gear ? 4u : 5u); ++k) {
      EXPECT_EQ(byte(kept + kb::kWeapons + k),
                byte(r + (c.gear ? gr::kWeapons : ch::kWeapons) + k));
      EXPECT_EQ(byte(kept + kb::kEntryItems + k),
                byte(r + (c.gear ? gr::kPartItems : ch::kEntryItems) + k));
      EXPECT_EQ(byte(kept + kb::kAccessories + k),
                byte(r + (c.gear ? gr::kParts : ch::kAccessories) + k));
    }
  }
}

// Previews four different slots before one cancel, so restoring just the slot under the cursor
// would fail.
TEST_F(ExchangeTest, CancelAfterSeveralPreviewsRestoresTheKeptEquipment) {
  for (bool gear : {false, true}) {
    SCOPED_TRACE(gear ? "gear" : "character");
    std::memset(memory + mm::kGameData, 0, mm::kGameDataBytes);
    open(gear, 4, {5, 6, 7, 8, 9}, {60, 61, 62, 63, 64}, {10, 11, 12});
    fill(inventory_of(gear, false), {{7, 3}, {61, 2}});
    fill(inventory_of(gear, true), {{13, 1}});
    // Taken after open and fill and before the first preview. It spans the whole game data, so a
    // stray change to a count or charge shows up too.
    std::vector<u8> before(memory + mm::kGameData, memory + mm::kGameData + mm::kGameDataBytes);
    preview(gear, 0, 0, 20);
    preview(gear, 0, 2, 21);
    preview(gear, 1, 3, 66);
    // An empty candidate blanks the slot during the preview, and cancel must fill it again.
    preview(gear, 1, 0, 0);
    call(kCancel);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + mm::kGameData));
  }
}

// ---- The host model ----

struct Model {
  std::vector<u8> d;  // GameData
  // The host's copy of the kept block: weapons, items and accessories as of the last keep.
  u8 kw[5], ke[5], ka[5];
  bool gear;
  u32 c, g;
  s32 page, part;
  // Has no value until confirm or cancel sets it, so it may be read only after one of them.
  s32 page_after;
  u8 auto_confirm = 0;
  s32 lost = 0;    // items the named drops took away
  s32 gained = 0;  // items equipped from nowhere

  // Takes the module's own addresses and rebases them onto the copy, so the model can use the same
  // offsets as the tests.
  u8& at(u32 a) { return d[a - mm::kGameData]; }
  u32 rec() const { return gear ? mm::gear(g) : mm::character(c); }
  u8& slot() { return at(rec() + slot_offset(gear, page, part)); }
  Inventory inv(bool accessory) const { return inventory_of(gear, accessory); }
  // Returns the first matching entry or -1. Searching for id 0 finds the first free entry, which
  // give relies on.
  s32 find(const Inventory& v, u8 id) {
    for (u32 i = 0; i < v.entries; ++i) {
      if (at(v.ids + i) == id) return static_cast<s32>(i);
    }
    return -1;
  }
  // Adds one item: to the entry holding it, else to the first free entry, else it is lost. The
  // limit says who handles overflow. With 255, a count of 99 becomes 100 and the tidy in confirm
  // cuts it and records the loss; with 99 no tidy follows, so the loss is recorded here.
  void give(const Inventory& v, u8 id, u8 limit) {
    if (s32 i = find(v, id); i >= 0) {
      u8& n = at(v.counts + static_cast<u32>(i));
      if (n < limit) {
        n++;
      } else if (limit == 99) {
        lost++;
      }
      return;
    }
    if (s32 i = find(v, 0); i >= 0) {
      at(v.ids + static_cast<u32>(i)) = id;
      at(v.counts + static_cast<u32>(i)) = 1;
    } else {
      lost++;
    }
  }
  void keep() {
    const u32 r = rec();
    // The accessory copy runs over the same four or five bytes as the others, while old and cancel
    // use just the first three.
    const u32 n = gear ? 4 : 5;
    for (u32 k = 0; k < n; ++k) {
      kw[k] = at(r + (gear ? gr::kWeapons : ch::kWeapons) + k);
      ke[k] = at(r + (gear ? gr::kPartItems : ch::kEntryItems) + k);
      ka[k] = at(r + (gear ? gr::kParts : ch::kAccessories) + k);
    }
  }
  // The replaced item comes from the kept copy because the slot itself already holds the previewed
  // one.
  u8 old() const {
    if (page != 0) return ke[part];
    return part == 0 ? kw[0] : ka[part - 1];
  }
  // The order matters: take the new item out, return the old one, tidy, then handle character 4's
  // ammunition, and keep last.
  void confirm() {
    const bool accessory = page == 0 && part != 0;
    const Inventory v = inv(accessory);
    const u8 n = slot(), o = old();
    page_after = page;
    // A weapon or ammunition slot cannot be emptied by choosing an empty row, so the old item goes
    // back and no count changes. An accessory slot can, and continues below with n = 0.
    if (n == 0 && !accessory) {
      slot() = o;
      keep();
      return;
    }
    bool dropped = false;
    if (n != 0) {
      // The charge belongs to the new ammunition, and it is tested before being refilled. At 40
      // the replaced ammunition is dropped and the byte becomes 100; at 100 the replaced one
      // returns to the inventory.
      if (page != 0 && n >= 50 && n < 98) {
        u8& charge = at((gear ? kGearAmmo : kAmmo) + n - 50);
        dropped = charge < 100;
        charge = 100;
      }
      if (s32 i = find(v, n); i >= 0) {
        if (at(v.counts + static_cast<u32>(i)) > 0) at(v.counts + static_cast<u32>(i))--;
      } else {
        // An item no entry holds is equipped all the same, which adds one item to the total.
        gained++;
      }
    }
    if (o != 0 && dropped) lost++;
    if (o != 0 && !dropped) give(v, o, 255);
    // Tidying waits until the old item is back. If the same item is confirmed again with a count
    // of 1, it goes to 0 and back to 1 in its own entry instead of losing the entry in between.
    for (u32 i = 0; i < v.entries; ++i) {
      u8& count = at(v.counts + i);
      if (count == 0) at(v.ids + i) = 0;
      if (count > 99) {
        lost += count - 99;
        count = 99;
      }
    }
    // Applies in gear mode as well. It runs after the tidy, so the ammunition can take an entry
    // just freed: with {7, 1}, {5, 1} and item 70, the last 7 leaves and 70 moves into its place.
    if (c == 4 && page == 0 && part == 0 && n != 0) {
      u8& b = at(rec() + (gear ? gr::kPartItems : ch::kEntryItems));
      const u8 id = b;
      b = 0;
      if (id != 0) give(inv(false), id, 99);
      // The page is 0 here, so this turns to page 1.
      page_after = 1 - page;
      auto_confirm = 1;
    }
    // Comes after item 0 was cleared, so the kept block holds the empty slot and a later cancel
    // does not bring that ammunition back.
    keep();
  }
  // Puts back the equipment alone; previews never touched counts or charges, so there is nothing
  // else to undo.
  void cancel() {
    const u32 r = rec();
    for (u32 k = 0; k < (gear ? 4u : 5u); ++k) {
      at(r + (gear ? gr::kWeapons : ch::kWeapons) + k) = kw[k];
      at(r + (gear ? gr::kPartItems : ch::kEntryItems) + k) = ke[k];
    }
    for (u32 k = 0; k < 3; ++k) at(r + (gear ? gr::kParts : ch::kAccessories) + k) = ka[k];
    page_after = page;
  }
  // Items counted in the mode's two inventories and equipped in the member's slots.
  s32 total() {
    s32 sum = 0;
    for (bool a : {false, true}) {
      const Inventory v = inv(a);
      for (u32 i = 0; i < v.entries; ++i) {
        if (at(v.ids + i) != 0) sum += at(v.counts + i);
      }
    }
    const u32 r = rec();
    const u32 fields[3] = {gear ? gr::kWeapons : ch::kWeapons,
                           gear ? gr::kPartItems : ch::kEntryItems,
                           gear ? gr::kParts : ch::kAccessories};
    // Of the weapons just the first is counted, as it is the one an exchange can change.
    const u32 lengths[3] = {1, gear ? 4u : 5u, 3};
    for (u32 f = 0; f < 3; ++f) {
      for (u32 k = 0; k < lengths[f]; ++k) sum += at(r + fields[f] + k) != 0 ? 1 : 0;
    }
    return sum;
  }
};

TEST_F(ExchangeTest, RandomRunsAgreeWithTheHostModel) {
  // The fixed seed and plain modulo give the same runs each time, so a run number from a failure
  // can be replayed.
  std::mt19937 rng(116);
  auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
  for (u32 run = 0; run < 2000; ++run) {
    SCOPED_TRACE(run);
    Model m;
    m.gear = pick(2) == 1;
    // Character 4 has the ammunition return on a weapon change; character 2 stands for the
    // ordinary exchange.
    m.c = pick(2) == 0 ? 4 : 2;
    m.g = kGear;
    m.page = m.c == 4 ? static_cast<s32>(pick(2)) : 0;
    m.part = static_cast<s32>(pick(4));
    // On a gear's item page the runs use parts 0 and 3 only, so 1 and 2 become 3.
    if (m.gear && m.page != 0 && (m.part == 1 || m.part == 2)) m.part = 3;
    const bool accessory = m.page == 0 && m.part != 0;
    std::memset(memory + mm::kGameData, 0, mm::kGameDataBytes);
    // Equipment from small pools, so that inventories often hold the items involved.
    auto weapon_id = [&] { return static_cast<u8>(pick(4) == 0 ? 0 : 1 + pick(12)); };
    // Ids 50 to 59 lie within the range that has charge bytes, so ammunition confirms reach the
    // charge rule.
    auto ammo_id = [&] { return static_cast<u8>(pick(4) == 0 ? 0 : 50 + pick(10)); };
    auto accessory_id = [&] { return static_cast<u8>(pick(4) == 0 ? 0 : 1 + pick(12)); };
    std::array<u8, 5> w{}, e{};
    std::array<u8, 3> a{};
    for (u32 k = 0; k < 5; ++k) {
      w[k] = weapon_id();
      e[k] = ammo_id();
    }
    for (u8& x : a) x = accessory_id();
    // Inventories: full of strangers now and then, else a random fill with free entries between.
    for (bool acc : {false, true}) {
      const Inventory v = inventory_of(m.gear, acc);
      Entries entries;
      const bool full = pick(8) == 0;
      for (u32 i = 0; i < v.entries; ++i) {
        if (full) {
          // Ids from 100 up are outside the small pools, so a returned item meets neither its own
          // entry nor a free one and must be counted as lost.
          entries.push_back({static_cast<u8>(100 + i % 150), static_cast<u8>(1 + pick(98))});
        } else if (i < 40 && pick(3) != 0) {
          const u8 id = acc ? accessory_id() : (pick(2) == 0 ? weapon_id() : ammo_id());
          // An empty id gets count 0 and a real one at least 1, so the start state is already
          // tidy. A quarter of the real ones are at 99 to reach the overflow cases. An id may
          // appear in several entries, and then the first must be the one used.
          entries.push_back({id, static_cast<u8>(id == 0 ? 0 : pick(4) == 0 ? 99 : 1 + pick(98))});
        } else {
          entries.push_back({0, 0});
        }
      }
      fill(v, entries);
    }
    for (u32 k = 0; k < 96; ++k) {
      const u32 r = pick(4);
      // Half the charges are full, a quarter are 99, just under the limit, and the rest lie
      // between 0 and 98.
      set_byte(kAmmo + k, static_cast<u8>(r == 0 ? 99 : r == 1 ? pick(99) : 100));
    }
    open(m.gear, m.c, w, e, a);
    // Copied after open and the fills, so model and module start from the same bytes; the keep
    // that follows mirrors the one open made.
    m.d.assign(memory + mm::kGameData, memory + mm::kGameData + mm::kGameDataBytes);
    m.keep();
    const s32 before = m.total();
    // Moves: random candidates under random rows and scrolls.
    const u32 moves = 1 + pick(4);
    Screen s = slot_screen(static_cast<s32>(kMember), m.gear, m.page, m.part);
    for (u32 k = 0; k < moves; ++k) {
      // Scroll and row each go up to 7, so the highest index read is 14 and 16 candidates cover
      // it.
      for (u32 j = 0; j < 16; ++j) {
        const u8 id = accessory ? accessory_id() : m.page != 0 ? ammo_id() : weapon_id();
        set_byte(kCandidateIds + j, id);
      }
      s.scroll = static_cast<s32>(pick(8));
      s.list_row = static_cast<s32>(pick(8));
      put(s);
      call(kPreview);
      // The model needs no preview of its own: it takes the candidate byte, and the last move
      // decides what confirm sees.
      m.slot() = byte(kCandidateIds + static_cast<u32>(s.scroll + s.list_row));
    }
    const bool confirming = pick(3) != 0;
    if (confirming) {
      call(kConfirm);
      m.confirm();
    } else {
      call(kCancel);
      m.cancel();
    }
    // Compares every byte of the game data, so a change in the wrong record, inventory or charge
    // fails as well.
    ASSERT_TRUE(std::equal(m.d.begin(), m.d.end(), memory + mm::kGameData))
        << (confirming ? "confirm" : "cancel") << " gear " << m.gear << " c " << m.c << " page "
        << m.page << " part " << m.part;
    // Checked after a cancel too, where the kept block must have stayed as it was.
    for (u32 k = 0; k < (m.gear ? 4u : 5u); ++k) {
      ASSERT_EQ(byte(kept + kb::kWeapons + k), m.kw[k]);
      ASSERT_EQ(byte(kept + kb::kEntryItems + k), m.ke[k]);
      ASSERT_EQ(byte(kept + kb::kAccessories + k), m.ka[k]);
    }
    if (confirming) {
      ASSERT_EQ(screen().part_page, m.page_after);
      ASSERT_EQ(screen().auto_confirm, m.auto_confirm);
    }
    // Every item stays equipped or counted, but for the named drops; counts within 1 to 99.
    ASSERT_EQ(m.total(), before - m.lost + m.gained);
    if (!confirming) {
      ASSERT_EQ(m.total(), before);
    }
    for (bool acc : {false, true}) {
      const Inventory v = inventory_of(m.gear, acc);
      for (u32 i = 0; i < v.entries; ++i) {
        // A taken entry with count 0 would mean the tidy missed it; free entries are skipped.
        if (byte(v.ids + i) != 0) {
          ASSERT_GE(byte(v.counts + i), 1);
          ASSERT_LE(byte(v.counts + i), 99);
        }
      }
    }
  }
}

}  // namespace
}  // namespace menu_equip_screen_exchange_test
}  // namespace menu_equip_screen_test
