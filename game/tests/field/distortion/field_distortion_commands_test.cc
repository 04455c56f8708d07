// The screen band and display-mode commands, and the fade, clear colour, clip, fog, depth-cue,
// column and drift commands: what each writes, what it calls, its length and its yield.
#include "field/global_addresses.h"
#include "field_distortion_fixture.h"

namespace field_distortion_test {
namespace {

// kBandSaved and kBandWork are the addresses of pointers, so word() on them gives where each pixel
// copy starts. kBandRect is the rectangle itself, four halfwords x, y, w, h, which puts its height
// at +6.
constexpr u32 kBandRect = game_globals::field_screen_band_rect;
constexpr u32 kBandSaved = game_globals::field_saved_pixels;
constexpr u32 kBandWork = game_globals::field_screen_band_work_pixels;
constexpr u32 kBandUploadPending = game_globals::field_screen_band_upload_pending;
constexpr u32 kWideOverlayShown = game_globals::field_wide_overlay_shown;
constexpr u32 kFadeChannelSize = 88;
constexpr u32 kFadeMode = game_globals::field_fade_mode;
constexpr u32 kFadedOut = game_globals::field_faded_out;
constexpr u32 kColumnSaved = game_globals::field_vram_column_saved;
// Offsets into the field work area. The fog and far colours are three bytes each, the fog range is
// two halfwords, and the drift is three halfwords with its mode in a byte further on.
constexpr u32 kSpriteGate = kWork + 0x116;
constexpr u32 kFogColor = kWork + 0x118;
constexpr u32 kFarColor = kWork + 0x11C;
constexpr u32 kFogRange = kWork + 0x120;
constexpr u32 kClearColor = kWork + 0x124;
constexpr u32 kPieceDrift = kWork + 0x136;
constexpr u32 kPieceDriftMode = kWork + 0x15A;
constexpr u32 kDepthCueOff = kWork + 0x2DF;

u32 channel(u32 c) { return kFades + kFadeChannelSize * c; }
// Offsets within one 88-byte fade channel. The level and the step are three words each, one per
// colour component, so component c is at +4 * c; the other three are halfwords.
constexpr u32 kLevel = 56, kStep = 68, kAbr = 80, kActive = 82, kSteps = 84;

class Commands : public FieldDistortionTest {};

TEST_F(Commands, ABandStoreTakesTwoBlocksOfItsRowsAndStoresTheRectangle) {
  // The generator gets coordinates relative to the rectangle, so the pixel at (x, 100 + y) holds 3
  // + x + 256 * y, and the saved copy can be checked with the same x and y.
  fill_vram(0, 100, 256, 20, [](u32 x, u32 y) { return static_cast<u16>(3 + x + 256 * y); });
  command("field_event_screen_band", {O::byte(0), O::immediate(100), O::immediate(20)});
  // Lengths count the opcode byte, one byte per byte operand and two per immediate or variable:
  // here 1 + 1 + 2 + 2 = 6.
  EXPECT_EQ(pc(), after("field_event_screen_band", 6));
  EXPECT_TRUE(yielded());
  EXPECT_EQ(budget_raise(), 32);
  EXPECT_EQ(rect(kBandRect), (std::vector<s16>{0, 100, 256, 20}));
  const u32 saved = word(kBandSaved), work = word(kBandWork);
  EXPECT_EQ(used_heap(), (std::vector<u32>{saved, work}));
  // 20 rows of 256 pixels at 2 bytes each make 10,240 bytes. The difference also fixes the order
  // of the allocations: the saved copy first, the work copy right behind it.
  EXPECT_EQ(work - saved, 10240u + 8) << "10,240 bytes and a block header apart";
  // The saved pixels are compared only after this call, since a read back from video memory may
  // still be queued when the command returns.
  call(kSync);
  for (u32 y = 0; y < 20; y += 7) {
    for (u32 x = 0; x < 256; x += 5) ASSERT_EQ(half(saved + 512 * y + 2 * x), 3 + x + 256 * y);
  }
}

TEST_F(Commands, ADarkenedRowGoesToTheWorkCopyForTheFrameToUpload) {
  // Row 2, the one darkened below, runs from 0x7DA7 downwards, so all three channels hold
  // something to halve.
  fill_vram(0, 40, 256, 4, [](u32 x, u32 y) { return static_cast<u16>(0x7FFF - x - 300 * y); });
  command("field_event_screen_band", {O::byte(0), O::immediate(40), O::immediate(4)});
  call(kSync);
  const u32 saved = word(kBandSaved), work = word(kBandWork);
  // Sub-command 1 takes a row counted from the top of the band, not a screen line, and a level; a
  // level of 16 halves the channels. Row 2 starts 2 * 512 = 1024 bytes into either copy.
  command("field_event_screen_band", {O::byte(1), O::immediate(2), O::immediate(16)});
  EXPECT_EQ(pc(), after("field_event_screen_band", 6));
  EXPECT_FALSE(yielded());
  EXPECT_EQ(budget_raise(), 32);
  EXPECT_EQ(word(kBandUploadPending), 1u);
  for (u32 x = 0; x < 256; ++x) {
    const u16 p = half(saved + 1024 + 2 * x);
    // Half of each channel, the semi-transparency bit kept.
    const u16 d = static_cast<u16>(((p & 0x7C00) >> 1 & 0x7C00) | ((p & 0x3E0) >> 1 & 0x3E0) |
                                   ((p & 0x1F) >> 1) | (p & 0x8000));
    // A pixel that was not 0 may not become 0, because the console's GPU treats a texel of 0 as
    // transparent; 1 is expected in its place.
    ASSERT_EQ(half(work + 1024 + 2 * x), d == 0 && p != 0 ? 1 : d) << x;
  }
}

TEST_F(Commands, ARowOutsideTheStoredBandIsLeftAlone) {
  command("field_event_screen_band", {O::byte(0), O::immediate(40), O::immediate(4)});
  const u32 work = word(kBandWork);
  // With four rows stored, 4 is the first row past the end. -1 is encoded as 0x7FFF, which is
  // outside the band whether or not it is read as signed.
  for (const s32 row : {4, -1, 100}) {
    SCOPED_TRACE(row);
    // The four rows take 2048 bytes. The 64 bytes on either side also catch a write that lands
    // just before or just after the work copy.
    const std::vector<u8> before(memory + work - 64, memory + work + 2048 + 64);
    set(kBandUploadPending, 0);
    command("field_event_screen_band", {O::byte(1), O::immediate(row & 0x7FFF), O::immediate(0)});
    EXPECT_EQ(pc(), after("field_event_screen_band", 6));
    EXPECT_EQ(std::vector<u8>(memory + work - 64, memory + work + 2048 + 64), before);
    EXPECT_EQ(word(kBandUploadPending), 0u);
  }
}

TEST_F(Commands, TheBandsFreeReleasesBothCopiesAndTheRestYieldOrRunAgain) {
  command("field_event_screen_band", {O::byte(0), O::immediate(0), O::immediate(2)});
  const u32 saved = word(kBandSaved);
  command("field_event_screen_band", {O::byte(2)});
  EXPECT_EQ(pc(), after("field_event_screen_band", 2));
  EXPECT_TRUE(yielded());
  EXPECT_TRUE(used_heap().empty());
  EXPECT_EQ(word(kBandSaved), saved) << "the pointers stay";
  // A height of 0 puts every row outside the band, which matters because the stale pointers now
  // lead to freed blocks.
  EXPECT_EQ(shalf(kBandRect + 6), 0) << "no row left to darken";
  struct Case {
    u8 sub;
    u32 length;
    bool yields;
  };
  // A length of 0 leaves the program counter on the command itself, so sub-commands 4 and 200 are
  // met again on the next step without a yield.
  for (const Case& k : {Case{3, 2, true}, Case{4, 0, false}, Case{200, 0, false}}) {
    SCOPED_TRACE(static_cast<int>(k.sub));
    command("field_event_screen_band", {O::byte(k.sub)});
    EXPECT_EQ(pc(), after("field_event_screen_band", k.length));
    EXPECT_EQ(yielded(), k.yields);
    EXPECT_EQ(budget_raise(), 0);
  }
}

TEST_F(Commands, DisplayModeZeroSetsUpBothBlocksForTheWideDisplay) {
  fill_vram(1000, 500, 8, 8, [](u32, u32) { return 0x1234; });
  command("field_event_display_mode", {O::immediate(0)});
  EXPECT_EQ(pc(), after("field_event_display_mode", 3));
  EXPECT_EQ(pixel(1003, 503), 0) << "all video memory cleared";
  EXPECT_EQ(rect(block(0) + kBlockDraw), (std::vector<s16>{0, 0, 640, 224}));
  EXPECT_EQ(rect(block(1) + kBlockDraw), (std::vector<s16>{0, 256, 640, 224}));
  EXPECT_EQ(rect(block(0) + kBlockDisp), (std::vector<s16>{0, 256, 640, 224}));
  EXPECT_EQ(rect(block(1) + kBlockDisp), (std::vector<s16>{0, 0, 640, 224}));
  EXPECT_EQ(rect(block(0) + kBlockDisp + 8), (std::vector<s16>{0, 10, 256, 216}))
      << "display areas";
}

TEST_F(Commands, OtherDisplayModesSetTheWideOverlayFlagOrOnlyAdvance) {
  struct Case {
    s32 mode;
    s16 before, shown;
  };
  // Mode 5 is tried with the flag both set and clear, so a command that wrote a fixed value would
  // fail one of the two cases.
  for (const Case& k : {Case{1, 0, 1}, Case{2, 1, 0}, Case{5, 1, 1}, Case{5, 0, 0}}) {
    SCOPED_TRACE(k.mode);
    set_half(kWideOverlayShown, static_cast<u16>(k.before));
    const std::vector<s16> draw = rect(block(0) + kBlockDraw);
    command("field_event_display_mode", {O::immediate(k.mode)});
    EXPECT_EQ(pc(), after("field_event_display_mode", 3));
    EXPECT_EQ(shalf(kWideOverlayShown), k.shown);
    EXPECT_EQ(rect(block(0) + kBlockDraw), draw);
  }
}

TEST_F(Commands, TheColouredFadeStepsChannelOneFromWhereItIs) {
  struct Case {
    s32 from[3];
    s32 colour[3];
    s32 frames;
    s32 step[3];
  };
  // Levels are colours times 256, and the step is (colour * 256 - level) / frames: 255 * 256 / 10
  // = 6528, and (128 * 256 - 0x100) / 4 = 8128. With 0 frames the processor's division gives 1 for
  // a negative dividend and -1 otherwise, so 0 - 0x100 gives 1 and 0x200 - 0x200 gives -1.
  for (const Case& k : {Case{{0, 0, 0}, {255, 0, 0}, 10, {6528, 0, 0}},
                        Case{{0x8000, 0x100, 0}, {0, 128, 1}, 4, {-8192, 8128, 64}},
                        // No frame count replaced: the console's results for a zero divisor.
                        Case{{0x100, 0x200, 0}, {0, 2, 0}, 0, {1, -1, -1}}}) {
    SCOPED_TRACE(k.frames);
    for (u32 c = 0; c < 3; ++c) set(channel(1) + kLevel + 4 * c, u(k.from[c]));
    command("field_event_fade",
            {O::immediate(2), O::immediate(k.colour[0]), O::immediate(k.colour[1]),
             O::immediate(k.colour[2]), O::immediate(k.frames)});
    EXPECT_EQ(pc(), after("field_event_fade", 11));
    for (u32 c = 0; c < 3; ++c) {
      EXPECT_EQ(sword(channel(1) + kStep + 4 * c), k.step[c]) << c;
      EXPECT_EQ(sword(channel(1) + kLevel + 4 * c), k.from[c]) << "levels kept";
    }
    EXPECT_EQ(shalf(channel(1) + kSteps), k.frames);
    EXPECT_EQ(shalf(channel(1) + kActive), 1);
    // The first operand of the command, 2 here, ends up in this field.
    EXPECT_EQ(half(channel(1) + kAbr), 2);
    EXPECT_EQ(shalf(channel(0) + kActive), 0) << "channel 0 untouched";
  }
}

TEST_F(Commands, FadeInResetsChannelZeroBeforeFadingAndFadeOutFadesFromIt) {
  set(kFadeMode, 2);
  // The flag and the odd level below are leftovers of an earlier fade; the level must be replaced
  // by 0xFF00, not faded from.
  set_half(kFadedOut, 1);
  set(channel(0) + kLevel, 0x1234);
  command("field_event_fade_in", {O::immediate(8)});
  EXPECT_EQ(pc(), after("field_event_fade_in", 3));
  EXPECT_EQ(shalf(channel(0) + kActive), 1);
  EXPECT_EQ(shalf(channel(0) + kSteps), 8);
  EXPECT_EQ(sword(channel(0) + kLevel), 0xFF00) << "from full";
  // The dividend is 0x10000, not the starting level 0xFF00, so eight steps of -8192 take off 0x100
  // more than the level holds.
  EXPECT_EQ(sword(channel(0) + kStep), -0x10000 / 8);
  // Byte 7 of a primitive is its GPU code and 0x60 is a flat rectangle. The mask ignores the two
  // low bits, one of which is semi-transparency.
  EXPECT_EQ(byte(channel(0) + 24 + 7) & 0xFC, 0x60) << "its tiles set up";
  command("field_event_fade_out", {O::immediate(4)});
  EXPECT_EQ(pc(), after("field_event_fade_out", 3));
  EXPECT_EQ(half(kFadedOut), 1);
  // Fading out divides 0xFF00, giving 16320 a frame, where fading in divided 0x10000.
  EXPECT_EQ(sword(channel(0) + kStep), 0xFF00 / 4);
  EXPECT_EQ(shalf(channel(0) + kSteps), 4);
}

TEST_F(Commands, ClearColourClipFogAndDepthCueTakeTheirOperands) {
  command("field_event_set_clear_color",
          {O::immediate(0x123), O::immediate(40), O::immediate(255)});
  EXPECT_EQ(pc(), after("field_event_set_clear_color", 7));
  // Only the low byte of an operand is kept, so 0x123 becomes 0x23.
  EXPECT_EQ(byte(kClearColor), 0x23);
  EXPECT_EQ(byte(kClearColor + 1), 40);
  EXPECT_EQ(byte(kClearColor + 2), 255);

  command("field_event_set_clip",
          {O::immediate(8), O::immediate(16), O::immediate(300), O::immediate(200)});
  EXPECT_EQ(pc(), after("field_event_set_clip", 9));
  EXPECT_EQ(rect(block(0) + kBlockDraw), (std::vector<s16>{8, 16, 300, 200}));
  // The second block's buffer starts 256 lines further down, so its clip begins at 16 + 256 = 272.
  EXPECT_EQ(rect(block(1) + kBlockDraw), (std::vector<s16>{8, 272, 300, 200}));

  // Event variables are halfwords. The last fog operand names variable 7, so the far end of the
  // range must come out as 900, not 7.
  set_half(static_cast<u32>(L::kEventVariables + 2 * 7), 900);
  command("field_event_set_fog",
          {O::immediate(1), O::immediate(2), O::immediate(3), O::immediate(4), O::immediate(5),
           O::immediate(6), O::immediate(100), O::variable(7)});
  EXPECT_EQ(pc(), after("field_event_set_fog", 17));
  for (u32 c = 0; c < 3; ++c) {
    EXPECT_EQ(byte(kFogColor + c), 1 + c);
    EXPECT_EQ(byte(kFarColor + c), 4 + c);
  }
  EXPECT_EQ(shalf(kFogRange), 100);
  EXPECT_EQ(shalf(kFogRange + 2), 900);
  EXPECT_EQ(shalf(kSpriteGate), 1);
  EXPECT_EQ(count_calls(kCallRefreshBounds), 1u);

  command("field_event_set_depth_cue_off", {O::byte(7)});
  EXPECT_EQ(pc(), after("field_event_set_depth_cue_off", 2));
  EXPECT_EQ(byte(kDepthCueOff), 7);
}

TEST_F(Commands, TheColumnCommandSavesOnZeroAndRestoresOnAnyOther) {
  fill_vram(960, 256, 64, 256, [](u32 x, u32 y) { return static_cast<u16>(5 + x + y); });
  command("field_event_save_vram_column", {O::byte(0)});
  EXPECT_EQ(pc(), after("field_event_save_vram_column", 2));
  EXPECT_EQ(word(kColumnSaved), 1u);
  // Overwriting the column makes the check below depend on the restore: the pixel at offset (10,
  // 20) must go from 9 back to 5 + 10 + 20 = 35.
  fill_vram(960, 256, 64, 256, [](u32, u32) { return 9; });
  command("field_event_save_vram_column", {O::byte(3)});
  EXPECT_EQ(pc(), after("field_event_save_vram_column", 2));
  EXPECT_EQ(word(kColumnSaved), 0u);
  EXPECT_EQ(pixel(960 + 10, 256 + 20), 35);
  EXPECT_TRUE(used_heap().empty());
}

TEST_F(Commands, TheDriftTakesItsSelectedOperandsAndKeepsBitSeven) {
  set_half(static_cast<u32>(L::kEventVariables + 2 * 3), static_cast<u16>(-40));
  for (const u8 mode : {0x00, 0x05, 0x85}) {
    SCOPED_TRACE(static_cast<int>(mode));
    set_byte(kPieceDriftMode, mode);
    // The flag byte comes after the three operands it describes, which makes the length 1 + 3 * 2
    // + 1 = 8.
    command("field_event_set_piece_drift", {O::selected_immediate(-7), O::selected_variable(3),
                                            O::selected_immediate(12), O::flag_byte()});
    EXPECT_EQ(pc(), after("field_event_set_piece_drift", 8));
    EXPECT_EQ(shalf(kPieceDrift), -7);
    EXPECT_EQ(shalf(kPieceDrift + 2), -40);
    EXPECT_EQ(shalf(kPieceDrift + 4), 12);
    // Bit 7 ends up set whatever it was, and the low bits survive: 0x00 gives 0x80, while 0x05 and
    // 0x85 both give 0x85.
    EXPECT_EQ(byte(kPieceDriftMode), mode | 0x80);
  }
}

TEST_F(Commands, TheDriftModeIsItsOperandLess128InAByte) {
  struct Case {
    s32 v;
    u8 mode;
  };
  // The subtraction wraps in the byte: 127 - 128 = -1 is stored as 0xFF. Operands 0 to 127
  // therefore set bit 7, and 128 to 255 leave it clear.
  for (const Case& k : {Case{0, 0x80}, Case{0x85, 0x05}, Case{128, 0}, Case{127, 0xFF}}) {
    SCOPED_TRACE(k.v);
    command("field_event_set_piece_drift_mode", {O::immediate(k.v)});
    EXPECT_EQ(pc(), after("field_event_set_piece_drift_mode", 3));
    EXPECT_EQ(byte(kPieceDriftMode), k.mode);
  }
}

}  // namespace
}  // namespace field_distortion_test
