// The field dialogue test module's doubles of the field routines not built yet, doing what the
// field says of them: the music stream or pending disc reads, and a TIM's upload with its
// palette. And the console calls the module's libraries reach that it does not carry.
#include "dialogue/field_dialogue.h"
#include "field/view/audio.h"
#include "field_dialogue_ids.h"
#include "system/cd.h"
#include "system/gpu.h"

extern "C" {

s32 field_music_is_stream_or_disc_busy() {
  if (at<s32>(field_audio::kStreamRunning) != 0) return -1;
  return cd_sync_reads(1);
}

// The pixels at (x, y); the palette, when the image has one and clut_y is not -1, at
// (clut_x, clut_y) with its size replaced by the given one where that is non-zero.
void field_load_tim_at(u32 image, s32 x, s32 y, s32 clut_x, s32 clut_y, s32 clut_w, s32 clut_h) {
  TimImage tim = {};
  OpenTIM(image);
  if (ReadTIM(reinterpret_cast<u32>(&tim)) == 0) return;
  RECT pixels = folded<RECT>(tim.prect);
  pixels.x = static_cast<s16>(x);
  pixels.y = static_cast<s16>(y);
  LoadImage(reinterpret_cast<u32>(&pixels), tim.paddr);
  if (tim.crect == 0 || clut_y == -1) return;
  RECT palette = folded<RECT>(tim.crect);
  palette.x = static_cast<s16>(clut_x);
  palette.y = static_cast<s16>(clut_y);
  if (clut_w != 0) palette.w = static_cast<s16>(clut_w);
  if (clut_h != 0) palette.h = static_cast<s16>(clut_h);
  LoadImage(reinterpret_cast<u32>(&palette), tim.caddr);
}

// The disc: file n of the selected directory is the host's staged file n, read at once by a
// list read, which leaves `kPendingReads` reads pending until the host clears it.
void cd_select_directory(u32 group, u32 sub) {
  at<u32>(field_dialogue_test::kSelectedDirectory) = group << 8 | sub;
}
s32 cd_get_aligned_file_size(s32 file) {
  return static_cast<s32>((at<u32>(field_dialogue_test::kDiscFiles + 8 * (file & 0xFF) + 4) + 3) &
                          ~3u);
}
s32 cd_sync_reads(s32) { return at<s32>(field_dialogue_test::kPendingReads); }
void cd_read_file_list(u32 list, s32) {
  for (u32 r = list; folded<FileRequest>(r).file != 0; r += sizeof(FileRequest)) {
    const FileRequest& q = folded<FileRequest>(r);
    const u32 entry = field_dialogue_test::kDiscFiles + 8 * (q.file & 0xFF);
    for (u32 i = 0; i < at<u32>(entry + 4); i++)
      folded<u8>(q.destination + i) = folded<u8>(at<u32>(entry) + i);
    at<s32>(field_dialogue_test::kPendingReads) += 1;
    at<u32>(field_dialogue_test::kReadLog +
            4 * (at<u32>(field_dialogue_test::kReadLog - 4)++ & 15)) = q.file;
  }
}
void qel_spu_transfer_done() {}
void console_set_external_block(u32) {}
void console_output_char(s32) {}
u32 sound_sync_transfer(u32) { return 0; }
void boot_sequence() {}

}  // extern "C"

namespace {

using namespace field_dialogue;

constexpr u32 kFullWindow = 0x80000FF0;  // RECT {0, 0, 255, 255}, where the fixture keeps it

void set_mode(DR_MODE& mode, s32 rate, s32 x, s32 y, u32 tw) {
  SetDrawMode(address_of(&mode), 0, 0, GetTPage(0, rate, x, y), tw);
}

void set_sprite(SPRT& s, u8 r, s32 clut_x, s32 clut_y, s16 w, s16 h) {
  SetSprt(address_of(&s));
  s.r0 = s.g0 = s.b0 = r;
  s.clut = GetClut(clut_x, clut_y);
  s.u0 = 128;
  s.v0 = 192;
  s.w = w;
  s.h = h;
  s.x0 = s.y0 = 0;
}

const RECT& texture_rect(u32 k) { return at<RECT>(texture_window(k)); }

// One window's free state and the primitives' fixed parts, as field map loading sets them.
void set_up_window(u32 k) {
  DialogueWindow& d = dialogue_window(k);
  d.cleared = d.busy = d.prompt.status = d.choice.status = -1;
  at<u32>(window_address(k) + 1046) = 0x00FF00FF;
  at<u32>(window_address(k) + 1040) = 0x0000FFFF;
  for (u32 b = 0; b < 2; b++) {
    set_mode(d.frame.back_modes[b], 2, 640, 496, 0);
    set_mode(d.prompt.modes[b], 0, 664, 448, texture_window(13));
    set_mode(d.choice.modes[b], 0, 648, 448, texture_window(8));
    SetDrawMode(address_of(&d.icon_modes[b]), 0, 0, GetTPage(1, 0, 704, 256), kFullWindow);
    SetDrawMode(address_of(&d.modes[b]), 0, 0, GetTPage(0, 0, 768, 256), kFullWindow);
  }
  TILE& back = d.frame.back[0];
  SetTile(address_of(&back));
  back.r0 = at<u8>(window::kColor);
  back.g0 = at<u8>(window::kColor + 1);
  back.b0 = at<u8>(window::kColor + 2);
  SetSemiTrans(address_of(&back), 1);
  d.frame.back[1] = back;
  set_sprite(d.prompt.sprite[0], 128, 256, 246, 12, 8);
  d.prompt.sprite[1] = d.prompt.sprite[0];
  set_sprite(d.choice.cursor[0], 128, 256, 246, 8, 12);
  d.choice.cursor[1] = d.choice.cursor[0];
  d.prompt_delay = 2;
  for (u32 p = 0; p < DialogueFrame::kBorderPieces; p++) {
    for (u32 b = 0; b < 2; b++)
      set_mode(d.frame.border_modes[b][p], 2, 640, 496, texture_window(p));
    SPRT& s = d.frame.border[0][p];
    set_sprite(s, 128, 256, 244, texture_rect(p).w, texture_rect(p).h);
    SetSemiTrans(address_of(&s), 1);
    d.frame.border[1][p] = s;
  }
  POLY_FT4& q = d.icon[0];
  SetPolyFT4(address_of(&q));
  q.r0 = q.g0 = q.b0 = 128;
  q.clut = GetClut(0, 224);
  q.tpage = GetTPage(1, 0, 704, 256);
  d.icon[1] = q;
  message_slot(k) = -1;
}

}  // namespace

// Field map loading's part for the dialogue.
void field_dialogue_test_map_load() {
  at<RECT>(kFullWindow) = RECT{0, 0, 255, 255};
  field_dialogue_reset_portrait_slots();
  for (u32 k = 0; k < kWindowCount; k++) set_up_window(k);
  for (u32 b = 0; b < 2; b++) {
    for (u32 m = 0; m < kTextureWindowModeCount; m++) {
      const u32 mode = kTextureWindowModes + sizeof(DR_MODE) * (kTextureWindowModeCount * b + m);
      SetDrawMode(mode, 0, 0, GetTPage(0, 0, 896, 256), kFullWindow);
    }
  }
}
