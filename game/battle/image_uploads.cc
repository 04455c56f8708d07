// Images the battle puts into video memory: the party's portraits from a block of TIMs, at the
// places the glyph sheet's cells give; and the battle's image list read again when a sprite
// command asks for it.
#include "battle/battle.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace battle;

constexpr u32 kPortraitBytes = 1120;
constexpr u32 kFixedPartyPortrait = 11;  // the second and third members of a fixed party
constexpr s32 kPortraitStep = 6;         // each slot's portrait moves right by this
constexpr s32 kImageListFile = 1;

u32 portrait_of(u32 block, u32 member, u8 character) {
  const bool fixed = member != 0 && at<u8>(kUsesFixedParty) != 0;
  return block + kPortraitBytes * (fixed ? kFixedPartyPortrait : character);
}

// The cell's texture values: count, colour mode, palette x and y, texture x and y.
struct CellPlace {
  s32 count, mode, clut_x, clut_y, x, y;
};

}  // namespace

extern "C" {

// An empty slot gets no portrait, and the next member's still moves by its own slot number.
void battle_upload_party_portraits(u32 block, s32 first_cell) {
  for (u32 m = 0; m < kPartySlotCount; ++m) {
    qel_loop_poll();
    const u8 character = at<u8>(kPartyCharacterIds + m);
    if (character == kEmptySlot) continue;
    OpenTIM(portrait_of(block, m, character));
    TimImage image = {};
    if (ReadTIM(address_of(&image)) == 0) continue;  // no TIM there: nothing to place
    CellPlace c = {};
    sprite_sheet_get_texture(at<u32>(kGlyphTable), static_cast<u32>(first_cell) + m,
                             address_of(&c.count), address_of(&c.mode), address_of(&c.clut_x),
                             address_of(&c.clut_y), address_of(&c.x), address_of(&c.y));
    // A TIM without a palette has no palette rectangle to move.
    if (image.crect != 0) {
      RECT& palette = folded<RECT>(image.crect);
      palette.x = static_cast<s16>(c.clut_x);
      palette.y = static_cast<s16>(c.clut_y);
    }
    RECT& pixels = folded<RECT>(image.prect);
    pixels.x = static_cast<s16>(c.x + kPortraitStep * static_cast<s32>(m));
    pixels.y = static_cast<s16>(c.y);
    if (image.crect != 0) LoadImage(image.crect, image.caddr);
    LoadImage(image.prect, image.paddr);
    _sync();
  }
}

// A request made while the upload runs is absorbed by it: the flag clears only at its end.
void battle_upload_requested_images() {
  if (at<u8>(kImageUploadRequested) == 0) return;
  const u32 block = read_battle_directory_file(kImageListFile);
  model_load_image_list(block, 0, 0, 0, 0, 0, 0);
  battle_run_frame();
  heap_free(block);
  at<u8>(kImageUploadRequested) = 0;
}

}  // extern "C"
