#pragma once

// Seeded random command streams: drawing, transfers, fills and reads that keep hitting a few
// texture pages and CLUT places, so that primitives often texture from what was drawn before.

#include <optional>
#include <random>
#include <vector>

#include "qel_gpu/gpu.h"

namespace qel_gpu::streams {

// One step of a stream: a GP0 word, a GP1 word or a GPUREAD.
struct Step {
  enum Kind { kGp0, kGp1, kRead, kToggleTrace } kind;
  std::uint32_t word = 0;
};

class Stream {
 public:
  explicit Stream(std::uint32_t seed) : random_(seed) {}

  std::vector<Step> steps;

  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool chance(int percent) { return between(0, 99) < percent; }
  std::uint32_t any() { return static_cast<std::uint32_t>(random_()); }

  void gp0(std::uint32_t w) { steps.push_back({Step::kGp0, w}); }
  void read() { steps.push_back({Step::kRead, 0}); }

  // A few texture pages and CLUT places that drawing, transfers and fills keep hitting, so
  // that render-to-texture dependencies arise often.
  int hot_x() { return kHotColumns[between(0, 3)] + between(-8, 72); }
  int hot_y() { return between(0, 1) * 256 + between(-8, 40); }

  std::uint32_t xy(int x, int y) {
    return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
  }
  std::uint32_t position() { return xy(hot_x() & 1023, hot_y() & 511); }
  std::uint32_t colour() { return chance(20) ? 0x808080 : any() & 0xFFFFFF; }
  std::uint32_t clut() {
    return static_cast<std::uint32_t>((hot_x() & 1023) / 16 | (hot_y() & 511) << 6);
  }
  std::uint32_t page() {
    const std::uint32_t page_x = static_cast<std::uint32_t>(kHotColumns[between(0, 3)] / 64);
    return page_x | static_cast<std::uint32_t>(between(0, 1)) << 4 |
           static_cast<std::uint32_t>(between(0, 3)) << 5 |
           static_cast<std::uint32_t>(between(0, 2)) << 7 | (chance(10) ? 0x800u : 0);
  }

  void environment() {
    switch (between(0, 5)) {
      case 0:
        gp0(0xE1000000 | page() | (chance(50) ? 0x200 : 0) | (any() & 0x3000));
        break;
      case 1:
        gp0(0xE2000000 | (chance(60) ? 0 : any() & 0xFFFFF));
        break;
      case 2: {
        const bool full = chance(60);
        gp0(0xE3000000 | (full ? 0 : any() & 0x7FFFF));
        gp0(0xE4000000 | (full || chance(40) ? 1023 | 511 << 10 : any() & 0x7FFFF));
        break;
      }
      case 3:
        gp0(0xE5000000 | static_cast<std::uint32_t>(between(-30, 30) & 0x7FF) |
            static_cast<std::uint32_t>(between(-30, 30) & 0x7FF) << 11);
        break;
      case 4:
        gp0(0xE6000000 | (chance(70) ? 0 : any() & 3));
        break;
      default:
        steps.push_back({Step::kGp1, 0x09000000 | (any() & 1)});
        break;
    }
  }

  void polygon(bool may_texture = true) {
    const std::uint32_t command =
        static_cast<std::uint32_t>(between(0x20, 0x3F)) & (may_texture ? 0xFF : ~4u);
    const bool textured = (command & 4) != 0, gouraud = (command & 0x10) != 0;
    const int count = (command & 8) != 0 ? 4 : 3;
    const int x = hot_x(), y = hot_y(), reach = chance(10) ? 300 : 60;
    gp0(command << 24 | colour());
    for (int k = 0; k < count; ++k) {
      if (gouraud && k > 0) {
        gp0(colour());
      }
      gp0(xy(x + between(-reach, reach), y + between(-reach, reach)));
      if (textured) {
        const std::uint32_t high = k == 0 ? clut() : k == 1 ? page() : any() & 0xFFFF;
        gp0(high << 16 | (any() & 0xFFFF));
      }
    }
  }

  void line() {
    const std::uint32_t command = static_cast<std::uint32_t>(between(0x40, 0x5F));
    const bool gouraud = (command & 0x10) != 0;
    const int x = hot_x(), y = hot_y();
    gp0(command << 24 | colour());
    gp0(xy(x + between(-60, 60), y + between(-60, 60)));
    const int more = (command & 8) != 0 ? between(0, 4) : 0;
    for (int k = 0; k <= more; ++k) {
      if (gouraud) {
        gp0(colour());
      }
      gp0(xy(x + between(-60, 60), y + between(-60, 60)));
    }
    if ((command & 8) != 0) {
      gp0(0x55555555);
    }
  }

