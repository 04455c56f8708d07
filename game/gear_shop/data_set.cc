// The gear shop's data set: thirteen tables of the data archive (file 2 of the selected
// directory), each unpacked into a block of its own whose address goes to a slot of the table
// directory or the shop details, and freed again in the same order; and the gear screen block.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "menu/menu.h"
#include "menu/screens/gear_shop.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace menu;

constexpr s32 kArchiveFile = 2;
constexpr s32 kReadWhole = 128;
constexpr u32 kLoad = 0, kRelease = 16;

// An archive entry and the slot its block goes to: a byte offset in the table directory or,
// from kDetailsSlot on, in the shop details.
struct Table {
  u32 entry;
  u32 slot;
};
constexpr u32 kDetailsSlot = 0x10000;
constexpr Table kTables[] = {
    {16, 8},
    {18, 12},
    {17, 16},
    {19, 20},
    {42, 24},
    {50, kDetailsSlot + 17972},
    {51, kDetailsSlot + 17976},
    {47, kDetailsSlot + 17980},
    {48, kDetailsSlot + 17984},
    {49, kDetailsSlot + 17988},
    {44, kDetailsSlot + 17992},
    {45, kDetailsSlot + 17996},
    {46, kDetailsSlot + 18000},
};

u32& slot_of(const Table& t) {
  const MenuState& s = state();
  if (t.slot >= kDetailsSlot) return folded<u32>(s.shop_details + (t.slot - kDetailsSlot));
  return folded<u32>(s.table_directory + t.slot);
}

// The archive read whole, relocated, and freed again; the tables unpacked from it only when
// `unpack` is set.
void read_archive(bool unpack) {
  const s32 size = cd_get_aligned_file_size(kArchiveFile);
  const u32 archive = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  cd_read_file(kArchiveFile, archive, 0, kReadWhole);
  cd_sync_reads(0);
  text_relocate_offset_table(archive);
  if (unpack) {
    for (const Table& t : kTables) {
      slot_of(t) =
          text_unpack_lzss_alloc(folded<u32>(archive + 4 * (t.entry + 1)), heap::kFirstFit);
      qel_loop_poll();
    }
  }
  heap_free(archive);
}

}  // namespace

extern "C" {

void gear_shop_load_or_release_data_set(s32 mode) {
  const u32 request = static_cast<u32>(mode);
  if (request == kLoad) {
    read_archive(true);
  } else if (request < kRelease) {
    read_archive(false);
  } else if (request == kRelease) {
    for (const Table& t : kTables) heap_free(slot_of(t));
  }
}

void gear_shop_alloc_or_free_gear_screen(s32 allocate) {
  MenuState& s = state();
  if (allocate == 0) {
    heap_free(s.gear_screen);
    return;
  }
  s.gear_screen = alloc_zeroed(sizeof(menu::screens::GearScreen));
}

}  // extern "C"
