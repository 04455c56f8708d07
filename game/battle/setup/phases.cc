// The set-up phase routine and phase 0: the party roster, the party's records and command
// tables, the shared tables of the set-up archive, and the enemy files' reads started.
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"

namespace {

using namespace battle;
using namespace battle::setup;

constexpr u32 kUsableCharacters = 0x7FF;
constexpr u8 kCharacterBits = 0x7F;
constexpr s32 kTemporary = heap::kFromTop;  // placement 1
constexpr s32 kKept = heap::kFirstFit;      // placement 0
constexpr s32 kTextPaletteX = 0, kTextPaletteY = 496;
// The image list goes to the places the glyph sheet's cells name.
constexpr s16 kImageMode = 0;

// The status panel's glyph places, 24 a slot from the layout's origin: the hit points' three
// digits, the separator, the maximum's three digits, then the gear's five digits, each slot's in
// its own 96-pixel column as the panel's other parts are. The overlay's data gives none, so the
// program keeps its own beside the sheet.
constexpr u32 kPanelGlyphPlaces = game_globals::battle_panel_glyph_places;
constexpr u32 kPanelGlyphPlacesPerSlot = 24;
constexpr s16 kPanelColumn = 96;
constexpr s16 kSlotGlyphPlaces[] = {8, 14, 20, 26, 32, 38, 44, 8, 14, 20, 26, 32};

void place_panel_glyphs() {
  for (u32 slot = 0; slot < kPartySlotCount; ++slot) {
    const s16 column = static_cast<s16>(kPanelColumn * slot);
    for (u32 k = 0; k < kPanelGlyphPlacesPerSlot; ++k) {
      const s16 x = k < sizeof(kSlotGlyphPlaces) / sizeof(s16) ? column + kSlotGlyphPlaces[k] : 0;
      at<s16>(kPanelGlyphPlaces + 2 * (kPanelGlyphPlacesPerSlot * slot + k)) = x;
    }
  }
  at<u32>(game_globals::battle_panel_glyph_x_table) = kPanelGlyphPlaces;
}

GameData& game_data() { return at<GameData>(mode::kGameData); }

// Word `entry` of the relocated archive: that entry's packed block.
u32 archive_entry(u32 entry) { return folded<u32>(at<u32>(kSetupArchive) + 4 * entry); }

// An entry unpacked into a temporary block, `bytes` of it copied, the block freed.
void copy_entry(u32 entry, u32 destination, u32 from, u32 bytes) {
  const u32 block = text_unpack_lzss_alloc(archive_entry(entry), kTemporary);
  libc_memcpy(destination, block + from, static_cast<s32>(bytes));
  heap_free(block);
}
u32 keep_entry(u32 entry) { return text_unpack_lzss_alloc(archive_entry(entry), kKept); }

void choose_party() {
  GameData& data = game_data();
  u8* ids = &at<u8>(kPartyCharacterIds);
  if (formation_active().flags & kFixedParty) {
    at<u8>(kUsesFixedParty) = 1;
    ids[0] = data.party[0] & kCharacterBits;
    ids[1] = ids[2] = kFixedCharacter;
    return;
  }
  at<u8>(kUsesFixedParty) = 0;
  const u16 usable = data.joined & kUsableCharacters & data.available;
  u32 n = 0;
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    qel_loop_poll();
    const u8 c = data.party[s] & kCharacterBits;
    if (battle_is_slot_in_mask(usable, c)) ids[n++] = c;
  }
  for (; n < kPartySlotCount; ++n) ids[n] = kEmptySlot;
}

// Records are reached by address, so that a character or gear number read from the game data
// stays inside console memory.
void copy_party_records() {
  const bool fixed = at<u8>(kUsesFixedParty) != 0;
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    qel_loop_poll();
    const u8 c = at<u8>(kPartyCharacterIds + s);
    if (c == kEmptySlot) continue;
    Combatant& record = work().records[s];
    record.pilot = mode::character_record(c);
    u8 gear = record.pilot.gearId;
    if (fixed && s != 0) {
      gear = kFixedGear;
      record.pilot.gearId = kFixedGear;
    } else if (gear == kNoGear) {
      gear = 0;
    }
    record.gear = mode::gear_record(gear);
    copy_entry(kEntryPartyCommands + c, address_of(work().partyCommands[s]), 0, kPartyCommandBytes);
    copy_entry(kEntryGearCommands + gear, address_of(work().gearCommands[s]), 0, kGearCommandBytes);
  }
}

void place_shared_tables() {
  copy_entry(kEntryEnemyCommands, address_of(work().enemyCommands), 0, kEnemyCommandBytes);
  copy_entry(kEntryItemEffects, kItemEffects, 0, kItemEffectBytes);
  const u32 images = text_unpack_lzss_alloc(archive_entry(kEntryImageList), kTemporary);
  model_load_image_list(images, kImageMode, 0, 0, kImageMode, 0, 0);
  heap_free(images);
  at<u32>(kGlyphTable) = keep_entry(kEntryGlyphSheet);
  place_panel_glyphs();
  text_load_palette(kTextPaletteX, kTextPaletteY);
  at<u32>(kItemNameTable) = keep_entry(kEntryItemNames);
  const u32 portraits = text_unpack_lzss_alloc(archive_entry(kEntryPortraits), kTemporary);
  battle_upload_party_portraits(portraits, kFirstPortraitGlyph);
  heap_free(portraits);
  copy_entry(kEntrySecondTable, kSecondTable, kSecondTableFrom, kItemEffectBytes);
  at<u32>(kMessageTable) = keep_entry(kEntryMessages);
}

// A file of the enemy directory sized to a word multiple, allocated and queued.
u32 queue_enemy_file(u32 entry, s32 file, s32 placement) {
  const u32 size = (static_cast<u32>(cd_get_file_size(file)) + 3) & ~3u;
  const u32 block = battle_heap_alloc(size, placement);
  FileRequest& request = at<FileRequest>(kEnemyReadList + sizeof(FileRequest) * entry);
  request.file = static_cast<u16>(file);
  request.destination = block;
  return block;
}

void start_enemy_reads() {
  cd_select_directory(kEnemyGroup, kEnemySub);
  const s32 n = formation_active().battle;
  at<u32>(kEnemyDataFile) = queue_enemy_file(0, 2 * n + 2, kKept);
  at<u32>(kEnemySetFile) = queue_enemy_file(1, 2 * n + 3, kTemporary);
  FileRequest& end = at<FileRequest>(kEnemyReadList + 2 * sizeof(FileRequest));
  end.file = 0;
  end.destination = 0;
  cd_read_file_list(kEnemyReadList, 0);
}

void run_phase_0() {
  choose_party();
  text_relocate_offset_table(at<u32>(kSetupArchive));
  copy_party_records();
  place_shared_tables();
  heap_free(at<u32>(kSetupArchive));
  start_enemy_reads();
}

}  // namespace

extern "C" {

void battle_setup_run_phase(s32 phase) {
  switch (phase) {
    case 0:
      run_phase_0();
      return;
    case 1:
      place_slots_and_enemies();
      prepare_member_statistics();
      return;
    case 2:
      prepare_inventories_and_turns();
      return;
    case 3:
      build_status_panel();
      return;
    default:
      return;
  }
}

}  // extern "C"
