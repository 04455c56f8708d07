// The movie decoder's commands: the tables, the run-length blocks decoded and transformed, the
// output queue at each depth, the kept macroblocks and the blob.
#include "qel_media/mdec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "qel_core/memory/hash.h"
#include "qel_media/colour.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// MSVC on x64 defines _M_X64 but not __SSE2__, so either one turns on the vector stores in
// start_block.
#define QEL_MDEC_SSE2 1
#endif

namespace qel_media::mdec {
namespace {

using snapshot::Reader;
using snapshot::SnapshotError;
using snapshot::Writer;

// load accepts no other number, so a change to the order or width of the fields in save needs a
// new one.
constexpr std::uint8_t kVersion = 1;
// Reader::open looks for the version at byte 4, so the tag must be exactly four bytes.
constexpr std::string_view kTag{"MDEC", 4};
// Skipped by decode_words between blocks. Inside a block its run of 63 steps past position 63 from
// any position, so there it ends the block.
constexpr std::uint16_t kFiller = 0xFE00;

int clamp_level(int v) { return std::clamp(v, -1024, 1023); }
int clamp_byte(int v) { return std::clamp(v, -128, 127); }

// The pixel byte of a signed value -128..127, with 128 added for unsigned output.
std::uint8_t pixel_byte(int v, bool is_signed) {
  // v must already lie in -128..127. Unsigned output then maps -128 to 0 and 127 to 255; signed
  // output keeps the two's complement byte, -1 as 0xFF.
  return static_cast<std::uint8_t>(is_signed ? v : v + 128);
}

// Reads fields in order and keeps the first failure; later reads then give zeros.
class Fields {
 public:
  explicit Fields(Reader& reader) : reader_(reader) {}

  // The reader has already been called when error is tested, so after a failure it may still move
  // on, but its results are dropped and the first error stays. This lets load read a long row of
  // fields and test error once after them.
  template <class T>
  T get(std::expected<T, SnapshotError> value) {
    if (error) {
      return T{};
    }
    if (!value) {
      error = value.error();
      return T{};
    }
    return *value;
  }
  std::uint8_t u8() { return get(reader_.u8()); }
  std::int16_t i16() { return get(reader_.i16()); }
  std::uint32_t u32() { return get(reader_.u32()); }
  bool boolean() { return get(reader_.boolean()); }
  template <std::size_t N>
  void u8s(std::array<std::uint8_t, N>& out) {
    for (auto& v : out) v = u8();
  }
  void i16s(Block& out) {
    for (auto& v : out) v = i16();
  }

  std::optional<SnapshotError> error;

