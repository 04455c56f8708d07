/*
 * Drives the decoder with hand-built and random half-word streams and compares its output words,
 * status bits, visible state, kept macroblocks and snapshots with expected ones. A stream goes
 * through one path: half-words are made by dc and ac, packed two to a word, announced by a command
 * carrying the word count, pushed as input and then drained. Expected values come from closed-form
 * arithmetic for blocks with only a DC term, from the reference decoder for dense or random
 * blocks, and from an uninterrupted decoder for snapshots taken mid-stream. The command has to
 * come before its input, because the decoder takes only as many words as the command announced.
 */
#include "qel_media/mdec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mdec_reference.h"
#include "qel_core/memory/hash.h"

namespace qel_media::mdec {
namespace mdec_test {
namespace {

// One value with two meanings: inside a block it ends the block, between blocks it is skipped. Its
// bits are also those of dc(63, -512), so that pair can't start a block.
constexpr std::uint16_t kEnd = 0xFE00;

// The count is in words, not half-words, and is not masked, so a value that reached bit 25 would
// change the output settings. The largest count used here is 0xFFFF.
std::uint32_t decode_command(Depth depth, std::uint32_t words, bool is_signed = false,
                             bool bit15 = false) {
  return 1u << 29 | static_cast<std::uint32_t>(depth) << 27 | std::uint32_t{is_signed} << 26 |
         std::uint32_t{bit15} << 25 | words;
}

// The top six bits hold the scale and the low ten the level in two's complement, so dc(1, -3) is
// 0x0400 | 0x03FD = 0x07FD. Scale must stay below 64 and level within -512 to 511, or the value is
// cut silently.
std::uint16_t dc(unsigned scale, int level) {
  return static_cast<std::uint16_t>(scale << 10 | (level & 0x3FF));
}
// The same layout with the run in place of the scale. The run counts skipped positions, so the
// coefficient lands at the previous position + run + 1: ac(1, 3) straight after a DC is stored at
// position 2.
std::uint16_t ac(unsigned run, int level) { return dc(run, level); }

// Half-words packed two to a word, low half first, padded with filler.
std::vector<std::uint32_t> pack(const std::vector<std::uint16_t>& halves) {
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i < halves.size(); i += 2) {
    // An odd number of halves gets an end code as its last half, which closes a block that is
    // still open and is otherwise skipped. Tests that need a block left open must pass an even
    // number.
    const std::uint16_t high = i + 1 < halves.size() ? halves[i + 1] : kEnd;
    words.push_back(halves[i] | static_cast<std::uint32_t>(high) << 16);
  }
  return words;
}

// Starts a decode command large enough for the halves and feeds them.
void decode(Mdec& m, Depth depth, const std::vector<std::uint16_t>& halves, bool is_signed = false,
            bool bit15 = false) {
  const auto words = pack(halves);
  // The count is exactly the words that follow, so the command completes on the last of them and
  // the decoder can take another command.
  m.command(decode_command(depth, static_cast<std::uint32_t>(words.size()), is_signed, bit15));
  ASSERT_EQ(m.push_input(words), words.size());
}

std::vector<std::uint32_t> drain(Mdec& m) {
  // Sized from what is waiting at this moment, so one call empties the output. Pixels of a block
  // or macroblock that is not complete are not there yet.
  std::vector<std::uint32_t> out(m.output.size());
  m.pop_output(out);
  return out;
}

std::vector<std::uint8_t> bytes_of(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t w : words) {
    // Lowest byte first, the order in which pixels are packed into a word.
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<std::uint8_t>(w >> s));
  }
  return bytes;
}

// The flat value that a lone DC coefficient gives with the default scale table.
int flat(int dc_value) { return (((dc_value * 2896 + 4095) >> 13) * 2896 + 4095) >> 13; }

// Besides bit 31, bits 16-18 read 4, the number of the block expected first in a colour
// macroblock. The low half is 0 here, not the 0xFFFF that a finished command leaves.
TEST(MdecCommands, NewDecoderStatus) { EXPECT_EQ(Mdec{}.status(), 0x80040000u); }

TEST(MdecCommands, EmptyDecodeCompletesAtOnce) {
  Mdec m;
  m.command(decode_command(Depth::kTrueColor, 0));
  EXPECT_EQ(m.phase, 0);
  // The low half shows the remaining words minus one, so none remaining wraps to 0xFFFF. Bit 30 is
  // expected to be set too, though it is clear in a new decoder.
  EXPECT_EQ(m.status() & 0xFFFF, 0xFFFFu);
  EXPECT_NE(m.status() & (1u << 30), 0u);
}

TEST(MdecCommands, NoFunctionCommandsShowTheirLowHalf) {
  for (std::uint32_t selector : {0u, 4u, 5u, 6u, 7u}) {
    Mdec m;
    // Command bits 25-28 reappear two places lower, at status bits 23-26, even for a selector that
    // does nothing. The low half is shown as given, without the minus one of a decode command.
    m.command(selector << 29 | 0xFu << 25 | 0x1234);
    EXPECT_EQ(m.phase, 0);
    EXPECT_EQ(m.status(), 0x80000000u | 0xFu << 23 | 4u << 16 | 0x1234) << selector;
  }
}

