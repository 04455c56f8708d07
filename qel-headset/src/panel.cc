// The settings panel through a headset frame: its pointer (step 16), achievements, its status,
// the pause and a disc the game asks for (steps 20 to 23), and its own layer (step 38).

#include "loop.h"
#include "qel_core/devices/cd.h"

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
  if (panel_was_ && !*cells_.panel_shown) {
    panel_.cancel_pointer();
    panel_.cancel_dialog();
    pointer_.release();
  }
  if (!*cells_.panel_shown) return;
  if (f.pad_aims && !f.synthetic) {
    pointer_.update(panel_, f.input.controllers[1].aim, f.pad.buttons[kR1], f.panel_quad);
    return;
  }
  const auto hit = assisted_.headset.hit(f.in, f.panel_quad);
  panel_.set_pointer_touch(f.in.hands[0] || f.in.hands[1]);
  pointer_.hand_step(panel_, hit, qel_assist::headset::panel_start(assisted_.gestures), latch_);
}

void Loop::panel_status(Frame& f) {
  if (cheevos_) cheevos_->update(&game_, ran_before_, &panel_, &overlay_, f.now);
  if (auto synced = game_.sync_time_settings(f.live); !synced)
    panel_.properties().error = synced.error();
  const auto [time_text, fast] = game_.time_status();
  auto& props = panel_.properties();
  props.fast_forward = fast;
  props.time_status = time_text;
  props.storage_status = game_.storage_status();
  const auto& debug = game_.session().debug;
  props.debug_available = true;
  props.debug_busy = debug.running();
  props.debug_status = debug.message;
  if (const bool japanese = game_.japanese(); japanese != props.japanese_offered) {
    props.japanese_offered = japanese;
    panel_.refresh_languages(f.live);
  }
  const bool hold =
      held_paused(inside(play_.pause, frame_), assisted_.headset, game_.rewind_held());
  if (hold != paused_) {
    paused_ = hold;
    paused_ ? game_.pause() : game_.resume();
    line(format("game paused=%d", paused_ ? 1 : 0));
  }
  disc_prompt(wanted_disc(game_), disc_asked_, panel_, *cells_.panel_shown);
}

// While shown, the panel advances and, when it redrew, is copied into its swapchain.
std::expected<void, std::string> Loop::panel_layer() {
  if (!*cells_.panel_shown) return {};
  auto redrew = panel_.update();
  if (!redrew) return fail(redrew.error());
  if (!*redrew) return {};
  const auto& texture = panel_.panel_texture();
  auto rendered =
      session_.render_panel([&](qel_gfx::CommandEncoder& e, const qel_gfx::Texture& image) {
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
