// The drawing thread: whatever is read back (GPUREAD, copies, the display, a save state) is
// what drawing at once leaves, however many draws are still in flight when it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_testkit/processor_time.h"
#include "qel_testkit/waits.h"
#include "raster/hand_over_trial.h"
#include "words.h"

namespace qel_gpu {
namespace {

// A processor made with the drawing thread on or off.
Gpu made_with(bool thread) {
  const bool before = raster::drawing_thread_default();
  raster::set_drawing_thread_default(thread);
  Gpu gpu;
  feed(gpu, {0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0xE5000000});
  // The thread is made on the first draw, so one draw here settles which it is.
  feed(gpu, {0x60000000, 0, 0x00010001});
  raster::set_drawing_thread_default(before);
  return gpu;
}

std::vector<std::uint32_t> read_back(Gpu& gpu, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                     std::uint32_t h) {
  feed(gpu, {0xC0000000, x | y << 16, w | h << 16});
  std::vector<std::uint32_t> words((w * h + 1) / 2);
  for (std::uint32_t& word : words) word = gpu.read_gpuread();
  return words;
}

std::vector<std::uint8_t> saved(Gpu& gpu) {
  std::vector<std::uint8_t> out;
  gpu.save_into(out);
  return out;
}

TEST(DrawingThread, IsUsedByDefaultAndCanBeTurnedOff) {
  Gpu on = made_with(true);
  Gpu off = made_with(false);
  EXPECT_TRUE(on.pixels.has_drawing_thread());
  EXPECT_FALSE(off.pixels.has_drawing_thread());
}

// A large draw read back by the very next command, in each way the game can read it.
TEST(DrawingThread, ADrawIsReadBackAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> after;  // the commands between the draw and the read
    std::uint32_t x, y;                // where the read finds the drawn red
  };
  const std::vector<Case> cases = {
      {"GPUREAD of the drawn rectangle", {}, 300, 200},
      {"GPUREAD of its last pixels", {}, 510, 510},
      {"a copy out of it", {0x80000000, 300 | 200 << 16, 900 | 500 << 16, 4 | 4 << 16}, 900, 500},
      {"a textured sprite drawn from it",
       // 15-bit page at (256, 0) drawing the texels at (300, 200) to (800, 400).
       {0xE1000104, 0x65000000, 800 | 400 << 16, 44 | 200 << 8, 0x00010002},
       800,
       400},
  };
  for (const Case& c : cases) {
    Gpu gpu = made_with(true);
    ASSERT_TRUE(gpu.pixels.has_drawing_thread());
    // Many slow draws over the left half in flight (shaded, blended quadrilaterals), the last
    // one red; the reads look outside it, where only the read's own command puts red.
    for (std::uint32_t k = 0; k < 40; ++k) {
      feed(gpu, {0x3A000000u | (k * 0x050301u & 0xFFFFFF), 0, 0x00FF00, 511, 0xFF0000, 511u << 16,
                 0x0000FF, 511 | 511u << 16});
    }
    feed(gpu, {0x600000F8, 0, 512 | 511u << 16});
    for (std::uint32_t w : c.after) gpu.write_gp0(w);
    EXPECT_EQ(read_back(gpu, c.x, c.y, 2, 1), std::vector<std::uint32_t>{0x001F001F}) << c.name;
  }
}

// A load over the pixels of draws still in flight lands after them, and one meeting an idle
// worker (copied in at once, without the worker) lands too: either way the load's words read
// back, and the draws around it stay.
TEST(DrawingThread, ALoadLandsAfterTheDrawsBeforeIt) {
  for (const bool in_flight : {true, false}) {
    Gpu gpu = made_with(true);
    ASSERT_TRUE(gpu.pixels.has_drawing_thread());
    for (std::uint32_t k = 0; k < 40; ++k) {  // slow shaded, blended quadrilaterals over half
      feed(gpu, {0x3A000000u | (k * 0x050301u & 0xFFFFFF), 0, 0x00FF00, 511, 0xFF0000, 511u << 16,
                 0x0000FF, 511 | 511u << 16});
    }
    feed(gpu, {0x600000F8, 0, 512 | 511u << 16});  // the last one red
    if (!in_flight) gpu.pixels.finish();
    const std::vector<std::uint32_t> words = {0x12345678, 0x7FFF0421, 0x0C630000, 0x55AA2BCD};
    feed(gpu, {0xA0000000u, 100 | 200u << 16, 4 | 2u << 16});
    gpu.write_gp0_words(words);
    EXPECT_EQ(read_back(gpu, 100, 200, 4, 2), words) << (in_flight ? "in flight" : "idle");
    EXPECT_EQ(read_back(gpu, 104, 200, 2, 1), std::vector<std::uint32_t>{0x001F001F})
        << (in_flight ? "in flight" : "idle");
  }
}

// Draws that come one at a time, each after the thread has given up waiting and gone to sleep,
// and each read back at once or after the next: every one is drawn, none waits for a later.
TEST(DrawingThread, DrawsAfterTheThreadSleptAreDrawn) {
  Gpu gpu = made_with(true);
  ASSERT_TRUE(gpu.pixels.has_drawing_thread());
  for (std::uint32_t k = 0; k < 40; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint32_t colour = 0x000008u + k;  // red 8 + k, as five bits (8 + k) >> 3
    feed(gpu, {0x60000000u | colour, (16 * k) | 300u << 16, 4 | 2u << 16});
    if (k % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint32_t red = (8 + k) >> 3;
    EXPECT_EQ(read_back(gpu, 16 * k, 300, 2, 1), std::vector<std::uint32_t>{red | red << 16})
        << "draw " << k;
  }
}

// Random streams of every kind of command, with reads back between them, the trace turned on
// and off and frames passing now and then (the thread's trial handing over and drawing here in
// turn, with draws in flight at each change), drawn with the thread and without: the same words
// read back, the same video memory, the same saved state.
TEST(DrawingThread, RandomStreamsReadBackAlike) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    const auto any = [&](std::uint32_t mask) {
      return static_cast<std::uint32_t>(random()) & mask;
    };
    Gpu on = made_with(true), off = made_with(false);
    ASSERT_TRUE(on.pixels.has_drawing_thread());
    std::vector<std::uint32_t> reads_on, reads_off;
    const auto both = [&](std::uint32_t word) {
      on.write_gp0(word);
      off.write_gp0(word);
    };
    for (int n = 0; n < 600; ++n) {
      if (any(31) == 0) {
        for (std::uint32_t frame = 0; frame < raster::HandOverTrial::kWindow; ++frame) {
          on.vblank();
          off.vblank();
        }
      }
      const std::uint32_t kind = any(15);
      if (kind < 7) {  // polygons: any layout, texture and blend
        const std::uint32_t first = (0x20u + any(0x1F)) << 24 | any(0xFFFFFF);
        const std::size_t length = command_length(first);
        both(first);
        for (std::size_t i = 1; i < length; ++i) both(any(0xFFFFFFFF) & 0x81FF81FF);
      } else if (kind < 9) {  // rectangles
        const std::uint32_t first = (0x60u + any(0x1F)) << 24 | any(0xFFFFFF);
        const std::size_t length = command_length(first);
        both(first);
        for (std::size_t i = 1; i < length; ++i) both(any(0x00FF03FF));
      } else if (kind == 9) {  // a line, its polyline ended
        const std::uint32_t first = (0x40u + any(0x1F)) << 24 | any(0xFFFFFF);
        const bool poly = (first >> 27 & 1) != 0;
        const std::size_t length = poly ? 5 : command_length(first);
        both(first);
        for (std::size_t i = 1; i < length; ++i) both(any(0x01FF01FF));
        if (poly) both(0x55555555);
      } else if (kind == 10) {  // a fill
        for (std::uint32_t w : {0x02000000u | any(0xFFFFFF), any(0x01FF03FF), any(0x00FF00FF)})
          both(w);
      } else if (kind == 11) {  // a copy
        for (std::uint32_t w : {0x80000000u, any(0x01FF03FF), any(0x01FF03FF), any(0x003F003F)})
          both(w);
      } else if (kind == 12) {  // a small load
        const std::uint32_t w = 1 + any(7), h = 1 + any(7);
        for (std::uint32_t word : {0xA0000000u, any(0x01FF03FF), w | h << 16}) both(word);
        for (std::uint32_t i = 0; i < (w * h + 1) / 2; ++i) both(any(0xFFFFFFFF));
      } else if (kind == 13) {  // registers: mode, area, offset, mask
        both(0xE1000000 | any(0x3FFF));
        both(0xE3000000 | any(0x1F) << 10 | any(0x7F));
        both(0xE4000000 | (0x1C0 + any(0x3F)) << 10 | (0x300 + any(0xFF)));
        both(0xE5000000 | any(0x3F) << 11 | any(0x3F));
        both(0xE6000000 | any(3));
      } else if (kind == 14) {  // the trace turned on or off, its queue taking over or run out
        on.set_trace(!on.tracing());
        off.set_trace(!off.tracing());
      } else {  // a read back
        const std::uint32_t x = any(1023), y = any(511), w = 1 + any(15), h = 1 + any(15);
        const auto a = read_back(on, x, y, w, h), b = read_back(off, x, y, w, h);
        reads_on.insert(reads_on.end(), a.begin(), a.end());
        reads_off.insert(reads_off.end(), b.begin(), b.end());
      }
    }
    EXPECT_EQ(reads_on, reads_off) << "seed " << seed;
    EXPECT_EQ(saved(on), saved(off)) << "seed " << seed;
    const auto vram_on = on.vram(), vram_off = off.vram();
    EXPECT_TRUE(std::equal(vram_on.begin(), vram_on.end(), vram_off.begin())) << "seed " << seed;
  }
}

