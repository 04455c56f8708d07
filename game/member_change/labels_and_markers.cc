// The screens' label images (quads, pairs of texts rendered into one image, the list and row
// layers' drawing), two character names rendered into one image, the row marker, and the menu
// sound that plays whatever the sound switch says.
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/global_addresses.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;

// Tables of the member change screen's program (disc data).
constexpr u32 kRowMarkerXTable = game_globals::member_change_row_marker_x_table;
constexpr u32 kRowMarkerYTable = game_globals::member_change_row_marker_y_table;

constexpr u32 kListLabels = 8, kRowLabels = 6;
constexpr s32 kPartyRows = 3;  // marker rows of kind 0; the other kind's rows follow them
constexpr s16 kNameImageUnits = 40;
constexpr s16 kNameImageX = 384;
constexpr s32 kNameRenderWidth = 36;
constexpr u32 kNameImageBytes = 2 * kNameImageUnits * kTextLineHeight;
constexpr u32 kNameBytes = 20;

void project(MenuLabel& l) {
  s32 interpolation = 0;
  u32 flag = 0;
  const u32 v = address_of(l.verts), q = address_of(&l.quads[l.buffer]);
  RotTransPers4(v, v + 8, v + 16, v + 24, q + 8, q + 16, q + 24, q + 32, address_of(&interpolation),
                address_of(&flag));
}

void add_label(const MenuLabel& l) {
  AddPrim(ot_entry(kWidgetDepth), address_of(&l.quads[l.buffer]));
}

u32 name_text(u32 index) { return mode::kGameData + kNameBytes * index; }

}  // namespace

extern "C" {

void member_change_label_init_quads(u32 label, s32 slot, s32 base, s32 style) {
  menu_label_init_quads(label, slot, base, style);
}

// Slots 0 and 1 share the image at (320, 0), slots 2 and 3 the one at (352, 0).
void member_change_label_render_pairs(u32 labels, u32 ids) {
  menu_label_render_pairs(labels, ids, 0, 4);
}

void member_change_draw_list_labels() {
  const MenuState& s = state();
  const MenuFlagBlock& f = flags();
  for (u32 k = 0; k < kListLabels; k++) {
    if (f.command_labels_shown[k] != 0) add_label(s.command_labels[k]);
    qel_loop_poll();
  }
}

void member_change_draw_row_labels() {
  MenuState& s = state();
  const MenuFlagBlock& f = flags();
  for (u32 k = 0; k < kRowLabels; k++) {
    MenuLabel& l = s.row_labels[k];
    if (f.row_labels_shown[k] != 0) {
      if (l.projected != 0) project(l);
      add_label(l);
    }
    qel_loop_poll();
  }
}

// The pair of names that holds `name`: the even one in plane 0, the odd one in plane 1.
void member_change_name_image_render(s32 name, s32 image) {
  const u32 first = static_cast<u32>(name) & 0xFE;
  const u32 work = heap_alloc(kNameImageBytes, heap::kFirstFit);
  libc_memset(work, kNameImageBytes);
  window_render_text_line(name_text(first), work, kNameRenderWidth, 0);
  window_render_text_line(name_text(first + 1), work, kNameRenderWidth, 1);
  const u32 place = 4 * static_cast<u32>(image / 2);
  RECT rect = {static_cast<s16>(folded<s16>(screens::kMemberNameImageXTable + place) + kNameImageX),
               static_cast<s16>(folded<s32>(screens::kMemberNameImageYTable + place)),
               kNameImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), work);
  _sync();
  heap_free(work);
}

// Marker 0 has the first pair of the markers block; every other number the second.
void member_change_marker_place(s32 kind, s32 index, s32 marker) {
  MenuState& s = state();
  MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
  const u32 row = static_cast<u32>(kind == 0 ? index : index + kPartyRows);
  const s32 x = folded<s32>(kRowMarkerXTable + 4 * row);
  const s32 y = folded<s32>(kRowMarkerYTable + 4 * row);
  draw_sheet_cell(kCellPointer, address_of(m.marker_quads[marker == 0 ? 0 : 1]), 1, x, y,
                  kHalfSize);
  m.marker_shown[marker] = 1;
  m.marker_buffer[marker] = layout_copy();
  flags().markers_shown = 1;
}

void member_change_play_sound(s32 effect) {
  const u32 bank = folded<u16>(state().effect_bank + kEffectBankNumber);
  sound_play_effect_on_last_channels(
      static_cast<s32>(bank << 16 | (static_cast<u32>(effect) & 0xFFFF)));
}

}  // extern "C"
