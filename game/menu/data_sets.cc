// The menu's data sets: groups of entries of the menu data archive (file 2 of (16, 0)) that a
// screen holds while it needs them, each entry unpacked into a block of its own at a fixed slot
// of the table directory or of the screen's block; set n loads, set 16 + n frees in the same
// order. Sets 5 and 6 also set a gear's first fuel art cost from the gear's hit points.
#include "dialogue/dialogue.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

using namespace menu;

constexpr s32 kArchiveFile = 2;
constexpr s32 kReadWhole = 128;
constexpr s32 kLoads = 16, kSets = 24;

// Table directory slots.
constexpr u32 kArtTables = 32;      // + 4 c, character c's arts
constexpr u32 kGearArtTables = 76;  // + 4 g, gear g's arts
// Screen block slots.
constexpr u32 kItemDescriptions = 4480, kArtsDescriptions = 4224, kDeathblowTable = 9592;
constexpr u32 kEquipDescriptions = 2560;
// The archive's entries.
constexpr u32 kFirstArtEntry = 4, kFirstGearArtEntry = 23;
constexpr u32 kFirstFuelArtCost = 1516;

enum class Per : u8 { kNone, kCharacter, kGear };

// A set's entries: archive entry and slot, before and after its per-member entries.
// Kept small: the game program's initialised data has little room.
enum Block : u8 { kTableDirectory, kItemLabels, kArtsLabels, kEquipLabels, kDeathblow };
struct Slot {
  u8 entry;
  Block block;
  u16 offset;
};

struct DataSet {
  Slot first[4];
  u8 first_count;
  Per per;
  Slot last;  // entry 0: none
};

constexpr DataSet kDataSets[8] = {
    {{{1, kTableDirectory, 28}, {15, kItemLabels, kItemDescriptions}}, 2, Per::kNone, {}},
    {{{17, kTableDirectory, 8},
      {18, kTableDirectory, 16},
      {19, kTableDirectory, 12},
      {20, kTableDirectory, 20}},
     4,
     Per::kNone,
     {}},
    {{}, 0, Per::kCharacter, {16, kArtsLabels, kArtsDescriptions}},
    {{{2, kTableDirectory, 0},
      {3, kTableDirectory, 4},
      {43, kTableDirectory, 24},
      {20, kTableDirectory, 20}},
     4,
     Per::kNone,
     {}},
    {{}, 0, Per::kCharacter, {44, kDeathblow, kDeathblowTable}},
    {{}, 0, Per::kGear, {21, kArtsLabels, kArtsDescriptions}},
    {{}, 0, Per::kGear, {22, kArtsLabels, kArtsDescriptions}},
    {{{53, kEquipLabels, kEquipDescriptions},
      {54, kEquipLabels, kEquipDescriptions + 4},
      {55, kEquipLabels, kEquipDescriptions + 8},
      {56, kEquipLabels, kEquipDescriptions + 12}},
     4,
     Per::kNone,
     {}},
};

u32& slot_word(const Slot& slot) {
  const MenuState& s = state();
  u32 base = s.table_directory;
  switch (slot.block) {
    case kTableDirectory:
      break;
    case kItemLabels:
      base = s.item_label_block;
      break;
    case kArtsLabels:
      base = s.arts_label_block;
      break;
    case kEquipLabels:
      base = s.equip_label_block;
      break;
    case kDeathblow:
      base = s.deathblow_block;
      break;
  }
  return folded<u32>(base + slot.offset);
}

u32& directory_word(u32 offset) { return folded<u32>(state().table_directory + offset); }

const GameData& game_data() { return at<GameData>(mode::kGameData); }

// The slot of party slot s's member in a per-member set, or 0 when it has none.
u32 member_slot(Per per, u32 s) {
  const u8 c = flags().party_slot_ids[s];
  if (c == kEmptySlot) return 0;
  if (per == Per::kCharacter) return kArtTables + 4 * c;
  const u8 g = game_data().characters[c].gearId;
  return g == kEmptySlot ? 0 : kGearArtTables + 4 * g;
}

// A gear's first fuel art costs a fixed share of its hit points, to the ten below.
void set_fuel_art_cost(u32 slot_offset) {
  const u32 g = (slot_offset - kGearArtTables) / 4;
  const u32 m = game_data().gears[g].maxHp;
  const u32 v = (m / 10 * 2 / 9) & 0xFFFF;
  folded<u16>(directory_word(slot_offset) + kFirstFuelArtCost) = static_cast<u16>(v - v % 10);
}

u32 member_entry(Per per, u32 slot_offset) {
  if (per == Per::kCharacter) return kFirstArtEntry + (slot_offset - kArtTables) / 4;
  return kFirstGearArtEntry + (slot_offset - kGearArtTables) / 4;
}

void load(const DataSet& set, u32 archive) {
  const auto unpacked = [archive](u32 entry) {
    return text_unpack_lzss_alloc(folded<u32>(archive + 4 * entry), heap::kFirstFit);
  };
  for (u32 k = 0; k < set.first_count; k++) slot_word(set.first[k]) = unpacked(set.first[k].entry);
  if (set.per != Per::kNone) {
    for (u32 s = 0; s < kPartySlots; s++) {
      if (const u32 offset = member_slot(set.per, s)) {
        directory_word(offset) = unpacked(member_entry(set.per, offset));
        if (set.per == Per::kGear) set_fuel_art_cost(offset);
      }
      qel_loop_poll();
    }
  }
  if (set.last.entry != 0) slot_word(set.last) = unpacked(set.last.entry);
}

void release(const DataSet& set) {
  for (u32 k = 0; k < set.first_count; k++) heap_free(slot_word(set.first[k]));
  if (set.per != Per::kNone) {
    for (u32 s = 0; s < kPartySlots; s++) {
      if (const u32 offset = member_slot(set.per, s)) heap_free(directory_word(offset));
      qel_loop_poll();
    }
  }
  if (set.last.entry != 0) heap_free(slot_word(set.last));
}

}  // namespace

extern "C" {

void menu_load_or_release_data_set(s32 set) {
  if (set < 0 || set >= kSets) return;
  if (set >= kLoads) {
    if (set - kLoads < 8) release(kDataSets[set - kLoads]);
    return;
  }
  cd_select_directory(kMenuGroup, 0);
  const s32 size = cd_get_aligned_file_size(kArchiveFile);
  const u32 archive = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  cd_read_file(kArchiveFile, archive, 0, kReadWhole);
  cd_sync_reads(0);
  text_relocate_offset_table(archive);
  if (set < 8) load(kDataSets[set], archive);
  heap_free(archive);
}

}  // extern "C"
