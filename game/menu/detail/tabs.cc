// The gear page's two tabs: built from the sheet side by side into the page's tab pairs, their
// corners taken back from the built quads so that the projected tab covers the cell exactly,
// the tab not on view ghosted.
#include "member_change/member_change.h"
#include "menu/detail/detail.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace menu;
using namespace menu::detail;

constexpr u32 kTabs = 2;
constexpr s32 kFirstTabX = 120, kTabStep = 32, kTabY = 90;
constexpr u16 kSemiTransparencyLow = 0x20;
constexpr u8 kGhostGrey = 32;

}  // namespace

extern "C" {

void menu_detail_layout_tabs(s32 show, s32 active) {
  MenuState& s = state();
  MenuDetailPage& p = folded<MenuDetailPage>(s.page_block);
  p.tab_count = 0;
  if (show == 0) return;
  const u8 c = layout_copy();
  for (u32 t = 0; t < kTabs; t++) {
    // A cell of more parts than the tabs have pairs left is not drawn (the sheet is disc data).
    draw_sheet_cell(folded<u32>(kTabImages + 4 * t) & 0xFFFF, address_of(p.tab_quads[t]), kTabs - t,
                    kFirstTabX + kTabStep * static_cast<s32>(t), kTabY);
    const POLY_FT4& q = p.tab_quads[t][c];
    member_change_set_rect_verts(address_of(p.tab_verts[t]), q.x0, q.y0, q.x1 - q.x0, q.y3 - q.y0);
    qel_loop_poll();
  }
  const u32 ghost = address_of(&p.tab_quads[active == 0 ? 1 : 0][c]);
  member_change_quad_set_semi_transparent(ghost);
  POLY_FT4& q = folded<POLY_FT4>(ghost);
  q.tpage |= kSemiTransparencyLow;
  q.r0 = q.g0 = q.b0 = kGhostGrey;
  p.tab_buffer = c;
  p.tab_count = kTabs;
}

}  // extern "C"
