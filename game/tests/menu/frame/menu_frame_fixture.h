// The host side of the menu frame suite: the widget suite's module set-up (the real GPU device,
// geometry tables, heap, MenuState with its flag, highlight and marker blocks, panel slots 0
// and 1, the synthetic sheet), and beyond it what a main menu frame needs: the card state,
// screen image and sprite list blocks, the play-time window's block, the menu mode's two draw
// buffers, a faded-in screen, the menu's sounds on, no debug stop, the main menu running; the
// widgets' sheet grown by the cells of these Parts; the pad script, the call log and reading
// the frame's events.
#pragma once

#include <algorithm>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_frame_entries.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/menu/widgets/menu_widgets_fixture.h"
#include "tests/shared/host/call_log.h"
#include "tests/shared/host/heap_blocks.h"

namespace menu_frame_test {

using menu_widgets_test::Cell;
using menu_widgets_test::MenuWidgetsTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;

namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
namespace mp = menu_widgets_test::mp;

// MenuState offsets beyond the widget suite's.
namespace st {
constexpr u32 kViewAngles = 472, kViewOffset = 480, kFrameCounter = 728, kEffectBank = 740;
constexpr u32 kPlayTimeDigits = 748, kInputEvent = 805, kPollTimer = 806, kScreenRunning = 807;
constexpr u32 kViewZoom = 809, kSoundsOn = 810, kPortFlags = 820, kTopCursor = 822;
constexpr u32 kChoiceCursor = 824, kChoiceCount = 826, kPlayTimeBlock = 836;
constexpr u32 kFieldBlocks = 924;
}  // namespace st
// Flag block bytes beyond the widget suite's.
namespace fl {
constexpr u32 kBlocksShown = 0, kPlayTimeShown = 6, kCommandWindowShown = 9;
constexpr u32 kChoiceWindowShown = 10;
}  // namespace fl
// The card state's bytes.
namespace cs {
constexpr u32 kPortStatus = 20340, kPortListed = 20360, kPollMode = 20454;
}
// MenuScreenImages and MenuSpriteLists.
namespace si {
constexpr u32 kLabels = 2240, kBackground = 4480, kCursorCount = 4488, kLabelCount = 4492;
constexpr u32 kCursorBuffer = 4496, kLabelBuffer = 4497, kDimRequest = 4498, kDimState = 4499;
}  // namespace si
namespace sl {
constexpr u32 kLabels = 1280, kCursorCount = 5120, kLabelCount = 5124;
constexpr u32 kCursorBuffer = 5128, kLabelBuffer = 5129;
}  // namespace sl

// Globals.
constexpr u32 kScreen = game_globals::menu_state_screen,
              kDiscModePointer = game_globals::mode_disc_mode_pointer, kNoDebugWord = 0x80048930;
constexpr u32 kVblankCount = game_globals::pad_vblank_count,
              kQueueCount = game_globals::pad_queue_count,
              kQueueOverflowed = game_globals::pad_queue_overflowed;
constexpr u32 kReceiveBuffer0 = game_globals::pad_receive_buffers,
              kMovePacket = game_globals::gpu_move_packet;
constexpr u32 kCardChanged = game_globals::menu_card_changed,
              kPollInterval = game_globals::menu_card_poll_interval,
              kInsideCommand = game_globals::menu_inside_command;
constexpr u32 kSoftResetEnabled = game_globals::menu_soft_reset_enabled,
              kYesNoCancelled = game_globals::menu_yes_no_cancelled;
constexpr u32 kFieldCommandImages = game_globals::menu_field_command_images,
              kTitleLoadCommandImages = game_globals::menu_title_load_command_images;
constexpr u32 kChoiceImages = game_globals::menu_choice_window_images;
constexpr u32 kBank = 7;  // the effect bank's number

// Pad bits.
constexpr u16 kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000, kUp = 0x1000;
constexpr u16 kCircle = 0x20, kCross = 0x40, kFourth = 0x80, kTriangle = 0x10;
constexpr u16 kR1 = 0x08, kL1 = 0x04, kStart = 0x800, kSelect = 0x100;
// One queued pad state.
struct Pad {
  u16 pressed = 0, repeated = 0;
};
constexpr Pad kNothing{};
constexpr Pad pressed(u16 bits) { return {bits, 0}; }
constexpr Pad repeated(u16 bits) { return {0, bits}; }

// The cells these Parts draw beyond the widgets': the colon, the command window's cells
// (cursors 100 to 106, highlighted 113 to 119, labels 120 to 126) and the choice windows'
// (cursors 140 to 143, highlighted 153 to 156, labels 160 to 163), each one part as the widget
// cells are.
constexpr u32 kColonCell = 238;
constexpr u32 kCommandCursorCells = 100, kCommandLabelCells = 120, kChoiceCursorCells = 140;
constexpr u32 kChoiceLabelCells = 160, kHighlighted = 13;
inline std::vector<Cell> frame_cells() {
  std::vector<Cell> cells = menu_widgets_test::widget_cells();
  cells.push_back({kColonCell, 4, 8, 2, 0, 15});
  for (u32 c = kCommandCursorCells; c < kCommandLabelCells + 7; ++c) {
    cells.push_back({c, 12, 10, 0, 0, static_cast<u8>(1 + c % 4)});
  }
  for (u32 k = 0; k < 4; ++k) {
    cells.push_back({kChoiceCursorCells + k, 12, 10, 0, 20, 5});
    cells.push_back({kChoiceCursorCells + kHighlighted + k, 12, 10, 0, 20, 6});
    cells.push_back({kChoiceLabelCells + k, 40, 10, 14, 20, 7});
  }
  return cells;
}

class MenuFrameTest : public MenuWidgetsTest {
 protected:
  void SetUp() override {
    MenuWidgetsTest::SetUp();
    cells = frame_cells();
    make_sheet(cells);
    upload_sheet();
    call(menu_widgets_test::kAllocOrFree, {0, 1});
    call(menu_widgets_test::kAllocOrFree, {3, 1});
    call(menu_widgets_test::kAllocOrFree, {4, 1});
    card = word(state + ms::kCardState);
    images = word(state + ms::kScreenImages);
    lists = word(state + ms::kSpriteLists);
    play_time = zeroed(884);
    set(state + st::kPlayTimeBlock, play_time);
    call(kSetUpDisplay);
    call(menu_widgets_test::kClearOt);
    const u32 h = word(state + ms::kHighlight);
    for (u32 b = 0; b < 2; ++b) {
      for (u32 c = 0; c < 3; ++c) set_byte(h + 152 + 24 * b + 4 + c, 0);
    }
    const u32 bank = zeroed(32);
    set_half(bank + 20, kBank);
    set(state + st::kEffectBank, bank);
    set_byte(state + st::kSoundsOn, 1);
    set(kNoDebugWord, 0xFFFFFFFF);
    set(kDiscModePointer, kNoDebugWord);
    set_byte(kScreen, 0);
    set_byte(state + st::kScreenRunning, 1);
    set(kPadScript, 0);
    set(kPadScript + 4, 0);
    set(kFrameYields, 1);
    set(kFrameLimit, 1000);
    // The move packet's tag and copy command, as the boot executable's data has them.
    set(kMovePacket, 0x04FFFFFF);
    set(kMovePacket + 4, 0x80000000);
    // The device's work at a wait as the hosted GPU does it; the waits the test names suspend.
    imports.on("yield", [this](const auto& c, auto& ram) {
      hosted.run_due_events(ram);
      const bool suspends =
          std::find(suspending.begin(), suspending.end(), c.arg(0)) != suspending.end();
      return suspends ? qel_core::module::ImportResult::suspend()
                      : qel_core::module::ImportResult::done();
    });
  }

