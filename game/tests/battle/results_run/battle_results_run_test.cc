// The results screen through the real runtime: three members' cards on the heap, their rows
// built by the real builders with the real glyph sheet, counted by the real tick over 120 battle
// frames of frame mode 0 while the real results HUD links them and grows a window out of its
// centre; two of the frames as the GPU device drew them against the reference rasteriser's
// drawing of the same frames' lists; then the fanfare on the sound device and the wait for the
// confirm button ended by a press on the runtime's pad.
#include <algorithm>
#include <cstddef>
#include <filesystem>

#include "battle/global_addresses.h"
#include "dialogue/global_addresses.h"
#include "qel_core/runtime/pad.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/state_dump.h"
#include "system/global_addresses.h"
#include "tests/battle/loads/battle_loads_fixture.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_loads_test {
namespace {

constexpr u16 kBankKey = 0x35;
constexpr u16 kEffectBankId = 0x17;
constexpr u32 kFanfare[] = {92, 93, 94};
constexpr u32 kFanfarePlayed = game_globals::battle_results_fanfare_played,
              kFanfareStarted = game_globals::mode_result_fanfare_started;
// The UI record's show byte of the cards and its waiting byte; a card's size, its second-rows,
// counting and pool-finished bytes; the work area's figures.
constexpr u32 kShowCards = 160, kWaitingForButton = 207;
constexpr u32 kCardBytes = 5628, kTwoRows = 5624, kCounting = 5625;
constexpr u32 kExpTotals = kit::kWork + offsetof(kit::BattleWork, expTotals);
constexpr u32 kToCount = kit::kWork + offsetof(kit::BattleWork, toCount);
constexpr u32 kAreaCurrent = kit::area_field(offsetof(kit::BattleArea, current));
constexpr u32 kOtEntries = 4096;
// The pad layer's button bits (their values come with the executable, which the synthetic disc
// leaves zero: these are the test's own, Circle, Cross, Triangle and Square first) and the boot's
// assignment (Circle and Cross, Square and Triangle swapped), so that the runtime's Cross
// reaches the game as its confirm bit.
constexpr u32 kButtonBits = game_globals::pad_button_bits,
              kButtonAssignment = game_globals::pad_button_assignment;
constexpr u16 kRuntimeCross = 0x4000;  // the digital pad's bit order

// Video memory: the HUD's 4-bit page at (960, 0), where the edge images 1 and 2 are moved, with
// its palette on row 480; the drawing buffer of the checked frames at the top left.
constexpr u32 kPageX = 960, kClutRow = 480;
constexpr u32 kWidth = 320, kHeight = 224;
// The page's rows: the digits, the top and bottom edge strips, the side strips, the corners.
constexpr u32 kEdgeRow = 52, kSideRow = 72, kCornerRow = 80, kPageRows = 88;
// The corner cells of a window opened outside the battle loop: top left, top right, bottom left,
// bottom right.
constexpr u32 kCornerCells[4] = {240, 242, 245, 247};
// The summary window, growing out of its centre, and its colour.
constexpr u32 kWindow[4] = {24, 150, 272, 56};
constexpr u8 kWindowColour[3] = {16, 48, 120};
constexpr u32 kWindowColourCell = game_globals::window_color,
              kWindowBlend = game_globals::window_semi_transparency_mode;
// A window's packets: its corner parts, eight edge strips, the background and the draw mode.
constexpr u32 kWindowPackets = 4 + 8 + 1 + 1;

// The members' figures: the levels saved at set-up, the totals and the experience to count.
struct Member {
  u8 level, level2;
  u32 total[2];
  u32 to_count[2];
};
constexpr Member kMembers[3] = {
    {12, 3, {1234, 56}, {37, 110}},
    {45, 6, {987654, 0}, {0, 64}},
    {99, 100, {123456789, 42}, {99, 5}},
};
constexpr u32 kLongestCount = 110;

// Digits 0 to 9 in a 5 x 7 font, one row a byte (bit 4 the left column).
constexpr u8 kFont[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
bool lit(u32 digit, s32 x, s32 y) {
  return x >= 0 && x < 5 && y >= 0 && y < 7 && (kFont[digit][y] >> (4 - x) & 1) != 0;
}
// Digit d's cell at u 8d: the face in colour 15 over a shadow one texel down and right in 4.
// The strips a line along the border they straddle, the corners a bracket on their outer sides.
u32 texel(u32 u, u32 v) {
  const auto line = [](u32 along, u32 middle) {
    return along == middle || along == middle + 1       ? 15u
           : along + 1 == middle || along == middle + 2 ? 4u
                                                        : 0u;
  };
  if (v < 8 && u < 80) {
    const u32 d = u / 8;
    const s32 x = static_cast<s32>(u % 8) - 1, y = static_cast<s32>(v);
    if (lit(d, x, y)) return 15;
    return lit(d, x - 1, y - 1) ? 4 : 0;
  }
  if (v >= kEdgeRow && v <= kEdgeRow + 16 && u < 16) return line(v - kEdgeRow, 7);
  if (v >= kSideRow && v < kSideRow + 8) return line(u, 21);
  if (v >= kCornerRow && v < kCornerRow + 8 && u < 32) {
    const u32 corner = u / 8, x = u % 8, y = v - kCornerRow;
    const u32 cx = corner % 2 == 0 ? x : 7 - x, cy = corner < 2 ? y : 7 - y;
    return cx < 2 || cy < 2 ? 15 : cx < 3 || cy < 3 ? 4 : 0;
  }
  return 0;
}
u16 colour(u32, u32 i) {
  if (i == 0) return 0;
  return i == 15 ? static_cast<u16>(31 | 30 << 5 | 20 << 10)
                 : static_cast<u16>(4 | 6 << 5 | 16 << 10);
}

kit::GlyphCells hud_cells() {
  kit::GlyphCells cells;
  const auto part = [](u32 u, u32 v) {
    return kit::GlyphPart{.u = static_cast<u16>(u),
                          .v = static_cast<u16>(v),
                          .w = 8,
                          .h = 8,
                          .clut_x = 0,
                          .clut_y = static_cast<s16>(kClutRow),
                          .page_x = kPageX};
  };
  for (u32 d = 0; d < 10; ++d) cells[d] = {part(8 * d, 0)};
  // Images 1 and 2 are moved to the page's row 52; 3 and 4 sample the side strips.
  cells[kit::kEdgeCells[0]] = cells[kit::kEdgeCells[1]] = {part(0, kEdgeRow)};
  cells[kit::kEdgeCells[2]] = cells[kit::kEdgeCells[3]] = {part(0, kSideRow)};
  for (u32 k = 0; k < 4; ++k) cells[kCornerCells[k]] = {part(8 * k, kCornerRow)};
  return cells;
}

// How many digits of `value` a row of `room` places shows: the leading ones past it are lost.
u32 shown_digits(u32 value, u32 room) {
  u32 n = 1;
  for (u32 v = value; v >= 10; v /= 10) ++n;
  return std::min(n, room);
}

class ResultsRun : public BattleLoads {
 protected:
  void start() {
    boot_with_held_square(kBankKey);
    if (HasFatalFailure()) return;
    command(kLoadWaveBank5);
    const u32 bank = block_of(kit::looping_effect_bank(kEffectBankId, kBankKey, 95));
    command(kDriverAddEffectBank, {bank});
    set(kit::kScriptSoundBank, bank);
    put_pad_layout();
    command(kStartPads);

    load_page([&](u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels) {
      std::vector<u32> words{0xA0000000, x | y << 16, w | h << 16};
      for (std::size_t i = 0; i < pixels.size(); i += 2) {
        words.push_back(pixels[i] | static_cast<u32>(pixels[i + 1]) << 16);
      }
      gpu().core().write_gp0_words(words);
    });
    const auto sheet = kit::glyph_sheet_of(hud_cells());
    ASSERT_TRUE(sheet) << sheet.error();
    const kit::HudSetUp at{.ui = block_of(Bytes(kit::kUiBytes, 0)),
                           .graphics = block_of(Bytes(kit::kGraphicsBytes, 0)),
                           .sheet = block_of(*sheet),
                           .text_images = block_of(Bytes(4 * kit::kTextImageBytes, 0))};
    const auto set_up = kit::set_up_hud(memory(), at, hud_cells());
    ASSERT_TRUE(set_up) << set_up.error();
    set(kit::kWorkPointer, kit::kWork);
    for (u32 i = 0; i < 3; ++i) {
      const Member& m = kMembers[i];
      set(kit::kMemberCards + 4 * i, block_of(Bytes(kCardBytes, 0)));
      set_byte(kit::slot_address(i) + offsetof(kit::BattleSlot, field2), static_cast<u8>(i));
      set_byte(kit::kSlotFlags + 8 * i + 5, m.level);
      set_byte(kit::kSlotFlags + 8 * i + 6, m.level2);
      for (u32 pool = 0; pool < 2; ++pool) {
        set(total_cell(i, pool), m.total[pool]);
        set(to_count_cell(i, pool), m.to_count[pool]);
      }
    }
    set_byte(card(0) + kTwoRows, 1);
    set_byte(kit::kFrameMode, 0);
    set_byte(word(kit::kUi) + kShowCards, 1);
    for (u32 c = 0; c < 3; ++c) set_byte(kWindowColourCell + c, kWindowColour[c]);
    set(kWindowBlend, 0);
    set(kTickRuns, 1);
  }

  // The image loads of the HUD's page and palette, through `load`.
  template <class Load>
  static void load_page(Load load) {
    std::vector<u16> page(64 * kPageRows);
    for (u32 v = 0; v < kPageRows; ++v)
      for (u32 h = 0; h < 64; ++h)
        for (u32 n = 0; n < 4; ++n)
          page[64 * v + h] |= static_cast<u16>(texel(4 * h + n, v) << 4 * n);
    load(kPageX, 0, 64, kPageRows, page);
    std::vector<u16> palette(16);
    for (u32 i = 0; i < 16; ++i) palette[i] = colour(0, i);
    load(0, kClutRow, 16, 1, palette);
  }
  void put_pad_layout() {
    const u16 bits[8] = {0x0020, 0x0040, 0x0010, 0x0080, 0x0001, 0x0002, 0x0004, 0x0008};
    for (u32 i = 0; i < 8; ++i) set_half(kButtonBits + 2 * i, bits[i]);
    set(kButtonAssignment, 0x02030001);
    set(kButtonAssignment + 4, 0x07060504);
  }

  u32 card(u32 i) { return word(kit::kMemberCards + 4 * i); }
  static u32 total_cell(u32 i, u32 pool) { return kExpTotals + 8 * i + 4 * pool; }
  static u32 to_count_cell(u32 i, u32 pool) { return kToCount + 8 * i + 4 * pool; }
  qel_core::pad::Pad& pad() { return runtime().services().pads.ports[0]; }
  std::vector<std::int16_t> audio_of(u32 host_frames) {
    std::vector<std::int16_t> samples, more;
    for (u32 f = 0; f < host_frames; ++f) {
      run_frames(1);
      spu().take_output(more);
      samples.insert(samples.end(), more.begin(), more.end());
    }
    return samples;
  }

  // The frame just presented (in the frame buffer drawing at the top left): its list walked by the
  // reference from its table's last entry, against the GPU device's drawing, and the golden.
  void check_picture(u32 frame, u32 packets) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(word(kAreaCurrent), kit::buffer_address(0));
    // The device works through the list the frame handed it by the next host frame; the module
    // idles meanwhile.
    run_frames(1);
    gpu_picture::PictureMemory p{kWidth, kHeight};
    load_page([&](u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels) {
      p.load(x, y, w, h, pixels);
    });
    const u32 first = word(kAreaCurrent) + offsetof(kit::FrameBuffer, ot) + 4 * (kOtEntries - 1);
    EXPECT_EQ(p.draw_reference_list(memory(), first, kOtEntries + 256), packets);
    const auto drawn = gpu().vram();
    u32 differing = 0, lit = 0;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        differing += drawn[1024 * y + x] != p.vram[1024 * y + x];
        lit += drawn[1024 * y + x] != 0;
      }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, 0u);
    p.expect_golden(std::filesystem::path(QEL_BATTLE_RESULTS_GOLDEN_DIR) /
                        ("battle_results_cards_" + std::to_string(frame) + ".png"),
                    [](const std::string& png) { return kit::digest_of(png); });
  }
  // The glyphs of the cards as they stand: the levels, both totals and both counts of each.
  u32 card_glyphs() {
    u32 n = 0;
    for (u32 i = 0; i < 3; ++i) {
      n += shown_digits(kMembers[i].level, 3) + shown_digits(kMembers[i].level2, 3);
      for (u32 pool = 0; pool < 2; ++pool) {
        n += shown_digits(word(total_cell(i, pool)), 8) +
             shown_digits(word(to_count_cell(i, pool)), 7);
      }
    }
    return n;
  }
};