 private:
  Reader& reader_;
};

}  // namespace

// Entries above 0x7FFF are negative, 0xA57D being -23171. Braces would refuse them as int16_t, so
// they are written unsigned and cast.
const Block Mdec::kDefaultScale = [] {
  constexpr std::uint16_t rows[64] = {
      0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82,  //
      0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707, 0xB8E3, 0x9592, 0x8275,  //
      0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641,  //
      0x6A6D, 0xE707, 0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592,  //
      0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D, 0x5A82,  //
      0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3,  //
      0x30FB, 0x89BE, 0x7641, 0xCF04, 0xCF04, 0x7641, 0x89BE, 0x30FB,  //
      0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707,  //
  };
  Block b{};
  for (int i = 0; i < 64; ++i) b[i] = static_cast<std::int16_t>(rows[i]);
  return b;
}();

const std::array<std::uint8_t, 64> Mdec::kDefaultQuant = {
    2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
    27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
    37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};

// Indexed by position in the stream and giving the raster index, row x 8 + column: position 2 goes
// to 8, the start of row 1. The quantiser tables are read by stream position, before this mapping.
const std::array<std::uint8_t, 64> Mdec::kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A unit is an 8x8 block at 4 or 8 bits a pixel, or a 16x16 macroblock at 24 or 16. In words that
// is 64 x 4 / 32 = 8, 64 x 8 / 32 = 16, 256 x 24 / 32 = 192 and 256 x 16 / 32 = 128. The order
// must follow Depth's numbering.
std::uint32_t unit_words(Depth depth) {
  constexpr std::uint32_t kWords[4] = {8, 16, 192, 128};
  return kWords[static_cast<int>(depth)];
}

// While a command is open the word is its next parameter; otherwise the top three bits choose a
// new command. Between calls phase is non-zero exactly when remaining is, and parameter's
// countdown relies on that.
void Mdec::command(std::uint32_t word) {
  if (phase != 0) {
    parameter(word);
    return;
  }
  command_word = word;
  last_word = false;
  index = 0;
  switch (word >> 29) {
    case 1:
      block_index = 0;
      coefficient_index = 0;
      in_block = false;
      qscale = 0;
      remaining = word & 0xFFFF;
      phase = 1;
      // A count of zero must end here, as parameter would otherwise take remaining from 0 to
      // 0xFFFFFFFF.
      if (remaining == 0) complete();
      break;
    case 2:
      phase = 2;
      // Bit 0 asks for the colour table as well: 16 words fill the 64 luma bytes, 32 words fill
      // both tables.
      remaining = 16 + 16 * (word & 1);
      break;
    case 3:
      phase = 3;
      remaining = 32;
      break;
    default:
      reply = static_cast<std::uint16_t>(word);
      break;
  }
}

void Mdec::parameter(std::uint32_t word) {
  switch (phase) {
    case 0:
      return;
    case 1:
      decode_words(std::span(&word, 1));
      break;
    case 2:
      for (std::uint32_t b = 0; b < 4; ++b) {
        // index runs on across both tables, so word 16 begins at byte 64, which is color_table[0].
        const std::uint32_t at = 4 * index + b;
        auto& table = at < 64 ? luma_table : color_table;
        table[at % 64] = static_cast<std::uint8_t>(word >> (8 * b));
      }
      break;
    default:
      scale_table[2 * index] = static_cast<std::int16_t>(word & 0xFFFF);
      scale_table[2 * index + 1] = static_cast<std::int16_t>(word >> 16);
      break;
  }
  ++index;
  if (--remaining == 0) complete();
}

// 0xFFFF is also what (remaining - 1) & 0xFFFF gives at zero, so the low half of status counts
// down without a jump: one word left reads 0, none left reads 0xFFFF.
void Mdec::complete() {
  phase = 0;
  remaining = 0;
  reply = 0xFFFF;
  last_word = true;
}

// Stops at the open command's last parameter and returns the number taken. A following command
// word in the same span is left for the caller to give to command, and with no command open
// nothing is taken.
std::size_t Mdec::push_input(std::span<const std::uint32_t> words) {
  std::size_t taken = 0;
  while (taken < words.size() && phase == 1) {
    // A decode takes its words as one run: no per-word dispatch on the phase.
    const std::size_t run = std::min<std::size_t>(words.size() - taken, remaining);
    decode_words(words.subspan(taken, run));
    taken += run;
    index += static_cast<std::uint32_t>(run);
    remaining -= static_cast<std::uint32_t>(run);
    if (remaining == 0) complete();
  }
  while (taken < words.size() && phase != 0) {
    parameter(words[taken++]);
  }
  return taken;
}

// Bit 31 drops the command, the open block and the queued output but leaves the quantiser and
// scale tables. The two DMA flags are set from every word, a resetting one included.
void Mdec::control(std::uint32_t word) {
  if (word & 0x80000000u) {
    command_word = 0;
    remaining = 0;
    index = 0;
    reply = 0;
    last_word = false;
    in_block = false;
    phase = 0;
    block_index = 0;
    coefficient_index = 0;
    qscale = 0;
    output_count = 0;
    output.clear();
  }
  dma_in = (word >> 30) & 1;
  dma_out = (word >> 29) & 1;
}

std::uint32_t Mdec::status() const {
  const bool empty = output.empty();
  std::uint32_t current;
  const Depth d = depth();
  if (d == Depth::kFourBit || d == Depth::kEightBit) {
    current = 4;
  } else if (!empty) {
    // output_count is the number of words already read from the current unit, so this is the
    // quarter of the macroblock being read, 0 to 3: at 24 bits, 100 / 48 = 2.
    current = output_count / (d == Depth::kTrueColor ? 48 : 32);
  } else {
    // With nothing queued the code follows the block being decoded: the first two, which use
    // color_table, report 4 and 5, and the other four report 0 to 3.
    constexpr std::uint32_t kCodes[6] = {4, 5, 0, 1, 2, 3};
    current = kCodes[block_index % 6];
  }
  std::uint32_t s = (empty ? 1u << 31 : 0) | (last_word ? 1u << 30 : 0) |
                    (phase != 0 || !empty ? 1u << 29 : 0) | (dma_in && phase != 0 ? 1u << 28 : 0) |
                    (dma_out && !empty ? 1u << 27 : 0);
  s |= ((command_word >> 25) & 15) << 23;
  s |= (current & 7) << 16;
  s |= phase != 0 ? (remaining - 1) & 0xFFFF : reply;
  return s;
}

std::size_t Mdec::pop_output(std::span<std::uint32_t> out) {
  const std::span<const std::uint32_t> taken = peek_output(out.size());
  // The copy comes before the drop because peek_output returns a span, which does not own its
  // words.
  std::copy(taken.begin(), taken.end(), out.begin());
  drop_output(taken.size());
  return taken.size();
}

// n may be more than is queued. output_count wraps at the unit, so with 128-word units 120 + 20
// gives 12, and an emptied queue sets it back to 0.
void Mdec::drop_output(std::size_t n) {
  const std::size_t taken = std::min(n, output.size());
  output.drop(taken);
  output_count =
      output.empty() ? 0 : static_cast<std::uint32_t>((output_count + taken) % unit_words(depth()));
}

// Turning the flag off also discards macroblocks that were not yet taken.
void Mdec::keep_decoded(bool flag) {
  keep = flag;
  if (!flag) decoded.clear();
}

std::vector<Macroblock> Mdec::take_decoded() {
  std::vector<Macroblock> taken(std::make_move_iterator(decoded.begin()),
                                std::make_move_iterator(decoded.end()));
  // Moving from the elements does not remove them, so they are cleared here; keep is unchanged.
  decoded.clear();
  return taken;
}

// A colour macroblock has its two chroma blocks first and four luma blocks after, so block_index
// decides; monochrome blocks use luma_table. The answer can change each time finish_block moves
// block_index on.
const std::array<std::uint8_t, 64>& Mdec::quant_table() const {
  const Depth d = depth();
  const bool colour = d == Depth::kTrueColor || d == Depth::kFifteenBit;
  return colour && block_index < 2 ? color_table : luma_table;
}

// Raster index k for position k, and a table of 16s: with them and a scale of 1, a block of
// quantiser scale 0 takes the same path as the others, since (level x 16 + 4) >> 3 is exactly
// 2 x level, within the clamp for every 10-bit level.
constexpr std::array<std::uint8_t, 64> kInOrder = [] {
  std::array<std::uint8_t, 64> order{};
  for (int k = 0; k < 64; ++k) order[k] = static_cast<std::uint8_t>(k);
  return order;
}();
constexpr std::array<std::uint8_t, 64> kSixteens = [] {
  std::array<std::uint8_t, 64> table{};
  table.fill(16);
  return table;
}();

// The pointers lead to the table for the present qscale and block_index, so they must be fetched
// again for each block.
Mdec::BlockCoding Mdec::block_coding() const {
  if (qscale == 0) return {1, kSixteens.data(), kInOrder.data()};
  return {qscale, quant_table().data(), kZigzag.data()};
}

namespace {

// Half-word i of a run of words, low half first.
std::uint16_t half_at(std::span<const std::uint32_t> words, std::size_t i) {
  // In little-endian memory half-word i lies at byte 2i. On other hosts it is shifted out:
  // half-word 3 is words[1] >> 16.
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t half;
    std::memcpy(&half, reinterpret_cast<const unsigned char*>(words.data()) + 2 * i, 2);
    return half;
  } else {
    return static_cast<std::uint16_t>(words[i / 2] >> (16 * (i % 2)));
  }
}

// The 10-bit level of a half-word, sign-extended by shifts rather than a compare.
int level_of(std::uint16_t half) { return static_cast<std::int16_t>(half << 6) >> 6; }

}  // namespace

