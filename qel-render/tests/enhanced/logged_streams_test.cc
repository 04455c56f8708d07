// Seeded double-buffered frames through the tracing processor, handed off as list traces (which
// end with the words of everything drawn): each frame clears and draws one
// of two display areas, texturing from pages elsewhere that it sometimes uploads to or copies
// within. After every logged trace the renderer's native VRAM is the processor's, and the log
// of the displayed area, replayed from its snapshot onto a processor that does not trace, draws
// the displayed picture.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/vram.h"
#include "qel_testkit/gpu/replay.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

constexpr VramRect kBuffers[2] = {{0, 0, 320, 240}, {0, 256, 320, 240}};
constexpr int kPageX = 640;  // textures and lookup tables live from here on

class Frames {
 public:
  explicit Frames(std::uint32_t seed) : random_(seed) {}

  // One frame into the buffer: its drawing area and offset, a clear, then drawing.
  void draw(qel_gpu::Gpu& gpu, const VramRect& buffer, int primitives) {
    gpu_ = &gpu;
    gp0({0xE3000000u | buffer.x | std::uint32_t{buffer.y} << 10,
         0xE4000000u | (buffer.x + buffer.w - 1u) | (buffer.y + buffer.h - 1u) << 10,
         0xE5000000u | buffer.x | std::uint32_t{buffer.y} << 11});
    gp0({0x02000000u | colour(), qel_gpu::xy(buffer.x, buffer.y),
         buffer.w | std::uint32_t{buffer.h} << 16});
    for (int i = 0; i < primitives; i++) {
      const int kind = between(0, 99);
      if (kind < 40)
        polygon(buffer);
      else if (kind < 70)
        rectangle(buffer);
      else if (kind < 80)
        line(buffer);
      else if (kind < 88)
        gp0({0xE1000000u | page() | (chance(30) ? 0x200u : 0)});
      else if (kind < 93)
        gp0({0xE6000000u | static_cast<std::uint32_t>(between(0, 3))});
      else if (kind < 97)
        upload();
      else
        copy(buffer);
    }
  }

 private:
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool chance(int percent) { return between(0, 99) < percent; }
  std::uint32_t any() { return static_cast<std::uint32_t>(random_()); }
  std::uint32_t colour() { return chance(20) ? 0x808080 : any() & 0xFFFFFF; }
  void gp0(std::vector<std::uint32_t> words) { gpu_->write_gp0_words(words); }

  // A texture page from column 640 (either half of VRAM), any blend, any colour depth.
  std::uint32_t page() {
    return static_cast<std::uint32_t>(kPageX / 64 + between(0, 3)) |
           static_cast<std::uint32_t>(between(0, 1)) << 4 |
           static_cast<std::uint32_t>(between(0, 3)) << 5 |
           static_cast<std::uint32_t>(between(0, 2)) << 7;
  }
  std::uint32_t clut() {
    return static_cast<std::uint32_t>(kPageX / 16 + between(0, 15)) |
           static_cast<std::uint32_t>(between(480, 511)) << 6;
  }
  // A position relative to the drawing offset, a little past the buffer's sides.
  std::uint32_t position(const VramRect& b) {
    return qel_gpu::xy(between(-20, b.w + 20), between(-20, b.h + 20));
  }
  std::uint32_t uv() { return any() & 0xFFFF; }

