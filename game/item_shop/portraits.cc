// A frame of the shops' portrait reveal: the present characters among the first n, each its
// portrait cell at the next slot's x place, at most nine of them (the slot table's length). Apart
// from labels.cc because the item shop suite doubles the reveal, which spends frames, and lays
// the portraits out at once.
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"

namespace {

constexpr u32 kPortraitCell = 334;
constexpr s32 kPortraitY = 166;

}  // namespace

namespace menu::screens {

void lay_out_portraits(s32 n, u32 x_table) {
  ShopDetails& d = shop_details();
  const MenuState& st = state();
  u32 count = 0, slot = 0;
  for (s32 c = 0; c < n; c++) {
    if (st.member_available[c] != 0 && slot < kPortraitSlots) {
      count += draw_sheet_cell(kPortraitCell + static_cast<u32>(c),
                               address_of(d.portrait_quads[slot]), kPortraitSlots - slot,
                               table_entry(x_table, static_cast<s32>(slot)), kPortraitY);
      slot++;
    }
    qel_loop_poll();
  }
  d.portrait_count = static_cast<u8>(count < kPortraitSlots ? count : kPortraitSlots);
  d.portrait_buffer = layout_copy();
}

}  // namespace menu::screens
