// The arena task's set-up on the kit's synthetic arena (its overlay tables and directory 48's
// files staged for the disc doubles), through the real GPU device: the files and sound, the
// settings path by the start byte, the roster, the height grid, the portrait slots, the texture
// bank in video memory against the host's decoding with the palette changes, the prepared
// packets; and the mode states' entry actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "arena_task_fixture.h"
#include "qel_testkit/arena/effect_tables.h"
#include "qel_testkit/golden_picture.h"

namespace arena_task_test {
namespace {

// Inheriting from both bases lets a test body call lay, set and run_task directly on the world it
// belongs to. Tests that walk a table of cases through the whole set-up build a separate TaskWorld
// per case instead, so nothing one case wrote reaches the next.
class ArenaTask : public ::testing::Test, public TaskWorld {};

TEST_F(ArenaTask, ReadsItsFilesInOneListAndYieldsOnceBeforeTheCycles) {
  // The draw mode is planted as 1 before the run because the match cycle sets it to 0 after the
  // first yield. Finding the 1 still there proves that the run stopped inside the set-up.
  lay();
  set(g::arena_node_draw_mode, 1);
  run_task();
  EXPECT_EQ(imports.count("task_switch"), 1u);
  EXPECT_EQ(sword(g::arena_node_draw_mode), 1) << "before the first yield";
  EXPECT_TRUE(only(kShowPage).empty());
  // One record in the log means that all the files came from a single list request; a second read,
  // even of the same list, would fail here.
  const auto reads = only(kReadList);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].a, g::arena_mode_files);
  // The sound bank and the own music, from requests 1 and 0.
  EXPECT_EQ(word(g::arena_mode_sound_bank), destination(1));
  ASSERT_EQ(only(kAddEffectBank).size(), 1u);
  EXPECT_EQ(only(kAddEffectBank)[0].a, destination(1));
  ASSERT_EQ(only(kCreateSeq).size(), 1u);
  EXPECT_EQ(only(kCreateSeq)[0].a, destination(0));
  // The handle 0x5EC0 has to turn up twice, in the play call and in the music field. A later stop
  // or volume change can then reach the sequence that is really playing.
  ASSERT_EQ(only(kPlaySeq).size(), 1u);
  EXPECT_EQ(only(kPlaySeq)[0].a, 0x5EC0u);
  EXPECT_EQ(only(kPlaySeq)[0].b, 127u);
  EXPECT_EQ(word(g::arena_mode_music_seq), 0x5EC0u);
  // The eight pages laid out, the window opened as the scene's message window.
  EXPECT_EQ(only(kLayoutPage).size(), 8u);
  ASSERT_EQ(only(kWindowOpen).size(), 1u);
  EXPECT_EQ(only(kWindowOpen)[0].a, g::arena_scene_message_window);
  // With -1 no message number counts as shown, so message 0 would also be seen as new. The
  // tutorial test below starts from the same value and sees message 4 queued.
  EXPECT_EQ(sword(g::arena_scene_shown_message_number), -1);
  // The two sides start on different picks, 0 and 1.
  EXPECT_EQ(sword(g::arena_select_first_pick), 0);
  EXPECT_EQ(sword(g::arena_select_second_pick), 1);
}

TEST_F(ArenaTask, AfterTheFirstYieldTheMatchCycleBeginsAtTheTitle) {
  lay();
  set_byte(g::mode_arena_task_parameters, 1);
  set(g::arena_node_draw_mode, 1);
  // The argument 1 lets the task go one frame past its first yield, which is where the cycle's own
  // writes begin. The planted draw mode of 1 is what makes the 0 below a real write and not just
  // cleared memory.
  run_task(1);
  EXPECT_EQ(sword(g::arena_node_draw_mode), 0);
  ASSERT_FALSE(only(kShowPage).empty());
  EXPECT_EQ(only(kShowPage)[0].a, 3u);
  EXPECT_EQ(sword(g::arena_mode_next_state), -1);
  EXPECT_EQ(shalf(g::arena_mode_fade_level), 255);
}

TEST_F(ArenaTask, WithoutItsOwnMusicKeepsTheFieldsSequence) {
  // The third argument, 0, lays the files without the mode's own music. The set-up must then
  // neither create nor play a sequence, and the music field holds the handle 0x4D0D in place of
  // 0x5EC0.
  lay({}, {}, 0);
  run_task();
  EXPECT_TRUE(only(kCreateSeq).empty());
  EXPECT_TRUE(only(kPlaySeq).empty());
  EXPECT_EQ(word(g::arena_mode_music_seq), 0x4D0Du);
}

TEST_F(ArenaTask, SettingsFollowTheStartByteAndTheSavedVersion) {
  // The options word goes in as options and must come out as options_after. The four bytes are
  // read from arena_settings at offsets 0, 3, 4 and 7, in that order.
  struct Case {
    u8 start;
    u32 options;
    u32 options_after;
    bool progress_cleared;
    std::array<u8, 4> bytes_0_3_4_7;  // level, vibrations, rounds to win
  };
  // Version 1: vibration 1 and 0, rounds 5, level 2; bit 17 belongs to nobody here.
  constexpr u32 kSaved = 1 | 1 << 4 | 5 << 6 | 2 << 13 | 1 << 17;
  // kSaved is 0x24151: version 1 in the low bits, 1 and 0 in bits 4 and 5, 5 from bit 6 and 2 from
  // bit 13, which gives the bytes {2, 1, 0, 5}. The second row carries 3 where the version
  // belongs, so its fields are not trusted: the word becomes 0x00020081, with version 1 and two
  // rounds, while bit 17 survives the rewrite.
  const Case cases[] = {
      {0, 0x0000ABC7, 0x0000ABC7, false, {9, 9, 9, 9}},             // neither read nor written
      {1, 0x00020003, 0x00020001 | 2 << 6, false, {0, 0, 0, 2}},    // written back at once
      {1, kSaved, kSaved, false, {2, 1, 0, 5}},                     // read
      {1, kSaved | 1 << 16, kSaved | 1 << 16, true, {2, 1, 0, 5}},  // complete: progress cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << int(c.start) << " options " << c.options);
    // The world is made anew inside the loop. Settings written by one start byte would otherwise
    // still be there for the next case, and the row that expects untouched bytes could not tell.
    TaskWorld w;
    w.lay();
    w.set_byte(g::mode_arena_task_parameters, c.start);
    w.set(kOptions, c.options);
    // The progress bytes get the distinct values 0xA0 to 0xA7, so a cleared, shifted or partly
    // cleared block shows up at the byte concerned.
    for (u32 k = 0; k < 8; ++k) w.set_byte(kProgress + k, 0xA0 + k);
    // No case expects a 9 from the saved word or from the defaults of these four bytes, so a 9
    // left at the end proves that start 0 did not write there.
    for (const u32 b : {0u, 3u, 4u, 7u}) w.set_byte(g::arena_settings + b, 9);
    w.run_task();
    EXPECT_EQ(w.word(kOptions), c.options_after);
    for (u32 k = 0; k < 8; ++k)
      EXPECT_EQ(w.byte(kProgress + k), c.progress_cleared ? 0 : 0xA0 + k) << k;
    const u32 offsets[4] = {0, 3, 4, 7};
    for (u32 k = 0; k < 4; ++k)
      EXPECT_EQ(w.byte(g::arena_settings + offsets[k]), c.bytes_0_3_4_7[k]) << offsets[k];
    // The defaults, in every case.
    EXPECT_EQ(w.byte(g::arena_settings + 5), 1);
    EXPECT_EQ(w.byte(g::arena_settings + 9), 3);
    EXPECT_EQ(w.sword(g::arena_mode_anim_speed), 256);
  }
}

