// The host side of the menu screens suite: the widget suite's set-up (the real GPU device, the
// heap, MenuState with its flag, highlight and marker blocks, the synthetic sprite sheet and text
// renderer) with a name-entry block, a code table for the text decoder, the frame doubles'
// script, the doubles' call log, and the letter grid and name records at their places.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/global_addresses.h"
#include "field/global_addresses.h"
#include "menu/global_addresses.h"
#include "menu_screens_entries.h"
#include "mode/global_addresses.h"
#include "qel_testkit/menu/menu_set.h"
#include "system/global_addresses.h"
#include "tests/menu/widgets/menu_widgets_fixture.h"
#include "tests/shared/host/call_log.h"

namespace menu_screens_test {

using menu_widgets_test::MenuWidgetsTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
namespace kit = qel_testkit::menu;

constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kLockedOffset = 8984;  // GameData locked
constexpr u32 kGrid = game_globals::name_entry_grid_codes;
constexpr u32 kSystemResources = game_globals::text_system_resources;
constexpr u32 kResourcePointers = 0x8003F000, kCodePairs = 0x8003F100;
constexpr u32 kEdit = 0x80042400;  // a NameEdit: text[24], codes[10], changed
constexpr u32 kScreenParameter = game_globals::menu_state_screen_parameter,
              kDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kResourceFile = game_globals::menu_state_resource_file,
              kSoundEffectBank = game_globals::field_sound_effect_bank;
constexpr u32 kFirstBlock = game_globals::heap_first_block;

// MenuState and name-entry block offsets of these screens.
namespace st {
constexpr u32 kMemberAvailable = 780, kInputEvent = 805, kSoundsOn = 810;
constexpr u32 kNameEntryBlock = 7712, kNameTargets = 7720, kReservePanels = 7664;
}  // namespace st
namespace ne {
constexpr u32 kCellQuads = 400, kNameQuads = 3280, kBoxTopRight = 3360, kBoxLeftBottom = 3408;
constexpr u32 kNameVerts = 3520, kCellsBuffer = 3554, kNameBuffer = 3555, kBoxBuffer = 3556;
constexpr u32 kInsertionPoint = 3560, kMaxLetters = 3561;
}  // namespace ne

// The test's code table: code c is the one text byte c % 20 + 1, but the untyped code 28 is
// 0x4F, the blank codes 15 and 195 are 0x40, and codes 100 to 119 are two bytes (0x81, c).
inline std::vector<u8> decoded(u16 code) {
  if (code == 28) return {0x4F};
  if (code == 15 || code == 195) return {0x40};
  if (code >= 100 && code < 120) return {0x81, static_cast<u8>(code)};
  return {static_cast<u8>(code % 20 + 1)};
}

class MenuScreensTest : public MenuWidgetsTest {
 protected:
  void SetUp() override {
    MenuWidgetsTest::SetUp();
    set(kLog, 0);
    std::memset(memory + kScript, 0, 16);
    set(kDiscFiles, 0);
    set(kSystemResources, kResourcePointers);
    set(kResourcePointers + 108, kCodePairs);
    for (u32 c = 0; c < 256; ++c) {
      const std::vector<u8> d = decoded(static_cast<u16>(c));
      set_byte(kCodePairs + 2 * c, d.size() == 2 ? d[0] : 0);
      set_byte(kCodePairs + 2 * c + 1, d.back());
    }
  }

 public:
  void alloc_name_entry_block() {
    call(kAllocNameEntryBlock, {1});
    block = word(state + st::kNameEntryBlock);
  }

  // The frames' action codes, in turn.
  void script(const std::vector<u8>& actions, u32 open_frames = 0) {
    ASSERT_LE(actions.size(), kScriptCapacity);
    set(kScript, static_cast<u32>(actions.size()));
    set(kScript + 4, 0);
    set(kScript + 8, 0);
    set(kScript + 12, open_frames);
    for (u32 k = 0; k < actions.size(); ++k) set_byte(kScriptActions + k, actions[k]);
  }
  u32 frames() const { return word(kScript + 8); }
  u32 actions_taken() const { return word(kScript + 4); }

  // The doubles' calls.
  call_log::Log log() const { return {kLog, kLogWords, kLogCapacity}; }
  std::vector<call_log::Call> logged(std::initializer_list<u32> tags) const {
    return log().read(memory, tags);
  }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const call_log::Call& c : logged({kTagSound})) out.push_back(c.args[0]);
    return out;
  }
  void clear_log() { set(kLog, 0); }

  // The grid: code (column, row) at its place.
  static u32 grid_at(s32 column, s32 row) {
    return kGrid + static_cast<u32>(column / 6 * 54 + row * 6 + column % 6);
  }
  void set_grid(s32 column, s32 row, u8 code) { set_byte(grid_at(column, row), code); }
  u8 grid(s32 column, s32 row) const { return byte(grid_at(column, row)); }

  // The name edit record.
  u16 code(u32 k) const { return half(kEdit + 24 + 2 * k); }
  std::vector<u16> codes() const {
    std::vector<u16> out;
    for (u32 k = 0; k < 10; ++k) out.push_back(code(k));
    return out;
  }
  std::vector<u8> text() const {
    std::vector<u8> out;
    for (u32 i = 0; i < 24 && byte(kEdit + i) != 0; ++i) out.push_back(byte(kEdit + i));
    return out;
  }
  u8 changed() const { return byte(kEdit + 44); }
  static std::vector<u8> decoding(const std::vector<u16>& cs) {
    std::vector<u8> out;
    for (const u16 c : cs) {
      for (const u8 b : decoded(c)) out.push_back(b);
    }
    return out;
  }
  std::vector<u8> name(u32 n) const {
    return {memory + kGameData + 20 * n, memory + kGameData + 20 * n + 20};
  }
  void set_name(u32 n, const std::vector<u8>& bytes) {
    std::memset(memory + kGameData + 20 * n, 0, 20);
    std::memcpy(memory + kGameData + 20 * n, bytes.data(), std::min<std::size_t>(bytes.size(), 20));
  }

  // The blocks in use along the heap's chain with their tags, and where the chain ends (free
  // blocks join up only at the next allocation).
  std::vector<std::pair<u32, u32>> heap_layout() const {
    std::vector<std::pair<u32, u32>> out;
    for (u32 b = word(kFirstBlock), n = 0; n < 10000; b = word(b - 8), n++) {
      const u32 tag = (word(b - 4) >> 21) & 0xF;
      if (tag != 0) out.push_back({b, tag});
      if (tag == 1) break;
    }
    return out;
  }

  u32 block = 0;
};