TEST(MdecCommands, StatusWhileReceiving) {
  Mdec m;
  m.control(1u << 30);
  m.command(decode_command(Depth::kEightBit, 10));
  // Ten words announced read as 9. After three are pushed, seven remain and the field reads 6.
  EXPECT_EQ(m.status() & 0xFFFF, 9u);
  EXPECT_NE(m.status() & (1u << 29), 0u);
  EXPECT_NE(m.status() & (1u << 28), 0u);
  EXPECT_EQ(m.status() & (1u << 30), 0u);
  const std::uint32_t filler[3] = {0xFE00FE00, 0xFE00FE00, 0xFE00FE00};
  EXPECT_EQ(m.push_input(filler), 3u);
  EXPECT_EQ(m.status() & 0xFFFF, 6u);
}

TEST(MdecCommands, InputBeyondTheCommandIsNotTaken) {
  Mdec m;
  m.command(decode_command(Depth::kEightBit, 2));
  const std::uint32_t words[5] = {0xFE00FE00, 0xFE00FE00, 1, 2, 3};
  // The return value is how many words were taken, here two of the five offered. The rest stay
  // with the caller, who must compare the result with what was offered.
  EXPECT_EQ(m.push_input(words), 2u);
  EXPECT_EQ(m.phase, 0);
  EXPECT_TRUE(m.last_word);
}

TEST(MdecCommands, QuantisationTables) {
  for (bool both : {false, true}) {
    Mdec m;
    // Bit 0 of the command chooses the length: clear means 16 words for the luma table alone, set
    // means 32 words, luma first and then colour.
    m.command(2u << 29 | (both ? 1 : 0));
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < (both ? 32u : 16u); ++i)
      words.push_back(0x03020100u + 0x04040404u * i);
    // Word i holds the bytes 4i to 4i + 3, low byte first, so word 1 is 0x07060504. The largest
    // byte is 127, so the additions never carry into a neighbour, and each table entry should
    // equal its place in the stream.
    EXPECT_EQ(m.push_input(words), words.size());
    EXPECT_EQ(m.phase, 0);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(m.luma_table[i], i);
      // With bit 0 clear, the colour table must keep its defaults.
      EXPECT_EQ(m.color_table[i], both ? 64 + i : Mdec::kDefaultQuant[i]);
    }
  }
}

TEST(MdecCommands, ScaleTable) {
  Mdec m;
  m.command(3u << 29);
  std::vector<std::uint32_t> words;
  // Two signed 16-bit entries a word, low half first. Word 1 is 0x0003FFFD, which gives entry 2 =
  // -3 and entry 3 = 3, so a swapped pair or a lost sign shows.
  for (std::uint32_t i = 0; i < 32; ++i) words.push_back((2 * i + 1) << 16 | (0xFFFF - 2 * i));
  EXPECT_EQ(m.push_input(words), 32u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(m.scale_table[2 * i], static_cast<std::int16_t>(0xFFFF - 2 * i));
    EXPECT_EQ(m.scale_table[2 * i + 1], 2 * i + 1);
  }
}

// Every DC level at a few quantiser scales, through the whole monochrome path.
TEST(MdecBlocks, DcOnlyMonochromeBlocksAreExact) {
  for (bool is_signed : {false, true}) {
    for (unsigned scale : {0u, 1u, 17u, 63u}) {
      for (int level = -512; level <= 511; ++level) {
        if (dc(scale, level) == kEnd) continue;  // that half-word is filler, never a block start
        Mdec m;
        decode(m, Depth::kEightBit, {dc(scale, level), kEnd}, is_signed);
        const auto out = bytes_of(drain(m));
        ASSERT_EQ(out.size(), 64u);
        // The quantiser scale does not touch the DC term. At scale 0 it is twice the level,
        // otherwise the level times the table's first entry, 2 by default, so both branches give
        // the same value for the same level.
        const int dc_value = scale == 0 ? 2 * level : std::clamp(level * 2, -1024, 1023);
        // Level 511 gives a DC value of 1022, which comes out of the two passes as 128 and is
        // clamped to 127, or 255 when unsigned. Level -512 gives -128, which is 0 when unsigned.
        const int y = std::clamp(flat(dc_value), -128, 127);
        const auto expected = static_cast<std::uint8_t>(is_signed ? y : y + 128);
        for (std::uint8_t b : out) ASSERT_EQ(b, expected) << level << " scale " << scale;
      }
    }
  }
}

TEST(MdecBlocks, FourBitRowsLowNibbleFirst) {
  // A scale table of 4095s on the diagonal passes coefficients through at a quarter, so single
  // pixels can be placed.
  Mdec m;
  m.scale_table.fill(0);
  // Entries i * 9 are the diagonal of the 8x8 table. With the rest zero, a coefficient affects
  // only the pixel at its own raster position.
  for (int i = 0; i < 8; ++i) m.scale_table[i * 9] = 0x7FFF;
  // Raster 1 (row 0, pixel 1) and raster 10 (row 1, pixel 2) at qscale 0.
  decode(m, Depth::kFourBit, {dc(0, 0), ac(0, 400), ac(8, -200), kEnd});
  const auto words = drain(m);
  ASSERT_EQ(words.size(), 8u);
  // Unsigned: 0 reads 0x8 in the top nibble; +99 clamps to 127 (0xF), -100 gives 28 (0x1).
  EXPECT_EQ(words[0], 0x888888F8u);
  // The run of 8 moves from position 1 to 1 + 8 + 1 = 10. Level -200 doubles to -400 and leaves
  // the passes as -100; adding 128 gives 28 = 0x1C, whose top nibble 1 goes to pixel 2, bits 8-11.
  EXPECT_EQ(words[1], 0x88888188u);
  for (int row = 2; row < 8; ++row) EXPECT_EQ(words[row], 0x88888888u);
}