TEST_F(ArenaTask, TheRosterWaitsForTheStoryOnlyWithTheMenus) {
  // A threshold of 0 lies below the story value of 30 set further down, so the gears not named
  // here are offered in every case.
  std::vector<s16> thresholds(kit::kModelIds, 0);
  thresholds[3] = 40;   // above the story: left out with the menus
  thresholds[10] = 30;  // equal: offered
  thresholds[22] = 41;
  thresholds[48] = -5;  // a negative threshold never keeps a gear out
  struct Case {
    u8 start;
    bool complete;
    std::vector<u32> left_out;
    bool gear22_appended;
  };
  // Gear 22 fails the story test with 41 against 30, yet the complete bit brings it back at the
  // end of the roster: 0, 1, 2, 4 and so on, then 22 last. Gear 3 stays out even then. With start
  // 0 or 2 the thresholds are not applied, and 22 keeps its natural place without a second entry.
  const Case cases[] = {{1, false, {3, 22}, false},
                        {1, true, {3, 22}, true},
                        {0, true, {}, false},
                        {2, true, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << int(c.start) << " complete " << c.complete);
    TaskWorld w;
    w.lay(thresholds);
    w.set_byte(g::mode_arena_task_parameters, c.start);
    w.set(kOptions, 1 | (c.complete ? 1u << 16 : 0));
    w.set_half(kStory, 30);
    w.run_task();
    // The expected ids are built in roster order and compared as whole lists, so a gear in the
    // wrong place fails as surely as a missing one.
    std::vector<u32> expected;
    for (u32 k = 0; k < kit::kModelIds; ++k)
      if (std::find(c.left_out.begin(), c.left_out.end(), k) == c.left_out.end())
        expected.push_back(k);
    if (c.gear22_appended) expected.push_back(22);
    // The roster is a table of 32-bit addresses. In the loop the inner word reads slot n and the
    // outer one the first word of the entry it points to.
    const u32 roster = w.word(g::arena_select_roster);
    std::vector<u32> ids;
    for (s32 n = 0; n < w.sword(g::arena_select_roster_count); ++n)
      ids.push_back(w.word(w.word(roster + 4 * n)));  // the gear entry's id
    EXPECT_EQ(ids, expected);
  }
}

TEST_F(ArenaTask, TheSelectDataGivesTheTextTableAndTheRules) {
  lay();
  run_task();
  const u32 text = word(g::arena_menu_caption_texts);
  const u32 rules = word(g::arena_select_roster_rules);
  const auto texts = kit::scene_texts();
  // The text block opens with its count as a halfword. The 16-bit offsets start at byte 4 and are
  // measured from the start of the block, not from the end of the offset table.
  EXPECT_EQ(half(text), texts.size());
  const u32 first = text + half(text + 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory + first)), texts[0]);
  // The rules follow the last string at the next multiple of four. The sum is 4 bytes of header, 2
  // per offset and each string with its terminating zero. Three texts of 20 characters together
  // would give 4 + 6 + 23 = 33, rounded up to 36.
  EXPECT_EQ(rules, text + ((4 + 2 * texts.size() +
                            [&] {
                              u32 n = 0;
                              for (const auto& t : texts) n += static_cast<u32>(t.size()) + 1;
                              return n;
                            }() +
                            3) &
                           ~3u));
}

TEST_F(ArenaTask, HeightsAreScaledByTwelveAndTheSpansPointAtTheScratchpad) {
  // The heights lie between -250 and 249, so both signs go through the scaling. The subtraction is
  // done in unsigned arithmetic and wraps: column 0, row 0 gives 0xFFFFFF06, which the cast to s16
  // turns back into -250.
  const kit::StageFloor floor{
      .height = [](u32 c, u32 r) { return static_cast<s16>((c * 7 + r * 3) % 500 - 250); },
      .kind = [](u32 c, u32 r) { return static_cast<u8>((c + r) % 4); }};
  lay({}, floor);
  run_task();
  const auto expected = kit::loaded_height_grid(floor);
  const u32 grid = word(g::arena_stage_height_grid);
  EXPECT_EQ(bytes(grid, static_cast<u32>(expected.size())), expected);
  // Both span tables must point into the scratchpad, the console's fast on-chip memory at
  // 0x1F800000. They start 0x80 bytes apart, which leaves the right columns 128 bytes before the
  // left ones begin.
  EXPECT_EQ(word(g::arena_stage_span_right_columns), 0x1F800000u);
  EXPECT_EQ(word(g::arena_stage_span_left_columns), 0x1F800080u);
}

TEST_F(ArenaTask, PortraitSlotsLieInRowsOfSeven) {
  lay();
  run_task();
  const u32 slots = word(g::arena_select_portrait_slots);
  // A slot takes 20 bytes, of which the first eight halfwords are checked: the palette's x, y,
  // width and height, then the image's. Slot 10 gives palette row 511 - 10 = 501 and the image at
  // 416 + 32 * 1 = 448, 64 * 3 = 192. The width of 30 counts 16-bit units, which is 60 pixels at 8
  // bits each.
  for (u32 n = 0; n < 49; ++n) {
    const u32 s = slots + 20 * n;
    const s16 expected[8] = {512,
                             static_cast<s16>(511 - n),
                             128,
                             1,
                             static_cast<s16>(416 + 32 * (n / 7)),
                             static_cast<s16>(64 * (n % 7)),
                             30,
                             64};
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(shalf(s + 2 * k), expected[k]) << n << " " << k;
  }
}

TEST_F(ArenaTask, EmittersTakeTheirColoursPoolsAndMotion) {
  lay();
  run_task();
  // Both the order and the count are fixed here, because the records are used by position below:
  // the hit spark's emitter is made first and the burst's second. Field a holds the argument
  // checked as 3 and 1, field b the address of the emitter that was made.
  const auto made = only(kCreateEmitter);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].a, 3u);
  EXPECT_EQ(made[1].a, 1u);
  EXPECT_EQ(word(g::arena_effect_hit_spark_emitter), made[0].b);
  EXPECT_EQ(word(g::arena_spark_burst_emitter), made[1].b);
  const auto pools = only(kAllocPool);
  ASSERT_EQ(pools.size(), 2u);
  EXPECT_EQ(pools[0].b, 96u);
  EXPECT_EQ(pools[1].b, 256u);
  // From here on the emitters are read through the addresses the log gave, so the checks follow
  // the structures wherever the heap placed them.
  const u32 hit = made[0].b, burst = made[1].b;
  EXPECT_EQ(bytes(hit + 116, 3), (Bytes{128, 128, 192}));
  EXPECT_EQ(bytes(burst + 116, 3), (Bytes{255, 160, 112}));
  EXPECT_EQ(shalf(hit + 68), 768);
  EXPECT_EQ(shalf(hit + 72), 8);
  EXPECT_EQ(shalf(hit + 74), 32);
  EXPECT_EQ(shalf(burst + 68), 96);
  EXPECT_EQ(shalf(burst + 72), 4);
  EXPECT_EQ(shalf(burst + 74), 96);
  for (const u32 e : {hit, burst}) {
    EXPECT_EQ(shalf(e), 4);
    EXPECT_EQ(shalf(e + 106), 32);
  }
}

// The host's decoding of the bank with the mode's palette changes, in upload order (the shadow
// image twice, the second treated), then the gauge palette.
std::vector<u16> treated_palette(u32 k, std::vector<u16> p, bool second_shadow) {
  // A texel whose colour is 0x0000 is not drawn by the GPU, and bit 15 marks a colour for
  // semi-transparent drawing. This change therefore makes index 0 a hole and lets the other
  // fifteen colours blend; it expects a palette of at least 16 entries.
  const auto clear_mark = [&] {
    p[0] = 0;
    for (u32 i = 1; i < 16; ++i) p[i] |= 0x8000;
  };
  // The cases are positions in the bank, and images not listed keep their palette as stored. Image
  // 27 gets bit 15 on all its colours, index 0 included, so it has no forced hole. Where 0x8000 is
  // written, the colour is black with the mark set, which is drawn, while a plain 0 would be
  // skipped.
  switch (k) {
    case 27:
      for (auto& c : p) c |= 0x8000;
      break;
    case 13:
    case 16:
    case 17:
    case 26:
      clear_mark();
      break;
    case 14:
      if (second_shadow) clear_mark();
      break;
    case 15:
      p[0] = 0, p[2] = 0x9063, p[3] = 0xFFFF;
      break;
    case 25:
      p[0] = 0;
      break;
    case 22:
      p[0] = 0, p[1] = 0x8000;
      break;
    case 24:
      p[0] = 0, p[2] = 0x8000, p[3] = 0xFFFF;
      break;
    default:
      break;
  }
  return p;
}

