// An item used on one character from the item screen: HP and EP restored, permanent statistics
// raised, field78 moved, and the two special effects (a full inventory; every character a
// member with the skill tables set). Only the game data changes; the caller spends the item.
#include "menu/items/items.h"
#include "mode/mode.h"

namespace {

using namespace menu::items;

constexpr u16 kRestoreHp = 0x8000, kRestoreEp = 0x4000, kRaiseStats = 1u << 2;
constexpr u16 kMoveField78 = 1u << 1, kSpecial = 1u << 0;
constexpr u16 kField78Adds = 0x8000;
constexpr u32 kHpUnit = 50, kEpUnit = 10;
constexpr u8 kStatCap = 200, kField78Cap = 200;
constexpr u16 kMaxHpCap = 999, kMaxEpCap = 99;
constexpr u8 kFillInventory = 1, kAllMembers = 2;
constexpr u8 kFilledCount = 10;
constexpr u16 kEveryCharacter = 0x07FF;
constexpr u8 kFullTier = 7;

struct SkillRow {
  u16 counter, level, unlocks_a, unlocks_b, flags;
};
constexpr SkillRow kSkillRows[11] = {
    {0xFFF8, 0xFF00, 0xFFF0, 0xFE00, 0xE000}, {0xFFE0, 0xFFF0, 0xFFF0, 0xFFF0, 0xC000},
    {0xFFE0, 0xFFE0, 0xFFF0, 0xFF00, 0x8000}, {0xFFE0, 0xFFC0, 0xFFF0, 0xFF00, 0xF000},
    {0xFFC0, 0xFFC0, 0xFFF0, 0xFFC0, 0xE000}, {0xFFC0, 0xF000, 0xFFF0, 0xF000, 0x8000},
    {0xFFC0, 0xFF00, 0xFFF0, 0xFF00, 0x8000}, {0x0000, 0xFF00, 0x0000, 0xFF00, 0x0000},
    {0x0000, 0xF800, 0xFFF0, 0x0000, 0xE000}, {0xFFE0, 0xFFE0, 0xFFF0, 0xFFE0, 0x8000},
    {0xFFC0, 0xFF00, 0xFFF0, 0xFF00, 0x8000},
};

// Slots first to last of one inventory get count 10 and the id slot - shift.
void fill(u8* counts, u8* ids, u32 first, u32 last, u32 shift) {
  for (u32 i = first; i <= last; i++) {
    counts[i] = kFilledCount;
    ids[i] = static_cast<u8>(i - shift);
  }
}

void fill_inventory(GameData& d) {
  fill(d.weaponCounts, d.weaponIds, 1, 71, 0);
  fill(d.accessoryCounts, d.accessoryIds, 1, 149, 0);
  fill(d.itemCounts, d.itemIds, 3, 77, 2);
  fill(d.gearPartCounts, d.gearPartIds, 1, 71, 0);
  fill(d.gearAccessoryCounts, d.gearAccessoryIds, 1, 104, 0);
}

// Unrolled so the rows become stores: as a table they would take module data, whose room below
// the fixed tables is spent.
void make_all_members(GameData& d) {
  d.joined = kEveryCharacter;
#pragma clang loop unroll(full)
  for (u32 c = 0; c < 11; c++) {
    CharacterSkills& s = d.skills[c];
    const SkillRow& r = kSkillRows[c];
    s.counterSkills = r.counter;
    s.levelSkills = r.level;
    s.unlocksA = r.unlocks_a;
    s.unlocksB = r.unlocks_b;
    s.tier = kFullTier;
    s.flags1A = r.flags;
  }
}

template <class T>
void cap(T& value, T limit) {
  if (value > limit) value = limit;
}

void raise_stats(CharacterRecord& c, u16 bits, u8 amount) {
  u8* const bytes[4] = {&c.attack, &c.defense, &c.ether, &c.etherDefense};
  for (u32 k = 0; k < 4; k++) {
    if (bits & (0x8000u >> k)) *bytes[k] = static_cast<u8>(*bytes[k] + amount);
  }
  if (bits & 0x0800) c.maxHp = static_cast<u16>(c.maxHp + amount);
  if (bits & 0x0400) c.maxEp = static_cast<u16>(c.maxEp + amount);
  for (u8* b : bytes) cap(*b, kStatCap);
  cap(c.maxHp, kMaxHpCap);
  cap(c.maxEp, kMaxEpCap);
}

void move_field78(CharacterRecord& c, u16 bits) {
  const u8 d = static_cast<u8>(bits);
  if (bits & kField78Adds) {
    c.field78 = static_cast<u8>(c.field78 + d);
    cap(c.field78, kField78Cap);
  } else {
    c.field78 = d > c.field78 ? 0 : static_cast<u8>(c.field78 - d);
  }
}

}  // namespace

extern "C" {

u32 qel_adapt_menu_use_item_on_character_i32_i32i32i32(u32 directory, u32 character, u32 item) {
  const u32 table = folded<u32>(directory + kItemTableWord);
  // The table and the id are the game's data: the entry may begin in the last bytes of RAM.
  const ItemRecord r = folded_copy<ItemRecord>(table + sizeof(ItemRecord) * (item & 0xFF));
  GameData& d = at<GameData>(mode::kGameData);
  // The caller passes party members only: the index is not checked against the eleven.
  CharacterRecord& c = folded<CharacterRecord>(mode::game_data_field(
      __builtin_offsetof(GameData, characters) + sizeof(CharacterRecord) * (character & 0xFF)));
  const u16 e = r.effects;
  const u8 a = r.amount;
  bool hp_full = false, ep_full = false;
  if (e & kRestoreHp) {
    hp_full = c.hp == c.maxHp;
    if (!hp_full) c.hp = static_cast<u16>(c.hp + kHpUnit * a);
  }
  if (e & kRestoreEp) {
    ep_full = c.ep == c.maxEp;
    if (!ep_full) c.ep = static_cast<u16>(c.ep + kEpUnit * a);
  }
  cap(c.hp, c.maxHp);
  cap(c.ep, c.maxEp);
  if (e & kRaiseStats) raise_stats(c, r.statBits, a);
  if (e & kMoveField78) move_field78(c, r.statBits);
  if (e & kSpecial) {
    if (a == kFillInventory) fill_inventory(d);
    if (a == kAllMembers) make_all_members(d);
  }
  const bool hp = (e & kRestoreHp) != 0, ep = (e & kRestoreEp) != 0;
  if (hp && ep) return hp_full && ep_full ? 1 : 0;
  if (hp) return hp_full ? 1 : 0;
  if (ep) return ep_full ? 1 : 0;
  return 0;
}

}  // extern "C"
