// The main menu's resources: the resource file that the opener read becomes the save icon and
// the card file's header, the images in video memory, the sprite sheet and label texts the menu
// keeps, the portraits of the party at their frames' places, the effect bank of a debug start,
// and then the host's translation of the labels, words and letter rows.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "menu/menu.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"

namespace {

using namespace menu;

// The resource file's entries.
enum ResourceEntry : u32 { kIcon = 1, kTimList = 2, kSheet = 3, kTexts = 4, kPortraits = 5 };
constexpr u32 kPortraitBytes = 2848;
constexpr u32 kPortraitFrameCell = 331;
constexpr s32 kSlot1ImageShift = 12;
constexpr u32 kEffectBankFile = 5;
constexpr u32 kBankSub = 2;
constexpr s32 kReadWhole = 128;

// The card state's save icon descriptor and the card file's header with the save names.
constexpr u32 kIconTim = 2944;
constexpr u32 kSaveHeader = 19348;
constexpr u32 kSaveNamePrefix = 20430;
constexpr u32 kOtherSaveNamePrefix = 20508;
constexpr u32 kTitleBytes = 92, kPaletteBytes = 32, kIconBytes = 128;
constexpr u32 kHeaderPalette = 96, kHeaderIcon = 128;

u32 entry(u32 file, u32 k) { return folded<u32>(file + 4 * k); }

void write_save_header(u32 card) {
  const TimImage& icon = folded<TimImage>(card + kIconTim);
  const u32 header = card + kSaveHeader;
  folded<u8>(header) = 0x53;      // 'S'
  folded<u8>(header + 1) = 0x43;  // 'C'
  folded<u8>(header + 2) = 0x11;  // one static icon frame
  folded<u8>(header + 3) = 1;     // blocks
  libc_memset(header + 4, kTitleBytes);
  libc_memmove(header + kHeaderPalette, icon.caddr, kPaletteBytes);
  libc_memmove(header + kHeaderIcon, icon.paddr, kIconBytes);
}

// Where a portrait frame's cell takes its palette and its image in video memory.
struct Placement {
  s32 parts, mode, clut_x, clut_y, image_x, image_y;
};

void load_portraits(u32 portraits, const Placement (&frames)[kPartySlots]) {
  const MenuFlagBlock& f = flags();
  for (u32 s = 0; s < kPartySlots; s++) {
    const u8 c = f.party_slot_ids[s];
    if (c != kEmptySlot) {
      const Placement& p = frames[s];
      load_portrait(portraits + kPortraitBytes * c, p.clut_x, p.clut_y, p.image_x, p.image_y);
    }
    qel_loop_poll();
  }
}

}  // namespace

namespace menu {

u32 read_save_icon() {
  const u32 file = at<u32>(kStateResourceFile);
  text_relocate_offset_table(file);
  const u32 icon = text_unpack_lzss_alloc(entry(file, kIcon), heap::kFromTop);
  OpenTIM(icon);
  ReadTIM(state().card_state + kIconTim);
  return icon;
}

void finish_shared_resources(u32 icon) {
  MenuState& s = state();
  const u32 file = at<u32>(kStateResourceFile);
  write_save_header(s.card_state);
  heap_free(icon);

  const u32 list = text_unpack_lzss_alloc(entry(file, kTimList), heap::kFromTop);
  model_load_tim_list(list);
  heap_free(list);

  s.sprite_sheet = text_unpack_lzss_alloc(entry(file, kSheet), heap::kFirstFit);
  s.text_resource = text_unpack_lzss_alloc(entry(file, kTexts), heap::kFirstFit);
}

void load_portrait(u32 tim, s32 clut_x, s32 clut_y, s32 image_x, s32 image_y) {
  TimImage image = {};
  OpenTIM(tim);
  ReadTIM(address_of(&image));
  RECT& palette = folded<RECT>(image.crect);
  RECT& pixels = folded<RECT>(image.prect);
  palette.x = static_cast<s16>(clut_x);
  palette.y = static_cast<s16>(clut_y);
  pixels.x = static_cast<s16>(image_x);
  pixels.y = static_cast<s16>(image_y);
  LoadImage(image.crect, image.caddr);
  LoadImage(image.prect, image.paddr);
}

void load_party_portraits(u32 file) {
  Placement frames[kPartySlots] = {};
  for (u32 k = 0; k < kPartySlots; k++) {
    Placement& p = frames[k];
    sprite_sheet_get_texture(state().sprite_sheet, kPortraitFrameCell + k, address_of(&p.parts),
                             address_of(&p.mode), address_of(&p.clut_x), address_of(&p.clut_y),
                             address_of(&p.image_x), address_of(&p.image_y));
  }
  frames[1].image_x += kSlot1ImageShift;

  const u32 portraits = text_unpack_lzss_alloc(entry(file, kPortraits), heap::kFromTop);
  load_portraits(portraits, frames);
  _sync();
  heap_free(portraits);
}

void add_debug_effect_bank() {
  cd_select_directory(kMenuGroup, kBankSub);
  const s32 size = cd_get_aligned_file_size(kEffectBankFile);
  const u32 bank = heap_alloc(static_cast<u32>(size), heap::kFirstFit);
  at<u32>(field_audio::kSoundEffectBank) = bank;
  cd_read_file(kEffectBankFile, bank, 0, kReadWhole);
  cd_sync_reads(0);
  cd_select_directory(kMenuGroup, 0);
  sound_add_effect_bank(bank);
}

}  // namespace menu

extern "C" {

void menu_load_resources() {
  MenuState& s = state();
  const u32 file = at<u32>(kStateResourceFile);
  const u32 card = s.card_state;
  const u32 icon = read_save_icon();
  libc_strcpy(card + kSaveNamePrefix, address_of("BASLUS-27301"));
  libc_strcpy(card + kOtherSaveNamePrefix, address_of("BASLUS-27410"));
  finish_shared_resources(icon);

  load_party_portraits(file);
  if (debug_start() != 0) add_debug_effect_bank();
  s.effect_bank = at<u32>(field_audio::kSoundEffectBank);
  heap_free(file);

  qel_locale_menu_labels(s.sprite_sheet);
  qel_locale_menu_words(s.sprite_sheet);
  qel_locale_letter_row(kFieldBlockPartImages, kFieldBlockPartXTable, 4, 10, 8);
  qel_locale_letter_row(kDetailPartImages, kDetailPartXTable, 4, 5, 8);
  qel_locale_letter_row(kDetailPartImages, kDetailPartXTable, 4, 29, 8);
}

}  // extern "C"