TEST_F(ArenaTask, VideoMemoryHoldsTheBankWithItsPaletteChanges) {
  lay();
  run_task();
  const auto images = kit::texture_bank_images();
  for (u32 k = 1; k < images.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "image " << k);
    const auto& t = images[k];
    // The shadow image is uploaded twice to the same place, so what remains in video memory is the
    // second, treated palette; hence the true.
    const auto palette = treated_palette(k, t.palette, true);
    // Differences are counted and checked once per image. An image in the wrong place then gives
    // one failure with a number, not thousands of lines.
    u32 wrong = 0;
    for (u32 c = 0; c < t.colors; ++c) wrong += vram(t.clut_x + c, t.clut_y) != palette[c];
    for (u32 y = 0; y < t.height; ++y)
      for (u32 x = 0; x < t.width; ++x)
        wrong += vram(t.x + x, t.y + y) != t.pixels[t.width * y + x];
    EXPECT_EQ(wrong, 0u);
  }
  // The gauge palette is not part of the bank's images and is compared with the sixteen halfwords
  // in main memory at kGaugePalette.
  for (u32 c = 0; c < 16; ++c) EXPECT_EQ(vram(928 + c, 272), half(kit::kGaugePalette + 2 * c)) << c;
  // The picture of the right half of video memory, as the bank leaves it.
  const auto whole = hosted.gpu.vram_rgba8();
  // Video memory is 1024 pixels wide, so the 384 columns from 640 on reach exactly to its right
  // edge, over the full 512 lines.
  qel_testkit::golden::Picture pic{384, 512, {}};
  for (u32 y = 0; y < 512; ++y) {
    // The decoded picture has 4 bytes per pixel, so the row starts at four times the pixel index,
    // and the copy takes 4 * 384 bytes from there.
    const u8* row = whole.pixels.data() + 4 * (whole.width * y + 640);
    pic.rgba.insert(pic.rgba.end(), row, row + 4 * 384);
  }
  const std::filesystem::path golden =
      std::filesystem::path(QEL_ARENA_TASK_GOLDEN_DIR) / "arena_task_texture_bank.png";
  const auto matched = qel_testkit::golden::match(pic, golden, ::testing::TempDir());
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error());
}

TEST_F(ArenaTask, TheShadowImageIsReadTwiceAndOnlyItsFirstPaletteIsPlain) {
  lay();
  // Video memory records each upload: stop the device from running between the two by reading
  // the queue's results only at the end; the palette that stays is the treated one, and the
  // first read kept the plain image's page.
  run_task();
  const auto t = kit::texture_bank_images()[14];
  EXPECT_EQ(vram(t.clut_x, t.clut_y), 0);
  // Colour 1 with bit 15 set can only come from the treated upload. Were the plain one to land
  // last, the stored value would be found here without it, unless the image already carried the
  // bit.
  EXPECT_EQ(vram(t.clut_x + 1, t.clut_y), t.palette[1] | 0x8000);
  EXPECT_EQ(shalf(g::arena_effect_unread_shadow_tim_x), t.x);
  EXPECT_EQ(shalf(g::arena_effect_unread_shadow_tim_y), t.y);
  // A palette's packed number holds its line from bit 6 up and its x in units of 16 pixels below.
  // A palette at (928, 272), for instance, gives 0x4400 | 0x3A = 0x443A. The low four bits of x
  // are lost, so palettes have to start on a multiple of 16.
  const u16 clut = static_cast<u16>(t.clut_y << 6 | t.clut_x >> 4);
  EXPECT_EQ(half(g::arena_effect_unread_shadow_tim_clut), clut);
  EXPECT_EQ(half(g::arena_stage_shadow_clut), clut);
  // Both pages 4-bit at the image, the shadow's rate 2.
  const u16 page = static_cast<u16>(2 << 5 | (t.y & 0x100) >> 4 | (t.x & 0x3FF) >> 6);
  // The page number packs x / 64 into the low bits, the lower half of video memory into bit 4 and
  // the blending rate into bits 5 and 6. Rate 2 contributes 0x40, and the depth bits above stay 0
  // for 4-bit texels.
  EXPECT_EQ(half(g::arena_effect_unread_shadow_tim_tpage), page);
  EXPECT_EQ(half(g::arena_stage_shadow_tpage), page);
}

TEST_F(ArenaTask, PreparedPacketsCarryTheirPagesAndCorners) {
  lay();
  run_task();
  const auto images = kit::texture_bank_images();
  // The wall: 64 quads in each buffer, the texture's halves from right to left.
  const auto& wall = images[27];
  const u16 wall_clut = static_cast<u16>(wall.clut_y << 6 | wall.clut_x >> 4);
  // Here 1 << 7 selects 8-bit texels. No bit for the line goes in, so the expected value holds for
  // a wall image in the upper 256 lines.
  const u16 wall_page = static_cast<u16>(1 << 7 | (wall.x & 0x3FF) >> 6);
  EXPECT_EQ(half(g::arena_stage_wall_clut), wall_clut);
  EXPECT_EQ(half(g::arena_stage_wall_tpage), wall_page);
  for (u32 b = 0; b < 2; ++b) {
    const u32 quads = word(g::arena_stage_wall_quads + 4 * b);
    for (u32 q = 0; q < 64; ++q) {
      // A textured quad packet takes 40 bytes: the link word, whose top byte counts the 9 words
      // that follow, then the colour with the command byte 0x2C, and four corners of 8 bytes. The
      // palette number rides on the first corner and the page on the second, hence offsets 14 and
      // 22.
      const u32 p = quads + 40 * q;
      EXPECT_EQ(byte(p + 3), 9);
      EXPECT_EQ(byte(p + 7), 0x2C);
      EXPECT_EQ(half(p + 14), wall_clut);
      EXPECT_EQ(half(p + 22), wall_page);
      const u8 v = static_cast<u8>(wall.y & 0xFF);
      // Two neighbouring quads share the 128 texels of the wall. An even quad runs from u 127 to
      // 63, the odd one after it from 63 to 0, so the picture joins at 63. The corners come in the
      // order near bottom, near top, far bottom, far top.
      const u8 near = q % 2 ? 63 : 127, far = q % 2 ? 0 : 63;
      EXPECT_EQ(bytes(p + 12, 2), (Bytes{near, u8(v + 63)}));
      EXPECT_EQ(bytes(p + 20, 2), (Bytes{near, v}));
      EXPECT_EQ(bytes(p + 28, 2), (Bytes{far, u8(v + 63)}));
      EXPECT_EQ(bytes(p + 36, 2), (Bytes{far, v}));
    }
  }
  // The sparkle kinds: kind 1's v table moved by its image's row, kind 3 kind 1 at rate 2.
  const u32 kinds = g::arena_effect_sparkle_kinds;
  const auto v1 = qel_testkit::arena::effects::sparkle_frames(1).v;
  // The sum is cut to 8 bits because texture coordinates are bytes within a page; the line's
  // higher part has to be carried by the page number.
  for (u32 f = 0; f < 16; ++f)
    EXPECT_EQ(byte(g::arena_effect_sparkle1_frame_v + f), u8(v1[f] + images[13].y)) << f;
  // The kinds are records of 20 bytes, so 20 is kind 1 and 60 is kind 3. Their first 14 bytes
  // agree, and they part at the page halfword that follows.
  EXPECT_EQ(bytes(kinds + 60, 14), bytes(kinds + 20, 14));
  // The mask 0xFF9F clears bits 5 and 6 and 0x40 puts rate 2 there. A page of 0x0028, say, would
  // become 0x0048: same image, other blending.
  EXPECT_EQ(half(kinds + 60 + 14), (half(kinds + 20 + 14) & 0xFF9F) | 0x40);
  EXPECT_EQ(shalf(kinds + 20 + 16), -2);
  EXPECT_EQ(byte(kinds + 40 + 11), 1);
  EXPECT_EQ(byte(kinds + 80 + 11), 2);
  // Kind 0's frames from their images.
  for (u32 f = 0; f < 12; ++f) {
    // A 4-bit image holds four texels per 16-bit unit, hence the shift by 2, and the cast keeps
    // the position within the page. An image at x 650 gives (138 << 2) = 552, which is 40 as a
    // byte, the same as 10 units past the page start at 640 times four.
    EXPECT_EQ(byte(g::arena_effect_sparkle0_frame_u + f), u8((images[1 + f].x & 0xFF) << 2));
    EXPECT_EQ(byte(g::arena_effect_sparkle0_frame_v + f), u8(images[1 + f].y & 0xFF));
  }
  // The side palette's row under the trail's palette.
  EXPECT_EQ(shalf(g::arena_effect_side_palette_x), images[17].clut_x);
  // The row below the trail's palette is reserved for the colours of the two sides. The
  // arranged-pair test further down checks what the bout writes there.
  EXPECT_EQ(shalf(g::arena_effect_side_palette_y), images[17].clut_y + 1);
  // The backdrop: three pairs of sprites over the frame buffers.
  const s16 xs[6] = {0, 0, 128, 128, 256, 256}, ws[6] = {128, 128, 128, 128, 64, 64};
  for (u32 k = 0; k < 6; ++k) {
    const u32 s = g::arena_stage_backdrop_sprites + 20 * k;
    EXPECT_EQ(byte(s + 7), 0x66);
    EXPECT_EQ(shalf(s + 8), xs[k]);
    EXPECT_EQ(byte(s + 12), xs[k] == 128 ? 128 : 0);
    EXPECT_EQ(shalf(s + 16), ws[k]);
    EXPECT_EQ(shalf(s + 18), 219);
  }
  // The HUD overlay: the second buffer a copy of the first; the mirrored mark's two changes.
  const u32 o = g::arena_hud_overlay_buffers;
  // One overlay buffer is 784 bytes long. A field changed after the copy was made would differ
  // between the two and flicker on alternate frames.
  EXPECT_EQ(bytes(o + 784, 784), bytes(o, 784));
  EXPECT_EQ(shalf(o + 0x274 + 20 + 8), 320 - 19);
  EXPECT_EQ(shalf(o + 0x274 + 20 + 10), 32 - 1);
  EXPECT_EQ(shalf(o + 0x274 + 20 + 16), 320 - 27 - 1);
  EXPECT_EQ(shalf(o + 0x274 + 20 + 18), 41);
  // The left gauge frame merged into one packet of two lines, its first x moved.
  EXPECT_EQ(shalf(o + 0x010 + 8), 29);
  EXPECT_EQ(shalf(o + 0x048 + 8), 289);
  // The mesh buffers: 1,800 flat textured triangles each.
  for (u32 b = 0; b < 2; ++b) {
    const u32 mesh = word(g::arena_stage_ground_packets + 4 * b);
    // A step of 199 samples ten triangles, from 0 to 1791, which covers both ends of the buffer
    // without 1,800 checks. These packets are 32 bytes long: 7 words after the link, command byte
    // 0x24.
    for (u32 t = 0; t < 1800; t += 199) {
      EXPECT_EQ(byte(mesh + 32 * t + 3), 7);
      EXPECT_EQ(byte(mesh + 32 * t + 7), 0x24);
    }
  }
}

