// The settings panel through a headset frame: its pointer (step 16), achievements, its status,
// the pause and a disc the game asks for (steps 20 to 23), and its own layer (step 38).

#include "loop.h"
#include "qel_core/devices/cd.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_headset {

namespace {

// The disc the game asked the drive for that is not in the set, if any.
std::optional<std::uint8_t> wanted_disc(game::Game& game) {
  const auto* cd = dynamic_cast<const qel_core::devices::cd::Cd*>(
      game.session().runtime().services().devices.cd.get());
  return cd ? cd->wanted : std::nullopt;
}

}  // namespace

// Just hidden, the panel forgets its pointer and dialog; shown, the pad aim or the hands point.
void Loop::panel_pointer(Frame& f) {
  if (panel_was_ && !*run_.cells.panel_shown) {
    run_.panel.cancel_pointer();
    run_.panel.cancel_dialog();
    pointer_.release();
  }
  if (!*run_.cells.panel_shown) return;
  if (f.pad_aims && !f.synthetic) {
    pointer_.update(run_.panel, f.input.controllers[1].aim, f.pad.buttons[kR1], f.panel_quad);
    return;
  }
  const auto hit = assisted_.headset.hit(f.in, f.panel_quad);
  run_.panel.set_pointer_touch(f.in.hands[0] || f.in.hands[1]);
  pointer_.hand_step(run_.panel, hit, qel_assist::headset::panel_start(assisted_.gestures), latch_);
}

void Loop::panel_status(Frame& f) {
  if (run_.cheevos)
    run_.cheevos->update(&run_.game, ran_before_, &run_.panel, &run_.overlay, f.now);
  if (auto synced = run_.game.sync_time_settings(f.live); !synced)
    run_.panel.properties().error = synced.error();
  const auto [time_text, fast] = run_.game.time_status();
  auto& props = run_.panel.properties();
  props.fast_forward = fast;
  props.time_status = time_text;
  props.storage_status = run_.game.storage_status();
  const auto& debug = run_.game.session().debug;
  props.debug_available = true;
  props.debug_busy = debug.running();
  props.debug_status = debug.message;
  if (const bool japanese = run_.game.japanese(); japanese != props.japanese_offered) {
    props.japanese_offered = japanese;
    run_.panel.refresh_languages(f.live);
  }
  const bool hold =
      held_paused(inside(run_.play.pause, frame_), assisted_.headset, run_.game.rewind_held());
  if (hold != paused_) {
    paused_ = hold;
    paused_ ? run_.game.pause() : run_.game.resume();
    line(format("game paused=%d", paused_ ? 1 : 0));
  }
  disc_prompt(wanted_disc(run_.game), disc_asked_, run_.panel, *run_.cells.panel_shown);
}

// While shown, the panel advances and, when it redrew, is copied into its swapchain.
std::expected<void, std::string> Loop::panel_layer() {
  if (!*run_.cells.panel_shown) return {};
  auto redrew = run_.panel_bridge.update();
  if (!redrew) return fail(redrew.error());
  if (!*redrew) return {};
  const auto& texture = run_.panel_bridge.panel_texture();
  auto rendered =
      run_.session.render_panel([&](qel_gfx::CommandEncoder& e, const qel_gfx::Texture& image) {
        const compositor::QuadTarget target{
            qel_gfx::Color{0, 0, 0, 0},
            image.create_view(),
            {compositor::Quad{compositor::window_transform(0, 0, 1, 1, 1, 1), texture.view, 1,
                              compositor::Filter::Nearest, true}}};
        panel_compositor_.draw_targets(e, std::span(&target, 1));
      });
  if (!rendered) return fail(rendered.error());
  return {};
}

}  // namespace qel_headset
