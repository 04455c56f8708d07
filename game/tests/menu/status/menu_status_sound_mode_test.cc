// The sound mode command: the cursor starts on the driver's mode's row, moves and wraps over the
// window's rows, a confirmed row sets its mode, a cancel keeps it, a row past the table keeps it,
// and every run reports the mode in effect to the host's services.
#include <gtest/gtest.h>

#include "menu/global_addresses.h"
#include "menu_status_fixture.h"
#include "qel_core/runtime/services.h"

namespace menu_status_test {
namespace menu_status_sound_mode_test {
namespace {

namespace ft = menu_frame_test;
using ft::Pad;

constexpr u32 kChoiceImages = game_globals::menu_choice_window_images, kRowsTable = 0x10000E14;
constexpr u32 kChoiceCursor = 824, kCommandCursor = 822;
constexpr Pad kNone{};
constexpr Pad kConfirm = ft::pressed(ft::kCircle), kCancel = ft::pressed(ft::kCross);
constexpr Pad kPrevious = ft::repeated(ft::kDown), kNext = ft::repeated(ft::kUp);

class SoundMode : public MenuStatusTest {
 protected:
  void SetUp() override {
    MenuStatusTest::SetUp();
    imports.on("sound_mode_chosen", [this](const auto& c, auto& ram) {
      reports.push_back(c.arg(0));
      return services.import(c, ram);
    });
    set_byte(state + kCommandCursor, 0);
    rows(3);
  }

 public:
  // The choice window of kind 0 with `n` rows.
  void rows(u32 n) {
    for (u32 k = 0; k < 4; ++k) {
      set(kChoiceImages + 8 * k, k < n ? ft::kChoiceCursorCells + k : 0xFFFF);
      set(kChoiceImages + 8 * k + 4, ft::kChoiceLabelCells + k);
    }
  }
  // Frames the command runs before its loop first reads an event.
  u32 opening_frames() {
    set(ft::kFrames, 0);
    play(std::vector<Pad>(40, kCancel));
    call(kSoundMode);
    return word(ft::kFrames);
  }
  // The command with these events acted on in turn, from the loop's first pass.
  void run(s32 mode, const std::vector<Pad>& events) {
    const u32 opening = opening_frames();
    reports.clear();
    set(kOutputMode, u(mode));
    set(kModeSets, 0);
    std::vector<Pad> states(opening - 1, kNone);
    states.insert(states.end(), events.begin(), events.end());
    set(ft::kFrames, 0);
    play(states);
    call(kSoundMode);
  }
  u32 cursor() const { return byte(state + kChoiceCursor); }

  qel_core::runtime::Services services;
  std::vector<u32> reports;
};

TEST_F(SoundMode, RowsTableWrittenAtItsPlace) {
  run(0, {kCancel});
  EXPECT_EQ(word(kRowsTable), 0u);
  EXPECT_EQ(word(kRowsTable + 4), 2u);
  EXPECT_EQ(word(kRowsTable + 8), 1u);
}

struct StartCase {
  s32 mode;
  u32 row;
};

TEST_F(SoundMode, CursorStartsOnTheModesRow) {
  const StartCase cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {-1, 0}};
  for (const StartCase& c : cases) {
    run(c.mode, {kCancel});
    EXPECT_EQ(cursor(), c.row) << c.mode;
  }
}

TEST_F(SoundMode, WideStartsOnRowOneAndConfirmingRowTwoSetsStereo) {
  run(2, {kNext, kConfirm});
  EXPECT_EQ(word(kModeSets), 1u);
  EXPECT_EQ(word(kLastModeSet), 1u);
  EXPECT_EQ(reports, std::vector<u32>{1});
  EXPECT_EQ(services.chosen_sound_mode, 1u);
  EXPECT_EQ(flag(92) | flag(93) | flag(94) | flag(95), 0u) << "the words hidden";
  EXPECT_EQ(flag(3) | flag(4), 0u) << "the highlight hidden";
}

TEST_F(SoundMode, CancelReportsTheUnchangedMode) {
  run(2, {kPrevious, kCancel});
  EXPECT_EQ(word(kModeSets), 0u);
  EXPECT_EQ(sword(kOutputMode), 2);
  EXPECT_EQ(reports, std::vector<u32>{2});
  EXPECT_EQ(services.chosen_sound_mode, 2u);
}

struct WrapCase {
  const char* name;
  s32 mode;
  std::vector<Pad> moves;
  s32 set_to;
};

TEST_F(SoundMode, CursorWrapsBothWays) {
  const WrapCase cases[] = {{"up past the last row", 1, {kNext}, 0},
                            {"down past the first row", 0, {kPrevious}, 1},
                            {"round and back", 0, {kNext, kNext, kNext, kPrevious}, 1}};
  for (const WrapCase& c : cases) {
    std::vector<Pad> events = c.moves;
    events.push_back(kConfirm);
    run(c.mode, events);
    EXPECT_EQ(sword(kLastModeSet), c.set_to) << c.name;
    EXPECT_EQ(reports, std::vector<u32>{static_cast<u32>(c.set_to)}) << c.name;
  }
}

// A window of four rows: the fourth stands for no mode and keeps the driver's.
TEST_F(SoundMode, ConfirmingARowPastTheTableKeepsTheMode) {
  rows(4);
  run(1, {kNext, kConfirm});
  EXPECT_EQ(cursor(), 3u);
  EXPECT_EQ(word(kModeSets), 0u);
  EXPECT_EQ(sword(kOutputMode), 1);
  EXPECT_EQ(reports, std::vector<u32>{1});
}

}  // namespace
}  // namespace menu_status_sound_mode_test
}  // namespace menu_status_test