// The mode states' entry actions.
class ArenaStates : public ArenaTask {
 protected:
  // The files are laid but the task is not run. The state tests call the entry routine on memory
  // they fill themselves, so they see its writes and nothing of the set-up's.
  void SetUp() override { lay(); }
  static constexpr u32 kFirst = g::arena_first_actor, kSecond = g::arena_second_actor;
  // Positions are three consecutive 32-bit words. The casts keep the bit pattern, so a negative
  // coordinate reads back unchanged through sword.
  void put_vector(u32 a, s32 x, s32 y, s32 z) {
    set(a, static_cast<u32>(x));
    set(a + 4, static_cast<u32>(y));
    set(a + 8, static_cast<u32>(z));
  }
};

TEST_F(ArenaStates, TheReplayRewindsByTheRoundsFramesUpToTheWholeRing) {
  struct Case {
    s32 frames;
    s32 timer;
    u8 index;
  };
  // Below 255 frames the timer is two less than the count, and the ring index steps back by the
  // count, wrapping as a byte: 10 - 100 = -90, which is 166, and 10 - 254 = -244, which is 12.
  // From 255 frames on the timer stays at 255 and the index is left alone, since the whole ring is
  // replayed.
  const Case cases[] = {{255, 255, 10}, {1000, 255, 10}, {254, 252, 12}, {100, 98, 166}, {2, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    set(g::arena_bout_frame_count, static_cast<u32>(c.frames));
    set_byte(g::arena_actor_pose_ring_index, 10);
    put_vector(kFirst, 100, -5, 300);
    put_vector(kSecond, 400, -6, 500);
    put_vector(kFirst + 0x93C, 1, 2, 3);
    put_vector(kSecond + 0x93C, 4, 5, 6);
    call(kSetState, {4});
    EXPECT_EQ(sword(g::arena_mode_next_state), 4);
    EXPECT_EQ(sword(g::arena_bout_replay_timer), c.timer);
    EXPECT_EQ(byte(g::arena_actor_pose_ring_index), c.index);
    // The saved vectors lie 16 bytes apart: the first side's position, the second's, then the
    // vectors at 0x93C of each. The heights are given as -5, -6, 2 and 5 but stored as 256 in all
    // four, while x and z are kept.
    const s32 saved[4][3] = {{100, 256, 300}, {400, 256, 500}, {1, 256, 3}, {4, 256, 6}};
    for (u32 k = 0; k < 4; ++k)
      for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(sword(g::arena_bout_saved_positions + 16 * k + 4 * i), saved[k][i]) << k;
  }
}

TEST_F(ArenaStates, TheWinnerScreenOpensForTheSideWithMoreWinsTiesToTheFirst) {
  const struct {
    s16 first, second;
    u32 opened;
  } cases[] = {{2, 2, kFirst}, {3, 1, kFirst}, {1, 2, kSecond}, {0, 0, kFirst}};
  for (const auto& c : cases) {
    set_half(kFirst + 0xF2, static_cast<u16>(c.first));
    set_half(kSecond + 0xF2, static_cast<u16>(c.second));
    set(kLogCount, 0);
    // The log is emptied before each call, so the single record found belongs to this case and not
    // to an earlier one.
    call(kSetState, {6});
    const auto opened = only(kWinnerScreen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].a, c.opened) << c.first << " " << c.second;
  }
}

TEST_F(ArenaStates, OnlyLeavingResetsTheBackgroundAndOtherStatesOnlyWaitForTheNextFrame) {
  // States 4, 6 and 8 are left out because their entry does more; the neighbouring tests cover
  // them.
  for (const u32 s : {0u, 1u, 2u, 3u, 5u, 7u, 9u}) {
    set(kLogCount, 0);
    call(kSetState, {s});
    EXPECT_EQ(sword(g::arena_mode_next_state), static_cast<s32>(s));
    EXPECT_EQ(only(kResetBackground).size(), s == 3 ? 1u : 0u) << s;
    // The whole log is counted here, not one kind of call. A state that gained some other logged
    // action on entry would fail this line even if it left the background alone.
    EXPECT_EQ(log().size(), s == 3 ? 1u : 0u) << s;
  }
}

TEST_F(ArenaStates, TheVictorySceneRestoresThePositionsAndPlacesTheCameraRoundTheWinner) {
  const u32 header = 0x80010000;
  // The first 52 bytes of the header are cleared so that fields not set below read as 0 and not as
  // whatever lay in memory.
  for (u32 k = 0; k < 52; k += 4) set(header + k, 0);
  set_half(header + 0x24, 0xFF00);  // angle -256
  set_half(header + 0x26, 300);     // height
  set_half(header + 0x28, 40);      // focus height
  set_half(header + 0x2A, 1000);    // distance
  set(kSecond + 0x8FC, header);
  set(g::arena_bout_winner_side, 1);
  // Each saved position has its own x and z: 1000, 2000, 3000, 4000 and 0, 10, 20, 30. The values
  // checked further down thus tell which saved vector reached which field.
  for (u32 k = 0; k < 4; ++k)
    put_vector(g::arena_bout_saved_positions + 16 * k, 1000 * (k + 1), 256, 10 * k);
  call(kSetState, {8});
  EXPECT_EQ(sword(g::arena_bout_replay_timer), 150);
  EXPECT_EQ(sword(g::arena_camera_victory_angle), -256);
  EXPECT_EQ(sword(g::arena_camera_victory_height), 300);
  EXPECT_EQ(sword(g::arena_camera_victory_focus_height), 40);
  EXPECT_EQ(sword(g::arena_camera_victory_distance), 1000);
  EXPECT_EQ(sword(kSecond), 2000);          // second pos ← saved 1
  EXPECT_EQ(sword(kFirst + 0x93C), 3000);   // first home ← saved 2
  EXPECT_EQ(sword(kSecond + 0x95C), 4000);  // second start_home ← its home
  EXPECT_EQ(sword(kFirst + 0x6C), 1000);    // first start ← its pos
  EXPECT_EQ(sword(g::arena_camera_focus), 2000);
  // The eye's height starts from the focus position's 256, less the header's 300 and a further
  // 1024, which gives -1068. Smaller values lie higher up.
  EXPECT_EQ(sword(g::arena_camera_position + 4), 256 - 300 - 1024);
  // The eye lies the distance times four from the focus, in some direction.
  const double dx = sword(g::arena_camera_position) - 2000.0;
  const double dz = sword(g::arena_camera_position + 8) - 10.0;
  // The distance 1000 times four is 4000. Squares are compared, so an error of 4 units in the
  // radius shows as about 2 * 4000 * 4 = 32000, and that is the room left for rounded sines.
  EXPECT_NEAR(dx * dx + dz * dz, 4000.0 * 4000.0, 2 * 4000.0 * 4.0);
  const auto geom = only(kGeomScreen);
  ASSERT_EQ(geom.size(), 2u);
  EXPECT_EQ(geom[0].a, 512u);
}

