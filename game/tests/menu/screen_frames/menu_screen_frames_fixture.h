// The host side of the screen frames suite: the widget suite's world with its compositing (the
// real GPU device, the heap, MenuState with its blocks) and, as the menu mode leaves them, the
// two draw buffers, the shared blocks, a faded-in screen and an effect bank; a sheet of the
// widgets' cells, the status panels' label cells, the portraits 334 to 344
// and the name entry's marks; the member change program's tables (bit masks, the status panels'
// layout and label images, the name image and marker places); the members' values in the game
// data; the status panel's offsets; the pad queue, the frame doubles' log and the quads read
// back by the cells they show.
#pragma once

#include <algorithm>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_screen_frames_entries.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/menu/frame/menu_frame_entries.h"
#include "tests/menu/widgets/menu_widgets_compositing.h"
#include "tests/shared/host/call_log.h"

namespace menu_screen_frames_test {

using menu_widgets_test::Cell;
using menu_widgets_test::CompositingTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
namespace mp = menu_widgets_test::mp;
namespace sp = menu_widgets_test::sp;

// The member change program's tables.
constexpr u32 kBitMasks = game_globals::member_change_bit_masks,
              kLayoutImages = game_globals::member_change_status_panel_layout_images;
constexpr u32 kMemberPanelX = game_globals::member_change_member_panel_x_table,
              kPartyPanelX = game_globals::member_change_party_panel_x_table;
constexpr u32 kMemberPanelY = game_globals::member_change_member_panel_y_table,
              kPartyPanelY = game_globals::member_change_party_panel_y_table;
constexpr u32 kNameImageX = game_globals::member_change_name_image_vram_x_table,
              kNameImageY = game_globals::member_change_name_image_vram_y_table;
constexpr u32 kRowMarkerX = game_globals::member_change_row_marker_x_table,
              kRowMarkerY = game_globals::member_change_row_marker_y_table;
constexpr u32 kCommandLabelIds = game_globals::member_change_command_label_ids;
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 620,
              kCharacterBytes = 164;
constexpr u32 kNoImage = 0xFFFF;

// A character record's values.
namespace ch {
constexpr u32 kHp = 76, kMaxHp = 78, kEp = 80, kMaxEp = 82, kLevel = 98;
}

// Cells beyond the widgets': three label images, the portraits, the name entry's marks.
constexpr u32 kLabelCells[3] = {270, 271, 272};
constexpr u32 kPortraits = 334;
inline std::vector<Cell> screen_cells() {
  std::vector<Cell> cells = menu_widgets_test::widget_cells();
  for (u32 k = 0; k < 3; ++k)
    cells.push_back({kLabelCells[k], 16, 8, 0, 0, static_cast<u8>(9 + k)});
  for (u32 m = 0; m < 11; ++m) {
    cells.push_back({kPortraits + m, 16, 16, 0, 0, static_cast<u8>(1 + m)});
  }
  cells.push_back({240, 8, 16, 0, 0, 6});
  cells.push_back({249, 16, 8, 0, 0, 7});
  cells.push_back({252, 8, 8, 0, 0, 8});
  cells.push_back({331, 16, 16, 0, 0, 3});
  return cells;
}

// The layouts: the member list's rows 32 apart inside the window at x 120, the party's rows 56
// apart at the left. Entries 0 to 8 the label images (only 0, 2 and 4 have one), 9 the portrait,
// 10 the level, 12 to 15 HP, maximum HP, EP and maximum EP, 16 the name.
struct LayoutPoint {
  s32 x, y;
};
inline std::vector<LayoutPoint> member_layout() {
  std::vector<LayoutPoint> p(17, {0, 0});
  p[0] = {262, 16}, p[2] = {262, 28}, p[4] = {282, 28};
  p[9] = {128, 14}, p[10] = {226, 16}, p[12] = {148, 30}, p[13] = {180, 30};
  p[14] = {216, 30}, p[15] = {240, 30}, p[16] = {148, 14};
  return p;
}
inline std::vector<LayoutPoint> party_layout() {
  std::vector<LayoutPoint> p(17, {0, 0});
  p[0] = {90, 44}, p[2] = {90, 56}, p[4] = {100, 20};
  p[9] = {8, 20}, p[10] = {8, 44}, p[12] = {8, 58}, p[13] = {40, 58};
  p[14] = {72, 44}, p[15] = {96, 44}, p[16] = {28, 20};
  return p;
}

class ScreenFramesTest : public CompositingTest {
 protected:
  void SetUp() override {
    CompositingTest::SetUp();
    cells = screen_cells();
    make_sheet(cells);
    upload_sheet();
    for (const u32 shared : {0u, 3u, 4u}) call(menu_widgets_test::kAllocOrFree, {shared, 1});
    images = word(state + ms::kScreenImages);
    call(menu_frame_test::kSetUpDisplay);
    call(menu_widgets_test::kClearOt);
    // The background rectangle every screen's set-up writes.
    for (const auto& [offset, v] : {std::pair{0u, 704u}, {2u, 256u}, {4u, 320u}, {6u, 224u}}) {
      set_half(images + 4480 + offset, static_cast<u16>(v));
    }
    const u32 h = word(state + ms::kHighlight);
    for (u32 b = 0; b < 2; ++b) {
      for (u32 c = 0; c < 3; ++c) set_byte(h + 152 + 24 * b + 4 + c, 0);
    }
    const u32 bank = zeroed(32);
    set_half(bank + 20, kBank);
    set(state + kEffectBank, bank);
    set(kNoDebugWord, 0xFFFFFFFF);
    set(kDiscModePointer, kNoDebugWord);
    set_byte(state + kScreenActive, 1);
    set(menu_frame_test::kPadScript, 0);
    set(menu_frame_test::kFrameYields, 0);
    set(menu_frame_test::kFrameLimit, 0);
    set(menu_frame_test::kLog, 0);
    // The move packet's tag and copy command, as the boot executable's data has them.
    set(kMovePacket, 0x04FFFFFF);
    set(kMovePacket + 4, 0x80000000);
    for (u32 k = 0; k < 16; ++k) set_half(kBitMasks + 2 * k, static_cast<u16>(1u << k));
    const u32 label_images[9] = {kLabelCells[0], kNoImage, kLabelCells[1], kNoImage, kLabelCells[2],
                                 kNoImage,       kNoImage, kNoImage,       kNoImage};
    for (u32 k = 0; k < 9; ++k) set(kLayoutImages + 4 * k, label_images[k]);
    write_layout(kMemberPanelX, kMemberPanelY, member_layout());
    write_layout(kPartyPanelX, kPartyPanelY, party_layout());
    // Name image n at (384, 120 + 13 n) of the names' page.
    for (u32 n = 0; n < 6; ++n) {
      set(kNameImageX + 4 * n, 0);
      set(kNameImageY + 4 * n, 120 + 13 * n);
    }
  }