// Loads of every size up to half of video memory, handed in pieces of any length behind slow
// draws still in flight and between fills, whose words pass the end of the thread's ring of
// load words again and again: the same words read back, the same video memory after each
// round, with the thread and without. Each round goes whole to the processor with the thread
// first, so that its worker is far behind.
TEST(DrawingThread, LoadsPastTheEndOfTheWordsRingReadBackAlike) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    const auto any = [&](std::uint32_t below) {
      return static_cast<std::uint32_t>(random() % below);
    };
    Gpu on = made_with(true), off = made_with(false);
    ASSERT_TRUE(on.pixels.has_drawing_thread());
    // The loads' words from one pool, so that handing them takes little longer than copying.
    std::vector<std::uint32_t> pool(1 << 19);
    for (std::uint32_t& word : pool) word = static_cast<std::uint32_t>(random());
    for (int round = 0; round < 3; ++round) {
      // Each command's words keep their place when the list of them grows.
      std::vector<std::vector<std::uint32_t>> commands;
      std::vector<std::span<const std::uint32_t>> script;
      const auto command = [&](std::initializer_list<std::uint32_t> words) {
        script.emplace_back(commands.emplace_back(words));
      };
      for (std::uint32_t k = 0; k < 20; ++k) {  // shaded, blended quadrilaterals over half
        command({0x3A000000u | (k * 0x050301u & 0xFFFFFF), 0, 0x00FF00, 511, 0xFF0000, 511u << 16,
                 0x0000FF, 511 | 511u << 16});
      }
      for (std::uint64_t handed = 0; handed < 1'500'000;) {
        // A load of half of memory now and then, else one of up to 128 by 128.
        const bool large = any(4) == 0;
        const std::uint32_t w = large ? 512 : 1 + any(128), h = large ? 512 : 1 + any(128);
        command({0xA0000000u, any(1024) | any(512) << 16, w | h << 16});
        const std::span<const std::uint32_t> words =
            std::span<const std::uint32_t>(pool).subspan(any(1 << 18), (w * h + 1) / 2);
        for (std::size_t done = 0; done < words.size();) {
          const std::size_t piece = std::min<std::size_t>(words.size() - done, 1 + any(70000));
          script.push_back(words.subspan(done, piece));
          done += piece;
        }
        handed += words.size();
        command({0x02000000u | any(0xFFFFFF), any(1008) | any(496) << 16, 16 | 16 << 16});
      }
      const std::uint32_t x = any(1023), y = any(511), rw = 1 + any(15), rh = 1 + any(15);
      for (const auto& part : script) on.write_gp0_words(part);
      const auto a = read_back(on, x, y, rw, rh);
      for (const auto& part : script) off.write_gp0_words(part);
      const auto b = read_back(off, x, y, rw, rh);
      EXPECT_EQ(a, b) << "seed " << seed << ", round " << round;
      const auto vram_on = on.vram(), vram_off = off.vram();
      EXPECT_TRUE(std::equal(vram_on.begin(), vram_on.end(), vram_off.begin()))
          << "seed " << seed << ", round " << round;
    }
  }
}

