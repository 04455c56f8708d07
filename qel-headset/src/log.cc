// Headset play's lines on standard output: the start-up lines, and steps 41 and 42 of a
// headset frame, the frame ended and its "xrframe" line.

#include "qel_headset/log.h"

#include <cinttypes>
#include <cmath>

#include "loop.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/context.h"

namespace qel_headset {

namespace {

namespace json = qel_core::json;

// The default covers values a runtime may add through extensions, so the start-up line can still
// be printed.
const char* blend_name(XrEnvironmentBlendMode mode) {
  switch (mode) {
    case XR_ENVIRONMENT_BLEND_MODE_OPAQUE:
      return "OPAQUE";
    case XR_ENVIRONMENT_BLEND_MODE_ADDITIVE:
      return "ADDITIVE";
    case XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND:
      return "ALPHA_BLEND";
    default:
      return "UNKNOWN";
  }
}

const char* room_name(const std::optional<qel_xr::Passthrough>& room) {
  if (!room) return "unavailable";
  return *room == qel_xr::Passthrough::AlphaBlend ? "alpha_blend" : "layer";
}

const char* flag(bool value) { return value ? "true" : "false"; }

// Position, then a semicolon, then the orientation as x, y, z, w. A lost head gives a lone dash,
// so the field is never empty.
std::string head_text(const std::optional<qel_xr::math::Pose>& head) {
  if (!head) return "-";
  const auto& p = head->position;
  const auto& o = head->orientation;
  return format("%.5f,%.5f,%.5f;%.5f,%.5f,%.5f,%.5f", double(p[0]), double(p[1]), double(p[2]),
                double(o[0]), double(o[1]), double(o[2]), double(o[3]));
}

std::string player_text(game::Game& game) {
  const auto field = game.field();
  // The tests run in this order because each guards the next: there must be a field, then a
  // controlled actor, then an index within the list. The slot itself may still be empty, which is
  // tested after.
  if (!field || !field->controlled || *field->controlled >= field->actors.size()) return "-";
  const auto& actor = field->actors[*field->controlled];
  if (!actor) return "-";
  return format("%.0f,%.0f,%.0f", double(actor->position.x), double(actor->position.y),
                double(actor->position.z));
}

std::string hud_text(const game::TimeActivity& activity, bool notice) {
  std::string out;
  // The comma goes in only once something is there, so fast forward with a notice reads
  // "ff,notice".
  const auto add = [&](const char* item) { out += (out.empty() ? "" : ",") + std::string(item); };
  if (activity.fast_forward) add("ff");
  if (activity.rewinding) add("rewind");
  if (notice) add("notice");
  return out.empty() ? "-" : out;
}

std::string ff_text(const qel_settings::Settings& settings, bool fast_forward) {
  // 0 means fast forward is not running, whatever rate is set; while it runs, the field gives the
  // rate or "uncapped".
  if (!fast_forward) return "0";
  const auto& rate = settings.fast_forward_rate;
  return rate.uncapped ? "uncapped" : std::to_string(rate.n);
}

std::string point_text(const std::array<float, 3>& p, int decimals) {
  // Each star takes the number of decimals from the argument before its value, so the count has to
  // be repeated for every coordinate.
  return format("%.*f,%.*f,%.*f", decimals, double(p[0]), decimals, double(p[1]), decimals,
                double(p[2]));
}

// The frame line's diorama fields, "-" each while the table is not shown.
struct SpaceTexts {
  std::string pane = "-", world_scale = "-", target = "-", anchor = "-", table = "-";
};
SpaceTexts space_texts(const DioramaSpace& space) {
  namespace diorama = qel_render::enhanced::diorama;
  // Matrices lie column by column, so 12 to 14 hold the translation: here the pane's centre in the
  // room and, from t, the table's origin.
  const auto& p = space.pane;
  const auto& t = space.room_from_table;
  const diorama::Vec3 target = space.camera.focus;
  // The values follow the members' order in SpaceTexts. The anchor is the camera's focus carried
  // into the room, while the table field goes the other way, from the room into the world. The
  // scale is printed with an exponent so that a very small one keeps its digits.
  return {point_text({p[12], p[13], p[14]}, 3), format("%.6e", double(space.world_scale)),
          point_text(target, 2),
          point_text(diorama::transform_point(space.room_from_world, target), 5),
          point_text(diorama::transform_point(space.world_from_room(), {t[12], t[13], t[14]}), 1)};
}

std::string gestures_text(const std::vector<qel_assist::gesture::Gesture>& gestures) {
  std::string out = "[";
  // The text starts as a bracket, so a length above 1 means an item is already there. An empty
  // list gives "[]".
  for (const auto& g : gestures)
    out += (out.size() > 1 ? "," : "") + json::write_compact(qel_assist::gesture::to_json(g));
  return out + "]";
}

// Prints the tangents of the four half angles, not the angles: 45 degrees to the right reads
// 1.0000 and 45 to the left -1.0000. The sides are given apart because an eye's view need not be
// symmetric.
std::string fov_text(const qel_xr::math::Fov& fov) {
  return format("%.4f,%.4f,%.4f,%.4f", double(std::tan(fov.angle_left)),
                double(std::tan(fov.angle_right)), double(std::tan(fov.angle_up)),
                double(std::tan(fov.angle_down)));
}

}  // namespace

void context_lines(const qel_xr::Capabilities& c) {
  const auto quoted = json::diagnostic::quoted;
  // The names come from the runtime and may hold spaces, so they are quoted to keep the line's
  // fields apart.
  line(format("xr runtime=%s system=%s eye_size=%ux%u blend=%s", quoted(c.runtime).c_str(),
              quoted(c.system).c_str(), c.eye_width, c.eye_height, blend_name(c.blend_mode)));
  line(format("xr hands: tracking=%s hand_interaction=%s microgestures=%s eye_gaze=%s",
              flag(c.hand_tracking), flag(c.hand_interaction), flag(c.microgestures),
              flag(c.eye_gaze)));
  std::string modes;
  for (const auto mode : c.blend_modes)
    modes += (modes.empty() ? "" : ",") + std::string(blend_name(mode));
  line(format("xr room: passthrough=%s blend_modes=%s", room_name(c.room), modes.c_str()));
  // Printed only when there is an error text to show, after the line that says which kind of
  // passthrough is in use.
  if (c.passthrough_error)
    line("xr room: XR_FB_passthrough unusable (" + *c.passthrough_error + ")");
}

const char* state_name(XrSessionState state) {
  switch (state) {
    case XR_SESSION_STATE_IDLE:
      return "IDLE";
    case XR_SESSION_STATE_READY:
      return "READY";
    case XR_SESSION_STATE_SYNCHRONIZED:
      return "SYNCHRONIZED";
    case XR_SESSION_STATE_VISIBLE:
      return "VISIBLE";
    case XR_SESSION_STATE_FOCUSED:
      return "FOCUSED";
    case XR_SESSION_STATE_STOPPING:
      return "STOPPING";
    case XR_SESSION_STATE_LOSS_PENDING:
      return "LOSS_PENDING";
    case XR_SESSION_STATE_EXITING:
      return "EXITING";
    default:
      return "UNKNOWN";
  }
}

// Column c, row r lands at c * 4 + r, so m[3][0], the x of a translation, becomes element 12. Code
// that reads 12 to 14 as a position relies on this order.
compositor::Matrix flat(const qel_xr::math::Mat4& m) {
  compositor::Matrix out{};
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 4; ++r) out[c * 4 + r] = m[c][r];
  return out;
}

