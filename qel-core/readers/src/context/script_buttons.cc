// The pad bits that field maps' scripts read beyond the usual ones, by map number.
#include <algorithm>
#include <array>

#include "qel_core/readers/context.h"

namespace qel_core::context {

namespace {

// One row: the map number is the search key, and buttons is the mask returned for it.
struct MapButtons {
  std::uint16_t map;
  std::uint16_t buttons;
};

// Sorted by map number, for the binary search.
constexpr std::array<MapButtons, 84> kScriptButtons{{
    {0, 0x004C},   {4, 0x00E0},   {14, 0x0020},  {15, 0xF080},  {94, 0x0020},  {95, 0x0040},
    {98, 0x0020},  {100, 0x0040}, {118, 0x0020}, {123, 0x0020}, {125, 0x0022}, {129, 0x0020},
    {130, 0xF040}, {131, 0xF070}, {132, 0xF070}, {133, 0xF070}, {135, 0xF070}, {144, 0xF070},
    {147, 0xF040}, {153, 0xF070}, {154, 0xF070}, {194, 0x0020}, {197, 0xF000}, {198, 0x0020},
    {228, 0xA000}, {293, 0x0020}, {296, 0x0020}, {305, 0x5040}, {306, 0x5040}, {307, 0x5040},
    {312, 0xF080}, {318, 0xF080}, {319, 0x0020}, {321, 0xF1DC}, {326, 0x0020}, {336, 0x0040},
    {406, 0xB080}, {423, 0x0020}, {424, 0x0020}, {426, 0x0020}, {428, 0x0020}, {430, 0x0020},
    {431, 0x0020}, {432, 0xF0F0}, {435, 0x0020}, {436, 0x0020}, {444, 0x0020}, {445, 0x0020},
    {447, 0x0020}, {448, 0x0020}, {449, 0x0020}, {450, 0x0020}, {475, 0xF040}, {476, 0xF040},
    {477, 0xF040}, {478, 0xF040}, {479, 0xF040}, {480, 0xF040}, {481, 0xF040}, {482, 0xF040},
    {483, 0x0020}, {484, 0xF040}, {485, 0xF040}, {486, 0xF040}, {487, 0xF040}, {488, 0xF0FF},
    {490, 0x0020}, {491, 0xF040}, {492, 0xF040}, {516, 0x0010}, {565, 0xF060}, {596, 0x0010},
    {603, 0x0010}, {628, 0x0010}, {641, 0x0010}, {642, 0x0010}, {685, 0x0020}, {695, 0x0020},
    {699, 0xF0F0}, {709, 0x0010}, {717, 0x0010}, {720, 0xF060}, {722, 0x5000}, {723, 0xF0FF},
}};

// The binary search gives wrong answers on unsorted rows, so a row added out of order stops the
// build. Equal neighbours still pass this check, and the search would then find the first of them.
static_assert(std::ranges::is_sorted(kScriptButtons, {}, &MapButtons::map));

}  // namespace

// Gives 0 for a map without a row. The argument keeps its full 32 bits in the comparison, so 65540
// is not taken for map 4.
std::uint16_t script_buttons(std::uint32_t map) {
  const auto* found = std::ranges::lower_bound(kScriptButtons, map, {}, &MapButtons::map);
  // The search yields the first row not below the map, which need not be the map itself: 5 lands
  // on the row of 14 and gives 0. For 724 it yields the end, which must be ruled out before the
  // row is read.
  if (found == kScriptButtons.end() || found->map != map) return 0;
  return found->buttons;
}

}  // namespace qel_core::context
