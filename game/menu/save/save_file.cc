// The save file of this system's own layout: the card format's title frame as `save_header`
// holds it, with the save title in its title field and the file's two blocks in its count; a
// frame of ours naming the layout, the game data's length and checksum, the disc the save asks
// for, the file's number and a checksum of the frames before the game data; then the game data,
// the battle AI's first variable kept in its second flag word. A save read back is taken only
// whole and sound; its names tell a finished save from one whose writing never ended.
#include "menu/save/save.h"
#include "mode/mode.h"
#include "runtime/hash.h"
#include "system/cd.h"

namespace {

using namespace menu;
using namespace menu::save;

constexpr u32 kHeaderBytes = 256;
constexpr u32 kTitleField = 4;
constexpr u32 kBlockCount = 3;
constexpr u32 kGameDataBytes = sizeof(GameData);
constexpr u8 kMagic[8] = {'Q', 'E', 'L', 'S', 'A', 'V', 'E', 0};
constexpr u32 kHeadWord = kLayoutFrame + __builtin_offsetof(LayoutFrame, head_checksum);
static_assert(kGameDataAt + kGameDataBytes <= kSaveBytes);
static_assert(kFramesListed * kFrameBytes == kGameDataAt);

// The low word of the FNV-1a hash the program keys its translations with, over the game data.
u32 data_checksum(u32 data) {
  u64 h = fnv::kOffsetBasis;
  for (u32 i = 0; i < kGameDataBytes; i++) h = fnv::add(h, folded<u8>(data + i));
  return static_cast<u32>(h);
}

// The same over the frames before the game data, the head checksum's own word read as zero.
u32 head_checksum(u32 frames) {
  u64 h = fnv::kOffsetBasis;
  for (u32 i = 0; i < kGameDataAt; i++) {
    const bool own_word = i >= kHeadWord && i < kHeadWord + 4;
    h = fnv::add(h, own_word ? 0 : folded<u8>(frames + i));
  }
  return static_cast<u32>(h);
}

bool has_title_frame(u32 frames) {
  return folded<u8>(frames) == 'S' && folded<u8>(frames + 1) == 'C';
}

bool has_magic(const LayoutFrame& f) {
  for (u32 i = 0; i < 8; i++) {
    if (f.magic[i] != kMagic[i]) return false;
  }
  return true;
}

// Layout 1 checked only the game data; its frames are taken as they read.
bool head_sound(u32 frames, const LayoutFrame& f) {
  if (f.disc >= cd::kDiscsInSet) return false;
  if (f.version == kDataOnlyLayout) return true;
  return f.version == kLayoutVersion && f.head_checksum == head_checksum(frames);
}

u16& ai_variable() { return at<u16>(mode::kBattleAiVariables); }
GameData& game() { return at<GameData>(mode::kGameData); }

}  // namespace

namespace menu::save {

// A file of ours without its title frame is damaged, not another game's.
FileKind classify(u32 frames, u32 size) {
  if (!has_title_frame(frames)) return kKindDamaged;
  const LayoutFrame& f = folded<LayoutFrame>(frames + kLayoutFrame);
  if (!has_magic(f)) return kKindConsole;
  return size == kSaveBytes && head_sound(frames, f) ? kKindOurs : kKindDamaged;
}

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
  f.checksum = data_checksum(data);
  f.disc = static_cast<u8>(disc);
  f.file = static_cast<u8>(file);
  f.head_checksum = head_checksum(b);
}

FileKind check_save(u32 c) {
  const u32 b = c + kFileBuffer;
  const FileKind kind = classify(b, kSaveBytes);
  if (kind != kKindOurs) return kind;
  const LayoutFrame& f = folded<LayoutFrame>(b + kLayoutFrame);
  if (f.length != kGameDataBytes || f.checksum != data_checksum(b + kGameDataAt))
    return kKindDamaged;
  return kKindOurs;
}

void restore_game_data(u32 c) {
  const u32 data = c + kFileBuffer + kGameDataAt;
  for (u32 i = 0; i < kGameDataBytes; i++) at<u8>(mode::kGameData + i) = folded<u8>(data + i);
  ai_variable() = game().flagWords[1];
}

// The menu's save name prefix, the mark, then the number's decimal digits.
void save_file_name(u32 out, u32 c, u8 mark, u32 number) {
  u32 n = 0;
  for (; n + 1 < kNameBytes && folded<u8>(c + kSaveNamePrefix + n) != 0; n++) {
    folded<u8>(out + n) = folded<u8>(c + kSaveNamePrefix + n);
  }
  char digits[4] = {};
  u32 k = 0;
  do {
    digits[k++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && k < 3);
  if (n + k + 2 <= kNameBytes) {
    folded<u8>(out + n++) = mark;
    while (k > 0) folded<u8>(out + n++) = static_cast<u8>(digits[--k]);
  }
  folded<u8>(out + n) = 0;
}

u8 own_name_mark(const char* name, u32 c) {
  u32 n = 0;
  for (; folded<u8>(c + kSaveNamePrefix + n) != 0; n++) {
    if (n + 1 >= kNameBytes || static_cast<u8>(name[n]) != folded<u8>(c + kSaveNamePrefix + n)) {
      return 0;
    }
  }
  const u8 mark = static_cast<u8>(name[n]);
  if (mark != kSaveMark && mark != kWorkMark) return 0;
  // save_file_name writes one to three digits.
  u32 digits = 0;
  for (n++; n < kNameBytes && name[n] >= '0' && name[n] <= '9'; n++) digits++;
  const bool ends = n < kNameBytes && name[n] == 0;
  return ends && digits >= 1 && digits <= 3 ? mark : 0;
}

}  // namespace menu::save