// A block may start in one run of words and end in another, so in_block, coefficient_index and
// coefficients carry it between calls. Finished units go to the output queue along the way.
void Mdec::decode_words(std::span<const std::uint32_t> words) {
  // The scale table changes only between runs of words (by command, or written directly), so
  // its pre-shifted matrix is kept until it differs.
  if (matrix_scale != scale_table) {
    matrix = IdctMatrix::from_scale(scale_table);
    matrix_scale = scale_table;
  }
  // The open block's position lives in a local: a store through a byte-sized field could alias
  // anything and would reload every field at each coefficient.
  unsigned k = coefficient_index;
  bool open = in_block;
  // This serves a block left open by an earlier call; a new block fetches its own below.
  BlockCoding coding = block_coding();
  const std::size_t count = 2 * words.size();
  std::size_t i = 0;
  while (i < count) {
    if (!open) {
      const std::uint16_t half = half_at(words, i++);
      if (half == kFiller) continue;
      // The first half-word holds the quantiser scale in its top six bits and the first level in
      // the low ten. start_block stores qscale, which block_coding reads, so the fetch has to
      // follow it.
      start_block(level_of(half), half >> 10);
      coding = block_coding();
      k = 0;
      open = true;
      continue;
    }
    // The coefficients up to the one that ends the block: each in one step.
    const int scale = coding.scale;
    const std::uint8_t* const quant = coding.quant;
    const std::uint8_t* const place = coding.place;
    std::int16_t* const out = coefficients.data();
    for (; i < count; ++i) {
      const unsigned half = half_at(words, i);
      // The top six bits count the positions skipped. From k = 0, 0x0805 skips two and lands on
      // position 3 with level 5; at scale 1 and a table entry of 19 that gives (5 x 19 + 4) >> 3 =
      // 12, stored at raster index 16.
      const unsigned next = k + (half >> 10) + 1;
      // i is not advanced here, so the code after the loop reads this half-word again and settles
      // how the block ends.
      if (next >= 63) break;
      // The level sign-extended from bit 9 in a 32-bit register.
      const int level = static_cast<int>(half << 22) >> 22;
      int value = (level * scale * quant[next] + 4) >> 3;
      // Levels past 11 bits are rare in any movie: a branch beats two conditional moves.
      if (static_cast<unsigned>(value + 1024) > 2047) [[unlikely]]
        value = value < 0 ? -1024 : 1023;
      out[place[next]] = static_cast<std::int16_t>(value);
      k = next;
    }
    // The words ran out with the block still open; k is saved below and the next call goes on from
    // it.
    if (i == count) break;
    // Position 63 is stored and ends the block; a run past it ends the block unstored.
    const std::uint16_t half = half_at(words, i++);
    if (k + (half >> 10) + 1 == 63) {
      out[place[63]] =
          static_cast<std::int16_t>(clamp_level((level_of(half) * scale * quant[63] + 4) >> 3));
      k = 63;
    }
    coefficient_index = static_cast<std::uint8_t>(k);
    finish_block();
    open = false;
  }
  coefficient_index = static_cast<std::uint8_t>(k);
  in_block = open;
}