const qel_core::devices::spu::Spu& spu_of(game::Game& game) {
  // The cast to a reference throws std::bad_cast if the device is of another class, and the
  // pointer must not be null. The result still belongs to the runtime's devices.
  return dynamic_cast<const qel_core::devices::spu::Spu&>(
      *game.session().runtime().services().devices.spu);
}

// The frame ends with the panel as its own layer while it shows; its line follows.
std::expected<void, std::string> Loop::end(Frame& f) {
  // Left empty while the panel is hidden, so the session gets no placement for it.
  std::optional<qel_xr::PanelPlacement> placement;
  if (*run_.cells.panel_shown) {
    const auto& quad = f.panel_quad;
    qel_xr::PanelPlacement p;
    p.pose.orientation = {quad.rotation.x, quad.rotation.y, quad.rotation.z, quad.rotation.w};
    p.pose.position = {quad.centre.x, quad.centre.y, quad.centre.z};
    p.size = {quad.width, quad.height};
    placement = p;
  }
  // Remembers what this frame showed, for the next frame to compare with.
  panel_was_ = *run_.cells.panel_shown;
  // A failure here returns before the line is printed and the counter moves on.
  auto ended = run_.session.end_frame(placement);
  if (!ended) return fail(ended.error());
  // The line comes before the increment, so it carries the number the rest of this frame used.
  line(frame_line(f, *ended));
  ++frame_;
  return {};
}

