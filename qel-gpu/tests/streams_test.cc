// Seeded random command streams given to a processor drawing at once and to one deferring its
// draws: video memory and every GPUREAD word must agree.

#include "streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel_gpu {
namespace {

using streams::Step;
using streams::Stream;

struct Outcome {
  std::vector<std::uint32_t> reads;
  std::vector<std::uint16_t> vram;
  std::size_t most_queued = 0;
};

Outcome run(const std::vector<Step>& steps, bool tracing) {
  Gpu gpu;
  gpu.set_trace(tracing);
  Outcome out;
  for (const Step& s : steps) {
    if (const std::optional<std::uint32_t> read = streams::apply(gpu, s, tracing)) {
      out.reads.push_back(*read);
    }
    out.most_queued = std::max(out.most_queued, gpu.pixels.pending().size());
  }
  const auto vram = gpu.pixels.deref();
  out.vram.assign(vram.begin(), vram.end());
  return out;
}

std::string first_difference(const Outcome& a, const Outcome& b) {
  for (std::size_t i = 0; i < a.vram.size(); ++i) {
    if (a.vram[i] != b.vram[i]) {
      return "pixel (" + std::to_string(i % 1024) + ", " + std::to_string(i / 1024) +
             "): " + std::to_string(a.vram[i]) + " drawn at once, " + std::to_string(b.vram[i]) +
             " deferred";
    }
  }
  for (std::size_t i = 0; i < a.reads.size(); ++i) {
    if (a.reads[i] != b.reads[i]) {
      return "read " + std::to_string(i);
    }
  }
  return "";
}

void compare(const std::vector<Step>& steps, std::uint32_t seed) {
  const Outcome immediate = run(steps, false);
  const Outcome deferred = run(steps, true);
  EXPECT_EQ(immediate.reads.size(), deferred.reads.size());
  EXPECT_EQ(first_difference(immediate, deferred), "") << "seed " << seed;
  EXPECT_EQ(immediate.most_queued, 0u);
  EXPECT_GT(deferred.most_queued, 0u);
}

TEST(Streams, DeferredDrawingMatchesImmediateDrawing) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    Stream stream(seed);
    for (int i = 0; i < 1500; ++i) {
      stream.command();
    }
    compare(stream.steps, seed);
  }
}

// A long run of small untextured primitives, which read nothing, reaches the queue's cap again
// and again.
TEST(Streams, QueueCapKeepsTheSamePicture) {
  for (std::uint32_t seed = 100; seed <= 101; ++seed) {
    Stream stream(seed);
    stream.gp0(0xE3000000);
    stream.gp0(0xE4000000 | 1023 | 511 << 10);
    for (int i = 0; i < 20000; ++i) {
      if (stream.chance(90)) {
        stream.gp0(0x68000000 | stream.colour());
        stream.gp0(stream.xy(stream.between(0, 1023), stream.between(0, 511)));
      } else {
        stream.polygon(false);
      }
    }
    const Outcome deferred = run(stream.steps, true);
    EXPECT_EQ(deferred.most_queued, raster::Pixels::kQueueLimit);
    compare(stream.steps, seed);
  }
}

}  // namespace
}  // namespace qel_gpu
