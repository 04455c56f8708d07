// The name being edited on the name entry screen: its text and codes, the commands that change
// them, the name's quad, and the confirmation that stores the name into its three targets.
#include "dialogue/dialogue.h"
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"

namespace menu::screens {
namespace {

constexpr u32 kStoredBytes = 18;
constexpr u8 kTrimmed = 0x4F;
constexpr s32 kNameImageV = 234;

GameData& game_data() { return at<GameData>(mode::kGameData); }

void decode(NameEdit& edit) {
  const s32 n = name_entry_count_codes(address_of(edit.codes));
  text_decode_codes(address_of(edit.codes), address_of(edit.text), n);
  edit.changed = 1;
}

void enter_letter(NameEdit& edit, NameEntryBlock& b, GridCursor at) {
  if (b.insertion_point >= b.max_letters) {
    name_entry_play_sound(kSoundRefused);
    edit.changed = 0;
    return;
  }
  u8& cell = folded<u8>(grid_code_address(at));
  if (cell == kCodeBlank || cell == kCodeBlankToTop) cell = kCodeEnteredBlank;
  edit.codes[b.insertion_point] = cell;
  b.insertion_point++;
  decode(edit);
  name_entry_play_sound(kSoundConfirm);
}

void delete_letter(NameEdit& edit, NameEntryBlock& b) {
  if (b.insertion_point > 0) b.insertion_point--;
  edit.codes[b.insertion_point] = kCodeBlank;
  decode(edit);
}

// A name whose first position is blank is not taken.
bool confirm(NameEdit& edit) {
  if (edit.codes[0] == kCodeBlank) return false;
  name_store(edit);
  return true;
}

// At most 18 bytes up to the text's end, less any trailing 0x4F, zero-padded to 20.
void store_into(const NameEdit& edit, u8 (&name)[kNameBytes]) {
  libc_memset(address_of(name), kNameBytes);
  u32 last = 0;
  for (u32 i = 0; i < kStoredBytes; i++) {
    const u8 c = edit.text[i];
    name[i] = c;
    if (c == 0) break;
    if (c != kTrimmed) last = i;
  }
  for (u32 i = last + 1; i < kNameBytes; i++) name[i] = 0;
}

}  // namespace

void name_edit_start(NameEdit& edit, u32 name) {
  libc_memset(address_of(&edit), sizeof(NameEdit));
  if (name < kNames)
    libc_memmove(address_of(edit.text), address_of(game_data().names[name]), kNameBytes);
  for (u32 k = 0; k + 1 < kCodes; k++) edit.codes[k] = kCodeUntyped;
  edit.codes[kCodes - 1] = kCodeEnd;
}

void name_build_quad() {
  NameEntryBlock& b = name_entry_block();
  const u32 copy = layout_copy();
  POLY_FT4& q = b.name_quads[copy];
  const s32 width = 8 * b.max_letters;
  q.u0 = q.u2 = 0;
  q.u1 = q.u3 = static_cast<u8>(width);
  q.v0 = q.v1 = static_cast<u8>(kNameImageV);
  q.v2 = q.v3 = static_cast<u8>(kNameImageV + kTextLineHeight);
  member_change_set_rect_verts(address_of(b.name_verts), q.x0 + 80, q.y0 + 182, width,
                               kTextLineHeight);
  b.name_buffer = static_cast<u8>(copy);
}

bool name_edit_command(NameEdit& edit, GridCursor at, u8 action) {
  NameEntryBlock& b = name_entry_block();
  switch (action) {
    case kActionCircle:
      if (folded<u8>(grid_code_address(at)) == kCodeEnd) return confirm(edit);
      enter_letter(edit, b, at);
      return false;
    case kActionCross:
      delete_letter(edit, b);
      return false;
    case kActionStart:
      return confirm(edit);
    case kActionR1:
      if (b.insertion_point < b.max_letters) b.insertion_point++;
      break;
    case kActionL1:
      if (b.insertion_point > 0) b.insertion_point--;
      break;
    default:
      break;
  }
  edit.changed = 0;
  return false;
}

void name_store(const NameEdit& edit) {
  GameData& g = game_data();
  const u8* targets = state().name_targets;
  for (u32 k = 0; k < kPartySlots; k++) {
    // A target past the names (disc data) is not written.
    if (targets[k] < kNames) store_into(edit, g.names[targets[k]]);
    qel_loop_poll();
  }
}

}  // namespace menu::screens
