// Steps 24 to 31 of a headset frame: head-tracked sound, the look, game input and the zoom
// stick, then the console frames on the game driver's own clock and the overlay.

#include "loop.h"
#include "qel_core/binaural/presenter.h"
#include "qel_host/view.h"

namespace qel_headset {

std::expected<void, std::string> Loop::console(Frame& f) {
  f.live = run_.settings.settings();
  if (f.head) {
    const auto& o = f.head->orientation;
    const qel_assist::Quat relative = assisted_.seat.relative({o[0], o[1], o[2], o[3]});
    run_.game.set_head(
        qel_core::binaural::head_axes({relative.x, relative.y, relative.z, relative.w}));
  }
  f.pad_context = run_.game.pad_context();
  f.ostravel = f.live.graphics.renderer == qel_settings::graphics::Renderer::Ostravel;
  look(controls_, game_view_, f.pad, *run_.cells.panel_shown, f.toggle_requested,
       f.pad_context.controls, f.ostravel, f.pad_context.context, f.now * 1000);
  game_input(player_, controls_, f.pad, f.live, f.focused, *run_.cells.panel_shown);
  (void)zoom(player_, run_.settings,
             f.focused && !*run_.cells.panel_shown && !game_view_.first_person(), f.now * 1000);
  f.live = run_.settings.settings();
  if (auto ran = console_frames(f); !ran) return ran;
  ran_before_ = f.ran > 0;
  f.activity = run_.game.time_activity();
  run_.overlay.set_activity(f.activity.fast_forward, f.activity.rewinding);
  if (auto advanced = run_.overlay.frame(f.now, kHudScale, f.live.presentation.show_fps); !advanced)
    return fail(advanced.error());
  return {};
}

// Unless paused, the game runs the console frames that are due, with the pad word of the held
// input (none while the panel shows). Headset play does not run by default.
std::expected<void, std::string> Loop::console_frames(Frame& f) {
  if (paused_) return {};
  const std::uint16_t buttons = *run_.cells.panel_shown
                                    ? 0
                                    : view::pad_word(player_, f.live.game_bindings, f.now * 1000,
                                                     view::player_pad_context(f.pad_context),
                                                     game_view_.first_person(), false);
  run_.game.first_person = game_view_.first_person();
  auto updated = run_.game.update(buttons, f.live, [focused = f.focused] { return focused; });
  if (!updated) return fail(updated.error());
  f.ran = *updated;
  run_.game.follow_sound_mode(run_.settings);
  player_.frames_ran(f.ran);
  return {};
}

}  // namespace qel_headset
