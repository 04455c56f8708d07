#pragma once

// A fixture for the frame preparation suites: trace renderers over zeroed VRAM whose displayed
// area has one frame log of the given ops, frames prepared from them (with the overlay drawn
// over) and frame targets painted with plain colours.

#include <memory>
#include <vector>

#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/vram.h"

namespace qel_render::enhanced::frame {

class PreparedFrames : public qel_render_testkit::LavapipeTest {
 protected:
  // A new renderer at the scale with the console's limits as given (none by default).
  TraceRenderer& make(std::uint32_t scale, const Fidelity& fidelity = {}) {
    renderers_.push_back(std::make_unique<TraceRenderer>(device(), queue(), scale));
    TraceRenderer& r = *renderers_.back();
    r.options.fidelity = fidelity;
    r.snapshot = std::const_pointer_cast<VramSnapshot>(qel_render_testkit::snapshot_of(
        std::span<const std::uint16_t, kVramWords>(r.native_vram.data(), kVramWords)));
    return r;
  }
  // Makes the renderer's only frame log a new one of the ops over the rectangle.
  static void log(TraceRenderer& r, std::vector<qel_gpu::trace::TraceOp> ops,
                  const qel_gpu::trace::VramRect& rect) {
    r.logs.clear();
    FrameLog l;
    l.rect = rect;
    l.identity = ++r.identity_counter;
    l.ops = std::move(ops);
    l.snapshot = r.snapshot;
    r.logs.push_back(std::move(l));
  }
  // Prepares the frame and, when asked, draws its overlay over it, in one submission.
  void prepare(FrameRenderer& f, TraceRenderer& r, const Framing& framing,
               const qel_gpu::trace::VramRect& area, bool overlay = false) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    f.prepare(device(), queue(), encoder, r, area, framing);
    if (overlay) f.draw_overlay(device(), queue(), encoder, r, std::nullopt);
    queue().submit(encoder.finish());
  }
  // Both colour targets of the frame cleared to the colours.
  void paint(FrameRenderer& f, qel_gfx::Color colour, qel_gfx::Color aux) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    encoder.begin_render_pass("test", f.color_view, colour).end();
    encoder.begin_render_pass("test", f.aux.create_view(), aux).end();
    queue().submit(encoder.finish());
  }

 private:
  std::vector<std::unique_ptr<TraceRenderer>> renderers_;
};

}  // namespace qel_render::enhanced::frame
