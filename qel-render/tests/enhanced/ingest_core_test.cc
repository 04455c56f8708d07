// Seeded traced frames taken in one after another, as the game view hands them over: the
// native copy follows the core's video memory wherever the trace wrote it (what primitives and
// fills drew reaches it only when the trace samples it), and the displayed area, obtained as
// the frame preparation obtains it, follows the core's picture within the rounding each pixel
// may carry, through painted tiles, painted displays and made pictures alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_frames.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_render::enhanced {
namespace {

using namespace core_frames;
namespace usage = qel_gfx::usage;
using qel_render_testkit::shown;

constexpr VramRect kShown{0, 0, 320, 240};
constexpr int kFrames = 150;

// Small frames mostly, a large one now and then; copies only after the first 40, so that the
// history paints tiles before copies make it draw the pictures.
int commands_of(int f) { return f % 9 == 4 ? 160 : 6; }
bool copies_allowed(int f) { return f >= 40; }

class IngestAgainstTheCore : public qel_render_testkit::LavapipeTest {
 protected:
  struct Run {
    int painted_displays = 0, copied_displays = 0, tiles_seen = 0, materialized = 0;
  };

  Run run(std::uint32_t scale) {
    qel_gpu::Gpu core;
    core.set_trace(true);
    core.write_gp0_words(texture_uploads());
    std::vector<TraceOp> first = core.take_render_trace().ops;
    TraceRenderer r(device(), queue(), scale);
    r.options.fidelity = {true, true, true, true, scale == 1, true};
    const auto vram = core.vram();
    // The whole VRAM starts the first trace, as the recorder hands it over.
    first.insert(first.begin(),
                 qel_gpu::trace::Write{
                     std::make_shared<const std::vector<std::uint16_t>>(vram.begin(), vram.end()),
                     {0, 0, 1024, 512},
                     true});
    ingest(r, std::move(first));
    const std::uint32_t drawn =
        usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;
    const qel_gfx::Texture colour = texture(device(), "frame", kShown.w * scale, kShown.h * scale,
                                            qel_gfx::TextureFormat::Rgba8Unorm, drawn);
    const qel_gfx::Texture aux = texture(device(), "frame aux", kShown.w * scale, kShown.h * scale,
                                         qel_gfx::TextureFormat::Rgba8Unorm, drawn);
    const qel_gfx::Texture depth =
        texture(device(), "frame depth", kShown.w * scale, kShown.h * scale,
                qel_gfx::TextureFormat::Depth32Float, usage::kRenderAttachment);
    std::vector<Tolerance> tolerance;
    // Pixels a primitive or a fill changed since the trace last wrote them: the trace hands the
    // native copy only what it writes, so only these may differ from the core's memory.
    std::vector<bool> unwritten(kVramWords, false);
    Run seen;
    for (int f = 0; f < kFrames; f++) {
      SCOPED_TRACE("frame " + std::to_string(f));
      for (const auto& step : Frame(700 + f, commands_of(f), copies_allowed(f)).commands())
        qel_gpu::streams::apply(core, step, false);
      std::vector<TraceOp> ops = core.take_render_trace().ops;
      const std::vector<TraceOp> kept = without_markers(ops);
      tolerance = tolerances(kept, std::move(tolerance));
      note_writes(kept, unwritten);
      const bool had_pictures = r.pictures.has_value();
      ingest(r, std::move(ops));
      seen.materialized += !had_pictures && r.pictures.has_value();
      seen.tiles_seen += !r.tiles.empty();

      const auto now = core.vram();
      std::size_t differing = 0;
      for (std::size_t i = 0; i < kVramWords; i++)
        differing += !unwritten[i] && r.native_vram[i] != now[i];
      EXPECT_EQ(differing, 0u)
          << "words of the native copy that the trace wrote and the core holds otherwise";
      // Every fifth frame: obtaining the picture resolves the history, which changes the roads
      // the next frames take.
      if (f % 5 != 0) continue;
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      if (r.paint_display(encoder, kShown, colour, aux, depth)) {
        seen.painted_displays++;
      } else {
        r.resolve_copy(encoder);
        r.copy_display(encoder, kShown, colour, aux);
        seen.copied_displays++;
      }
      queue().submit(encoder.finish());
      const Picture got = qel_render_testkit::read_picture(gpu(), colour);
      check(got, now, tolerance, scale, f);
    }
    return seen;
  }

  static void note_writes(const std::vector<TraceOp>& ops, std::vector<bool>& unwritten) {
    const auto set = [&](const VramRect& r, bool value) {
      for (std::uint32_t y = r.y; y < std::min<std::uint32_t>(r.y + r.h, 512); y++)
        for (std::uint32_t x = r.x; x < std::min<std::uint32_t>(r.x + r.w, 1024); x++)
          unwritten[y * 1024 + x] = value;
    };
    for (const TraceOp& op : ops) {
      if (const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op))
        set(raw_bounds(*p), true);
      else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op))
        set(f->rect, true);
      else if (const auto* w = std::get_if<qel_gpu::trace::Write>(&op))
        set(w->rect, false);
    }
  }

  void ingest(TraceRenderer& r, std::vector<TraceOp> ops) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.ingest(encoder, std::move(ops), true);
    queue().submit(encoder.finish());
  }

  // Each native pixel's block within its tolerance; at a scale above 1, an interface pixel
  // (every pixel these frames draw) one colour over its block.
  void check(const Picture& got, std::span<const std::uint16_t> vram,
             const std::vector<Tolerance>& tolerance, std::uint32_t scale, int f) {
    Picture expected = got;
    bool same = true;
    for (std::uint32_t y = 0; y < kShown.h; y++)
      for (std::uint32_t x = 0; x < kShown.w; x++) {
        const Tolerance allowed = tolerance[y * 1024 + x];
        const Pixel want = shown(vram[y * 1024 + x]);
        const Pixel corner = pixel(got, x * scale, y * scale);
        for (std::uint32_t k = 0; k < scale * scale; k++) {
          const Pixel at = pixel(got, x * scale + k % scale, y * scale + k / scale);
          expected.set(x * scale + k % scale, y * scale + k / scale, want);
          const bool near = follows(at, want, allowed);
          const bool uniform = at == corner || (allowed.steps > 0 && steps_apart(at, corner) <= 1);
          if (near && uniform) continue;
          if (same)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") may be " << int(allowed.steps)
                          << " steps off";
          same = false;
        }
      }
    if (!same) {
      EXPECT_TRUE(qel_render_testkit::same_picture(
          "ingested_frame" + std::to_string(f) + "_scale" + std::to_string(scale), got, expected));
    }
  }
};

TEST_F(IngestAgainstTheCore, TheDisplayedAreaFollowsTheCoreAtScaleOne) {
  const Run seen = run(1);
  EXPECT_GT(seen.painted_displays, 0);
  EXPECT_GT(seen.copied_displays, 0);
  EXPECT_GT(seen.tiles_seen, 0);
  EXPECT_GT(seen.materialized, 0);
}

TEST_F(IngestAgainstTheCore, TheDisplayedAreaFollowsTheCoreInBlocksAtScaleTwo) {
  const Run seen = run(2);
  EXPECT_GT(seen.painted_displays + seen.copied_displays, 0);
}

}  // namespace
}  // namespace qel_render::enhanced