TEST(MdecBlocks, MonochromeWrapsToNineBitsBeforeClamping) {
  // A flat scale table of 4095s: three DC-column coefficients at qscale 0 sum into one flat value.
  struct Case {
    int value;
    std::uint8_t unsigned_byte;
  };
  // The value is first cut to nine signed bits and only then clamped. So 520 becomes 8 and gives
  // 136, 300 becomes -212, clamps to -128 and gives 0, 255 stays positive and clamps to 127, and
  // 256 becomes -256 and gives 0.
  const Case cases[] = {{520, 136}, {300, 0}, {255, 255}, {256, 0}};
  for (const Case& c : cases) {
    Block scale;
    scale.fill(0x7FFF);
    bool found = false;
    // Searches for a coefficient sum whose transform gives the wanted value. Steps of 2 match the
    // doubling of levels at scale 0, and 3066 is the most that three coefficients can make: 3 * 2
    // * 511.
    for (int sum = 0; sum <= 3066 && !found; sum += 2) {
      Block coefficients{};
      coefficients[0] = static_cast<std::int16_t>(sum);
      if (idct_reference(coefficients, scale)[0] != c.value) continue;
      found = true;
      // A level can't exceed 511, so half the sum is shared over three: a sum of 2080 becomes
      // levels 511, 511 and 18. They land at raster 0, 8 and 16, all in column 0, where the flat
      // table weighs them alike and only their sum counts.
      const int a = std::min(sum / 2, 511);
      const int b = std::min(sum / 2 - a, 511);
      const int rest = sum / 2 - a - b;
      Mdec m;
      m.scale_table = scale;
      decode(m, Depth::kEightBit, {dc(0, a), ac(7, b), ac(7, rest), kEnd});
      for (std::uint8_t byte : bytes_of(drain(m))) ASSERT_EQ(byte, c.unsigned_byte) << c.value;
    }
    // Without this check a value that no sum reaches would pass with nothing tested.
    EXPECT_TRUE(found) << c.value;
  }
}

TEST(MdecBlocks, CoefficientPlacement) {
  Mdec m;
  m.command(decode_command(Depth::kEightBit, 100));
  // qscale 0: raster order at twice the level, no zigzag, no table.
  m.push_input(pack({dc(0, 5), ac(1, 3), ac(0, 511)}));
  // Three halves are padded with an end code, so this block has already been decoded. Its
  // coefficients stay readable until the next block starts.
  EXPECT_EQ(m.coefficients[0], 10);
  EXPECT_EQ(m.coefficients[2], 6);
  EXPECT_EQ(m.coefficients[3], 1022);
  EXPECT_EQ(m.coefficients[8], 0);
  m.push_input(pack({kEnd, kEnd}));
  // qscale 2: zigzag position 2 is raster 8, (5 * 2 * 16 + 4) >> 3 = 20; saturation at 11 bits.
  m.push_input(pack({dc(2, -3), ac(1, 5), ac(0, 511), ac(0, -512)}));
  EXPECT_EQ(m.coefficients[0], -6);
  EXPECT_EQ(m.coefficients[8], 20);
  // Zigzag positions 3 and 4 are raster 16 and 9. Both levels leave the 11-bit range once
  // multiplied by table and scale, so they stop at 1023 and -1024. The DC above is only doubled:
  // -3 gives -6.
  EXPECT_EQ(m.coefficients[16], 1023);
  EXPECT_EQ(m.coefficients[9], -1024);
}

TEST(MdecBlocks, RunsEndBlocks) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> halves;
    std::size_t words;
    bool open;
    unsigned index;  // the last stored position, kept after the block ends
  };
  // Each index is the sum of run + 1 over the AC halves. ac(61, 7) reaches 62; ac(1, 9) would then
  // reach 64, past the last position 63, so it ends the block and the index stays at 62. The 16
  // words are one finished block of 64 one-byte pixels; 0 means that none is finished.
  const Case cases[] = {
      {"filler between blocks is skipped", {kEnd, kEnd, dc(1, 4), ac(1, 1)}, 0, true, 2},
      {"end code inside a block", {kEnd, dc(1, 4), ac(3, 2), kEnd, kEnd}, 16, false, 4},
      {"run passing 62 ends without storing", {dc(0, 5), ac(61, 7), ac(1, 9)}, 16, false, 62},
      {"the 63rd coefficient ends at once", {dc(0, 5), ac(62, 3), kEnd}, 16, false, 63},
      {"after the 63rd, the next half starts a block",
       {dc(0, 5), ac(62, 3), dc(0, 1), ac(0, 1)},
       16,
       true,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mdec m;
    m.command(decode_command(Depth::kEightBit, 100));
    m.push_input(pack(c.halves));
    EXPECT_EQ(m.output.size(), c.words);
    EXPECT_EQ(m.in_block, c.open);
    EXPECT_EQ(m.coefficient_index, c.index);
  }
  Mdec m;
  m.command(decode_command(Depth::kEightBit, 100));
  m.push_input(pack({dc(0, 5), ac(61, 7), ac(1, 9)}));
  // Level 7 at scale 0 is stored as 14. The run that went too far must leave position 63 at zero.
  EXPECT_EQ(m.coefficients[62], 14);
  EXPECT_EQ(m.coefficients[63], 0);
}