// A state saved with more draws than the thread's ring (4,096) still queued holds them all,
// and a processor that loads it draws on from it as one that never had the thread.
TEST(DrawingThread, AStateSavedWithDrawingInFlightHoldsEveryDraw) {
  Gpu on = made_with(true), off = made_with(false);
  const auto both = [&](std::initializer_list<std::uint32_t> words) {
    feed(on, words);
    feed(off, words);
  };
  for (std::uint32_t k = 0; k < 1500; ++k) {
    // Shaded triangles over most of memory, each a little different.
    both({0x30000000u | (k * 7919u & 0xFFFFFF), (k % 97) | (k % 53) << 16, k * 31u & 0xFFFFFF,
          1000 | (k % 11) << 16, k * 17u & 0xFFFFFF, (k % 13) | 500 << 16});
  }
  for (std::uint32_t k = 0; k < 6000; ++k) {
    // Then small ones all over it.
    const std::uint32_t x = k * 37 % 1000, y = k * 11 % 500;
    both({0x30000000u | (k * 7919u & 0xFFFFFF), x | y << 16, k * 31u & 0xFFFFFF,
          (x + 9) | (y + 2) << 16, k * 17u & 0xFFFFFF, (x + 3) | (y + 8) << 16});
  }
  const std::vector<std::uint8_t> blob = saved(on);
  EXPECT_EQ(blob, saved(off));

  Gpu loaded = made_with(true);
  ASSERT_TRUE(loaded.load(blob));
  for (std::uint32_t k = 0; k < 500; ++k) {
    const std::initializer_list<std::uint32_t> words = {
        0x38000000u | k, k | k << 16, 0xFF00,         700 | 20 << 16, 0xFF,
        30 | 480 << 16,  0xFF0000,    900 | 400 << 16};
    feed(loaded, words);
    feed(off, words);
  }
  EXPECT_EQ(saved(loaded), saved(off));
}

