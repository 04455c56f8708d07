// Steps 24 to 31 of a headset frame: head-tracked sound, the look, game input and the zoom
// stick, then the console frames on the game driver's own clock and the overlay.

#include "loop.h"
#include "qel_core/binaural/presenter.h"
#include "qel_host/view.h"

namespace qel_headset {

std::expected<void, std::string> Loop::console(Frame& f) {
  f.live = settings_.settings();
  if (f.head) {
    const auto& o = f.head->orientation;
    const qel_assist::Quat relative = assisted_.seat.relative({o[0], o[1], o[2], o[3]});
    game_.set_head(qel_core::binaural::head_axes({relative.x, relative.y, relative.z, relative.w}));
  }
  f.pad_context = game_.pad_context();
  f.ostravel = f.live.graphics.renderer == qel_settings::graphics::Renderer::Ostravel;
  look(controls_, game_view_, f.pad, *cells_.panel_shown, f.toggle_requested,
       f.pad_context.controls, f.ostravel, f.pad_context.context, f.now * 1000);
  game_input(player_, controls_, f.pad, f.live, f.focused, *cells_.panel_shown);
  (void)zoom(player_, settings_, f.focused && !*cells_.panel_shown && !game_view_.first_person(),
             f.now * 1000);
  f.live = settings_.settings();
  if (auto ran = console_frames(f); !ran) return ran;
  ran_before_ = f.ran > 0;
  f.activity = game_.time_activity();
  overlay_.set_activity(f.activity.fast_forward, f.activity.rewinding);
  if (auto advanced = overlay_.frame(f.now, kHudScale, f.live.presentation.show_fps); !advanced)
    return fail(advanced.error());
  return {};
}

// Unless paused, the game runs the console frames that are due, with the pad word of the held
// input (none while the panel shows). Headset play does not run by default.
std::expected<void, std::string> Loop::console_frames(Frame& f) {
  if (paused_) return {};
  const std::uint16_t buttons = *cells_.panel_shown
                                    ? 0
                                    : view::pad_word(player_, f.live.game_bindings, f.now * 1000,
                                                     view::player_pad_context(f.pad_context),
                                                     game_view_.first_person(), false);
  game_.first_person = game_view_.first_person();
  auto updated = game_.update(buttons, f.live, [focused = f.focused] { return focused; });
  if (!updated) return fail(updated.error());
  f.ran = *updated;
  game_.follow_sound_mode(settings_);
  player_.frames_ran(f.ran);
  return {};
}

}  // namespace qel_headset