// The match cycle and the frame loop.
class ArenaCycle : public ArenaTask {
 protected:
  void SetUp() override { lay(); }
  // The second pad's pressed buttons lie 4 bytes after the first pad's.
  u32 pressed1() const { return g::pad_port0_pressed + 4; }
};

TEST_F(ArenaCycle, AnArrangedPairLoadsItsFightersShowsTheirPortraitsAndStartsTheBout) {
  const struct {
    u8 second;
    u8 environment;
  } cases[] = {{5, 1}, {6, 0}};
  for (const auto& c : cases) {
    TaskWorld w;
    w.lay();
    w.set(kSelectFileSector, 1000);
    // Byte 0 is the start byte, and bytes 2 and 3 name the two fighters. The 4 comes back below as
    // the rounds to win and the 1 as the level.
    const u8 params[6] = {2, 0, 3, c.second, 4, 1};  // special rules, player against computer
    for (u32 k = 0; k < 6; ++k) w.set_byte(g::mode_arena_task_parameters + k, params[k]);
    const u8 colours[2][3] = {{255, 200, 100}, {128, 129, 255}};
    for (u32 side = 0; side < 2; ++side)
      for (u32 c = 0; c < 3; ++c)
        w.set_byte((side ? g::arena_second_actor : g::arena_first_actor) + 0x15D4 + c,
                   colours[side][c]);
    std::vector<LogRecord> seen;
    // The log is moved into seen at each yield and then emptied, so records of all the frames can
    // be searched together afterwards, in the order they were made.
    w.run_task(3, [&](u32) {
      const auto l = w.log();
      seen.insert(seen.end(), l.begin(), l.end());
      w.set(kLogCount, 0);
    });
    SCOPED_TRACE(int(c.second));
    EXPECT_EQ(w.byte(g::mode_arena_task_parameters), 0) << "played once";
    EXPECT_EQ(w.byte(g::arena_bout_special_rules), 1);
    EXPECT_EQ(w.sword(g::arena_mode_match_kind), 1);
    EXPECT_EQ(w.byte(g::arena_settings + 0), 1);  // level
    EXPECT_EQ(w.byte(g::arena_settings + 7), 4);  // rounds to win
    EXPECT_EQ(w.byte(g::arena_settings + 5), 0);
    EXPECT_EQ(w.byte(g::arena_settings + 6), 1);
    EXPECT_EQ(w.byte(g::arena_stage_index), c.environment);
    std::vector<std::array<u32, 3>> reads, models;
    for (const auto& r : seen) {
      if (r.call == kRawSectors) reads.push_back({r.a, r.c, 0});
      if (r.call == kLoadModel) models.push_back({r.a, r.b, 0});
    }
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0][0], 1006u);
    // A fighter's file begins two sectors per id after the base of 1000: 1006 for id 3, then 1010
    // for id 5 or 1012 for id 6. The first side is read before the second.
    EXPECT_EQ(reads[1][0], 1000u + 2 * c.second);
    EXPECT_EQ(models, (std::vector<std::array<u32, 3>>{{0, 3, 0}, {1, c.second, 0}}));
    // Bit 0 stands for the first side and bit 1 for the second, so 3 means that both are
    // confirmed, though no one pressed a button.
    EXPECT_EQ(w.word(g::arena_select_confirmed_sides), 3u);
    // The round started and the bout ran.
    bool bout = false, reset = false;
    for (const auto& r : seen) {
      bout |= r.call == kBoutUpdate;
      reset |= r.call == kResetForRound;
    }
    EXPECT_TRUE(bout);
    EXPECT_TRUE(reset);
    EXPECT_EQ(w.sword(g::arena_bout_match_number), 1);
    // The side palette's row under the trail's palette: the two colours, 0, 0x1111, then 0.
    const auto trail = kit::texture_bank_images()[17];
    // The expected colours fit the excess of each channel over 128, held at 0 from below and
    // divided by 4 to five bits, with bit 15 set. For (255, 200, 100) that is 31, 18 and 0, so
    // 0x825F; for (128, 129, 255) it is 0, 0 and 31, so 0xFC00.
    const u16 row[16] = {0x825F, 0xFC00, 0, 0x1111};
    for (u32 k = 0; k < 16; ++k)
      EXPECT_EQ(w.vram(trail.clut_x + k, trail.clut_y + 1u), row[k]) << k;
  }
}

TEST_F(ArenaCycle, TheMenusEnvironmentFollowsTheBoutNumber) {
  // The environments repeat every five bouts: the first three in 0, the fourth in 1, the fifth in
  // 2. Bout 9 is the fourth of its group and gives 1, bout 10 the fifth and gives 2.
  const struct {
    s32 bout;
    u8 environment;
  } cases[] = {{1, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 0}, {9, 1}, {10, 2}, {14, 1}, {15, 2}};
  for (const auto& c : cases) {
    set_byte(g::mode_arena_task_parameters, 1);
    set(g::arena_bout_match_number, static_cast<u32>(c.bout - 1));
    // Starting the round raises the match number by one before the environment is chosen, which is
    // why the number planted above is one less than the bout meant.
    call(kStartRound);
    EXPECT_EQ(sword(g::arena_bout_match_number), c.bout);
    EXPECT_EQ(byte(g::arena_stage_index), c.environment) << c.bout;
  }
  // An arranged match keeps the environment its start chose.
  set_byte(g::mode_arena_task_parameters, 0);
  // The match number goes from 4 to 5 in this call, which would give environment 2 with the menus.
  // Finding 1 afterwards shows that the number was not consulted.
  set_byte(g::arena_stage_index, 1);
  set(g::arena_bout_match_number, 4);
  call(kStartRound);
  EXPECT_EQ(byte(g::arena_stage_index), 1);
  EXPECT_EQ(sword(g::arena_first_actor), 16000);
  EXPECT_EQ(sword(g::arena_second_actor), 16512);
  EXPECT_EQ(sword(g::arena_bout_countdown_timer), 90);
}

// The eye starts at a random height and on a ring of random radius (2048 and up to 8191 more)
// round the middle, at a random heading of the back half: the game's generator drawn three
// times, on several seeds.
TEST_F(ArenaCycle, TheRoundStartsTheEyeAtARandomRadiusHeadingAndHeight) {
  constexpr double kMiddle = 0x4000, kTurn = 4096;
  for (const u32 seed : {1u, 2u, 77u, 4242u, 0x2468ACEu, 0xC0FFEEu}) {
    SCOPED_TRACE(seed);
    u32 s = seed;
    // A copy of the game's generator: the state moves on by a multiply and an add in 32-bit
    // wrapping arithmetic, and the draw is bits 16 to 30. It has to start from the same seed as
    // the one planted below.
    const auto rand = [&s] {
      s = s * 1103515245u + 12345u;
      return static_cast<s32>((s >> 16) & 0x7FFF);
    };
    // The three draws are taken in the order radius, heading, height. Declarators of one
    // declaration are evaluated from left to right, so moving one of them would pair the wrong
    // draw with each value. The ranges are 2048 to 10239, 1280 to 2815 of 4096 and -1024 to -3071.
    const s32 radius = (rand() & 0x1FFF) + 2048, heading = rand() % 1536 + 1280,
              height = -(rand() & 0x7FF) - 1024;
    set(g::system_rand_seed, seed);
    call(kStartRound);
    const double dx = sword(g::arena_camera_position) - kMiddle,
                 dz = sword(g::arena_camera_position + 8) - kMiddle;
    // Within the sine table's rounding.
    EXPECT_NEAR(std::hypot(dx, dz), radius, 3.0);
    // The heading counts from the z axis towards x, so dx goes first into atan2. Headings past
    // 2048 come back negative: 2815 appears as -1281 and is brought back by adding 4096.
    const double turned = std::atan2(dx, dz) / (2 * std::numbers::pi) * kTurn;
    EXPECT_NEAR(turned < 0 ? turned + kTurn : turned, heading, 1.0);
    EXPECT_EQ(sword(g::arena_camera_position + 4), height);
  }
}