 public:
  // The cell a quad shows: the sheet block its texture's top-left corner lies in.
  u32 cell_of(u32 quad) const {
    const u32 u = byte(quad + 12), v = byte(quad + 13);
    for (u32 b = 0; b < cells.size(); ++b) {
      if (block_u(b) == u && block_v(b) == v) return cells[b].number;
    }
    return 0xFFFFFFFF;
  }
  // The cells of the first `count` pairs of a list, copy `copy`.
  std::vector<u32> list_cells(u32 pairs, u32 count, u32 copy) const {
    std::vector<u32> out;
    for (u32 k = 0; k < count; ++k) out.push_back(cell_of(pairs + 80 * k + 40 * copy));
    return out;
  }

  // A command image table: `count` commands whose cells start `first` into the runs.
  void command_images(u32 table, u32 first, u32 count) {
    for (u32 k = 0; k < count; ++k) {
      set(table + 8 * k, kCommandCursorCells + first + k);
      set(table + 8 * k + 4, kCommandLabelCells + first + k);
    }
  }
  // The highlight's eleven rows, (x, y) + k (dx, dy).
  void highlight_rows(s32 x, s32 dx, s32 y, s32 dy) {
    for (u32 k = 0; k < 11; ++k) {
      set(menu_widgets_test::kHighlightX + 4 * k, u(x + dx * s32(k)));
      set(menu_widgets_test::kHighlightY + 4 * k, u(y + dy * s32(k)));
    }
  }

  // The pad: one state queued now, and the script the vertical blanks queue one by one.
  void queue(const Pad& p) { call(kQueuePad, {p.pressed, p.repeated}); }
  void script(const std::vector<Pad>& states) {
    set(kPadScript, static_cast<u32>(states.size()));
    set(kPadScript + 4, 0);
    for (u32 k = 0; k < states.size(); ++k) {
      set(kPadScript + 8 + 4 * k, states[k].pressed | static_cast<u32>(states[k].repeated) << 16);
    }
  }
  // The first state queued before the call, the others by the frames' vertical blanks.
  void play(const std::vector<Pad>& states) {
    script({});
    if (states.empty()) return;
    queue(states.front());
    script({states.begin() + 1, states.end()});
  }

  // The call log.
  std::vector<call_log::Call> logged(std::initializer_list<u32> tags) const {
    return log.read(memory, tags);
  }
  u32 frames() const { return word(kFrames); }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const auto& c : logged({kTagSound})) out.push_back(c.args[0]);
    return out;
  }
  static u32 sound_word(u32 n) { return kBank << 16 | n; }
  u32 event() const { return byte(state + st::kInputEvent); }

  // A whole entry that lets frames pass, resumed after each yield with `between` run first.
  template <class Between>
  u32 run_resumed(u32 entry, std::initializer_list<u32> args, Between&& between) {
    u32 i = 0;
    for (const u32 a : args) set(menu_widgets_test::kArguments + 4 * i++, a);
    set(menu_widgets_test::kPollCount, 0);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 2000, between);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    EXPECT_EQ(module.async_state(), menu_widgets_test::AsyncState::Normal);
    return result.value_or(0xDEADDEAD);
  }
  std::vector<u32> used_blocks() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }

  // The yields that hand control back to the test: 1 each frame's vertical blank, 3 a busy loop.
  static constexpr u32 kFrameWait = 1, kBusyLoop = 3;
  void suspend_each_frame() { suspending = {kFrameWait}; }

  call_log::Log log{kLog, kLogWords, kLogCapacity};
  std::vector<u32> suspending;
  std::vector<Cell> cells;
  u32 card = 0, images = 0, lists = 0, play_time = 0;
};

}  // namespace menu_frame_test