// The DC levels of one macroblock. The four luma blocks are top left, top right, bottom left and
// bottom right.
struct ColourCase {
  int cr, cb, y[4];
};

std::vector<std::uint16_t> dc_macroblock(const ColourCase& c) {
  // The decoder takes Cr, Cb and then the four luma blocks in this order. Scale 1 rather than 0
  // makes the tables apply, which the colour tests depend on.
  return {dc(1, c.cr),   kEnd, dc(1, c.cb),   kEnd, dc(1, c.y[0]), kEnd,
          dc(1, c.y[1]), kEnd, dc(1, c.y[2]), kEnd, dc(1, c.y[3]), kEnd};
}

// Colour tables of 3 for the chroma DC and the default 2 for luma, so the table choice shows.
Mdec colour_decoder() {
  Mdec m;
  m.command(2u << 29 | 1);
  std::vector<std::uint32_t> words(32);
  for (int i = 0; i < 16; ++i) words[i] = 0x02020202;
  for (int i = 16; i < 32; ++i) words[i] = 0x03030303;
  m.push_input(words);
  // All 32 announced words were pushed, so the table command is over and the decoder returned is
  // ready for a decode command.
  return m;
}

struct Rgb {
  int r, g, b;
};

// Models one pixel of a macroblock with only DC terms. For levels cr = 100 and y = 50, the
// transform gives 37 and 12; red is 12 + ((37 * 5743 + 2048) >> 12) = 12 + 52 = 64, or 192 when
// unsigned.
Rgb expected_rgb(const ColourCase& c, int x, int y, bool is_signed) {
  const int luma = flat(2 * c.y[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)]);
  // Chroma is multiplied by 3, so level 511 would give 1533 and must saturate at 1023. Luma is
  // only doubled and stays in range without a clamp.
  const int cr = flat(std::clamp(3 * c.cr, -1024, 1023)),
            cb = flat(std::clamp(3 * c.cb, -1024, 1023));
  // The clamp comes after luma and chroma are added, and the offset of 128 after the clamp.
  // Another order would change saturated pixels.
  auto finish = [&](int v) { return std::clamp(v, -128, 127) + (is_signed ? 0 : 128); };
  return {finish(luma + ((cr * 5743 + 2048) >> 12)),
          finish(luma + ((cr * -2926 + cb * -1408 + 2048) >> 12)),
          finish(luma + ((cb * 7258 + 2048) >> 12))};
}

// A neutral macroblock, one with four clearly different luma blocks to expose a swapped quadrant,
// mixed signs, and both extremes, where chroma saturates.
const ColourCase kColours[] = {
    {0, 0, {0, 0, 0, 0}},
    {100, -100, {-200, 50, 300, -511}},
    {-300, 250, {10, 20, 30, 40}},
    {511, 511, {511, 511, 511, 511}},
    {-512, -512, {-512, -512, -512, -512}},
};

TEST(MdecColour, TrueColourDcMacroblocks) {
  for (bool is_signed : {false, true}) {
    for (const ColourCase& c : kColours) {
      SCOPED_TRACE(c.cr);
      Mdec m = colour_decoder();
      decode(m, Depth::kTrueColor, dc_macroblock(c), is_signed);
      const auto bytes = bytes_of(drain(m));
      ASSERT_EQ(bytes.size(), 768u);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const Rgb e = expected_rgb(c, x, y, is_signed);
          // Pixels run row by row across the whole 16x16 macroblock, not block by block, as three
          // bytes each: red, green, blue. That makes 256 * 3 = 768 bytes.
          const std::uint8_t* p = &bytes[(y * 16 + x) * 3];
          ASSERT_EQ(p[0], static_cast<std::uint8_t>(e.r)) << x << "," << y;
          ASSERT_EQ(p[1], static_cast<std::uint8_t>(e.g)) << x << "," << y;
          ASSERT_EQ(p[2], static_cast<std::uint8_t>(e.b)) << x << "," << y;
        }
      }
    }
  }
}

TEST(MdecColour, FifteenBitPixels) {
  for (bool bit15 : {false, true}) {
    for (const ColourCase& c : kColours) {
      Mdec m = colour_decoder();
      decode(m, Depth::kFifteenBit, dc_macroblock(c), false, bit15);
      const auto words = drain(m);
      ASSERT_EQ(words.size(), 128u);
      for (int i = 0; i < 256; ++i) {
        const Rgb e = expected_rgb(c, i % 16, i / 16, false);
        // Two pixels a word, the even one in the low half. Each channel is made unsigned and
        // clamped before its low three bits are dropped, so red 192 becomes 24.
        const std::uint32_t pixel = (words[i / 2] >> (16 * (i % 2))) & 0xFFFF;
        ASSERT_EQ(pixel, static_cast<std::uint32_t>(e.r >> 3 | (e.g >> 3) << 5 | (e.b >> 3) << 10 |
                                                    bit15 << 15))
            << i;
      }
    }
  }
}