TEST_F(ArenaCycle, TheRoundDecisionEndsTheMatchOnlyAtTheRoundsToWin) {
  constexpr u32 kFirstWins = g::arena_first_actor + 0xF2,
                kSecondWins = g::arena_second_actor + 0xF2;
  // kWinner keeps the task in the frame loop with the winner screen open, while kLeave and kExit
  // both end the loop. They differ in the start byte: after an arranged match, start 0, the mode's
  // exit is called as well.
  enum Outcome { kNextRound, kWinner, kLeave, kExit };
  const struct {
    u8 rounds, start;
    s16 first, second;
    u8 computer_first, computer_second;
    Outcome outcome;
  } cases[] = {
      {0, 1, 9, 9, 0, 0, kNextRound},  // no limit
      {2, 1, 1, 1, 0, 0, kNextRound}, {2, 1, 2, 0, 0, 1, kWinner},
      {2, 1, 0, 2, 1, 0, kWinner},    {2, 1, 2, 1, 1, 0, kLeave},  // a computer's win
      {2, 1, 1, 2, 0, 1, kLeave},     {2, 0, 0, 2, 0, 1, kExit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rounds) << " " << c.first << " " << c.second);
    set_byte(g::arena_settings + 7, c.rounds);
    set_byte(g::arena_settings + 5, c.computer_first);
    set_byte(g::arena_settings + 6, c.computer_second);
    set_byte(g::mode_arena_task_parameters, c.start);
    set_half(kFirstWins, static_cast<u16>(c.first));
    set_half(kSecondWins, static_cast<u16>(c.second));
    set(g::arena_mode_next_state, 2);
    set(kLogCount, 0);
    // An empty optional means that the routine yielded at the end of a frame and is still running.
    // A value means that it returned, 0 to go on to another round and 1 to leave the match.
    const auto ended = run_resumed(kRunFrames, 0x80010000, 0);
    const bool winner = !only(kWinnerScreen).empty();
    switch (c.outcome) {
      case kNextRound:
        EXPECT_EQ(ended, std::optional<u32>(0));
        EXPECT_EQ(sword(g::arena_mode_next_state), 1);
        break;
      case kWinner:
        EXPECT_EQ(ended, std::nullopt) << "the frame ends";
        EXPECT_TRUE(winner);
        EXPECT_EQ(sword(g::arena_mode_next_state), 6);
        break;
      case kLeave:
      case kExit:
        EXPECT_EQ(ended, std::optional<u32>(1));
        EXPECT_FALSE(winner);
        EXPECT_EQ(only(kModeExit).size(), c.outcome == kExit ? 1u : 0u);
        break;
    }
  }
}

TEST_F(ArenaCycle, OnlyTheFirstPadEndsTheDemonstration) {
  set(g::arena_mode_next_state, 5);
  set_byte(g::arena_settings + 5, 1);
  set_byte(g::arena_settings + 6, 1);
  // Both sides are played by the computer here. The button goes to the second pad first, and the
  // update and the draw that follow show that the frame ran as usual.
  set_half(pressed1(), 0x0040);
  EXPECT_EQ(run_resumed(kRunFrames, 0x80010000, 3), std::nullopt) << "the second pad: on it goes";
  EXPECT_FALSE(only(kBoutUpdate).empty());
  EXPECT_FALSE(only(kDrawTree).empty());
  set(kLogCount, 0);
  set_half(g::pad_port0_pressed, 0x0800);
  EXPECT_EQ(run_resumed(kRunFrames, 0x80010000, 3), std::optional<u32>(1));
  // The press is cleared on the way out. Left in place, it would still read as pressed for
  // whatever looks at the pad next.
  EXPECT_EQ(half(g::pad_port0_pressed), 0);
  EXPECT_EQ(byte(g::arena_settings + 5), 0);
  EXPECT_EQ(byte(g::arena_settings + 6), 0);
  EXPECT_TRUE(only(kBoutUpdate).empty());
  EXPECT_EQ(only(kResetBackground).size(), 1u);
}

// The clearing of the buffers serves as the sign that the demonstration began. The log holds
// records until it is emptied, so the answer is for one frame only if the caller empties it every
// frame.
bool demonstration_began(const TaskWorld& w) {
  for (const auto& r : w.log())
    if (r.call == kClearBuffers) return true;
  return false;
}

// The frame in which the demonstration began, with L2 held or not.
u32 frames_to_demonstration(TaskWorld& w, bool l2, u32 limit) {
  // Zero means not yet begun, and it is also what the caller gets if the limit runs out first.
  u32 at = 0;
  w.set_byte(g::mode_arena_task_parameters, 1);
  w.run_task(limit, [&](u32 frame) {
    if (l2) w.set_half(g::pad_port0_held, 0x0001);
    // The log has to be searched before it is emptied below. Only the first frame that shows the
    // sign is kept, as the test for 0 stops later ones from replacing it.
    if (at == 0 && demonstration_began(w)) at = frame;
    w.set(kLogCount, 0);
  });
  return at;
}

TEST_F(ArenaCycle, TheDemonstrationStartsAfterEighteenThousandIdleFramesOrAHundredTwentyOfL2) {
  TaskWorld idle;
  idle.lay();
  // Frame n is the select loop's n-th: 18,000 idle frames counted down, the check on the next.
  EXPECT_EQ(frames_to_demonstration(idle, false, 18010), 18001u);
  EXPECT_EQ(idle.sword(g::arena_mode_match_kind), 6);
  EXPECT_EQ(idle.byte(g::arena_settings + 5), 1);
  EXPECT_EQ(idle.byte(g::arena_settings + 6), 1);
  // The held case needs its own world, since the first one has used up its idle time and is
  // already in a demonstration.
  TaskWorld held;
  held.lay();
  EXPECT_EQ(frames_to_demonstration(held, true, 200), 120u);
}

TEST_F(ArenaCycle, TheDemonstrationPlaysTheIdsItCannotShowWithModelZeroOrOne) {
  // An id that cannot be shown becomes 0 on the first side and 1 on the second, unless the other
  // side already has that model. So 4 against 0 plays 1 and 0, and 1 against 4 plays 1 and 0,
  // while 3 against 6 stays as picked.
  const struct {
    s32 a, b, first, second;
  } cases[] = {{4, 0, 1, 0}, {7, 11, 0, 1}, {30, 31, 0, 1}, {2, 31, 2, 1},
               {1, 4, 1, 0}, {5, 7, 5, 1},  {3, 6, 3, 6},   {31, 1, 0, 1}};
  for (const auto& c : cases) {
    TaskWorld w;
    w.lay();
    w.set_byte(g::mode_arena_task_parameters, 1);
    std::vector<std::array<u32, 2>> models;
    w.run_task(130, [&](u32 frame) {
      // The picks go in at frame 0, after the set-up has written its own 0 and 1 over them. L2 is
      // then held through all 130 frames, enough for the 120 that start the demonstration.
      if (frame == 0) {
        w.set(g::arena_select_first_pick, static_cast<u32>(c.a));
        w.set(g::arena_select_second_pick, static_cast<u32>(c.b));
      }
      w.set_half(g::pad_port0_held, 0x0001);
      for (const auto& r : w.log())
        if (r.call == kLoadModel) models.push_back({r.a, r.b});
      w.set(kLogCount, 0);
    });
    EXPECT_EQ(models, (std::vector<std::array<u32, 2>>{{0, u32(c.first)}, {1, u32(c.second)}}))
        << c.a << " " << c.b;
  }
}

TEST_F(ArenaCycle, AfterADemonstrationTheCycleBeginsAgainAtTheTitleWithTheWholeIdleTime) {
  TaskWorld w;
  w.lay();
  w.set_byte(g::mode_arena_task_parameters, 1);
  u32 demo = 0, ended = 0, second_demo = 0;
  w.run_task(200 + 18010, [&](u32 frame) {
    if (ended == 0) w.set_half(g::pad_port0_held, 0x0001);
    const bool began = demonstration_began(w);
    if (demo == 0 && began) demo = frame;
    // Three frames into the demonstration L2 is released and a button of the first pad pressed.
    // From then on L2 stays up, so the second demonstration can only come from the idle countdown.
    if (demo != 0 && ended == 0 && frame == demo + 3) {
      w.set_half(g::pad_port0_held, 0);
      w.set_half(g::pad_port0_pressed, 0x0020);
      ended = frame;
    }
    if (ended != 0 && frame > ended && second_demo == 0 && began) second_demo = frame;
    w.set(kLogCount, 0);
  });
  ASSERT_NE(demo, 0u);
  ASSERT_NE(ended, 0u);
  EXPECT_EQ(w.word(g::arena_current_menu), g::arena_menu_pages + 60 * 3);
  // The demonstration's last frame, then a whole idle time of select frames.
  EXPECT_EQ(second_demo - ended, 18002u);
}