// Gathers the whole frame into one line of name=value fields. The arguments are matched to the
// text by position and type alone, so a new field must go into both at the same place.
std::string Loop::frame_line(const Frame& f, const qel_xr::EndedFrame& ended) {
  auto& runtime = run_.game.session().runtime();
  const Presented& p = f.picture;
  const auto& m = assisted_.seat.room_from_seat;
  // The seat's forward is the negated third column. The line gives its heading as an angle about
  // the vertical axis: an unturned seat reads 0, a quarter turn to the left 1.5708.
  const qel_assist::Vec3 forward{-m[8], -m[9], -m[10]};
  const auto look = game_view_.view().look_angles();
  // Without a diorama the defaults stand, so its fields print as dashes and the line keeps the
  // same fields.
  const SpaceTexts spaces = p.diorama ? space_texts(p.diorama->space) : SpaceTexts{};
  // The strings built among the arguments are temporaries that last until this whole statement
  // ends, which is why their c_str pointers can be passed directly. xr_view tells which mode is
  // set, while diorama tells whether this frame's picture has one. With no diorama, share prints
  // as 1; with no table, diorama_scale prints as 0.
  return format(
      "xrframe n=%" PRIu64 " wall_us=%lld pdt_ns=%" PRId64 " period_ns=%" PRId64
      " render=%d layers=%zu game_ran=%u game_frames=%" PRIu64 " game_vblanks=%" PRIu64
      " paused=%d picture=%s view=%d movie=%d side=%.0f fov=%s head=%s gestures=%s"
      " player_pause=%d marks=%u assist=%s context=%s player=%s fp=%d within=%d look=%s"
      " scale=%.4f present_us=%lld presented_us=%lld xr_view=%s diorama=%d share=%.3f"
      " builds=%" PRIu64
      " seat=%.4f,%.4f,%.4f;%.4f resets=%u recenters=%u ff=%s hud=%s keys=%s"
      " panel=%.3f,%.3f,%.3f pane=%s diorama_scale=%.4f world_scale=%s target=%s anchor=%s"
      " table=%s key=%.5f passthrough=%d binaural=%s",
      frame_,
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - run_.start).count()),
      f.xr.display_time, f.xr.display_period, f.xr.should_render ? 1 : 0, ended.layers.size(),
      f.ran, std::uint64_t(runtime.frames), std::uint64_t(runtime.services().clock.vblanks),
      paused_ ? 1 : 0, p.size ? format("%ux%u", p.size->first, p.size->second).c_str() : "-",
      p.view, p.movie, double(p.side), fov_text(f.xr.eyes[0].fov).c_str(),
      head_text(f.head).c_str(), gestures_text(assisted_.gestures).c_str(),
      assisted_.headset.paused ? 1 : 0, f.marks, run_.game.assist_state().c_str(),
      json::write_compact(qel_core::context::to_json(run_.game.context())).c_str(),
      player_text(run_.game).c_str(), game_view_.first_person() ? 1 : 0, p.within.empty() ? 0 : 1,
      look ? format("%.4f,%.4f", double(look->first), double(look->second)).c_str() : "-",
      double(assisted_.scaling.screen), static_cast<long long>(p.us),
      static_cast<long long>(f.now * 1e6), f.diorama_mode ? "diorama" : "screen", p.diorama ? 1 : 0,
      double(p.diorama ? p.diorama->share : 1.0f),
      std::uint64_t(game_view_.view().diorama_stats().builds), double(m[12]), double(m[13]),
      double(m[14]), double(std::atan2(-forward.x, -forward.z)), resets_, recenters_,
      ff_text(f.live, f.activity.fast_forward).c_str(),
      hud_text(f.activity, run_.overlay.notice().has_value()).c_str(), f.pane.keys.c_str(),
      double(f.panel_quad.centre.x), double(f.panel_quad.centre.y), double(f.panel_quad.centre.z),
      spaces.pane.c_str(), f.table ? double(f.table->scale) : 0.0, spaces.world_scale.c_str(),
      spaces.target.c_str(), spaces.anchor.c_str(), spaces.table.c_str(),
      0.22 * double(f.pane.record.unit), ended.room.has_value() ? 1 : 0,
      binaural_line(spu_of(run_.game)).c_str());
}

}  // namespace qel_headset
