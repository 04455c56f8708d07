// Steps 5 to 14 of a headset frame: tracking, the settings and where the panel stands, the
// scripted pad and the controllers, focus and the panel's flip, the command layer's lines, and
// the assist's input with scripted hands and gaze.

#include "loop.h"
#include "qel_assist/draw.h"
#include "qel_host/control.h"

namespace qel_headset {

namespace {

using qel_assist::Vec3;

// The diorama's scale in effect: a scale gesture's while one is in progress, else the setting's.
float diorama_scale(const qel_assist::headset::Scaling& scaling, std::uint16_t percent) {
  if (const auto* gesture =
          std::get_if<qel_assist::headset::Scaling::DioramaGesture>(&scaling.active))
    return gesture->current;
  return float(percent) / 100.0f;
}

Vec3 position_of(const qel_xr::math::Pose& pose) {
  return {pose.position[0], pose.position[1], pose.position[2]};
}

}  // namespace

void Loop::input(Frame& f) {
  const bool lost = inside(run_.play.lose_tracking, frame_);
  f.head = lost ? std::nullopt : f.xr.head;
  if (!lost && f.xr.views_valid)
    eyes_ = std::array{headset_eye(f.xr.eyes[0], assisted_.seat),
                       headset_eye(f.xr.eyes[1], assisted_.seat)};
  place_panel(f);
  controllers(f);
  f.focused = run_.session.state() == XR_SESSION_STATE_FOCUSED;
  for (auto& request : focus(controls_, f.focused, run_.panel, pointer_))
    run_.cells.app_requests->push_back(std::move(request));
  if (panel_flip(controls_, f.pad, f.input.controllers[0].menu))
    *run_.cells.panel_shown = !*run_.cells.panel_shown;
  if (run_.control) {
    OperateContext operate = operate_context(f);
    CommandContext context{run_.settings, run_.cheevos ? &*run_.cheevos : nullptr,
                           *run_.cells.panel_shown, operate};
    run_.control->poll([&](const qel_core::json::Value& line) { return command(line, context); });
  }
  // The assist's input, with scripted hands and gaze.
  f.in = assisted::input(f.input, f.head, f.now, f.focused, latch_);
  scripted_.due(run_.play.hands, frame_);
  scripted_gaze(f);
  f.synthetic = !run_.play.hands.empty() && f.head;
  if (f.synthetic) ScriptedHands::play(scripted_.next(), assisted::pose(*f.head), f.in);
}

// The frame's settings, diorama mode, and where the panel stands: by the table the previous
// frame showed, else by the screen pane.
void Loop::place_panel(Frame& f) {
  f.live = run_.settings.settings();
  const auto& xr_settings = f.live.graphics.xr;
  // Diorama mode asks for the diorama's table; the scale a gesture holds stands in for the
  // setting's while it lasts.
  f.table = qel_render::enhanced::view::xr_view(f.live.graphics);
  f.diorama_mode = f.table.has_value();
  assisted_.scaling.set_view(f.diorama_mode ? std::optional(xr_settings.diorama_scale)
                                            : std::nullopt);
  if (f.table) f.table->scale = diorama_scale(assisted_.scaling, xr_settings.diorama_scale);
  const float pane_width = xr_settings.width_cm / 100.0f * assisted_.scaling.screen;
  const float pane_height = pane_width * float(last_picture_.second) / float(last_picture_.first);
  f.distance = xr_settings.distance_cm / 100.0f;
  f.panel_quad = qel_assist::draw::panel(
      assisted_.seat.room_from_seat,
      f.table && table_before_ ? qel_assist::draw::PanelView{*f.table}
                               : qel_assist::draw::PanelView{qel_assist::draw::ScreenPane{
                                     f.distance, pane_width, pane_height}},
      float(kPanelHeight) / float(kPanelWidth));
}

// The scripted pad in force, perhaps aiming the right controller at the panel, and the two
// controllers as one gamepad with its bits and the scripted stick.
void Loop::controllers(Frame& f) {
  const XrPlay::Pad* pad_entry = pad_in_force(run_.play.pads, frame_);
  const XrPlay::Stick* stick_entry = stick_in_force(run_.play.sticks, frame_);
  f.input = f.xr.input;
  f.pad_aims = pad_entry && pad_entry->panel && f.head;
  if (f.pad_aims) {
    const Vec3 at = panel_point((*pad_entry->panel)[0], (*pad_entry->panel)[1], f.panel_quad);
    f.input.controllers[1].aim = aim_toward(position_of(*f.head), at);
    f.input.controllers[1].trigger = (pad_entry->buttons >> kR1 & 1) ? 1.0f : 0.0f;
  }
  f.pad = gamepad(
      f.input, pad_entry ? pad_entry->buttons : 0,
      stick_entry ? std::array{stick_entry->x, stick_entry->y} : std::array<float, 2>{0, 0});
}

// A scripted aim in force looks from the head at its point: on the previous frame's pane, on
// the panel, or in the world where the previous frame stood the diorama's table.
void Loop::scripted_gaze(Frame& f) {
  if (!scripted_.aim || !screen_ || !f.head) return;
  const ScriptedAim& aim = *scripted_.aim;
  std::optional<Vec3> at;
  if (aim.kind == ScriptedAim::Kind::Screen) {
    at = screen_->point(aim.at[0], aim.at[1]);
  } else if (aim.kind == ScriptedAim::Kind::Panel) {
    at = panel_point(aim.at[0], aim.at[1], f.panel_quad);
  } else if (table_before_) {
    const auto p =
        qel_render::enhanced::diorama::transform_point(table_before_->room_from_world, aim.at);
    at = Vec3{p[0], p[1], p[2]};
  }
  if (at) f.in.gaze = assisted::pose(aim_toward(position_of(*f.head), *at));
}

}  // namespace qel_headset