// The stream names only some positions, so the rest must be zeroed or the previous block would
// show through. The first coefficient is multiplied by its table entry alone, not by the scale; at
// scale 0 twice the level is -1024..1022 and needs no clamp.
void Mdec::start_block(int level, unsigned scale) {
#ifdef QEL_MDEC_SSE2
  // Eight plain stores, where the compiler would pick a string instruction.
  for (int i = 0; i < 64; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&coefficients[i]), _mm_setzero_si128());
#else
  coefficients.fill(0);
#endif
  qscale = static_cast<std::uint8_t>(scale);
  coefficient_index = 0;
  in_block = true;
  coefficients[0] =
      static_cast<std::int16_t>(scale == 0 ? 2 * level : clamp_level(level * quant_table()[0]));
}

// A monochrome block is transformed and queued at once. Colour blocks wait in blocks until the
// sixth is in, when the whole macroblock is converted.
void Mdec::finish_block() {
  in_block = false;
  const Depth d = depth();
  if (d == Depth::kFourBit || d == Depth::kEightBit) {
    idct(coefficients, matrix, blocks[0]);
    emit_monochrome();
    return;
  }
  const std::size_t slot = block_index % 6;
  idct(coefficients, matrix, blocks[slot]);
  block_scales[slot] = qscale;
  block_index = static_cast<std::uint8_t>(slot + 1);
  if (block_index == 6) {
    block_index = 0;
    emit_macroblock();
  }
}