TEST_F(ResultsRun, TheTickCountsTheCardsWhileTheHudDrawsThemAndTheCrossEndsTheFanfaresWait) {
  start();
  if (HasFatalFailure()) return;
  // The next frame draws in the frame buffer at the top of video memory.
  for (u32 k = 0; k < 2 && word(kAreaCurrent) != kit::buffer_address(1); ++k) {
    command(kRunFrames, {1});
  }
  ASSERT_EQ(word(kAreaCurrent), kit::buffer_address(1));
  command(kBuildCardLevels, {0});
  command(kBuildCardExpRows);
  command(kOpenWindow, {0, kWindow[0], kWindow[1], kWindow[2], kWindow[3], 1});
  set_byte(card(0) + kCounting, 1);

  u32 glyphs_before = card_glyphs();
  for (u32 frame = 1; frame <= 120; ++frame) {
    command(kRunFrames, {1});
    if (HasFatalFailure()) return;
    // The frame drew the cards as the last tick rebuilt them, and the window; its own tick
    // counted one more.
    if (frame == 1 || frame == 119) check_picture(frame, glyphs_before + kWindowPackets);
    for (u32 i = 0; i < 3; ++i) {
      for (u32 pool = 0; pool < 2; ++pool) {
        const u32 counted = std::min(frame, kMembers[i].to_count[pool]);
        ASSERT_EQ(word(total_cell(i, pool)), kMembers[i].total[pool] + counted)
            << "frame " << frame << ", member " << i << ", pool " << pool;
        ASSERT_EQ(word(to_count_cell(i, pool)), kMembers[i].to_count[pool] - counted);
      }
    }
    EXPECT_EQ(byte(card(0) + kCounting), frame <= kLongestCount ? 1 : 0) << frame;
    glyphs_before = card_glyphs();
  }

  // The fanfare with the wait: silent before it, sounding while the game waits.
  ASSERT_TRUE(silent(audio_of(4)));
  const u32 done = word(kDone);
  set(kCommand, kWaitForCross);
  const auto waiting_audio = audio_of(30);
  ASSERT_EQ(word(kDone), done) << "the wait goes on without a press";
  EXPECT_FALSE(silent(waiting_audio));
  EXPECT_EQ(byte(word(kit::kUi) + kWaitingForButton), 1u);
  EXPECT_EQ(byte(kFanfarePlayed), 1u);
  EXPECT_EQ(byte(kFanfareStarted), 1u);
  pad().buttons = kRuntimeCross;
  run_until([&] { return word(kDone) != done; }, 10);
  pad().buttons = 0;
  ASSERT_EQ(word(kDone), done + 1) << "the cross ended the wait";
  EXPECT_EQ(byte(kit::kPressedKey), 4u);
  EXPECT_EQ(byte(word(kit::kUi) + kWaitingForButton), 0u);
  const u32 id = u32{kEffectBankId} << 16;
  for (const u32 effect : kFanfare) EXPECT_NE(command(kEffectMask, {id | effect}), 0u) << effect;
  EXPECT_EQ(command(kEffectMask, {id | 91}), 0u);
}

}  // namespace
}  // namespace battle_loads_test