TEST(MdecColour, StatusStepsThroughTheMacroblock) {
  Mdec m;
  EXPECT_EQ((m.status() >> 16) & 7, 4u);
  m.command(decode_command(Depth::kTrueColor, 100));
  // Blocks are numbered with Cr as 4, Cb as 5 and luma as 0-3, so in arrival order the status
  // counts 4, 5, 0, 1, 2, 3.
  const std::uint32_t expected_next[6] = {4, 5, 0, 1, 2, 3};
  for (int block = 0; block < 6; ++block) {
    EXPECT_EQ((m.status() >> 16) & 7, expected_next[block]);
    m.push_input(pack({dc(1, 1), kEnd}));
  }
  ASSERT_EQ(m.output.size(), 192u);
  std::uint32_t word;
  for (int taken = 0; taken < 192; ++taken) {
    // While pixels wait to be read, the field follows the reader instead: the 192 words split into
    // four parts of 48, so it reads 0 for words 0-47 and 3 for words 144-191. Once the last word
    // is gone it returns to 4.
    EXPECT_EQ((m.status() >> 16) & 7, static_cast<std::uint32_t>(taken / 48)) << taken;
    m.pop_output(std::span(&word, 1));
  }
  EXPECT_EQ((m.status() >> 16) & 7, 4u);
  EXPECT_EQ(m.output_count, 0u);
}

TEST(MdecControl, ResetReturnsToIdleAndKeepsTables) {
  Mdec m = colour_decoder();
  m.command(decode_command(Depth::kTrueColor, 100));
  m.push_input(pack({dc(1, 1), kEnd, dc(1, 2), ac(2, 3)}));
  // Reset is sent with a finished block and a half-read one pending, and in the same write as bit
  // 29. The pending work must go, while that bit still takes effect, as dma_out shows.
  m.control(0x80000000u | 1u << 29);
  EXPECT_EQ(m.status(), 0x80040000u);
  EXPECT_TRUE(m.output.empty());
  EXPECT_FALSE(m.in_block);
  EXPECT_TRUE(m.dma_out);
  EXPECT_EQ(m.color_table[0], 3);
}

TEST(MdecKeep, KeptMacroblocks) {
  Mdec m = colour_decoder();
  const ColourCase c = kColours[1];
  decode(m, Depth::kTrueColor, dc_macroblock(c));
  EXPECT_TRUE(m.decoded.empty());  // not kept while keep is off
  // Empties the first command's pixels, so that the words drained later are exactly the ones the
  // kept hash covers.
  drain(m);

  m.keep_decoded(true);
  decode(m, Depth::kFifteenBit, dc_macroblock(c));
  ASSERT_EQ(m.decoded.size(), 1u);
  const Macroblock mb = m.decoded.front();
  const auto words = drain(m);
  // The hash is taken over the packed output bytes, so the same macroblock decoded at another
  // depth has another hash.
  EXPECT_EQ(mb.hash, qel_core::fnv1a64(bytes_of(words)));
  EXPECT_FALSE(mb.truecolor);
  EXPECT_EQ(mb.scales, (std::array<std::uint8_t, 6>{1, 1, 1, 1, 1, 1}));
  // Blocks are kept as four luma, Cb, Cr, which is not their arrival order. Each holds samples
  // after the transform and before colour conversion.
  const int order[6] = {c.y[0] * 2, c.y[1] * 2, c.y[2] * 2, c.y[3] * 2, c.cb * 3, c.cr * 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mb.blocks[i][0], flat(order[i])) << i;

  const auto taken = m.take_decoded();
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_TRUE(m.decoded.empty());
}

TEST(MdecKeep, OldestDropsAfter4096AndClearingEmpties) {
  Mdec m;
  m.keep_decoded(true);
  m.command(decode_command(Depth::kTrueColor, 0xFFFF));
  // One macroblock more than the limit. Each takes 6 words, so 4097 of them need 24582 and fit in
  // the single command opened above.
  for (int i = 0; i < 4097; ++i) {
    m.push_input(pack({dc(i % 64, i % 400), kEnd, dc(1, 0), kEnd, dc(1, 0), kEnd, dc(1, 0), kEnd,
                       dc(1, 0), kEnd, dc(1, 0), kEnd}));
  }
  ASSERT_EQ(m.decoded.size(), kKeptMacroblocks);
  // Scales, unlike blocks, are kept in arrival order, so slot 0 belongs to Cr.
  EXPECT_EQ(m.decoded.front().scales[0], 1);  // macroblock 1's Cr scale; macroblock 0's was 0
  m.keep_decoded(false);
  EXPECT_TRUE(m.decoded.empty());
}