// Once the draws stop the worker sleeps after its spin instead of spinning on, told by the
// processor time it takes while this thread works (not by a flag it sets). Fewer draws than a
// wake's worth after that leave it asleep, and a read of them does them itself. Each wait
// bounded, a hang cut short by the kit's bound.
TEST(DrawingThread, TheWorkerSleepsWhenTheDrawsStopAndDrawsWhatComesAfter) {
  qel_testkit::within("the drawing worker's sleeps", [] {
    Gpu gpu = made_with(true);
    ASSERT_TRUE(gpu.pixels.has_drawing_thread());
    for (std::uint32_t round = 0; round < 3; ++round) {
      for (std::uint32_t k = 0; k < 200; ++k) {  // draws large enough to hand over, close together
        feed(gpu, {0x60000000u | (k * 0x030507u & 0xFFFFFF), (k * 5 % 980) | (k * 3 % 470) << 16,
                   40 | 40u << 16});
      }
      gpu.pixels.start_drawing();
      EXPECT_TRUE(qel_testkit::others_fall_quiet()) << "round " << round;
      ASSERT_TRUE(qel_testkit::awaited([&] { return gpu.pixels.drawing_thread_asleep(); }));
      for (std::uint32_t k = 0; k < 50; ++k) {
        feed(gpu, {0x60000000u | k, (k * 7 % 1000) | (k * 9 % 500) << 16, 8 | 4u << 16});
      }
      EXPECT_TRUE(gpu.pixels.drawing_thread_asleep()) << "round " << round;
      const std::uint32_t red = 4 + round;
      feed(gpu, {0x60000000u | red << 3, 600 | 300u << 16, 40 | 40u << 16});
      EXPECT_EQ(read_back(gpu, 610 + round, 330, 2, 1), std::vector<std::uint32_t>{red | red << 16})
          << "round " << round;
    }
  });
}