// A visit on the kit's menu data, as the field leaves it before a direct call: the state image at
// `game_data`, the screen's program in its reserved area, the resource file in a heap block, the
// effect bank as the disc's file the CD doubles serve and a bank of the field's in use.
class MenuScreensVisitTest : public MenuScreensTest {
 protected:
  void SetUp() override {
    MenuScreensTest::SetUp();
    program_area = call(kReserveTop, {0x37000});
    ASSERT_LE(program_area, kit::kScreenProgramAddress);
    field_bank = zeroed(64);
    set(kSoundEffectBank, field_bank);
  }

 public:
  void start(u32 screen, const kit::Options& options = {}) {
    set_ = kit::make_menu_set(options);
    put(kGameData, set_.game_data);
    const kit::Bytes& program = set_.screen_programs[screen];
    set_bytes(kit::kScreenProgramAddress, program);
    set(kDiscFiles, 0);
    stage(18, kit::kEffectBankFile, set_.effect_bank);
    set_byte(kDebugStart, 0);
    // A MenuState of its own for each visit, as the menu mode leaves it for the screen.
    state = zeroed(7832);
    set(menu_widgets_test::kStateCurrent, state);
    set(state + ms::kDrawBuffer, state + ms::kDrawBuffers);
    set(state + ms::kViewOffsetZ, 2048);
    set_byte(state + st::kInputEvent, 8);
    layout_before = heap_layout();
    const u32 file = zeroed(static_cast<u32>(set_.resource_file.size()));
    set_bytes(file, set_.resource_file);
    set(kResourceFile, file);
  }
  void stage(u32 directory, u32 file, const kit::Bytes& bytes) {
    const u32 n = word(kDiscFiles);
    ASSERT_LT(n, kDiscFileCapacity);
    const u32 e = kDiscFiles + 4 + 16 * n;
    set(e, directory);
    set(e + 4, file);
    const u32 copy = zeroed(static_cast<u32>(bytes.size()));
    set_bytes(copy, bytes);
    set(e + 8, copy);
    set(e + 12, static_cast<u32>(bytes.size()));
    set(kDiscFiles, n + 1);
  }
  kit::GameData& game_data() { return *reinterpret_cast<kit::GameData*>(memory + kGameData); }
  void set_members(u16 joined, u16 available) {
    game_data().joined = joined;
    game_data().available = available;
  }

  // The visit; afterwards the heap holds what it held before the resource file, but MenuState,
  // and the game data is as it was but for the names and the party.
  void run(u32 entry) {
    std::vector<u8> data(memory + kGameData, memory + kGameData + sizeof(kit::GameData));
    enter(entry);
    std::vector<u8> after(memory + kGameData, memory + kGameData + sizeof(kit::GameData));
    for (std::vector<u8>* d : {&data, &after}) {
      std::fill(d->begin(), d->begin() + sizeof(kit::GameData::names), 0);
      std::fill_n(d->begin() + offsetof(kit::GameData, party), 3, 0);
    }
    EXPECT_TRUE(after == data) << "only the names and the party are written";
    std::vector<std::pair<u32, u32>> expected;
    for (const auto& b : layout_before) {
      if (b.first != state) expected.push_back(b);
    }
    EXPECT_EQ(heap_layout(), expected) << "the heap is back to its layout";
  }

  // How a visit is entered: one call, for frames that never hand control back.
  virtual void enter(u32 entry) { call(entry); }

  // After a visit, the card state's save header (the close frees the block and allocates nothing
  // after it): the letters, the blocks, 92 zero bytes, the icon's palette and image.
  void expect_save_header() const {
    const u32 card = word(state + ms::kCardState);
    const u8* h = memory + card + 19348;
    EXPECT_EQ(std::vector<u8>(h, h + 4), (std::vector<u8>{0x53, 0x43, 0x11, 0x01}));
    EXPECT_EQ(std::vector<u8>(h + 4, h + 96), std::vector<u8>(92, 0));
    const kit::Bytes& icon = set_.resources[1];
    EXPECT_EQ(std::vector<u8>(h + 96, h + 128), kit::Bytes(icon.begin() + 20, icon.begin() + 52));
    EXPECT_EQ(std::vector<u8>(h + 128, h + 256), kit::Bytes(icon.begin() + 64, icon.begin() + 192));
  }
  std::string product_code() const {
    return reinterpret_cast<const char*>(memory + word(state + ms::kCardState) + 20430);
  }

  // The frames' log: action, buffer index after the flip, view z.
  std::vector<call_log::Call> frames_logged() const { return logged({kTagFrame}); }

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

  kit::MenuSet set_;
  u32 program_area = 0, field_bank = 0;
  std::vector<std::pair<u32, u32>> layout_before;
};

}  // namespace menu_screens_test