// A stream of macroblocks as a movie would send them: a DC and a handful of AC terms a block.
std::vector<std::uint16_t> random_stream(std::mt19937& rng, int macroblocks) {
  std::vector<std::uint16_t> halves;
  for (int mb = 0; mb < macroblocks; ++mb) {
    for (int block = 0; block < 6; ++block) {
      halves.push_back(dc(rng() % 64, static_cast<int>(rng() % 1024) - 512));
      // Up to 11 terms with runs up to 7 can pass position 63. The block then ends early and its
      // remaining halves start another, so the number of macroblocks asked for is approximate.
      const int terms = static_cast<int>(rng() % 12);
      for (int t = 0; t < terms; ++t)
        halves.push_back(ac(rng() % 8, static_cast<int>(rng() % 64) - 32));
      halves.push_back(kEnd);
    }
  }
  return halves;
}

// Any half-word at all now and then, else blocks as a movie sends them with runs of every
// length, scale 0 included, and filler between blocks.
std::vector<std::uint32_t> any_stream(std::mt19937& rng, int blocks) {
  std::vector<std::uint16_t> halves;
  for (int block = 0; block < blocks; ++block) {
    if (rng() % 4 == 0) halves.push_back(kEnd);
    halves.push_back(dc(rng() % 64, static_cast<int>(rng() % 1024) - 512));
    const int terms = static_cast<int>(rng() % 40);
    for (int t = 0; t < terms; ++t) {
      // Mostly short runs, so that blocks fill up with many terms; one in eight may be any length
      // up to 63 and often ends the block.
      const unsigned run = rng() % 8 == 0 ? rng() % 64 : rng() % 3;
      halves.push_back(rng() % 50 == 0 ? static_cast<std::uint16_t>(rng())
                                       : ac(run, static_cast<int>(rng() % 1024) - 512));
    }
    // One block in eight gets no end code. If it is still open, the next block's halves are read
    // as more of its coefficients.
    if (rng() % 8 != 0) halves.push_back(kEnd);
  }
  return pack(halves);
}

// Tables a game could load: default, random quantisers, and scale tables whose passes leave
// 16 bits (the wide path).
Mdec any_tables(std::mt19937& rng) {
  Mdec m;
  if (rng() % 2) {
    for (auto& q : m.luma_table) q = static_cast<std::uint8_t>(rng());
    for (auto& q : m.color_table) q = static_cast<std::uint8_t>(rng());
  }
  if (rng() % 3 == 0) {
    for (auto& s : m.scale_table) s = static_cast<std::int16_t>(rng());
  }
  return m;
}

// The decoder's runs against the reference on random tables, modes and streams, fed in random
// pieces and drained between them: the same words and the same kept macroblocks. Each decoder
// takes two commands, its tables replaced in between.
TEST(MdecAgainstReference, RandomStreamsDecodeIdentically) {
  std::mt19937 rng(31);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    Mdec m;
    m.keep_decoded(true);
    for (int command_index = 0; command_index < 2; ++command_index) {
      const Mdec tables = any_tables(rng);
      // Only the tables are replaced, so the decoder keeps whatever the first command left behind.
      // The reference starts idle, so a command that stopped inside a block or macroblock must not
      // affect the next one.
      m.luma_table = tables.luma_table;
      m.color_table = tables.color_table;
      m.scale_table = tables.scale_table;
      const auto depth = static_cast<Depth>((round + command_index) % 4);
      const bool is_signed = rng() % 2, bit15 = rng() % 2;
      const auto words = any_stream(rng, 6 + static_cast<int>(rng() % 30));
      const std::uint32_t command =
          decode_command(depth, static_cast<std::uint32_t>(words.size()), is_signed, bit15);
      const reference::Decoded expected = reference::decode(m, command, words);

      m.command(command);
      std::vector<std::uint32_t> out;
      for (std::size_t at = 0; at < words.size();) {
        const std::size_t piece = std::min<std::size_t>(1 + rng() % 40, words.size() - at);
        // The command announced exactly this many words, so each piece must be taken whole,
        // wherever it cuts a block.
        ASSERT_EQ(m.push_input(std::span(words).subspan(at, piece)), piece);
        at += piece;
        const std::vector<std::uint32_t> drained = drain(m);
        out.insert(out.end(), drained.begin(), drained.end());
      }
      ASSERT_EQ(out, expected.words);
      if (depth == Depth::kTrueColor || depth == Depth::kFifteenBit) {
        // Only colour depths form macroblocks. Taking them also clears the list for the second
        // command.
        ASSERT_EQ(m.take_decoded(), expected.kept);
      }
    }
  }
}