void Mdec::emit_monochrome() {
  const bool is_signed = (command_word >> 26) & 1;
  std::uint8_t pixels[64];
  for (int i = 0; i < 64; ++i) {
    // The low nine bits are read as a signed number before the clamp: 200 stays and clamps to 127,
    // but 300 becomes 300 - 512 = -212 and clamps to -128.
    const int wrapped =
        (blocks[0][i] & 0x1FF) >= 0x100 ? (blocks[0][i] & 0x1FF) - 0x200 : blocks[0][i] & 0x1FF;
    pixels[i] = pixel_byte(clamp_byte(wrapped), is_signed);
  }
  if (depth() == Depth::kEightBit) {
    for (int w = 0; w < 16; ++w) {
      output.push(pixels[4 * w] | pixels[4 * w + 1] << 8 | pixels[4 * w + 2] << 16 |
                  static_cast<std::uint32_t>(pixels[4 * w + 3]) << 24);
    }
    return;
  }
  for (int row = 0; row < 8; ++row) {
    std::uint32_t word = 0;
    for (int x = 0; x < 8; ++x) {
      // Each pixel keeps its high four bits, the leftmost in the lowest nibble, so a row fills one
      // word.
      word |= static_cast<std::uint32_t>(pixels[row * 8 + x] >> 4) << (4 * x);
    }
    output.push(word);
  }
}

void Mdec::emit_macroblock() {
  const bool truecolor = depth() == Depth::kTrueColor;
  // Taken before the queue grows, to mark where this macroblock's words begin.
  const std::size_t first_word = output.size();
  // Converted in place at the back of the queue, then cut to the unit's words.
  convert_macroblock(blocks, (command_word >> 26) & 1, truecolor, (command_word >> 25) & 1,
                     output.grow(kConvertedWords));
  // kConvertedWords must be at least 192 or this subtraction wraps. The cut has to come before
  // keep_macroblock, whose hash runs to the end of the queue.
  output.shrink(kConvertedWords - unit_words(depth()));
  if (keep) keep_macroblock(first_word);
}

void Mdec::keep_macroblock(std::size_t first_word) {
  // The oldest macroblock goes when the store is full, so memory stays bounded if take_decoded is
  // not called.
  if (decoded.size() >= kKeptMacroblocks) decoded.pop_front();
  Macroblock& mb = decoded.emplace_back();
  // Puts the four luma blocks first, then blocks 1 and 0.
  constexpr std::size_t kOrder[6] = {2, 3, 4, 5, 1, 0};
  for (std::size_t i = 0; i < 6; ++i) mb.blocks[i] = blocks[kOrder[i]];
  mb.scales = block_scales;
  mb.truecolor = depth() == Depth::kTrueColor;
  // The output's bytes, each word's low byte first: the order this host keeps them in.
  static_assert(std::endian::native == std::endian::little);
  const std::span<const std::uint32_t> words = output.front(output.size()).subspan(first_word);
  mb.hash =
      qel_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(words.data()), words.size_bytes()});
}

