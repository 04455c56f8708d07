// The debug console with a synthetic font, and its printf against a table of formats.
#include <climits>

#include "gpulib_fixture.h"
#include "system/global_addresses.h"

namespace gpulib_test {
namespace console_test {
namespace {

// Addresses of cells in the module's memory. kCurrent holds the open console's address or 0, and
// kCharOutput and kHeapReportOutput hold the code address of an output routine.
constexpr u32 kPackedFont = game_globals::console_packed_font;
constexpr u32 kCurrent = game_globals::console_current;
constexpr u32 kExternalBlock = game_globals::console_external_block;
constexpr u32 kCharOutput = game_globals::console_char_output;
constexpr u32 kFormatDefaults = game_globals::console_format_defaults;
constexpr u32 kHeapReportOutput = game_globals::console_heap_report_output;
constexpr u32 kDrawCharAddress = 0x800370DC;
constexpr u32 kFontCluts = game_globals::console_font_cluts;
// The word just before a heap block carries its class in the top six bits, hence the word(block -
// 4) >> 26 in the tests.
constexpr u32 kFreeClass = 33;

// Font flags: 8x8 glyphs with no lower case, a fixed advance and line height of 8.
struct Font {
  // Bit 0 selects 16x16 glyphs and bit 1 says the font has lower case.
  std::uint8_t flags = 0;
  // Proportional fonts set this to 0 and give widths instead.
  std::uint8_t advance = 8;
  std::uint8_t line = 8;
  std::vector<std::uint8_t> widths;  // proportional fonts only
  // The image is 64 bytes wide, or 128 pixels of four bits, so 512 bytes make the 8 rows of one
  // line of 8x8 glyphs.
  u32 image_bytes = 512;
};

class ConsoleTest : public GpuLib {
 protected:
  void SetUp() override {
    GpuLib::SetUp();
    reset_graph();
    // Opening a console allocates from the heap, so the heap has to exist before a test calls
    // open().
    call(kHeapInit);
  }

  void write_font(const Font& font) {
    // The size word does not count itself: it covers the four header bytes, the widths and the
    // image, in that order.
    const u32 size = 4 + static_cast<u32>(font.widths.size()) + font.image_bytes;
    set(kPackedFont, size);
    const std::vector<std::uint8_t> head{font.flags, 0, font.advance, font.line};
    u32 at = kPackedFont + 4;
    for (auto b : head) set_byte(at++, b);
    for (auto b : font.widths) set_byte(at++, b);
    // Neighbouring bytes differ, so an upload that starts at the wrong offset shows up in the
    // trace.
    for (u32 i = 0; i < font.image_bytes; ++i) set_byte(at++, static_cast<std::uint8_t>(i * 7));
  }

  // Opens a console at (16, 16), 256 x 64, font at (640, 0), palettes at (0, 480).
  u32 open(u32 capacity = 20, u32 flags = 0, const Font& font = {}, int w = 256, int h = 64) {
    write_font(font);
    call(kConsoleOpen,
         {16, 16, static_cast<u32>(w), static_cast<u32>(h), capacity, flags, 640, 0, 0, 480});
    return word(kCurrent);
  }

  u32 font_block() {
    const auto entries = log();
    for (std::size_t i = 0; i + 3 < entries.size(); ++i) {
      // An unpack is logged as its tag and three words, the last being the block the font was
      // unpacked into. The first unpack in the log wins, and 0 means there was none.
      if (entries[i] == kTagUnpack) return entries[i + 3];
    }
    return 0;
  }

  void type(const std::string& text) {
    // Going through unsigned char keeps codes above 127 from being sign-extended.
    for (char c : text) call(kDrawChar, {static_cast<u32>(static_cast<unsigned char>(c))});
  }

  // Glyph entries of a buffer: colour and code, position, u/v/palette.
  std::vector<u32> glyphs(u32 buffer, u32 count) {
    std::vector<u32> out;
    for (u32 i = 0; i < count; ++i) {
      // Entries are 16 bytes long; the first word, skipped here, is the link to the next
      // primitive.
      const auto w = words(buffer + 16 * i + 4, 3);
      out.insert(out.end(), w.begin(), w.end());
    }
    return out;
  }

