// Seeded random command streams given to a processor drawing at once and to one deferring its
// draws: video memory and every GPUREAD word must agree.

#include "qel_testkit/gpu/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qel_gpu {
namespace {

using streams::Step;
using streams::Stream;

// What one run leaves to compare. The queue length is no part of the picture: it shows whether the
// run really deferred its draws.
struct Outcome {
  std::vector<std::uint32_t> reads;
  std::vector<std::uint16_t> vram;
  std::size_t most_queued = 0;
};

Outcome run(const std::vector<Step>& steps, bool tracing) {
  Gpu gpu;
  // Set before the first step, so that the whole stream runs in one mode.
  gpu.set_trace(tracing);
  Outcome out;
  for (const Step& s : steps) {
    // A step yields a value only when it reads, so the list holds the reads in stream order.
    if (const std::optional<std::uint32_t> read = streams::apply(gpu, s, tracing)) {
      out.reads.push_back(*read);
    }
    // Measured after every step, because later steps may empty the queue again.
    out.most_queued = std::max(out.most_queued, gpu.pixels.pending().size());
  }
  // Taken after the last step and copied, since the processor ends with this function. The image
  // includes draws that were still queued.
  const auto vram = gpu.pixels.deref();
  out.vram.assign(vram.begin(), vram.end());
  return out;
}

// Takes the run drawn at once first and the deferred one second, as the message names them. Pixels
// are looked at before reads, so a read is named only when the pictures agree.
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
  // These two guard the comparison itself. If the first run queued draws, or the second queued
  // none, both would have drawn the same way and their agreement would show nothing.
  EXPECT_EQ(immediate.most_queued, 0u);
  EXPECT_GT(deferred.most_queued, 0u);
}

TEST(Streams, DeferredDrawingMatchesImmediateDrawing) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    Stream stream(seed);
    for (int i = 0; i < 1500; ++i) {
      // Adds to the steps recorded in the stream. Nothing is drawn until compare replays them, the
      // same list for both runs.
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
    // Opens the drawing area from (0, 0) to (1023, 511), with the column in the low 10 bits and
    // the row above them, so that dots anywhere in memory are drawn.
    stream.gp0(0xE3000000);
    stream.gp0(0xE4000000 | 1023 | 511 << 10);
    for (int i = 0; i < 20000; ++i) {
      if (stream.chance(90)) {
        // A single-pixel dot in two words, colour then position: the cheapest way to lengthen the
        // queue.
        stream.gp0(0x68000000 | stream.colour());
        stream.gp0(stream.xy(stream.between(0, 1023), stream.between(0, 511)));
      } else {
        stream.polygon(false);
      }
    }
    const Outcome deferred = run(stream.steps, true);
    // Equality asks for two things: the queue reached its limit, and it was never seen above it
    // after a step.
    EXPECT_EQ(deferred.most_queued, raster::Pixels::kQueueLimit);
    compare(stream.steps, seed);
  }
}

// The same streams with their GP0 words handed over in runs of random length, as block
// transfers do, against one word at a time: the same pixels, reads, saved state and trace.
TEST(Streams, WordRunsMatchSingleWords) {
  for (std::uint32_t seed = 20; seed <= 22; ++seed) {
    Stream stream(seed);
    for (int i = 0; i < 800; ++i) {
      stream.command();
    }
    for (const bool tracing : {false, true}) {
      SCOPED_TRACE(tracing ? "tracing" : "drawing at once");
      Gpu single, runs;
      for (Gpu* gpu : {&single, &runs}) {
        gpu->set_trace(tracing);
        if (tracing) {
          (void)gpu->take(false);  // the trace begins
        }
      }
      std::vector<std::uint32_t> single_reads, run_reads;
      for (const Step& step : stream.steps) {
        if (const std::optional<std::uint32_t> read = streams::apply(single, step, false)) {
          single_reads.push_back(*read);
        }
      }
      // Seeded inside the loop, so both modes cut the stream into the same runs.
      std::mt19937 lengths(seed);
      std::vector<std::uint32_t> pending;
      // May be called with nothing pending, so an empty run is handed over too.
      const auto flush = [&] {
        runs.write_gp0_words(pending);
        pending.clear();
      };
      for (const Step& step : stream.steps) {
        if (step.kind == Step::kGp0) {
          pending.push_back(step.word);
          // The limit is drawn again for every word, from 1 to 64. A run therefore often ends
          // early and never exceeds 64 words, and commands are cut at arbitrary points.
          if (pending.size() >= 1 + lengths() % 64) flush();
          continue;
        }
        // Words still held must go in before any other kind of step, or that step would overtake
        // them and the order would differ from the single-word run.
        flush();
        if (const std::optional<std::uint32_t> read = streams::apply(runs, step, false)) {
          run_reads.push_back(*read);
        }
      }
      // Hands over the words after the last other step; without it the end of the stream would be
      // missing.
      flush();
      EXPECT_EQ(run_reads, single_reads) << "seed " << seed;
      const auto a = single.pixels.deref(), b = runs.pixels.deref();
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << "seed " << seed;
      std::vector<std::uint8_t> single_blob, run_blob;
      // The saved bytes also cover state that neither the pixels nor the reads show.
      single.save_into(single_blob);
      runs.save_into(run_blob);
      EXPECT_EQ(run_blob, single_blob) << "seed " << seed;
      if (tracing) {
        // Only the number of traced operations is compared, not what each contains.
        EXPECT_EQ(runs.take(false).ops.size(), single.take(false).ops.size()) << "seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace qel_gpu