// Blocks at the edges of the run-length code: the end code after every position, for a
// quantiser scale of 0 and of 63; runs that land exactly on position 63 (stored, the block ends)
// or pass it (not stored); levels that saturate both ways under a table of 255s; filler between
// blocks. Each block six times over, so colour depths emit macroblocks.
std::vector<std::vector<std::uint16_t>> edge_blocks() {
  std::vector<std::vector<std::uint16_t>> blocks;
  for (unsigned scale : {0u, 63u}) {
    for (int end = 0; end <= 63; ++end) {
      std::vector<std::uint16_t> block{dc(scale, end % 2 ? 511 : -512)};
      // Every third level is -512 and the others fall by 16 a position, from 495 at k = 1 to -481
      // at k = 62, so all fit in ten bits.
      for (int k = 1; k <= end; ++k) block.push_back(ac(0, k % 3 == 0 ? -512 : 511 - 16 * k));
      // A coefficient at position 63 ends the block by itself, so an end code there would only be
      // filler.
      if (end < 63) block.push_back(kEnd);
      blocks.push_back(block);
    }
  }
  blocks.push_back({dc(5, 100), ac(62, -512)});                // lands on 63
  blocks.push_back({dc(5, 100), ac(63, 511), kEnd});           // passes 63
  blocks.push_back({dc(5, 100), ac(30, 7), ac(31, 9), kEnd});  // sums to 63
  blocks.push_back({dc(5, 100), ac(30, 7), ac(32, 9), kEnd});  // sums past 63
  blocks.push_back({kEnd, kEnd, dc(1, -1), ac(1, 1), kEnd, kEnd, kEnd});
  blocks.push_back({dc(63, 511), ac(0, 511), ac(0, -512), ac(5, -512), kEnd});
  return blocks;
}

// Each edge block through the decoder fed all at once and a word at a time, against the plain
// decoder, at every depth and output setting: the same words, the same kept macroblocks, and
// the same state left behind.
TEST(MdecAgainstReference, EdgeBlocksDecodeIdentically) {
  Mdec saturating;
  saturating.luma_table.fill(255);
  saturating.color_table.fill(255);
  const auto blocks = edge_blocks();
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE(b);
    std::vector<std::uint16_t> halves;
    for (int copy = 0; copy < 6; ++copy)
      halves.insert(halves.end(), blocks[b].begin(), blocks[b].end());
    const auto words = pack(halves);
    // Bits 0-1 of the setting are the depth, bit 2 signed output and bit 3 the pixel's top bit.
    // Bit 0 also picks the tables, so odd depth values run with the 255s and even ones with the
    // defaults.
    for (int setting = 0; setting < 16; ++setting) {
      const auto depth = static_cast<Depth>(setting % 4);
      const std::uint32_t command =
          decode_command(depth, static_cast<std::uint32_t>(words.size()), setting & 4, setting & 8);
      // The conditional yields a temporary copy in both cases, and binding it to this reference
      // keeps it alive to the end of the loop body.
      const Mdec& tables = setting % 2 ? saturating : Mdec{};
      const reference::Decoded expected = reference::decode(tables, command, words);
      Mdec whole = tables, piecewise = tables;
      whole.keep_decoded(true);
      piecewise.keep_decoded(true);
      whole.command(command);
      piecewise.command(command);
      whole.push_input(words);
      for (const std::uint32_t word : words) piecewise.push_input(std::span(&word, 1));
      // Compared before draining, because the snapshot includes the output still waiting.
      EXPECT_EQ(whole.save(), piecewise.save()) << setting;
      ASSERT_EQ(drain(whole), expected.words) << setting;
      ASSERT_EQ(drain(piecewise), expected.words) << setting;
      if (depth == Depth::kTrueColor || depth == Depth::kFifteenBit) {
        ASSERT_EQ(whole.take_decoded(), expected.kept) << setting;
        ASSERT_EQ(piecewise.take_decoded(), expected.kept) << setting;
      }
    }
  }
}

TEST(MdecBlob, LayoutAndRoundTrip) {
  Mdec m;
  const auto fresh = m.save();
  // The fixed part: a four-byte tag and a version, two 64-byte tables at 5 and 69, the 128-byte
  // scale table at 133 and then the decoder's state. Each waiting output word adds four bytes.
  ASSERT_EQ(fresh.size(), 1187u);
  EXPECT_EQ((std::vector<std::uint8_t>(fresh.begin(), fresh.begin() + 5)),
            (std::vector<std::uint8_t>{'M', 'D', 'E', 'C', 1}));
  EXPECT_EQ(fresh[5], 2);       // luma table
  EXPECT_EQ(fresh[133], 0x82);  // scale table, 0x5A82
  EXPECT_EQ(fresh[134], 0x5A);

  std::mt19937 rng(21);
  m.command(decode_command(Depth::kTrueColor, 0xFFFF, true));
  const auto words = pack(random_stream(rng, 3));
  // Stops three words short, so the snapshot is taken with the command still running and output
  // waiting.
  m.push_input(std::span(words).first(words.size() - 3));
  const auto blob = m.save();
  EXPECT_EQ(blob.size(), 1187 + 4 * m.output.size());
  auto loaded = Mdec::load(blob);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  EXPECT_EQ(loaded->save(), blob);
}