  void rectangle() {
    const std::uint32_t command = static_cast<std::uint32_t>(between(0x60, 0x7F));
    gp0(command << 24 | colour());
    gp0(xy(hot_x(), hot_y()));
    if ((command & 4) != 0) {
      gp0(clut() << 16 | (any() & 0xFFFF));
    }
    if ((command & 0x18) == 0) {
      const int w = chance(15) ? between(64, 200) : between(0, 40);
      const int h = chance(15) ? between(64, 200) : between(0, 40);
      gp0(static_cast<std::uint32_t>(w | h << 16));
    }
  }

  void fill() {
    gp0(0x02000000 | colour());
    gp0(position());
    gp0(static_cast<std::uint32_t>(between(0, 120) | between(0, 100) << 16));
  }

  void copy() {
    gp0(0x80000000);
    gp0(position());
    gp0(chance(5) ? steps[steps.size() - 1].word : position());
    // Now and then large enough that a long queue runs its whole relevant prefix.
    const bool large = chance(8);
    const int w = large ? between(200, 400) : between(0, 90);
    const int h = large ? between(120, 250) : between(0, 70);
    gp0(static_cast<std::uint32_t>(w | h << 16));
  }

  void upload() {
    const int w = between(1, 40), h = between(1, 24);
    gp0(0xA0000000);
    gp0(position());
    gp0(static_cast<std::uint32_t>(w | h << 16));
    const int words = (w * h + 1) / 2;
    for (int i = 0; i < words; ++i) {
      gp0(chance(10) ? 0 : any());
    }
  }

  // A store whose words are read partly now and partly after later commands.
  void store() {
    const bool large = chance(5);
    const int w = large ? 256 : between(1, 50), h = large ? 200 : between(1, 20);
    gp0(0xC0000000);
    gp0(position());
    gp0(static_cast<std::uint32_t>(w | h << 16));
    pending_reads_ = (w * h + 1) / 2 + between(0, 2);
    const int now = between(0, pending_reads_);
    for (int i = 0; i < now; ++i) {
      read();
    }
    pending_reads_ -= now;
  }

  // Drawing only, long enough that the queue grows past the point where large transfers stop
  // selecting draws one by one.
  void burst() {
    for (int i = between(130, 300); i > 0; --i) {
      const int kind = between(0, 9);
      if (kind < 6) {
        polygon();
      } else if (kind < 9) {
        rectangle();
      } else {
        line();
      }
    }
  }

  void command() {
    if (chance(2)) {
      burst();
    }
    if (chance(1)) {
      steps.push_back({Step::kToggleTrace, 0});
    }
    const int kind = between(0, 99);
    if (kind < 12) {
      environment();
    } else if (kind < 45) {
      polygon();
    } else if (kind < 55) {
      line();
    } else if (kind < 75) {
      rectangle();
    } else if (kind < 81) {
      fill();
    } else if (kind < 87) {
      copy();
    } else if (kind < 95) {
      upload();
    } else {
      store();
    }
    if (pending_reads_ > 0 && chance(30)) {
      const int now = between(1, pending_reads_);
      for (int i = 0; i < now; ++i) {
        read();
      }
      pending_reads_ -= now;
    }
  }

 private:
  static constexpr int kHotColumns[4] = {0, 320, 640, 960};
  std::mt19937 random_;
  int pending_reads_ = 0;
};

// Gives one step to a processor, returning what a read reads. The host turning the trace off
// and on again mid-frame applies only when `toggles` is set.
inline std::optional<std::uint32_t> apply(Gpu& gpu, const Step& s, bool toggles) {
  switch (s.kind) {
    case Step::kGp0:
      gpu.write_gp0(s.word);
      break;
    case Step::kGp1:
      gpu.write_gp1(s.word);
      break;
    case Step::kRead:
      return gpu.read_gpuread();
    case Step::kToggleTrace:
      if (toggles) {
        gpu.set_trace(!gpu.tracing());
      }
      break;
  }
  return std::nullopt;
}

}  // namespace qel_gpu::streams
