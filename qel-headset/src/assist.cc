// Steps 15 and 17 to 19 of a headset frame: the assist against the game, and the application
// requests of the frame (scripted recentring, the chords, the panel's and the assist's) carried
// out.

#include <deque>

#include "loop.h"

namespace qel_headset {

// The assist runs once the previous frame left a pane to point at.
void Loop::assist(Frame& f) {
  if (screen_) {
    *run_.cells.panel_shown = assisted_.update(f.live, f.in, *screen_, run_.game, player_,
                                               game_view_, *run_.cells.panel_shown);
    for (auto& request : assisted_.requests) run_.cells.app_requests->push_back(std::move(request));
    assisted_.requests.clear();
  }
  commit_scale(run_.settings, assisted_.scaling);
}

// ToggleFirstPerson waits for the look step; every other request is carried out now.
void Loop::requests(Frame& f) {
  for (const auto at : run_.play.recenter_at)
    if (at == frame_)
      run_.cells.app_requests->push_back(
          {operations::AppRequest::Action{operations::AppAction::Recenter}});
  for (auto& request : controls_.app.requests(f.live.app_bindings, f.live.invert_trigger_chords))
    run_.cells.app_requests->push_back(std::move(request));
  std::deque<operations::AppRequest> queued;
  queued.swap(*run_.cells.app_requests);
  for (const auto& request : queued) {
    const auto* action = std::get_if<operations::AppRequest::Action>(&request.value);
    if (action && action->action == operations::AppAction::ToggleFirstPerson) {
      f.toggle_requested = true;
      continue;
    }
    OperateContext context = operate_context(f);
    operate(request, context);
  }
}

}  // namespace qel_headset