// A processor forked with its draws in flight: in the child, which the worker did not come
// along into, it starts again, and its draws after the fork leave what drawing at once does.
TEST(DrawingThread, AForkedChildDrawsOn) {
  Gpu on = made_with(true), off = made_with(false);
  const auto both = [&](std::initializer_list<std::uint32_t> words) {
    feed(on, words);
    feed(off, words);
  };
  for (std::uint32_t k = 0; k < 40; ++k) {  // slow shaded, blended quadrilaterals in flight
    both({0x3A000000u | (k * 0x050301u & 0xFFFFFF), 0, 0x00FF00, 511, 0xFF0000, 511u << 16,
          0x0000FF, 511 | 511u << 16});
  }
  const std::optional<int> child = qel_testkit::in_child([&] {
    for (std::uint32_t k = 0; k < 300; ++k) {
      both({0x30000000u | (k * 7919u & 0xFFFFFF), (k % 97) | (k % 53) << 16, k * 31u & 0xFFFFFF,
            1000 | (k % 11) << 16, k * 17u & 0xFFFFFF, (k % 13) | 500 << 16});
    }
    const auto a = on.vram(), b = off.vram();
    return std::equal(a.begin(), a.end(), b.begin()) ? 0 : 1;
  });
  EXPECT_EQ(child, 0);
}

// Draws past the widths the thread's jobs hold (coordinates beyond 16 bits, colours past a
// byte, none of which the processor's commands make) handed to video memory with a thread
// between others: each is drawn as drawing at once draws it, in its place among them.
TEST(DrawingThread, DrawsPastTheJobsWidthsAreDrawnInTheirPlace) {
  using raster::ClipRect;
  const ClipRect area{0, 0, 1023, 511};
  raster::Shader shaded;
  shaded.gouraud = true;
  raster::Shader blended;
  blended.semi_transparent = true;
  const raster::Triangle wide{{{{-40000, -30000, 255, 0, 0, 0, 0},
                                {60000, 100, 0, 255, 0, 0, 0},
                                {300, 40000, 0, 0, 255, 0, 0}}},
                              0};
  const raster::Triangle bright{{{{10, 10, 300, 0, 900, 0, 0},
                                  {500, 20, 0, 700, 0, 0, 0},
                                  {200, 400, 1000, 1000, 1000, 0, 0}}},
                                0};
  const std::vector<std::pair<raster::Shader, raster::PixelsOp>> draws = {
      {blended, raster::Fill{0x1234}},
      {shaded, bright},
      {blended, raster::Sprite{300, 20, 20, 100, 100, 0, 0, 1, 1}},
      {shaded, wide},
      {blended, raster::Line{0, 0, 70000, 300, {255, 0, 0}, {0, 0, 255}}},
  };
  Gpu on = made_with(true), off = made_with(false);
  for (const auto& [shader, op] : draws) {
    raster::PixelsOp fitted = op;
    if (auto* t = std::get_if<raster::Triangle>(&fitted)) {
      const auto& v = t->vertices;
      t->area = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y) -
                (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x);
    }
    on.pixels.draw(area, shader, fitted);
    off.pixels.draw(area, shader, fitted);
  }
  const auto a = on.vram(), b = off.vram();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

}  // namespace
}  // namespace qel_gpu