  static u32 glyph_uv(u32 u, u32 v, u32 clut) { return u | v << 8 | clut << 16; }
  static u32 at_xy(u32 x, u32 y) { return x | y << 16; }
};

TEST_F(ConsoleTest, OpeningUploadsTheFontAndPalettesAndHomesTheCursor) {
  const u32 c = open();
  const u32 font = font_block();
  ASSERT_NE(c, 0u);
  EXPECT_EQ(word(c - 4) >> 26, 50u);  // heap class of consoles
  // The header takes 212 bytes. Two glyph buffers follow, each 20 entries of 16 bytes, or 320
  // bytes.
  EXPECT_EQ(words(c + 4, 2), (std::vector<u32>{c + 212, c + 212 + 320}));
  EXPECT_EQ(log()[2], 0u);                      // unpacked with policy 0
  EXPECT_EQ(word(font - 4) >> 26, kFreeClass);  // released after the upload
  EXPECT_EQ(half(c + 2), 10u);                  // texture page of (640, 0)
  // Position (16, 16), size 256 x 64, advance and line height 8, then the glyph colour with its
  // code in the top byte.
  EXPECT_EQ(words(c + 12, 4), (std::vector<u32>{0x00100010, 0x00400100, 0x00080008, 0x74FFFFFF}));
  EXPECT_EQ(words(c + 28, 4), (std::vector<u32>{0x01000000, 0xE100000A, 0x01000000, 0xE100000A}));
  EXPECT_EQ(half(c + 44), 20u);
  EXPECT_EQ(half(c + 46), 4u);  // codes above 95 fold: this font has no lower case
  EXPECT_EQ(words(c + 48, 3), (std::vector<u32>{0x00100010, 0x00100000, c + 212}));
  // Four palette ids: row 480 shifted left by six gives 0x7800, and each further palette lies 16
  // pixels to the right, adding one.
  EXPECT_EQ(words(c + 60, 2), (std::vector<u32>{0x78017800, 0x78037802}));
  EXPECT_EQ(words(c + 68, 4), (std::vector<u32>{0x03000000, 0x62000000, 0x00100010, 0x00400100}));
  EXPECT_EQ(words(c + 84, 4), words(c + 68, 4));
  EXPECT_EQ(words(c + 204, 2), (std::vector<u32>{0x00100010, 0x00000010}));

  // The image starts after the four header bytes, which is 8 bytes into the packed data because of
  // the size word. Its 128 words go out as 8 blocks of 16.
  std::string image = "dma " + hex(font + 4) + " 00080010 01000201:";
  for (u32 i = 0; i < 128; ++i) image += " " + hex(word(kPackedFont + 8 + 4 * i));
  std::string palettes = "dma " + hex(kFontCluts) + " 00020010 01000201:";
  // Entry e of palette k is white when bit k of e is set. One 4-bit image can thus hold four glyph
  // planes, and the palette chooses which is visible. For i = 9, k is 1 and the entries are 2 and
  // 3; both have bit 1 set, so the word is 7FFF7FFF.
  for (u32 i = 0; i < 32; ++i) {
    const u32 k = (2 * i) / 16, entry = (2 * i) % 16;
    const u32 low = (entry >> k) & 1 ? 0x7FFF : 0, high = ((entry + 1) >> k) & 1 ? 0x7FFF : 0;
    palettes += " " + hex(low | high << 16);
  }
  EXPECT_EQ(gpu.trace,
            (Trace{"gp1 04000000", "gp0 01000000", "gp0 A0000000", "gp0 00000280", "gp0 00080020",
                   "gp1 04000002", image, "gp1 04000000", "gp0 01000000", "gp0 A0000000",
                   "gp0 01E00000", "gp0 00010040", "gp1 04000002", palettes}));
}

TEST_F(ConsoleTest, TheFontStaysAllocatedUntilAQueuedUploadHasReadIt) {
  gpu.busy = true;
  // Starting at true makes the test fail if the open never waits.
  bool font_free_at_wait = true;
  // The handler looks at the font block while the upload is still queued, then ends the busy state
  // so that the wait can finish.
  imports.on("yield", [&](const auto&, auto&) {
    font_free_at_wait = (word(font_block() - 4) >> 26) == kFreeClass;
    gpu.busy = false;
    return ImportResult::done();
  });
  open();
  EXPECT_FALSE(yields().empty());
  EXPECT_FALSE(font_free_at_wait);
  EXPECT_EQ(word(font_block() - 4) >> 26, kFreeClass);
  EXPECT_EQ(word(kQueueRead), word(kQueueWrite));
}

TEST_F(ConsoleTest, AFailedFontUnpackIsNotFreed) {
  write_font({});
  set(kPackedFont, 0xFFFFFFFF);
  // With the size word spoilt the unpack gives no block. The console still opens, and a mode
  // dispatch in the log would mean that something invalid had been passed to the heap's free.
  call(kConsoleOpen, {16, 16, 256, 64, 20, 0, 640, 0, 0, 480});
  EXPECT_NE(word(kCurrent), 0u);
  for (u32 w : log()) EXPECT_NE(w, kTagModeDispatch);
}

TEST_F(ConsoleTest, OpeningVariants) {
  Font large;
  large.flags = 3;  // 16x16 with lower case
  large.advance = 0;
  large.widths.assign(96, 12);
  // A 64-byte row holds eight 16-pixel glyphs in each of four planes, 32 in total, so 96 glyphs
  // need three lines of 16 rows.
  large.image_bytes = 64 * 48;
  u32 c = open(10, 0x1 | 0x4, large);
  EXPECT_EQ(word(c + 4), word(c + 8));  // one buffer
  EXPECT_EQ(byte(c + 27), 0x7Cu);
  EXPECT_EQ(half(c + 46), 0x2u | 0x8u);
  EXPECT_EQ(byte(c + 100), 12u);
  // The fifth trace entry is the size of the image copy, with the height in its upper half.
  EXPECT_EQ(gpu.trace[4], "gp0 00300020");  // 48 rows

  // Index 4 counts from the start of the trace, so the first console's commands have to go.
  gpu.trace.clear();
  c = open(10, 0x2, large);
  EXPECT_EQ(half(c + 46), 0x2u | 0x4u | 0x8u);
  // Two lines of 32 glyphs leave out lower case, which is why the folding bit 0x4 is now set
  // although the font has those letters.
  EXPECT_EQ(gpu.trace[4], "gp0 00200020");  // 32 rows: upper half only

  const u32 external = kScratch + 0x1000;
  call(kSetExternalBlock, {external});
  EXPECT_EQ(open(), external);
}

// Glyph numbers are the code minus 32. For 8x8 fonts the number modulo 16 gives the column and the
// number divided by 16 the plane: A is 33, so column 1 (u = 8) and plane 2 (palette 0x7802).
TEST_F(ConsoleTest, CharactersAdvanceWrapAndStartNewLines) {
  const u32 c = open();
  type("AB\nC");
  EXPECT_EQ(half(c + 52), 3u);
  EXPECT_EQ(glyphs(c + 212, 3),
            (std::vector<u32>{0x74FFFFFF, at_xy(16, 16), glyph_uv(8, 0, 0x7802),   // A
                              0x74FFFFFF, at_xy(24, 16), glyph_uv(16, 0, 0x7802),  // B
                              0x74FFFFFF, at_xy(16, 24), glyph_uv(24, 0, 0x7802)}));
  type(" \tx");
  // The space moves x from 24 to 32 without using an entry, which is why x becomes the fourth
  // glyph and not the fifth.
  EXPECT_EQ(half(c + 52), 4u);  // the space advanced, the tab did nothing
  EXPECT_EQ(glyphs(c + 212 + 48, 1),
            (std::vector<u32>{0x74FFFFFF, at_xy(32, 24), glyph_uv(64, 0, 0x7803)}));  // x as X
}

TEST_F(ConsoleTest, GlyphsComeFromTheirPlaneAndRowOfTheFontImage) {
  Font lower;
  lower.flags = 2;  // 8x8 with lower case
  u32 c = open(20, 0, lower);
  EXPECT_EQ(half(c + 46), 0u);
  type("a");
  // Four planes of 16 hold 64 glyphs, so number 65 starts over in plane 0, one line down at v = 8.
  EXPECT_EQ(word(c + 212 + 12), glyph_uv(8, 8, 0x7800));  // glyph 65: plane 0, second row

  Font large;
  large.flags = 1;  // 16x16, upper case only
  large.advance = 16;
  large.line = 16;
  large.image_bytes = 64 * 32;
  c = open(20, 0, large);
  EXPECT_EQ(byte(c + 27), 0x7Cu);
  type("AZ");
  // Large glyphs come 8 to a row and 32 to a line. Number 33 is 1 past the first line: column 1,
  // plane 0. Number 58 is 26 past it: column 2, plane 3.
  EXPECT_EQ(word(c + 212 + 12), glyph_uv(16, 16, 0x7800));       // glyph 33
  EXPECT_EQ(word(c + 212 + 16 + 12), glyph_uv(32, 16, 0x7803));  // glyph 58
  EXPECT_EQ(word(c + 212 + 16 + 8), at_xy(32, 16));
}

TEST_F(ConsoleTest, LinesWrapOrDropAndFullConsolesIgnoreCharacters) {
  // The window spans x from 16 to 40. A and B take 16 to 32, and C, which would end exactly on the
  // right edge, already counts as not fitting.
  u32 c = open(20, 0, {}, 24, 64);
  type("ABC");
  EXPECT_EQ(word(c + 212 + 32 + 8), at_xy(16, 24));  // C wrapped
  c = open(20, 0x8, {}, 24, 64);
  type("ABC");
  EXPECT_EQ(half(c + 52), 2u);  // C dropped
  c = open(20, 0, {}, 256, 8);
  type("A\nB");
  EXPECT_EQ(half(c + 52), 1u);  // no second line fits
  // A capacity of two is used up by A and B, so what follows changes neither the glyph count nor
  // the line position.
  c = open(2, 0);
  type("AB\nC");
  EXPECT_EQ(half(c + 52), 2u);
  EXPECT_EQ(half(c + 50), 16u);  // the new line was ignored too
}

TEST_F(ConsoleTest, ColoursCursorAndHome) {
  const u32 c = open();
  call(kSetColor, {255, 255});
  // Full brightness in both arguments sets bit 0 of the code byte, which makes this GPU draw the
  // texture without blending in the colour.
  EXPECT_EQ(word(c + 24), 0x75FFFFFFu);
  call(kSetColor, {255, 0});
  EXPECT_EQ(word(c + 24), 0x7400FFFFu);
  call(kPlaceCursor, {static_cast<u32>(-5), 3});
  // Positions are relative to the window's corner at (16, 16). The negative x is held at 0 and y
  // becomes 19, or 0x13.
  EXPECT_EQ(words(c + 48, 2), (std::vector<u32>{0x00130010, 0x00100000}));
  type("A");
  call(kSetColor, {200, 200});
  call(kHomeCursor);
  // Homing also discards what was typed: the glyph count returns to 0 and the write pointer to the
  // buffer's start.
  EXPECT_EQ(words(c + 48, 3), (std::vector<u32>{0x00100010, 0x00100000, c + 212}));
  EXPECT_EQ(byte(c + 27), 0x74u);
}

TEST_F(ConsoleTest, FlushDrawsThroughItsOwnTableAndSwitchesBuffers) {
  const u32 c = open();
  type("AB");
  gpu.trace.clear();
  // A table argument of 0 makes the flush use the console's own table at c + 196 and draw at once.
  // Glyphs are linked at the front, so B comes before A, after the draw mode.
  call(kFlush, {0});
  const std::string a = " 74FFFFFF " + hex(at_xy(16, 16)) + " " + hex(glyph_uv(8, 0, 0x7802));
  const std::string b = " 74FFFFFF " + hex(at_xy(24, 16)) + " " + hex(glyph_uv(16, 0, 0x7802));
  EXPECT_EQ(gpu.trace, (Trace{"projections", "gp1 04000002",
                              "dma " + hex(c + 196) + " 00000000 01000401: E100000A" + b + a}));
  EXPECT_EQ(half(c + 46) & 1, 1u);
  EXPECT_EQ(word(c + 56), c + 212 + 320);

  type("A");
  set(kScratch, 0x00FFFFFF);
  gpu.trace.clear();
  call(kFlush, {kScratch});
  EXPECT_TRUE(gpu.trace.empty());  // linked only: drawing is the caller's
  // The caller's table entry now points to buffer 1's draw mode at c + 36, which in turn points to
  // the glyph. Links hold the low 24 bits of an address.
  EXPECT_EQ(word(kScratch), (c + 36) & 0xFFFFFF);
  EXPECT_EQ(word(c + 36), 0x01000000 | ((c + 212 + 320) & 0xFFFFFF));
  EXPECT_EQ(word(c + 56), c + 212);
}

TEST_F(ConsoleTest, TheBackgroundTileIsDrawnFirst) {
  const u32 c = open(20, 0x10 | 0x1);
  type("A");
  gpu.trace.clear();
  // An argument of -1 selects the console's own table as 0 does. The tile has to lead the chain
  // because later primitives paint over earlier ones.
  call(kFlush, {static_cast<u32>(-1)});
  const std::string a = " 74FFFFFF " + hex(at_xy(16, 16)) + " " + hex(glyph_uv(8, 0, 0x7802));
  EXPECT_EQ(gpu.trace.back(),
            "dma " + hex(c + 196) + " 00000000 01000401: 62000000 00100010 00400100 E100000A" + a);
  EXPECT_EQ(half(c + 46) & 1, 0u);  // one buffer: always buffer 0
}

TEST_F(ConsoleTest, PrintfDrawsThroughTheOutputRoutine) {
  const u32 c = open();
  set(kCharOutput, kDrawCharAddress);
  set_words(kFormatDefaults, {0, 0, 0, 10});
  set_text(kScratch, "A%d");
  set(kScratch + 0x10, 7);
  EXPECT_EQ(call(kPrintf, {kScratch, kScratch + 0x10}), 0u);
  EXPECT_EQ(half(c + 52), 2u);
  // Character 7 has code 55, so its glyph number is 23: column 7 and plane 1.
  EXPECT_EQ(word(c + 212 + 16 + 12), glyph_uv(7 * 8, 0, 0x7801));  // '7' is glyph 23
}

TEST_F(ConsoleTest, ClosingFreesTheBlockAndSendsHeapReportsToTheConsole) {
  const u32 c = open();
  call(kConsoleClose);
  EXPECT_EQ(word(c - 4) >> 26, kFreeClass);
  EXPECT_EQ(word(kCurrent), 0u);
  EXPECT_EQ(word(kHeapReportOutput), 0x8003700Cu);

  set(kHeapReportOutput, 0x80032DCC);
  call(kSetExternalBlock, {kScratch + 0x1000});
  call(kConsoleClose);  // nothing open: only the external block goes
  EXPECT_EQ(word(kExternalBlock), 0u);
  EXPECT_EQ(word(kHeapReportOutput), 0x80032DCCu);

  call(kSetExternalBlock, {kScratch + 0x1000});
  open();
  call(kConsoleClose);
  // The external block did not come from the heap, so closing drops the pointer without freeing
  // it.
  EXPECT_NE(word(kScratch + 0x1000 - 4) >> 26, kFreeClass);
  EXPECT_EQ(word(kExternalBlock), 0u);
  EXPECT_TRUE(log().size() >= 4u);
  for (u32 w : log()) EXPECT_NE(w, kTagModeDispatch);  // no bad free
}

TEST_F(ConsoleTest, NothingHappensWithoutACurrentConsole) {
  set(kCharOutput, kRecordingOutput);
  set_text(kScratch, "text");
  EXPECT_EQ(call(kPrintf, {kScratch, 0}), 0u);
  call(kDrawChar, {'A'});
  call(kPlaceCursor, {1, 1});
  call(kFlush, {0});
  // The recording routine was installed, so an empty log means that printf gave up before
  // producing its first character.
  EXPECT_TRUE(log().empty());
  EXPECT_TRUE(gpu.trace.empty());
}

// ---- printf ----

class Printf : public GpuLib {
 protected:
  // Output goes to a recording routine, so no console is opened. The tests call kVprintf, which
  // prints regardless, unlike kPrintf above.
  void SetUp() override {
    GpuLib::SetUp();
    set(kCharOutput, kRecordingOutput);
    set_words(kFormatDefaults, {0, 0, 0, 10});
  }

