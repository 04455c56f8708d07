// The bitstream decoder's tables in their layout, built from the public codes, and the movie
// decoder's default tables.
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "codes.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {
namespace {

// Table A is indexed by the next 13 bits of the stream. Table B serves windows that open with 8
// zeros and is indexed by the 9 bits after them, reaching codes of up to 17 bits with their sign.
constexpr std::uint32_t kTableABits = 13;
constexpr std::uint32_t kTableBBits = 9;
constexpr std::uint32_t kTableBSkip = 8;
constexpr std::uint16_t kEndCode = 0xFE00;
constexpr std::uint16_t kEscapeCode = 0x7C1F;

// Writes in place, low byte first; `out` must already hold four bytes from `at`.
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Highest bit first, as the stream is read: value 5 in 4 bits gives 0101.
std::string bits_of(std::uint32_t value, std::uint32_t count) {
  std::string s;
  for (std::uint32_t i = count; i-- > 0;) s += ((value >> i) & 1) ? '1' : '0';
  return s;
}

// `length` counts the stream bits the code uses up, including a coefficient's sign bit.
struct Match {
  std::uint16_t code;
  std::uint32_t length;
};

// The code that begins the window, when all of it (sign bit included) lies inside.
std::optional<Match> match(std::string_view window) {
  if (window.starts_with(codes::kEndOfBlock)) return Match{kEndCode, 2};
  // Only the six-bit prefix is counted; the run and level that follow an escape are not looked up
  // here.
  if (window.starts_with(codes::kEscape)) return Match{kEscapeCode, 6};
  for (const codes::Coefficient& c : codes::coefficients()) {
    // The window must be longer than the code, since the sign bit comes right after it.
    if (window.size() <= c.bits.size() || !window.starts_with(c.bits)) continue;
    const bool negative = window[c.bits.size()] == '1';
    const std::int32_t level =
        negative ? -static_cast<std::int32_t>(c.level) : static_cast<std::int32_t>(c.level);
    // Run in the top six bits, level as ten-bit two's complement below: run 1 with level -1 gives
    // 0x07FF.
    const auto code =
        static_cast<std::uint16_t>(c.run << 10 | (static_cast<std::uint32_t>(level) & 0x3FF));
    return Match{code, static_cast<std::uint32_t>(c.bits.size()) + 1};
  }
  return std::nullopt;
}

// A DC size table: by the top 8 bits, the code's length and the difference bits it announces.
Bytes dc_table(std::string_view (*code)(std::uint32_t)) {
  Bytes out(256 * 4, 0);
  for (std::uint32_t size = 0; size <= 8; size++) {
    const std::string_view bits = code(size);
    // A code shorter than 8 bits owns every index that begins with it: a two-bit code 01 leaves 6
    // free bits and fills entries 64 to 127. Indices no code begins stay zero.
    const std::uint32_t free_bits = 8 - static_cast<std::uint32_t>(bits.size());
    const std::uint32_t first = std::stoul(std::string(bits), nullptr, 2) << free_bits;
    for (std::uint32_t i = 0; i < (1u << free_bits); i++) {
      put32(out, 4 * (first + i), static_cast<std::uint32_t>(bits.size()) | size << 16);
    }
  }
  return out;
}

}  // namespace

Bytes dc_table_luma() { return dc_table(codes::dc_luma); }
Bytes dc_table_chroma() { return dc_table(codes::dc_chroma); }

Bytes ac_table_a() {
  Bytes out((1u << kTableABits) * 8, 0);
  for (std::uint32_t i = 0; i < (1u << kTableABits); i++) {
    const std::string window = bits_of(i, kTableABits);
    // Left zero, which sends the reader to table B.
    if (window.starts_with(std::string(kTableBSkip, '0'))) continue;
    std::uint16_t found[3] = {0, 0, 0};
    std::uint32_t used = 0;
    for (std::uint32_t n = 0; n < 3; n++) {
      // A match lies wholly inside the window, so `used` never passes 13 and substr stays in
      // range.
      const auto m = match(std::string_view(window).substr(used));
      if (!m) break;
      found[n] = m->code;
      used += m->length;
      // What follows an end of block or an escape must not be read as another coefficient, so the
      // entry ends here.
      if (m->code == kEndCode || m->code == kEscapeCode) break;
    }
    // The first word holds the first code above the bit count of all codes found; the second holds
    // the other two. A window starting with 10 gives 0xFE000002 and a zero second word.
    put32(out, 8 * i, std::uint32_t{found[0]} << 16 | used);
    put32(out, 8 * i + 4, found[1] | std::uint32_t{found[2]} << 16);
  }
  return out;
}

Bytes ac_table_b() {
  Bytes out((1u << kTableBBits) * 4, 0);
  const std::string zeros(kTableBSkip, '0');
  for (std::uint32_t i = 0; i < (1u << kTableBBits); i++) {
    const std::string window = zeros + bits_of(i, kTableBBits);
    const auto m = match(window);
    // A match within the skipped zeros would leave no bits to count below, or make the subtraction
    // wrap.
    if (!m || m->length <= kTableBSkip) continue;
    // The reader has already passed the 8 zeros, so a 17-bit code is stored with length 9.
    put32(out, 4 * i, std::uint32_t{m->code} << 16 | (m->length - kTableBSkip));
  }
  return out;
}

Bytes decoder_tables() {
  // Two blocks of a command word and 128 data bytes: the quantisation values twice over, then 64
  // cosine halfwords.
  Bytes out(2 * 132, 0);
  put32(out, 0, 0x40000001);
  const auto& q = quantisation();
  for (std::uint32_t k = 0; k < 64; k++) {
    out[4 + k] = q[k];
    out[68 + k] = q[k];
  }
  put32(out, 132, 0x60000000);
  for (int u = 0; u < 8; u++) {
    for (int x = 0; x < 8; x++) {
      const double c = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
      const auto v = static_cast<std::int16_t>(
          std::lround(32768 * c * std::cos((2 * x + 1) * u * std::numbers::pi / 16)));
      const std::size_t at = 136 + 2 * (u * 8 + x);
      out[at] = static_cast<std::uint8_t>(v);
      out[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
    }
  }
  return out;
}

Bytes player_image(std::span<const disc::CodeRow> rows) {
  // This must come first: the cleared ranges and tables below are copied over its bytes, so a code
  // row overlapping one of them would be overwritten.
  Bytes image = disc::overlay_code(kImageBase, kImageEnd - kImageBase, rows, 0x3D);
  // The address is not checked; the bytes must fit between kImageBase and kImageEnd.
  auto place = [&](std::uint32_t address, const Bytes& bytes) {
    std::memcpy(image.data() + (address - kImageBase), bytes.data(), bytes.size());
  };
  // The player's initialised globals and the decoder's state start cleared.
  place(game_globals::movie_split_display,
        Bytes(0x801D68D0 - game_globals::movie_split_display, 0));
  place(0x801D4C94, Bytes(4, 0));
  place(0x801D5008, Bytes(0x801D502C - 0x801D5008, 0));
  place(kDecoderTables, decoder_tables());
  place(kDcTableLuma, dc_table_luma());
  place(kDcTableChroma, dc_table_chroma());
  place(kAcTableA, ac_table_a());
  place(kAcTableB, ac_table_b());
  return image;
}

}  // namespace qel_testkit::movie