 public:
  void write_layout(u32 xs, u32 ys, const std::vector<LayoutPoint>& points) {
    for (u32 k = 0; k < points.size(); ++k) {
      set(xs + 4 * k, u(points[k].x));
      set(ys + 4 * k, u(points[k].y));
    }
  }
  struct Values {
    u32 level, hp, max_hp, ep, max_ep;
  };
  void set_member(u32 m, const Values& v) {
    const u32 c = kCharacters + kCharacterBytes * m;
    set_byte(c + ch::kLevel, static_cast<u8>(v.level));
    set_half(c + ch::kHp, static_cast<u16>(v.hp));
    set_half(c + ch::kMaxHp, static_cast<u16>(v.max_hp));
    set_half(c + ch::kEp, static_cast<u16>(v.ep));
    set_half(c + ch::kMaxEp, static_cast<u16>(v.max_ep));
  }

  // A quad's screen corner i and texture corner i.
  s32 qx(u32 quad, u32 i) const { return shalf(quad + 8 + 8 * i); }
  s32 qy(u32 quad, u32 i) const { return shalf(quad + 10 + 8 * i); }
  u32 qu(u32 quad, u32 i) const { return byte(quad + 12 + 8 * i); }
  u32 qv(u32 quad, u32 i) const { return byte(quad + 13 + 8 * i); }
  // The cell a quad shows: the sheet block its texture's top-left corner lies in.
  u32 cell_of(u32 quad) const {
    const u32 u0 = qu(quad, 0), v0 = qv(quad, 0);
    for (u32 b = 0; b < cells.size(); ++b) {
      if (block_u(b) == u0 && block_v(b) == v0) return cells[b].number;
    }
    return 0xFFFFFFFF;
  }
  // What a quad shows, by its cell and its top-left corner.
  struct Shown {
    u32 cell;
    s32 x, y;
    bool operator==(const Shown&) const = default;
  };
  Shown shown(u32 quad) const { return {cell_of(quad), qx(quad, 0), qy(quad, 0)}; }
  std::vector<Shown> shown_group(u32 pairs, u32 count, u32 copy) const {
    std::vector<Shown> out;
    for (u32 k = 0; k < count; ++k) out.push_back(shown(pairs + 80 * k + 40 * copy));
    return out;
  }

  // The pad: states queued as vertical blanks queue them.
  void queue(u16 pressed, u16 repeated = 0) {
    call(menu_frame_test::kQueuePad, {pressed, repeated});
  }
  std::vector<call_log::Call> logged(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  u32 input_code() const { return byte(state + kInputCode); }
  // The first row of the half of video memory the last frame drew and showed.
  u32 picture_row() const { return buffer_index() == 1 ? 0 : 224; }

  static constexpr u32 kEffectBank = 740, kInputCode = 805, kScreenActive = 807;
  static constexpr u32 kBank = 7;
  static constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer,
                       kNoDebugWord = 0x80048930;
  static constexpr u32 kMovePacket = game_globals::gpu_move_packet;
  call_log::Log log{menu_frame_test::kLog, menu_frame_test::kLogWords,
                    menu_frame_test::kLogCapacity};
  std::vector<Cell> cells;
  u32 images = 0;
};

inline std::ostream& operator<<(std::ostream& o, const ScreenFramesTest::Shown& s) {
  return o << "{cell " << s.cell << " at " << s.x << ", " << s.y << "}";
}

}  // namespace menu_screen_frames_test
