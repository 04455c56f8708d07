// The game-wide data: a new game's record read from the disc with its default names turned
// into game text, and the two small lookups several modes share.
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"

namespace {

using namespace mode;

constexpr u32 kNameSlots = 31;
constexpr u32 kNameBytes = 20;
constexpr u32 kNameCodes = 10;
constexpr u16 kNameEnd = 0x000F;
// Ten two-byte codes and the terminator.
constexpr u32 kDecodedNameBytes = 2 * kNameCodes + 1;
constexpr s32 kReadWhole = 128;
constexpr s32 kWholeRange = 254;

GameData& game_data() { return at<GameData>(kGameData); }

// As loaded, a slot holds up to ten little-endian character codes ended by 0x000F.
void decode_names() {
  u8 decoded[kDecodedNameBytes] = {};
  for (u32 slot = 0; slot < kNameSlots; slot++) {
    u8* name = game_data().names[slot];
    u16 codes[kNameCodes];
    s32 count = 0;
    for (u32 i = 0; i < kNameCodes; i++) {
      const u16 code = static_cast<u16>(name[2 * i] | name[2 * i + 1] << 8);
      if (code == kNameEnd) break;
      codes[i] = code;
      count += 1;
      qel_loop_poll();
    }
    text_decode_codes(address_of(codes), address_of(decoded), count);
    for (u32 i = 0; i < kNameBytes; i++) {
      name[i] = decoded[i];
      qel_loop_poll();
    }
  }
}

}  // namespace

extern "C" {

void mode_init_game_data() {
  at<u8>(kBattleStandalone) = 1;
  at<u8>(kUnreadBattleSetupByte) = 0;
  mode_load_initial_game_data();
  cd_sync_reads(0);
  at<u8>(window::kColor) = 136;
  at<u8>(window::kColor + 1) = 118;
  at<u8>(window::kColor + 2) = 84;
  at<s32>(window::kSemiTransparencyMode) = 2;
}

void mode_load_initial_game_data() {
  cd_select_directory(kGameDataGroup, 0);
  heap_select_owner_tag(kGameDataOwnerTag, 0);
  const s32 size = cd_get_aligned_file_size(kGameDataFile);
  const u32 block = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  cd_read_file(kGameDataFile, block, 0, kReadWhole);
  cd_sync_reads(0);
  libc_memmove(kGameData, block, sizeof(GameData));
  heap_free(block);
  decode_names();
  for (u32 i = 0; i < kBattleAiVariableBytes; i++) at<u8>(kBattleAiVariables + i) = 0;
  at<u8>(kMenuStateSavedCursor) = 6;
  at<u8>(kPendingBattleFormation) = 0;
}

u8 mode_get_character_gear_id(u32 character) {
  const GameData& data = folded<GameData>(at<u32>(kGameCurrentData));
  return data.characters[character].gearId;
}

u8 mode_get_random_byte_in_range(s32 low, s32 high) {
  if (low == 255) return 255;
  if (high == 0) return 0;
  if (low == high) return static_cast<u8>(low);
  const s32 r = libc_rand() & 0xFF;
  if (high - low > kWholeRange) return static_cast<u8>(r);
  return static_cast<u8>(low + qel_mips_rem(r, high - low + 1));
}

}  // extern "C"
