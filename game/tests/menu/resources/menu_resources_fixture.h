// The host side of the menu resources suite: the frame suite's set-up (the real GPU device, the
// heap, MenuState with its flag, highlight, marker, card state, screen image and sprite list
// blocks, the two draw buffers, the frame's doubles) and beyond it the kit's menu set in place as
// the menu's opener leaves it: the state image at `game_data`, the main menu program in its
// reserved area, the resource file in a heap block, the archive, the save title file and the
// effect bank as the disc's files the CD doubles serve, the party in the flag block; and the
// heap's layout, the CD doubles' log and video memory to read.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "field/global_addresses.h"
#include "menu/global_addresses.h"
#include "menu_resources_entries.h"
#include "mode/global_addresses.h"
#include "qel_testkit/menu/menu_set.h"
#include "system/global_addresses.h"
#include "tests/menu/frame/menu_frame_fixture.h"

namespace menu_resources_test {

using menu_frame_test::MenuFrameTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::menu;
namespace ms = menu_widgets_test::ms;

constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kResourceFile = game_globals::menu_state_resource_file;
constexpr u32 kDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kSoundEffectBank = game_globals::field_sound_effect_bank;
constexpr u32 kScreenParameter = game_globals::menu_state_screen_parameter,
              kSavedCursor = game_globals::menu_state_saved_cursor;
constexpr u32 kFirstBlock = game_globals::heap_first_block;

// MenuState and flag block offsets of these routines.
namespace st {
constexpr u32 kEffectBank = 740, kFieldMenuBlock = 832, kFieldMenu2Block = 836;
constexpr u32 kFieldBlocks = 924, kItemLabels = 1068, kArtsLabels = 1072, kEquipLabels = 1076;
constexpr u32 kDeathblow = 1080, kMemberMarks = 1088, kScreenRunning = 807, kTopCursor = 822;
constexpr u32 kPartyCount = 811, kGearCount = 827, kMovers = 0;
}  // namespace st
namespace fl {
constexpr u32 kBlocksShown = 0, kGoldShown = 5, kPlayTimeShown = 6, kCommandLabelsShown = 12;
constexpr u32 kRowLabelsShown = 20, kPanelShown = 32, kPartySlots = 48, kMarksShown = 83;
constexpr u32 kSlotHasGear = 96, kMarksAllocated = 103;
}  // namespace fl
// The card state's save header and names.
namespace card {
constexpr u32 kIconTim = 2944, kSaveHeader = 19348, kSaveName = 20430, kOtherSaveName = 20508;
}

class MenuResourcesTest : public MenuFrameTest {
 protected:
  void SetUp() override {
    MenuFrameTest::SetUp();
    call(menu_widgets_test::kAllocOrFree, {5, 1});
    // The screen program's area, reserved from the heap's top as the menu mode reserves it.
    program_area = call(kReserveTop, {0x37000});
    ASSERT_LE(program_area, kit::kScreenProgramAddress);
    ASSERT_GE(program_area + 0x37000, kit::kScreenProgramAddress + kit::kScreenProgramBytes);
    // The bank a field left in use: the frame fixture's.
    bank_in_use = word(state + st::kEffectBank);
    set(kSoundEffectBank, bank_in_use);
  }

 public:
  // The set in place; the party's slots and gear bytes in the flag block as the main menu fills
  // them.
  void start(const kit::Options& options = {}) {
    set_ = kit::make_menu_set(options);
    put(kGameData, set_.game_data);
    const kit::Bytes& program = set_.screen_programs[0];
    set_bytes(kit::kScreenProgramAddress, program);
    for (u32 s = 0; s < 3; ++s) {
      const u8 c = options.party[s];
      set_flag(fl::kPartySlots + s, c);
      set_flag(fl::kSlotHasGear + s, c != 255 && set_.game_data.characters[c].gearId != 255);
    }
    set(kDiscFiles, 0);
    stage(16, kit::kArchiveFile, set_.archive);
    stage(17, kit::kSaveTitleFile, set_.save_titles);
    stage(18, kit::kEffectBankFile, set_.effect_bank);
    resource_file = copy_block(set_.resource_file);
    set(kResourceFile, resource_file);
  }
  const kit::MenuSet& menu_set() const { return set_; }

  u32 copy_block(const kit::Bytes& bytes) {
    const u32 block = call(menu_widgets_test::kHeapAlloc, {static_cast<u32>(bytes.size())});
    set_bytes(block, bytes);
    return block;
  }
  void stage(u32 directory, u32 file, const kit::Bytes& bytes) {
    const u32 n = word(kDiscFiles);
    ASSERT_LT(n, kDiscFileCapacity);
    const u32 e = kDiscFiles + 4 + 16 * n;
    set(e, directory);
    set(e + 4, file);
    set(e + 8, copy_block(bytes));
    set(e + 12, static_cast<u32>(bytes.size()));
    set(kDiscFiles, n + 1);
  }

  // The blocks in use along the heap's chain with their tags, and where the chain ends: the
  // layout a pair of calls must leave as it found (free blocks join up only at the next
  // allocation).
  std::vector<std::pair<u32, u32>> heap_layout() const {
    std::vector<std::pair<u32, u32>> out;
    for (u32 block = word(kFirstBlock), n = 0; n < 10000; block = word(block - 8), n++) {
      const u32 tag = (word(block - 4) >> 21) & 0xF;
      if (tag != 0) out.push_back({block, tag});
      if (tag == 1) break;
    }
    return out;
  }

  bool equal_bytes(u32 address, const kit::Bytes& bytes) const {
    return std::memcmp(memory + address, bytes.data(), bytes.size()) == 0;
  }
  std::vector<u16> vram(u32 x, u32 y, u32 w, u32 h) const {
    std::vector<u16> out;
    for (u32 r = 0; r < h; ++r) {
      for (u32 c = 0; c < w; ++c) out.push_back(pixel(x + c, y + r));
    }
    return out;
  }
  static std::vector<u16> halves(const kit::Bytes& bytes) {
    std::vector<u16> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), 2 * out.size());
    return out;
  }

  // The CD and bank doubles' calls, and the polls of the last call.
  std::vector<call_log::Call> disc_calls() const {
    return logged({kTagSelect, kTagFileSize, kTagRead, kTagSyncReads});
  }
  u32 polls() const { return word(menu_widgets_test::kPollCount); }
  u32 table_directory() const { return word(state + ms::kTableDirectory); }
  u32 td(u32 offset) const { return word(table_directory() + offset); }

  // The kit sheet's cell a quad shows, from its texture's top-left corner and page.
  u32 kit_cell_of(u32 quad) const {
    const u32 u0 = byte(quad + 12), v0 = byte(quad + 13);
    const u32 page_x = (half(quad + 22) & 0xF) * 64u;
    for (const kit::SheetCell& c : kit::sheet_cells()) {
      if (c.mode == 0 && c.u == u0 && c.v == v0 && static_cast<u32>(c.page_x) == page_x) {
        return c.number;
      }
    }
    return 0xFFFFFFFF;
  }

  kit::MenuSet set_;
  u32 program_area = 0, resource_file = 0, bank_in_use = 0;
};

}  // namespace menu_resources_test