TEST_F(ArenaCycle, TheTutorialsChoiceCursorWrapsOverItsEightLines) {
  // The first press bit moves the cursor up and the second down, with a wrap at both ends: 0 up
  // gives 7, 7 down gives 0. With both set, the moves cancel but two clicks are still heard, so
  // the two bits are handled one after the other.
  const struct {
    s8 cursor;
    u16 repeated;
    s8 after;
    u32 clicks;
  } cases[] = {{0, 0x1000, 7, 1}, {7, 0x4000, 0, 1}, {3, 0x1000, 2, 1},
               {3, 0x5000, 3, 2}, {0, 0x5000, 0, 2}, {5, 0, 5, 0}};
  constexpr u32 kScript = 0x80010100;
  set_byte(kScript, 9);  // a script still running: no scene entered for its end
  set(g::arena_scene_script_pc, kScript);
  set_byte(g::arena_scene_choice_open, 1);
  for (const auto& c : cases) {
    set_byte(g::arena_scene_choice_cursor, static_cast<u8>(c.cursor));
    set_half(g::pad_port0_repeated, c.repeated);
    // Movement reads the repeated buttons and choosing reads the pressed ones. With none pressed,
    // the rows cannot enter a lesson by accident.
    set_half(g::pad_port0_pressed, 0);
    set(kLogCount, 0);
    call(kTutorialFrame, {0x80010000});
    EXPECT_EQ(static_cast<s8>(byte(g::arena_scene_choice_cursor)), c.after) << int(c.cursor);
    EXPECT_EQ(only(kSound).size(), c.clicks);
    ASSERT_EQ(only(kHighlightLine).size(), 1u);
    EXPECT_EQ(only(kHighlightLine)[0].b, static_cast<u32>(c.after));
    EXPECT_TRUE(only(kSceneEnter).empty());
    EXPECT_EQ(only(kRunScript).size(), 1u);
  }
  // The right face button enters the lesson under the cursor.
  set_byte(g::arena_scene_choice_cursor, 7);
  set_half(g::pad_port0_repeated, 0);
  set_half(g::pad_port0_pressed, 0x0020);
  set(kLogCount, 0);
  call(kTutorialFrame, {0x80010000});
  ASSERT_EQ(only(kSceneEnter).size(), 1u);
  EXPECT_EQ(only(kSceneEnter)[0].a, 8u);
  // A script at its end enters the menu scene again; a new message is queued once.
  set_half(g::pad_port0_pressed, 0);
  // A 0 at the script's current place marks its end, where the 9 before it kept the script
  // running.
  set_byte(kScript, 0);
  set(g::arena_scene_message_number, 4);
  set(g::arena_scene_shown_message_number, 0xFFFFFFFF);
  set(kLogCount, 0);
  call(kTutorialFrame, {0x80010000});
  ASSERT_EQ(only(kSceneEnter).size(), 1u);
  EXPECT_EQ(only(kSceneEnter)[0].a, 0u);
  ASSERT_EQ(only(kQueueMessage).size(), 1u);
  // Message texts take 0x100 bytes each, counted from the caption table, so number 4 lies 0x400
  // bytes in. The second call below queues nothing because the shown number now equals the wanted
  // one.
  EXPECT_EQ(only(kQueueMessage)[0].b, word(g::arena_menu_caption_texts) + 0x100 * 4);
  EXPECT_EQ(sword(g::arena_scene_shown_message_number), 4);
  set(kLogCount, 0);
  call(kTutorialFrame, {0x80010000});
  EXPECT_TRUE(only(kQueueMessage).empty());
}

// The fighter select screen.
class ArenaSelect : public ArenaTask {
 protected:
  void SetUp() override {
    // The files have to be laid before the task runs, since the set-up builds the roster and the
    // slots from them. The log is emptied last, so tests see their own calls alone.
    lay();
    run_task();  // the set-up: roster, portrait slots
    set(kLogCount, 0);
  }
};

TEST_F(ArenaSelect, AStepPassesOverTheOtherSidesPickUnlessL2IsHeld) {
  // A step that lands on the other side's pick goes one further in the same direction: from 2 past
  // 3 to 4, or from 4 past 3 to 2. The wrap comes first, so 48 goes to 0, finds it taken and ends
  // on 1. Holding L2 allows both sides the same fighter.
  const struct {
    s32 first, second, by;
    bool l2;
    s32 landed;
  } cases[] = {{2, 3, 1, false, 4},
               {2, 3, 1, true, 3},
               {4, 3, -1, false, 2},
               {48, 0, 1, false, 1},
               {3, 3, 1, false, 4}};
  for (const auto& c : cases) {
    set(g::arena_select_first_pick, static_cast<u32>(c.first));
    set(g::arena_select_second_pick, static_cast<u32>(c.second));
    set(kStepBy, static_cast<u32>(c.by));
    set(g::arena_menu_buttons_held, c.l2 ? 1 : 0);
    set(g::arena_select_confirmed_sides, 0);
    set(g::arena_menu_applied_pad_port, 0);
    set_half(g::pad_port0_pressed, 0);
    call(kStepFirst);
    EXPECT_EQ(sword(g::arena_select_first_pick), c.landed) << c.first << " " << c.by;
  }
  // Confirming loads the picked entry's model for the side.
  set(kLogCount, 0);
  set(kStepBy, 0);
  // The step is 0 and the pick is still 4 from the last row. Roster place and model id agree here,
  // so the model loaded can be compared with the pick directly.
  set_half(g::pad_port0_pressed, 0x20);
  call(kStepFirst);
  EXPECT_EQ(word(g::arena_select_confirmed_sides), 1u);
  ASSERT_EQ(only(kLoadModel).size(), 1u);
  EXPECT_EQ(only(kLoadModel)[0].b, static_cast<u32>(sword(g::arena_select_first_pick)));
}

TEST_F(ArenaSelect, AWrapInAWheelOfFourSlidesTheOtherWay) {
  // A step up the roster slides by 36 and a step down by -36. In a wheel of ten, going from 9 to 0
  // counts as a step up, but in a wheel of four the move from 3 to 0 slides by -36 and the one
  // from 0 to 3 by 36.
  const struct {
    s32 count, previous, pick, slide;
  } cases[] = {{4, 3, 0, -36}, {10, 9, 0, 36}, {10, 2, 3, 36}, {10, 3, 2, -36}, {4, 0, 3, 36}};
  for (const auto& c : cases) {
    set(g::arena_select_roster_count, static_cast<u32>(c.count));
    set(g::arena_select_first_previous_pick, static_cast<u32>(c.previous));
    set(g::arena_select_first_pick, static_cast<u32>(c.pick));
    set(g::arena_select_first_neighbor_slide, 0);
    set(g::arena_select_first_pick_slide, 0);
    set(g::arena_select_second_pick, 1);
    set(g::arena_select_second_previous_pick, 1);
    // The second side's pick equals its previous one, so nothing there starts to slide. For the
    // first side a slide of 36 is already 34 for the neighbours and 32 for the pick after this one
    // call.
    call(kDrawWheels);
    // One frame's easing already applied: 2 for the neighbours, 4 for the pick.
    EXPECT_EQ(sword(g::arena_select_first_neighbor_slide), c.slide - (c.slide > 0 ? 2 : -2))
        << c.count << " " << c.previous << " " << c.pick;
    EXPECT_EQ(sword(g::arena_select_first_pick_slide), c.slide - (c.slide > 0 ? 4 : -4));
  }
}

