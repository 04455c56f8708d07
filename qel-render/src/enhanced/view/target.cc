// One framed picture of the game view: the area's newest frame tracked, and prepared, lit and
// overlaid only when something differs from the last drawing.
#include "qel_render/enhanced/effects/lighting.h"
#include "qel_render/enhanced/view/game_view.h"

namespace qel_render::enhanced::view {

// Keeps one framed picture of the game view current. show() tracks the area, compares what the
// picture depends on with the last drawing, and redraws on a difference, either straight from the
// renderer or through the effects. The path taken is kept in effects_on, from which view() and
// texture() choose their answer, so both answer nothing before the first drawing.
bool Target::show(qel_gfx::Device& device, qel_gfx::Queue& queue, const qel_gfx::Adapter* adapter,
                  qel_gfx::CommandEncoder& encoder, TraceRenderer& trace,
                  std::optional<qel_gpu::trace::VramRect> area, const ViewConfig& config,
                  const frame::Framing& framing, std::string_view scene, bool moved) {
  // A hold needs something already drawn to hold on to; otherwise the frame is tracked as usual.
  if (framing.hold && renderer.area && !renderer.ops.empty()) {
    area = renderer.area;
    moved = false;
  } else {
    if (!area) return moved;
    // Track first: a second track of the flat target answers false, and `moved` carries it.
    moved = renderer.track(trace, *area, framing.now) || moved;
  }
  const bool effects_wanted = config.effects.any() && framing.interface != frame::Interface::Only;

  // A tracked renderer enters frame 0, so a new trace frame alone does not force a redraw.
  Shown next{renderer.tracked,
             framing,
             renderer.uploads,
             renderer.drawing,
             renderer.tracked ? 0 : trace.frame,
             *area,
             config};
  // A time at which nothing moves is taken out of the key, or the passing clock would redraw a
  // still picture.
  if (next.framing.now && !renderer.moving(*next.framing.now)) next.framing.now.reset();
  if (!moved && shown == next && effects_on == effects_wanted) return false;

  shown = std::move(next);
  renderer.prepare(device, queue, encoder, trace, *area, framing);
  preparations++;
  effects_on = effects_wanted;
  if (effects_wanted) {
    const effects::Lighting lighting = effects::Lighting::for_scene(scene);
    // Created at first need and kept when the effects are switched off.
    if (!effects) effects.emplace(device, adapter);
    effects->render(device, queue, encoder, trace, renderer, renderer.ops, config.effects,
                    config.quality, lighting);
    renderer.draw_overlay(device, queue, encoder, trace, effects->current_targets()->output);
  } else {
    renderer.draw_overlay(device, queue, encoder, trace, std::nullopt);
    if (framing.interface == frame::Interface::Only) renderer.pane(device, encoder);
  }
  return moved;
}

// Follows the last drawing, not the current configuration.
std::optional<qel_gfx::TextureView> Target::view() const {
  if (!effects_on) return std::nullopt;
  if (!*effects_on) return renderer.color_view;
  if (!effects || !effects->current_targets()) return std::nullopt;
  return effects->current_targets()->output_view;
}

std::optional<qel_gfx::Texture> Target::texture() const {
  if (!effects_on) return std::nullopt;
  if (!*effects_on) return renderer.color;
  if (!effects || !effects->current_targets()) return std::nullopt;
  return effects->current_targets()->output;
}

}  // namespace qel_render::enhanced::view