  std::string output() {
    std::string text;
    for (u32 w : log()) {
      // A word without the output tag would mean that something besides characters was logged.
      EXPECT_EQ(w & 0xFFFFFF00, kTagOutput);
      text += static_cast<char>(w & 0xFF);
    }
    return text;
  }
};

TEST_F(Printf, FormatsTheTable) {
  // Format, argument words and text lie 256 bytes apart so they do not overlap.
  constexpr u32 kFormat = kScratch, kArguments = kScratch + 0x100, kText = kScratch + 0x200;
  struct Case {
    std::string format;
    std::vector<u32> args;
    std::string expected;
  };
  // Some results are easy to break. A minus sign counts towards a zero-padded width, so -42 in
  // five places is -0042. A precision turns zero padding off. Precision 0 prints nothing for the
  // value 0 but still pads. A negative width from * aligns left. An unknown conversion, including
  // the l in %ld, ends the output there. %.70d yields 63 characters.
  const Case cases[] = {
      {"%08x ", {0x1A2B}, "00001a2b "},
      {"STACKERR ACT=%d", {3}, "STACKERR ACT=3"},
      {"Program From %08x", {0x80010000}, "Program From 80010000"},
      {"%5d", {42}, "   42"},
      {"%-5d|", {42}, "42   |"},
      {"%05d", {static_cast<u32>(-42)}, "-0042"},
      {"%+d", {42}, "+42"},
      {"% d", {42}, " 42"},
      {"%+d % d", {static_cast<u32>(-42), static_cast<u32>(-42)}, "-42 -42"},
      {"%u", {0xFFFFFFFF}, "4294967295"},
      {"%b", {5}, "101"},
      {"%p", {0x1234}, "00001234"},
      {"%d", {static_cast<u32>(INT_MIN)}, "-2147483648"},
      {"[%.0d][%.0x][%3.0d]", {0, 0, 0}, "[][][   ]"},
      {"%.3s|%s", {kText, kText}, "abc|abcdef"},
      {"%8s|%-8.2s|", {kText, kText}, "  abcdef|ab      |"},
      {"a%ldb", {5}, "a"},
      {"x%qy", {}, "x"},
      {"%c%3c%-3c|", {'A', 'B', 'C'}, "A  BC  |"},
      {"%*d|%*d|%.*d", {5, 42, static_cast<u32>(-5), 42, 4, 7}, "   42|42   |0007"},
      {"%X %x %x", {0xABC, 0xABC, 0}, "ABC abc 0"},
      {"100%% %5%", {}, "100% %"},
      {"%08.3d|%-08d|", {5, 5}, "     005|5       |"},
      {"%010b", {5}, "0000000101"},
      {"%+u %+x", {5, 5}, "5 5"},
      {"%.70d", {5}, std::string(62, '0') + "5"},
  };
  set_text(kText, "abcdef");
  for (const Case& c : cases) {
    // output() reads the whole log, so text from the case before would be taken as part of this
    // one.
    clear_log();
    set_text(kFormat, c.format);
    u32 at = kArguments;
    for (u32 a : c.args) {
      set(at, a);
      at += 4;
    }
    EXPECT_EQ(call(kVprintf, {kFormat, kArguments}), 0u);
    EXPECT_EQ(output(), c.expected) << c.format;
  }
}

TEST_F(Printf, ConversionNStoresTheCountSoFar) {
  set_text(kScratch, "ab%ncd%n");
  set_words(kScratch + 0x100, {kScratch + 0x200, kScratch + 0x204});
  call(kVprintf, {kScratch, kScratch + 0x100});
  EXPECT_EQ(output(), "abcd");
  // The count covers characters already put out, and %n adds none itself: 2 after ab, 4 after cd.
  EXPECT_EQ(words(kScratch + 0x200, 2), (std::vector<u32>{2, 4}));
}

TEST_F(Printf, EveryCharacterPassesAPollPoint) {
  set_text(kScratch, "%5d");
  set(kScratch + 0x100, 1);
  const u32 before = word(kPollCount);
  call(kVprintf, {kScratch, kScratch + 0x100});
  // The value 1 in five places is four spaces and a digit, so padding passes the poll point just
  // as digits do.
  EXPECT_EQ(word(kPollCount), before + 5);
}

}  // namespace
}  // namespace console_test
}  // namespace gpulib_test