  void polygon(const VramRect& b) {
    const bool quad = chance(50), gouraud = chance(40), textured = chance(50);
    const std::uint32_t command = 0x20u | (gouraud ? 0x10u : 0) | (quad ? 0x08u : 0) |
                                  (textured ? 0x04u : 0) | (chance(25) ? 0x02u : 0) |
                                  (textured && chance(40) ? 0x01u : 0);
    std::vector<std::uint32_t> w{command << 24 | colour()};
    for (int k = 0; k < (quad ? 4 : 3); k++) {
      if (gouraud && k > 0) w.push_back(colour());
      w.push_back(position(b));
      if (textured) w.push_back((k == 0 ? clut() : k == 1 ? page() : 0) << 16 | uv());
    }
    gp0(w);
  }
  void rectangle(const VramRect& b) {
    const bool textured = chance(50);
    const std::uint32_t size = static_cast<std::uint32_t>(between(0, 3)) << 3;
    const std::uint32_t command = 0x60u | size | (textured ? 0x04u : 0) | (chance(25) ? 0x02u : 0) |
                                  (textured && chance(40) ? 0x01u : 0);
    std::vector<std::uint32_t> w{command << 24 | colour(), position(b)};
    if (textured) w.push_back(clut() << 16 | uv());
    if (size == 0)
      w.push_back(static_cast<std::uint32_t>(between(1, 120)) |
                  static_cast<std::uint32_t>(between(1, 90)) << 16);
    gp0(w);
  }
  void line(const VramRect& b) {
    const bool gouraud = chance(50);
    std::vector<std::uint32_t> w{
        (0x40u | (gouraud ? 0x10u : 0) | (chance(25) ? 0x02u : 0)) << 24 | colour(), position(b)};
    if (gouraud) w.push_back(colour());
    w.push_back(position(b));
    gp0(w);
  }
  // Texels or a lookup table, loaded unmasked.
  void upload() {
    const int w = between(1, 64), h = between(1, 32);
    std::vector<std::uint32_t> words{0xE6000000, 0xA0000000,
                                     qel_gpu::xy(kPageX + between(0, 300), between(0, 511 - h)),
                                     static_cast<std::uint32_t>(w | h << 16)};
    for (int i = 0; i < (w * h + 1) / 2; i++) words.push_back(any());
    gp0(words);
  }
  // Within the texture pages, or from the other buffer into this one.
  void copy(const VramRect& b) {
    const std::uint32_t other_y = b.y == 0 ? 256 : 0;
    const std::uint32_t from =
        chance(50) ? qel_gpu::xy(kPageX + between(0, 200), between(0, 400))
                   : qel_gpu::xy(between(0, 200), static_cast<int>(other_y) + between(0, 150));
    const std::uint32_t to = chance(50) ? qel_gpu::xy(kPageX + between(0, 200), between(0, 400))
                                        : qel_gpu::xy(between(0, 200), b.y + between(0, 150));
    gp0({0x80000000, from, to, static_cast<std::uint32_t>(between(1, 100) | between(1, 80) << 16)});
  }

  std::mt19937 random_;
  qel_gpu::Gpu* gpu_ = nullptr;
};

std::vector<TraceOp> without_markers(std::vector<TraceOp> ops) {
  std::erase_if(
      ops, [](const TraceOp& op) { return std::holds_alternative<qel_gpu::trace::Identity>(op); });
  return ops;
}

using LoggedStreams = qel_render_testkit::LavapipeTest;

TEST_F(LoggedStreams, TheDisplayedLogReplaysToTheDisplayedPicture) {
  for (std::uint32_t seed = 1; seed <= 3; seed++) {
    SCOPED_TRACE(seed);
    TraceRenderer r(device(), queue(), 1);
    qel_gpu::Gpu gpu;
    gpu.set_trace(true);
    r.log(without_markers(gpu.take(false).ops));
    Frames frames(seed);
    for (int frame = 0; frame < 10; frame++) {
      SCOPED_TRACE(frame);
      const VramRect& shown = kBuffers[frame % 2];
      frames.draw(gpu, shown, 120);
      gpu.vblank();
      const std::vector<TraceOp> ops = without_markers(gpu.take(false).ops);
      r.set_display(shown);
      r.log(ops);
      const std::span<const std::uint16_t> vram = gpu.vram();
      const auto differs = std::mismatch(vram.begin(), vram.end(), r.native_vram.begin()).first;
      ASSERT_EQ(differs, vram.end())
          << "native word " << (differs - vram.begin()) << " of " << ops.size() << " ops";
      const FrameLog* log = r.frame_log(shown);
      ASSERT_NE(log, nullptr);
      EXPECT_EQ(log->rect, shown);
      EXPECT_GT(log->ops.size(), 60u);
      // The snapshot is the area before this frame's drawing, not its picture.
      EXPECT_NE(log->snapshot->rect(shown),
                qel_render_testkit::snapshot_of(vram.first<kVramWords>())->rect(shown));
      const std::vector<std::uint16_t> replayed =
          qel_gpu::replay::trace(log->ops, log->snapshot->to_vec());
      for (std::uint32_t y = shown.y; y < shown.y + shown.h; y++) {
        const auto row = vram.subspan(y * 1024 + shown.x, shown.w);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), replayed.begin() + y * 1024 + shown.x))
            << "row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace qel_render::enhanced