// load must read the same fields in the same order. The kept macroblocks and the matrix are not
// written; decode_words derives the matrix from scale_table.
std::vector<std::uint8_t> Mdec::save() const {
  Writer w(kTag, kVersion);
  w.bytes(luma_table);
  w.bytes(color_table);
  for (std::int16_t v : scale_table) w.i16(v);
  w.u32(command_word);
  w.u8(phase);
  w.u32(remaining);
  w.u32(index);
  w.i16(static_cast<std::int16_t>(reply));
  w.boolean(last_word);
  w.boolean(dma_in);
  w.boolean(dma_out);
  w.u8(block_index);
  w.boolean(in_block);
  w.u8(coefficient_index);
  w.u8(qscale);
  for (std::int16_t v : coefficients) w.i16(v);
  for (const Block& block : blocks) {
    for (std::int16_t v : block) w.i16(v);
  }
  w.u32(static_cast<std::uint32_t>(output.size()));
  for (std::uint32_t word : output) w.u32(word);
  w.u32(output_count);
  return std::move(w).finish();
}

// Fills a fresh Mdec and returns it only after the checks pass, so a refused blob yields an error
// and no half-loaded state.
std::expected<Mdec, SnapshotError> Mdec::load(std::span<const std::uint8_t> blob) {
  auto reader = Reader::open(blob, kTag, kVersion);
  if (!reader) return std::unexpected(reader.error());
  Fields f(*reader);
  Mdec m;
  f.u8s(m.luma_table);
  f.u8s(m.color_table);
  f.i16s(m.scale_table);
  m.command_word = f.u32();
  m.phase = f.u8();
  if (!f.error && m.phase >= 4) return std::unexpected(SnapshotError::out_of_range("mdec phase"));
  m.remaining = f.u32();
  m.index = f.u32();
  m.reply = static_cast<std::uint16_t>(f.i16());
  m.last_word = f.boolean();
  m.dma_in = f.boolean();
  m.dma_out = f.boolean();
  m.block_index = f.u8();
  m.in_block = f.boolean();
  m.coefficient_index = f.u8();
  m.qscale = f.u8();
  f.i16s(m.coefficients);
  for (Block& block : m.blocks) f.i16s(block);
  const std::uint32_t count = f.u32();
  // The count is checked against the bytes present before anything is reserved.
  if (!f.error && count > reader->remaining() / 4) f.error = SnapshotError::truncated();
  for (std::uint32_t i = 0; i < count && !f.error; ++i) m.output.push(f.u32());
  m.output_count = f.u32();
  if (f.error) return std::unexpected(*f.error);
  if (auto end = reader->finish(); !end) return std::unexpected(end.error());

  const bool tables = m.phase == 2 || m.phase == 3;
  // Added in 64 bits, so two large counts cannot wrap round to a small sum.
  const std::uint64_t wanted = std::uint64_t{m.remaining} + m.index;
  // These limits keep later indexing inside the arrays. For a table command at most 32 words in
  // all means a last index of 31, which reaches entry 63 of color_table or scale_table. A phase
  // that disagrees with remaining would break the countdown in parameter.
  const bool valid = m.block_index < 6 && m.coefficient_index < 64 && m.qscale < 64 &&
                     (m.phase == 0) == (m.remaining == 0) && (!tables || wanted <= 32);
  if (!valid) return std::unexpected(SnapshotError::out_of_range("mdec command state"));
  return m;
}

}  // namespace qel_media::mdec
