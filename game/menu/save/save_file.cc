// The save file of this system's own layout: the card format's title frame as `save_header`
// holds it, with the save title in its title field and the file's two blocks in its count; a
// frame of ours naming the layout, the game data's length and its checksum, the disc the save
// asks for and the file's number; then the game data, the battle AI's first variable kept in
// its second flag word. A save read back is taken only whole and sound.
#include "menu/save/save.h"
#include "mode/mode.h"
#include "runtime/hash.h"

namespace {

using namespace menu;
using namespace menu::save;

constexpr u32 kHeaderBytes = 256;
constexpr u32 kTitleField = 4;
constexpr u32 kBlockCount = 3;
constexpr u32 kGameDataBytes = sizeof(GameData);
constexpr u8 kMagic[8] = {'Q', 'E', 'L', 'S', 'A', 'V', 'E', 0};
static_assert(kGameDataAt + kGameDataBytes <= kSaveBytes);

// The low word of the FNV-1a hash the program keys its translations with.
u32 checksum(u32 data) {
  u64 h = fnv::kOffsetBasis;
  for (u32 i = 0; i < kGameDataBytes; i++) h = fnv::add(h, folded<u8>(data + i));
  return static_cast<u32>(h);
}

u16& ai_variable() { return at<u16>(mode::kBattleAiVariables); }
GameData& game() { return at<GameData>(mode::kGameData); }

}  // namespace

namespace menu::save {

void build_save(u32 c, u32 disc, u32 file) {
  const u32 b = c + kFileBuffer;
  for (u32 i = 0; i < kSaveBytes; i++) folded<u8>(b + i) = 0;
  for (u32 i = 0; i < kHeaderBytes; i++) folded<u8>(b + i) = folded<u8>(c + kSaveHeader + i);
  folded<u8>(b + kBlockCount) = kSaveBlocks;
  // The title's line ends where the save title text's line does.
  for (u32 i = 0; i < kSaveTitleBytes; i++) {
    const u8 t = folded<u8>(c + kSaveTitle + i);
    if (t < 0x20) break;
    folded<u8>(b + kTitleField + i) = t;
  }

  game().flagWords[1] = ai_variable();
  const u32 data = b + kGameDataAt;
  for (u32 i = 0; i < kGameDataBytes; i++) folded<u8>(data + i) = at<u8>(mode::kGameData + i);

  LayoutFrame& f = folded<LayoutFrame>(b + kLayoutFrame);
  for (u32 i = 0; i < 8; i++) f.magic[i] = kMagic[i];
  f.version = kLayoutVersion;
  f.length = kGameDataBytes;
  f.checksum = checksum(data);
  f.disc = static_cast<u8>(disc);
  f.file = static_cast<u8>(file);
}

FileKind check_save(u32 c) {
  const u32 b = c + kFileBuffer;
  if (folded<u8>(b) != 'S' || folded<u8>(b + 1) != 'C') return kKindDamaged;
  const FileKind kind = classify(b, kSaveBytes);
  if (kind != kKindOurs) return kind;
  const LayoutFrame& f = folded<LayoutFrame>(b + kLayoutFrame);
  if (f.length != kGameDataBytes || f.checksum != checksum(b + kGameDataAt)) return kKindDamaged;
  return kKindOurs;
}

void restore_game_data(u32 c) {
  const u32 data = c + kFileBuffer + kGameDataAt;
  for (u32 i = 0; i < kGameDataBytes; i++) at<u8>(mode::kGameData + i) = folded<u8>(data + i);
  ai_variable() = game().flagWords[1];
}

}  // namespace menu::save
