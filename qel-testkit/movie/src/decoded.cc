// The movie decoder's pictures of the kit's frames, for tests to compare video memory with.
#include "qel_media/mdec.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {
namespace {

// Set for 15-bit output and cleared for 24-bit, whatever the frame's own command word says.
constexpr std::uint32_t kDepth15 = 1u << 27;

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::vector<std::uint32_t> decoded_words(const Frame& frame, bool depth24) {
  qel_media::mdec::Mdec mdec;
  const Bytes tables = decoder_tables();
  for (std::size_t block = 0; block < 2; block++) {
    mdec.command(le32(tables, 132 * block));
    for (std::size_t w = 0; w < 32; w++) mdec.parameter(le32(tables, 132 * block + 4 + 4 * w));
  }
  const std::uint32_t command = frame.codes.at(0) | frame.codes.at(1) << 16;
  mdec.command(depth24 ? command & ~kDepth15 : command | kDepth15);
  // Codes go in as pairs, low halfword first, from index 2 because the command took the first two.
  // Feeding stops once the decoder's phase is 0, so end codes left over after that are not sent.
  for (std::size_t i = 2; i + 1 < frame.codes.size() && mdec.phase != 0; i += 2) {
    mdec.parameter(frame.codes[i] | static_cast<std::uint32_t>(frame.codes[i + 1]) << 16);
  }
  std::vector<std::uint32_t> words(mdec.output.size());
  words.resize(mdec.pop_output(words));
  return words;
}

}  // namespace

std::vector<std::uint16_t> decoded_picture(const Frame& frame, std::uint32_t width,
                                           std::uint32_t height, bool depth24) {
  const std::vector<std::uint32_t> words = decoded_words(frame, depth24);
  const std::uint32_t units = depth24 ? 24 : 16;  // a macroblock's row in halfwords
  const std::uint32_t row = width / 16 * units;
  const std::uint32_t per_column = height / 16;
  std::vector<std::uint16_t> out(row * height, 0);
  // Output runs down each column of macroblocks. At 320 x 240 in 15 bits a macroblock is 256
  // halfwords and a column 15 macroblocks, so h = 4096 is macroblock 16: column 1, row 1, written
  // from out[16 * 320 + 16].
  for (std::size_t h = 0; h < 2 * words.size(); h++) {
    const auto half = static_cast<std::uint16_t>(words[h / 2] >> (16 * (h % 2)));
    const std::size_t m = h / (16 * units);
    const std::size_t in_block = h % (16 * units);
    const std::size_t mx = m / per_column, my = m % per_column;
    // Output past the last column is dropped, which keeps the index inside `out`.
    if (mx >= width / 16) break;
    out[(16 * my + in_block / units) * row + mx * units + in_block % units] = half;
  }
  return out;
}

}  // namespace qel_testkit::movie
