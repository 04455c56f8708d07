// Macroblocks a second through the movie decoder core beside the decode path as first written
// (the reference), and XA sectors a second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "mdec_reference.h"
#include "qel_media/mdec.h"
#include "qel_media/xa.h"

namespace media_bench {
namespace {

using qel_media::mdec::Depth;
using qel_media::mdec::Mdec;

// A movie-like stream: each block a DC term, a dozen or so AC terms with short runs, the end code.
std::vector<std::uint32_t> movie_stream(int macroblocks) {
  // The fixed seed gives the decoder and the reference the same stream, so their rates can be
  // compared.
  std::mt19937 rng(3);
  std::vector<std::uint16_t> halves;
  for (int i = 0; i < macroblocks * 6; ++i) {
    halves.push_back(static_cast<std::uint16_t>((2 + rng() % 8) << 10 | (rng() & 0x1FF)));
    const int terms = 4 + static_cast<int>(rng() % 20);
    for (int t = 0; t < terms; ++t) {
      // The run, 0 to 2, sits above a ten-bit two's complement level from -32 to 31; the mask
      // turns -1 into 0x3FF.
      halves.push_back(static_cast<std::uint16_t>((rng() % 3) << 10 |
                                                  ((static_cast<int>(rng() % 64) - 32) & 0x3FF)));
    }
    halves.push_back(0xFE00);
  }
  // Half-words are packed in pairs, so an odd count gets one more end code; without it the loop
  // below would read past the end.
  if (halves.size() % 2) halves.push_back(0xFE00);
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i < halves.size(); i += 2)
    words.push_back(halves[i] | std::uint32_t{halves[i + 1]} << 16);
  return words;
}

void decode_macroblocks(benchmark::State& state, Depth depth) {
  constexpr int kMacroblocks = 300;  // a 320x240 frame
  const auto words = movie_stream(kMacroblocks);
  Mdec mdec;
  // Sized for 24-bit output, 57,600 words; 15-bit output needs only 128 words a macroblock, 38,400
  // in all.
  std::vector<std::uint32_t> out(192 * kMacroblocks);
  for (auto _ : state) {
    // The command goes first because parameter words are taken only while a command wants them.
    // 1,800 blocks of at most 25 half-words make at most 22,500 words, so the count stays clear of
    // the depth bits.
    mdec.command(1u << 29 | static_cast<std::uint32_t>(depth) << 27 |
                 static_cast<std::uint32_t>(words.size()));
    mdec.push_input(words);
    mdec.pop_output(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kMacroblocks);
  state.SetLabel("items = macroblocks");
}

void reference_macroblocks(benchmark::State& state, Depth depth) {
  constexpr int kMacroblocks = 300;
  const auto words = movie_stream(kMacroblocks);
  // Supplies the default tables only; being const, it carries no decoding state from one iteration
  // to the next.
  const Mdec tables;
  const std::uint32_t command =
      1u << 29 | static_cast<std::uint32_t>(depth) << 27 | static_cast<std::uint32_t>(words.size());
  for (auto _ : state) {
    const auto decoded = qel_media::mdec::reference::decode(tables, command, words);
    benchmark::DoNotOptimize(decoded.words.data());
  }
  state.SetItemsProcessed(state.iterations() * kMacroblocks);
  state.SetLabel("items = macroblocks");
}

void BM_Macroblocks15(benchmark::State& state) { decode_macroblocks(state, Depth::kFifteenBit); }
void BM_Macroblocks24(benchmark::State& state) { decode_macroblocks(state, Depth::kTrueColor); }
void BM_Macroblocks15Reference(benchmark::State& state) {
  reference_macroblocks(state, Depth::kFifteenBit);
}
void BM_Macroblocks24Reference(benchmark::State& state) {
  reference_macroblocks(state, Depth::kTrueColor);
}

void BM_XaSectors(benchmark::State& state) {
  std::mt19937 rng(4);
  std::vector<std::uint8_t> data(qel_media::xa::kDeliveredLength);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // Bytes 4 to 11 of each 128-byte group are the sound units' headers: a shift of 0 to 12 in the
  // low nibble and a filter of 0 to 3 above it, in place of fully random bytes.
  for (std::size_t g = 0; g < 18; ++g) {
    for (std::size_t u = 0; u < 8; ++u)
      data[g * 128 + 4 + u] = static_cast<std::uint8_t>(rng() % 13 | (rng() % 4) << 4);
  }
  const std::uint32_t coding = static_cast<std::uint32_t>(state.range(0));
  qel_media::xa::XaAudio xa;
  xa.mode = qel_media::xa::kModeXaAdpcm;
  // Room to drain the queue every iteration: a mono four-bit sector holds 18 x 8 x 28 = 4,032
  // samples, which resampling by 7/6 makes 4,704 pairs.
  std::vector<qel_media::xa::Pair> out(10000);
  for (auto _ : state) {
    xa.deliver(0x64u << 16 | coding << 24, data);
    xa.pop_samples(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = sectors");
}

BENCHMARK(BM_Macroblocks15);
BENCHMARK(BM_Macroblocks24);
BENCHMARK(BM_Macroblocks15Reference);
BENCHMARK(BM_Macroblocks24Reference);
// The arguments are coding bytes: 0 is mono, 1 stereo, and 5 stereo at half rate, all with
// four-bit samples.
BENCHMARK(BM_XaSectors)->Arg(0)->Arg(1)->Arg(5);

}  // namespace
}  // namespace media_bench