TEST(MdecBlob, SaveMidBlockContinuesIdentically) {
  std::mt19937 rng(22);
  const auto words = pack(random_stream(rng, 40));
  for (Depth depth : {Depth::kTrueColor, Depth::kFifteenBit, Depth::kEightBit}) {
    for (std::size_t cut : {1u, 7u, 33u, 150u, 301u}) {
      SCOPED_TRACE(cut);
      Mdec straight;
      straight.keep_decoded(true);
      straight.command(decode_command(depth, static_cast<std::uint32_t>(words.size())));
      straight.push_input(words);

      Mdec before;
      before.keep_decoded(true);
      before.command(decode_command(depth, static_cast<std::uint32_t>(words.size())));
      before.push_input(std::span(words).first(cut));
      // Half of the waiting output is read before saving, so the snapshot must also carry on from
      // a partly read output.
      std::vector<std::uint32_t> half(before.output.size() / 2);
      before.pop_output(half);
      const std::size_t kept_before = before.decoded.size();
      const std::uint8_t open_slot = before.block_index;
      auto after = Mdec::load(before.save());
      ASSERT_TRUE(after.has_value());
      // Macroblocks already kept are not in the snapshot. The loaded decoder starts with none and
      // collects only those completed after the cut, hence the offset of kept_before below.
      after->keep_decoded(true);
      after->push_input(std::span(words).subspan(cut));

      std::vector<std::uint32_t> rest = drain(*after);
      half.insert(half.end(), rest.begin(), rest.end());
      EXPECT_EQ(half, drain(straight));
      // Eight-bit output keeps no macroblocks, so front() below would be called on an empty list.
      if (depth == Depth::kEightBit) continue;
      const auto& whole = straight.decoded;
      ASSERT_EQ(after->decoded.size() + kept_before, whole.size());
      // The macroblock open at the save loses the scales of the blocks decoded before it.
      const Macroblock& first = after->decoded.front();
      const Macroblock& reference = whole[kept_before];
      EXPECT_EQ(first.hash, reference.hash);
      EXPECT_EQ(first.blocks, reference.blocks);
      for (std::size_t slot = 0; slot < 6; ++slot) {
        // Hash and samples match in full, so the earlier blocks of the open macroblock do survive
        // the snapshot; only their scales read 0. With a cut between macroblocks, open_slot is 0
        // and nothing is lost.
        EXPECT_EQ(first.scales[slot], slot < open_slot ? 0 : reference.scales[slot]) << slot;
      }
      for (std::size_t i = 1; i < after->decoded.size(); ++i)
        EXPECT_EQ(after->decoded[i], whole[kept_before + i]);
    }
  }
}

TEST(MdecBlob, CorruptBlobs) {
  Mdec m;
  m.command(decode_command(Depth::kTrueColor, 0xFFFF));
  std::mt19937 rng(23);
  m.push_input(pack(random_stream(rng, 1)));
  const auto good = m.save();
  auto with = [&](std::initializer_list<std::pair<std::size_t, std::uint8_t>> edits) {
    auto b = good;
    for (auto [at, value] : edits) b[at] = value;
    return b;
  };
  auto extra = good;
  extra.push_back(0);
  // phase 265, remaining 266..269, index 270..273, last_word 276, block_index 279,
  // coefficient_index 281, qscale 282.
  struct Case {
    std::vector<std::uint8_t> blob;
    std::string message;
  };
  // Beyond single ranges, fields must agree: a decode phase with no words remaining is refused,
  // and so is an idle one with some. In a table phase, remaining plus index may not pass 32 words,
  // so 16 + 17 fails, while 16 + 16 loads further down.
  const Case cases[] = {
      {{'M', 'D', 'E'}, "snapshot belongs to another device"},
      {{'X', 'A', 'A', 'D', 1}, "snapshot belongs to another device"},
      {{'M', 'D', 'E', 'C'}, "snapshot is truncated"},
      {with({{4, 2}}), "unsupported snapshot version 2, expected 1"},
      {with({{265, 4}}), "snapshot field mdec phase is out of range"},
      {with({{276, 2}}), "snapshot field bool is out of range"},
      {with({{265, 1}, {266, 0}, {267, 0}, {268, 0}, {269, 0}}),
       "snapshot field mdec command state is out of range"},
      {with({{265, 0}, {266, 5}, {267, 0}, {268, 0}, {269, 0}}),
       "snapshot field mdec command state is out of range"},
      {with({{265, 2},
             {266, 16},
             {267, 0},
             {268, 0},
             {269, 0},
             {270, 17},
             {271, 0},
             {272, 0},
             {273, 0}}),
       "snapshot field mdec command state is out of range"},
      {with({{279, 6}}), "snapshot field mdec command state is out of range"},
      {with({{281, 64}}), "snapshot field mdec command state is out of range"},
      {with({{282, 64}}), "snapshot field mdec command state is out of range"},
      {with({{1182, 0x40}}), "snapshot is truncated"},
      {extra, "snapshot has trailing bytes"},
  };
  for (const Case& c : cases) {
    auto loaded = Mdec::load(c.blob);
    ASSERT_FALSE(loaded.has_value()) << c.message;
    EXPECT_EQ(loaded.error().message, c.message);
  }
  // A table phase with room left loads.
  EXPECT_TRUE(Mdec::load(with({{265, 2},
                               {266, 16},
                               {267, 0},
                               {268, 0},
                               {269, 0},
                               {270, 16},
                               {271, 0},
                               {272, 0},
                               {273, 0}}))
                  .has_value());
  // Starts at 4 because a shorter prefix fails the tag check first and gives another message.
  for (std::size_t n = 4; n < good.size(); ++n) {
    auto loaded = Mdec::load(std::span(good).first(n));
    ASSERT_FALSE(loaded.has_value()) << n;
    EXPECT_EQ(loaded.error().message, "snapshot is truncated") << n;
  }
}

}  // namespace
}  // namespace mdec_test
}  // namespace qel_media::mdec