TEST_F(ArenaSelect, AConfirmedSideDrawsOnlyItsPick) {
  set(g::arena_select_first_pick, 2);
  set(g::arena_select_second_pick, 5);
  set(g::arena_select_first_previous_pick, 2);
  set(g::arena_select_second_previous_pick, 5);
  const u32 quads = g::arena_select_wheel_quads;
  // Ten packets of 40 bytes are cleared, so a length byte of 0 further down proves that no quad
  // was written there.
  for (u32 k = 0; k < 400; k += 4) set(quads + k, 0);
  set(g::arena_select_confirmed_sides, 1);
  set_byte(g::arena_display_buffer_index, 0);
  set(g::arena_display_order_table, 0x80010000);
  set(0x80010000, 0xFFFFFF);
  call(kDrawWheels);
  // Quad 0 the first side's pick at rest (unshaded, 60 x 64 from x 51); quads 1 to 4 the
  // second side's pick and three neighbours from x 211.
  EXPECT_EQ(byte(quads + 7), 0x2D);
  // The left and right corners lie 60 pixels apart, 111 - 51, which is a whole portrait. A pick
  // still sliding would be off these values.
  EXPECT_EQ(shalf(quads + 8), 51);
  EXPECT_EQ(shalf(quads + 16), 111);
  // The second wheel is the first one moved by half the screen: 51 + 160 = 211.
  EXPECT_EQ(shalf(quads + 40 + 8), 211);
  for (u32 q = 1; q < 5; ++q) EXPECT_EQ(byte(quads + 40 * q + 3), 9) << q;
  EXPECT_EQ(byte(quads + 40 * 5 + 3), 0) << "no fifth quad";
  // Both names under the wheels.
  const auto lines = only(kTextLine);
  ASSERT_EQ(lines.size(), 3u);  // "VS" and the two names, centred at 160, 80 and 240
  const auto name = [&](u32 text) {
    return std::string(reinterpret_cast<const char*>(memory + text));
  };
  EXPECT_EQ(name(lines[0].a), "VS");
  EXPECT_EQ(name(lines[1].a), kit::gear_name(2));
  EXPECT_EQ(name(lines[2].a), kit::gear_name(5));
  EXPECT_EQ(lines[0].b, 160u);
  EXPECT_EQ(lines[1].b, 80u);
  EXPECT_EQ(lines[2].b, 240u);
}

TEST_F(ArenaSelect, ThePortraitsAreUploadedOncePerMenuVisit) {
  // The select-screen file as the cycle's start leaves it.
  const Bytes file = kit::arena_directory()[kit::kSelectScreenFile - 1];
  // The file is placed in a block from the game's own heap, and its address goes into
  // arena_select_screen_file, where the select screen's entry looks for it.
  const u32 block = call(kHeapAlloc, {static_cast<u32>(file.size()), 1});
  std::copy(file.begin(), file.end(), memory + block);
  set(g::arena_select_screen_file, block);
  set(g::arena_select_portraits_loaded, 0);
  call(kSelectEnter, {1});
  // Uploads wait in the GPU's queue, so video memory may be read only after the queue has been run
  // to its end.
  finish_gpu();
  EXPECT_EQ(sword(g::arena_select_portraits_loaded), 1);
  EXPECT_EQ(sword(g::arena_mode_next_state), 1);
  EXPECT_EQ(sword(g::arena_mode_match_kind), 1);
  // Portrait 10 in slot 10: palette row 501, image at (416 + 32, 64 * 3).
  EXPECT_EQ(vram(512 + 3, 501), (10 + 3) & 0x7FFF);
  // The image words count on from 64 per portrait, so word 7 of portrait 10 is 647. A portrait put
  // in a neighbouring slot would be off by at least 64.
  EXPECT_EQ(vram(448 + 7, 192), 10 * 64 + 7);
  // Entering again uploads nothing, whatever the block now holds.
  for (u32 k = 0; k < file.size(); k += 4) set(block + k, 0x7C007C00);
  // The block now holds 0x7C00 in every halfword. A second upload would bring that value into the
  // palette row checked below, so the old 13 there shows that none took place.
  call(kSelectEnter, {3});
  finish_gpu();
  EXPECT_EQ(vram(512 + 3, 501), (10 + 3) & 0x7FFF);
  EXPECT_EQ(byte(g::arena_menu_port1_items + 1), 39);
  EXPECT_EQ(byte(g::arena_menu_port2_items + 1), 40);
  EXPECT_EQ(shalf(g::arena_menu_pages + 60 * 5 + 10), 4);
}

// The wheels through the real GPU device: the first side sliding onto its pick with its three
// neighbours, the second confirmed (its pick alone, at rest); the names are the text's own.
TEST_F(ArenaSelect, TheWheelsDrawThePortraitsFromTheirSlots) {
  const Bytes file = kit::arena_directory()[kit::kSelectScreenFile - 1];
  // The select screen is entered here as in the upload test, so that the slots in video memory
  // hold the portraits the quads sample.
  const u32 block = call(kHeapAlloc, {static_cast<u32>(file.size()), 1});
  std::copy(file.begin(), file.end(), memory + block);
  set(g::arena_select_screen_file, block);
  set(g::arena_select_portraits_loaded, 0);
  call(kSelectEnter, {1});
  finish_gpu();
  set(g::arena_select_first_previous_pick, 2);
  set(g::arena_select_first_pick, 3);
  set(g::arena_select_second_previous_pick, 10);
  set(g::arena_select_second_pick, 10);
  set(g::arena_select_confirmed_sides, 2);
  constexpr u32 kTable = 0x80010000;
  set(kTable, 0x00FFFFFF);
  set(g::arena_display_order_table, kTable);
  set_byte(g::arena_display_buffer_index, 1);
  // The table is closed again with the end mark before each frame, so the list that is finally
  // drawn holds the third frame's packets alone, while the slide carries on from call to call.
  for (u32 frame = 0; frame < 3; ++frame) {  // three frames into the slide, the last one drawn
    set(kTable, 0x00FFFFFF);
    call(kDrawWheels);
  }
  // The drawing area over the picture, cleared, then the list.
  constexpr u32 kW = 320, kH = 160;
  // These words reset the drawing mode, texture window and mask, set the drawing area from (0, 0)
  // to (319, 159) with no offset, and fill it with one colour. Without them the result would hang
  // on what the set-up left in the GPU and in that part of memory.
  hosted.gpu.core().write_gp0_words(
      std::vector<u32>{0xE1000000, 0xE2000000, 0xE3000000, 0xE4000000 | (kW - 1) | (kH - 1) << 10,
                       0xE5000000, 0xE6000000, 0x02201008, 0x00000000, kW | kH << 16});
  {
    auto view = module.memory();
    std::vector<qel_core::devices::Interrupt> interrupts;
    std::optional<std::string> error;
    qel_core::devices::DeviceContext context{view, interrupts, error, 0};
    // The three values are the list's start address, an unused block count and the control word,
    // whose bits start a linked-list transfer from memory to the GPU. The GPU follows the links
    // until it meets the end mark 0xFFFFFF.
    const std::array<u32, 3> dma{kTable, 0, 0x01000401};
    ASSERT_TRUE(hosted.gpu.import("dma", dma, context)) << error.value_or("");
    hosted.gpu.run_events(context);
  }
  finish_gpu();
  const auto whole = hosted.gpu.vram_rgba8();
  qel_testkit::golden::Picture pic{kW, kH, {}};
  // The picture is the top left corner of video memory, the same area the commands above cleared,
  // so what lies outside it cannot affect the comparison.
  for (u32 y = 0; y < kH; ++y) {
    const u8* row = whole.pixels.data() + 4 * whole.width * y;
    pic.rgba.insert(pic.rgba.end(), row, row + 4 * kW);
  }
  const std::filesystem::path golden =
      std::filesystem::path(QEL_ARENA_TASK_GOLDEN_DIR) / "arena_task_select_wheels.png";
  const auto matched = qel_testkit::golden::match(pic, golden, ::testing::TempDir());
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error());
}

TEST_F(ArenaSelect, PlayKindTwosCancelLeavesTheFirstSideConfirmed) {
  // In kind 2 the cancel takes away the second side's bit, 3 to 1, without a sound or a released
  // model. In kinds 1 and 3 it clears both bits, releases one model and plays the cancel sound.
  const struct {
    s32 kind;
    u32 confirmed;
    bool released;
  } cases[] = {{2, 1, false}, {1, 0, true}, {3, 0, true}};
  for (const auto& c : cases) {
    set(g::arena_mode_match_kind, static_cast<u32>(c.kind));
    set(g::arena_select_confirmed_sides, 3);
    set(g::arena_menu_buttons_pressed, 0x40);
    set(kStepBy, 0);
    set(kLogCount, 0);
    call(kStepSecond);
    EXPECT_EQ(word(g::arena_select_confirmed_sides), c.confirmed) << c.kind;
    EXPECT_EQ(only(kReleaseModel).size(), c.released ? 1u : 0u) << c.kind;
    u32 cancel_sound = 0;
    // Sound 34 is counted by its number, so another sound played in the same step would not be
    // mistaken for the cancel.
    for (const auto& r : only(kSound)) cancel_sound += r.a == 34;
    EXPECT_EQ(cancel_sound, c.released ? 1u : 0u);
  }
}

}  // namespace
}  // namespace arena_task_test
