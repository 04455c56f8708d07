// The headset loop: the booted game played in an OpenXR session, one pass a headset frame, the
// runtime's frame wait its only pacing. The screen view shows the game on a pane before the
// seat with the overlay on it; the panel is its own layer.

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <thread>

#include "qel_assist/draw.h"
#include "qel_core/devices/cd.h"
#include "qel_core/readers/context.h"
#include "qel_host/control.h"
#include "qel_host/readback.h"
#include "qel_host/view.h"
#include "qel_host/xr_play.h"
#include "qel_render/compositor.h"
#include "qel_ui/bridge/frame_rate_bridge.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_host::xr_play {

namespace {

namespace compositor = qel_render::compositor;
namespace json = qel_core::json;
using qel_assist::Quat;
using qel_assist::Vec3;
using qel_settings::graphics::Renderer;
using Clock = std::chrono::steady_clock;
using qel_render::enhanced::diorama::DioramaSpace;
using qel_render::enhanced::diorama::Table;

// The panel's size in pixels. Its height over its width, about 1.27, also shapes the panel's quad
// in the room.
constexpr std::uint32_t kPanelWidth = 880, kPanelHeight = 1120;
constexpr float kPanelScale = 2.0f;
constexpr float kHudScale = 2.0f;
constexpr auto kReadyPoll = std::chrono::milliseconds(5);
constexpr std::int64_t kReadyWait = 21;  // whole seconds

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }
std::unexpected<std::string> fail(const qel_xr::XrError& error) {
  return std::unexpected(error.text());
}

// Flushes after each line, so a program reading the output through a pipe gets it at once and not
// when a buffer fills.
void line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Prints twice, first to measure and then to fill. The string has room for the text, and the
// closing zero falls on the string's own terminator. As with printf, the values must match the
// pattern, which is why callers cast floats to double and pass c_str().
std::string format(const char* pattern, auto... values) {
  const int size = std::snprintf(nullptr, 0, pattern, values...);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, values...);
  return out;
}

// Double quotes around the text with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += format("\\u{%x}", unsigned(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out + '"';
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

// Start-up's lines: the runtime, the hands, the room and why the passthrough layer is unusable.
void context_lines(const qel_xr::Capabilities& c) {
  line(format("xr runtime=%s system=%s eye_size=%ux%u blend=%s", debug_quoted(c.runtime).c_str(),
              debug_quoted(c.system).c_str(), c.eye_width, c.eye_height, blend_name(c.blend_mode)));
  line(format("xr hands: tracking=%s hand_interaction=%s microgestures=%s eye_gaze=%s",
              flag(c.hand_tracking), flag(c.hand_interaction), flag(c.microgestures),
              flag(c.eye_gaze)));
  std::string modes;
  for (const auto mode : c.blend_modes)
    modes += (modes.empty() ? "" : ",") + std::string(blend_name(mode));
  line(format("xr room: passthrough=%s blend_modes=%s", room_name(c.room), modes.c_str()));
  if (c.passthrough_error)
    line("xr room: passthrough layer unusable (" + *c.passthrough_error + ")");
}

// Writes the matrix column after column, so the fourth column lands at 12, 13 and 14. That is why
// positions are read from those places further down.
compositor::Matrix flat(const qel_xr::math::Mat4& m) {
  compositor::Matrix out{};
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 4; ++r) out[c * 4 + r] = m[c][r];
  return out;
}

// The plain console picture's texture, recreated only when the picture's size changes.
struct MovieFrame {
  std::optional<qel_gfx::Texture> texture;
  std::optional<qel_gfx::TextureView> view;
  std::uint32_t width = 0, height = 0;

  // Uploads the picture and tells whether the texture now holds it. On false nothing was written
  // and the texture, if there is one, still holds an older picture, so the caller must not show
  // it.
  bool set(qel_gfx::Device& device, qel_gfx::Queue& queue, const qel_gpu::Rgba8Picture& picture) {
    if (picture.width == 0 || picture.height == 0) return false;
    // Compares full rows by division, so a short buffer is refused before the copy would read past
    // its end.
    if (picture.pixels.size() / 4 / picture.width < picture.height) return false;
    if (!texture || width != picture.width || height != picture.height) {
      texture = device.create_texture({"movie frame",
                                       {picture.width, picture.height, 1},
                                       qel_gfx::TextureFormat::Rgba8Unorm,
                                       qel_gfx::usage::kCopyDst | qel_gfx::usage::kTextureBinding});
      view = texture->create_view();
      width = picture.width;
      height = picture.height;
    }
    queue.write_texture(*texture, 0, picture.pixels, 4 * width, {width, height, 1});
    return true;
  }
};

// The session's 16 lower-case hexadecimal digits, zeros without a hash.
std::string hash_of(game::Game& game) {
  std::string hash = game.memory_hash();
  return hash.empty() ? std::string(16, '0') : hash;
}

std::string head_text(const std::optional<qel_xr::math::Pose>& head) {
  if (!head) return "-";
  const auto& p = head->position;
  const auto& o = head->orientation;
  return format("%.5f,%.5f,%.5f;%.5f,%.5f,%.5f,%.5f", double(p[0]), double(p[1]), double(p[2]),
                double(o[0]), double(o[1]), double(o[2]), double(o[3]));
}

std::string player_text(game::Game& game) {
  const auto field = game.field();
  // The controlled index is checked against the list before use, and the slot it names may still
  // be empty. Each of these cases prints a dash.
  if (!field || !field->controlled || *field->controlled >= field->actors.size()) return "-";
  const auto& actor = field->actors[*field->controlled];
  if (!actor) return "-";
  return format("%.0f,%.0f,%.0f", double(actor->position.x), double(actor->position.y),
                double(actor->position.z));
}

// Joins the active items with commas, for instance "ff,notice", and gives a dash when there are
// none, so the field in the frame line is not blank.
std::string hud_text(const game::TimeActivity& activity, bool notice) {
  std::string out;
  const auto add = [&](const char* item) { out += (out.empty() ? "" : ",") + std::string(item); };
  if (activity.fast_forward) add("ff");
  if (activity.rewinding) add("rewind");
  if (notice) add("notice");
  return out.empty() ? "-" : out;
}

std::string ff_text(const qel_settings::Settings& settings, bool fast_forward) {
  if (!fast_forward) return "0";
  const auto& rate = settings.fast_forward_rate;
  return rate.uncapped ? "uncapped" : std::to_string(rate.n);
}

// What the diorama presented in this frame, kept for the rest of it.
struct DioramaShown {
  std::vector<qel_gfx::TextureView> eyes;
  std::optional<qel_gfx::TextureView> pane;
  DioramaSpace space;
  float share = 1;  // of the flat picture
};

// The diorama's scale in effect: a scale gesture's while one is in progress, else the setting's.
float diorama_scale(const qel_assist::headset::Scaling& scaling, std::uint16_t percent) {
  // A gesture's scale wins because it changes from frame to frame before it is committed to the
  // settings. Without one, a setting of 150 percent gives 1.5.
  if (const auto* gesture =
          std::get_if<qel_assist::headset::Scaling::DioramaGesture>(&scaling.active))
    return gesture->current;
  return float(percent) / 100.0f;
}

// A 4 by 4 matrix as 16 numbers with 6 decimals, column by column.
std::string matrix_text(const std::array<float, 16>& m) {
  std::string out;
  for (std::size_t k = 0; k < 16; ++k) out += format(k ? ",%.6f" : "%.6f", double(m[k]));
  return out;
}

std::string point_text(const std::array<float, 3>& p, int decimals) {
  return format("%.*f,%.*f,%.*f", decimals, double(p[0]), decimals, double(p[1]), decimals,
                double(p[2]));
}

// The frame line's diorama fields, "-" each while the table is not shown.
struct SpaceTexts {
  std::string pane = "-", world_scale = "-", target = "-", anchor = "-", table = "-";
};
// Elements 12 to 14 of a pose are its position. The camera's focus is given twice, in world units
// as the target and carried into the room as the anchor; the table's room position is carried the
// other way, back into the world.
SpaceTexts space_texts(const DioramaSpace& space) {
  namespace diorama = qel_render::enhanced::diorama;
  const auto& p = space.pane;
  const auto& t = space.room_from_table;
  const diorama::Vec3 target = space.camera.focus;
  return {point_text({p[12], p[13], p[14]}, 3), format("%.6e", double(space.world_scale)),
          point_text(target, 2),
          point_text(diorama::transform_point(space.room_from_world, target), 5),
          point_text(diorama::transform_point(space.world_from_room(), {t[12], t[13], t[14]}), 1)};
}

// The cast to a reference throws std::bad_cast if the device is another kind. wanted_disc below
// casts a pointer instead and so answers none.
const qel_core::devices::spu::Spu& spu_of(game::Game& game) {
  return dynamic_cast<const qel_core::devices::spu::Spu&>(
      *game.session().runtime().services().devices.spu);
}

// The disc the game asked the drive for that is not in the set, if any.
std::optional<std::uint8_t> wanted_disc(game::Game& game) {
  const auto* cd = dynamic_cast<const qel_core::devices::cd::Cd*>(
      game.session().runtime().services().devices.cd.get());
  return cd ? cd->wanted : std::nullopt;
}

std::uint64_t runtime_frames(game::Game& game) { return game.session().runtime().frames; }

}  // namespace

// Takes over the game and hands it back in Ended when the session has been asked to exit. On an
// error return the game is destroyed with the rest, and the caller gets only the message.
std::expected<Ended, std::string> run(const XrPlay& play,
                                      std::shared_ptr<qel_settings::SettingsService> settings,
                                      std::unique_ptr<game::Game> game) {
  // A bad hand script is refused before the runtime, the device or a session has been created.
  if (const auto refused = bad_aim(play.hands)) return fail(*refused);
  // Start-up.
  auto context = qel_xr::XrContext::create();
  if (!context) return fail(context.error());
  const qel_xr::Capabilities& caps = context->capabilities;
  context_lines(caps);
  qel_render::gpu::Gpu gpu = context->gpu;
  const auto start = Clock::now();
  // Two times run side by side. The steady clock measures wall time and the start-up wait; this
  // one follows the headset's display times if a display clock was given, and drives the panel,
  // the overlay and the game's look.
  const qel_host::Clock clock =
      play.display_clock ? play.display_clock->clock() : qel_host::Clock(steady_now);
  const Instant began = clock();
  const auto since = [&] { return std::chrono::duration<double>(clock() - began).count(); };
  auto made_panel =
      qel_ui::bridge::PanelBridge::create(gpu, settings, kPanelWidth, kPanelHeight, kPanelScale,
                                          clock, qel_ui::bridge::panel_slots());
  if (!made_panel) return fail(made_panel.error());
  qel_ui::bridge::PanelBridge& panel = **made_panel;
  panel.set_in_headset(true);
  panel.properties().first_person = true;
  panel.set_first_person_headset(true);
  panel.set_passthrough_offered(caps.room.has_value());
  PanelCells cells = wire_panel(panel, play.show_settings);
  operations::Operations ops;
  std::optional<Control> control;
  if (play.control) control = Control::spawn();
  auto made_overlay = qel_ui::bridge::FrameRateBridge::create(gpu, kHudScale);
  if (!made_overlay) return fail(made_overlay.error());
  qel_ui::bridge::FrameRateBridge& overlay = **made_overlay;
  panel.properties().can_quit = true;
  std::optional<achievements::HostAchievements> cheevos;
  if (play.achievements) {
    cheevos.emplace(achievements::HostAchievements::shared(play.achievements));
    cheevos->attach(panel);
  }

  qel_xr::SessionOptions session_options;
  session_options.panel = std::pair{kPanelWidth, kPanelHeight};
  session_options.near = 0.05f;
  session_options.far = 200.0f;
  // Captures copy from the eye images, which a texture permits only if it was created with this
  // usage.
  if (play.capture_dir) session_options.extra_usage = qel_gfx::usage::kCopySrc;
  auto made_session = context->create_session(session_options);
  if (!made_session) return fail(made_session.error());
  qel_xr::XrSession& session = *made_session;
  // The eyes and the panel have separate images whose formats may differ, so each gets a
  // compositor made for its own format.
  compositor::Compositor compositor(gpu.device, gpu.queue,
                                    session.eyes().textures.front().format());
  compositor::Compositor panel_compositor(gpu.device, gpu.queue,
                                          session.panel()->textures.front().format());
  view::EnhancedGameView game_view(gpu);
  assisted::Assisted assisted;

  Controls controls;
  qel_settings::player::PlayerInput player;
  PanelPointer pointer;
  ScriptedHands scripted;
  assisted::PinchLatch latch{};
  MovieFrame movie;
  view::GpuSubtitles subtitles(gpu);
  // Gives the pane a shape before the first picture arrives, and keeps the divisions by the width
  // below from meeting zero.
  std::pair<std::uint32_t, std::uint32_t> last_picture{320, 216};
  // The eye views last located by the runtime. They outlive a frame without valid views, so first
  // person goes on drawing from where the eyes were.
  std::optional<std::array<qel_render::enhanced::view::HeadsetEye, 2>> eyes;
  // Where the game picture stood at the end of the previous frame. The assist aims at it, because
  // that is what the player was looking at; before the first finished frame it is empty and the
  // assist is skipped.
  std::optional<qel_assist::headset::Screen> screen;
  // Where the previous frame stood the diorama's table, none when it did not show it.
  std::optional<DioramaSpace> table_before;
  // Counts headset frames from 0 and is what the input scripts are matched against. The game's own
  // frame count is separate, as one headset frame may run none or several of them.
  std::uint64_t frame = 0;
  std::uint32_t resets = 0, recenters = 0;
  bool saved = false, quit_sent = false, exit_sent = false, paused = false, panel_was = false;
  bool ran_before = false, auto_captured = false;
  std::optional<std::uint8_t> disc_asked;

  for (;;) {
    // 1. Events.
    auto events = session.poll_events();
    if (!events) return fail(events.error());
    for (const auto& event : *events) {
      if (event.kind == qel_xr::SessionEvent::Kind::StateChanged) {
        line(format("event state=%s", state_name(static_cast<XrSessionState>(event.state))));
      } else if (event.kind == qel_xr::SessionEvent::Kind::ReferenceSpaceChange) {
        // A small local adapter, so that the change of the reference space can also stand the
        // diorama's table anew along with the seat and the headset state.
        struct Anchor final : qel_assist::headset::Anchored {
          explicit Anchor(view::GameView& v) : v(v) {}
          void anchor_again() override { v.recenter_diorama(); }
          view::GameView& v;
        } anchor(game_view);
        qel_assist::headset::reference_changed(assisted.headset, assisted.scaling, assisted.seat,
                                               anchor);
        ++resets;
        line(format("event reference_space_change time_ns=%" PRId64, event.time));
      }
    }
    // 2. Exit.
    if (session.exit_requested()) {
      // The gesture is ended before the commit, so that the scale it reached is saved. Head and
      // listener are cleared because the game outlives this session and must not keep sound turned
      // by a headset that is gone.
      assisted.scaling.end();
      commit_scale(*settings, assisted.scaling);
      game->set_head(std::nullopt);
      game->set_listener_view(std::nullopt);
      line(format("exit frames=%" PRIu64 " game_frames=%" PRIu64 " memory_hash %s binaural=%s",
                  frame, std::uint64_t(game->session().runtime().frames), hash_of(*game).c_str(),
                  binaural_line(spu_of(*game)).c_str()));
      return Ended{std::move(game), *cells.quit_requested};
    }
    // 3. Running.
    if (!session.running()) {
      if (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count() >=
          kReadyWait)
        return fail(
            format("no running session after 20 s (state %s)", state_name(session.state())));
      // Without a running session there is no frame wait to set the pace, so this short sleep
      // keeps the loop from spinning while events are polled.
      std::this_thread::sleep_for(kReadyPoll);
      continue;
    }
    // 4. Begin the frame.
    auto begun = session.begin_frame();
    if (!begun) return fail(begun.error());
    if (!*begun) continue;
    // From here on OpenXR expects the frame to be ended, so the rest of the pass must not use
    // continue to skip to the next one. Only errors leave early, and they end the session.
    qel_xr::Frame& xr = **begun;
    // Moves the display clock to the time this frame will be seen, before now is read from it.
    if (play.display_clock) play.display_clock->displayed(xr.display_time);
    const double now = since();
    // 5. Tracking.
    const bool lost = inside(play.lose_tracking, frame);
    std::optional<qel_xr::math::Pose> head = lost ? std::nullopt : xr.head;
    // During a scripted loss, or when the runtime could not locate the views, the previous eyes
    // are left as they are.
    if (!lost && xr.views_valid)
      eyes = std::array{headset_eye(xr.eyes[0], assisted.seat),
                        headset_eye(xr.eyes[1], assisted.seat)};
    // 6 and 7. The input sample; the settings and where the panel stands.
    qel_settings::Settings live = settings->settings();
    // A reference into live, which is a copy of the settings. Later steps assign to live in place,
    // so the reference stays valid and then reads the newer values.
    const auto& xr_settings = live.graphics.xr;
    // Diorama mode asks for the diorama's table; the scale a gesture holds stands in for the
    // setting's while it lasts.
    std::optional<Table> table = qel_render::enhanced::view::xr_view(live.graphics);
    const bool diorama_mode = table.has_value();
    assisted.scaling.set_view(diorama_mode ? std::optional(xr_settings.diorama_scale)
                                           : std::nullopt);
    if (table) table->scale = diorama_scale(assisted.scaling, xr_settings.diorama_scale);
    // The setting is in centimetres and the room in metres: 250 cm at gesture scale 1 is 2.5 wide,
    // and with a 320 by 216 picture 1.6875 high.
    const float pane_width = xr_settings.width_cm / 100.0f * assisted.scaling.screen;
    const float pane_height = pane_width * float(last_picture.second) / float(last_picture.first);
    const float distance = xr_settings.distance_cm / 100.0f;
    // The panel is placed by the table only if the previous frame really showed it; until then it
    // is placed by the screen pane. The same quad serves the scripted aim, the pointer and the
    // panel layer, so they agree within the frame.
    const auto panel_quad = qel_assist::draw::panel(
        assisted.seat.room_from_seat,
        table && table_before ? qel_assist::draw::PanelView{*table}
                              : qel_assist::draw::PanelView{qel_assist::draw::ScreenPane{
                                    distance, pane_width, pane_height}},
        float(kPanelHeight) / float(kPanelWidth));
    // 8 and 9. The scripted pad and the controllers.
    const XrPlay::Pad* pad_entry = pad_in_force(play.pads, frame);
    const XrPlay::Stick* stick_entry = stick_in_force(play.sticks, frame);
    qel_xr::input::InputState input = xr.input;
    // A scripted pad entry may point at a spot on the panel. That needs a head pose, because the
    // ray is drawn from the head.
    const bool pad_aims = pad_entry && pad_entry->panel && head;
    if (pad_aims) {
      const Vec3 at = panel_point((*pad_entry->panel)[0], (*pad_entry->panel)[1], panel_quad);
      input.controllers[1].aim =
          aim_toward({head->position[0], head->position[1], head->position[2]}, at);
      // The shift binds before the mask, so this tests the one bit of R1 and turns it into a
      // trigger either fully pulled or released.
      input.controllers[1].trigger = (pad_entry->buttons >> kR1 & 1) ? 1.0f : 0.0f;
    }
    const Gamepad pad = gamepad(
        input, pad_entry ? pad_entry->buttons : 0,
        stick_entry ? std::array{stick_entry->x, stick_entry->y} : std::array<float, 2>{0, 0});
    // 10 and 11. Focus and the panel's flip.
    const bool focused = session.state() == XR_SESSION_STATE_FOCUSED;
    // Changes of focus can bring requests of their own. They join the queue here and are executed
    // later in the same pass.
    for (auto& request : focus(controls, focused, panel, pointer))
      cells.app_requests->push_back(std::move(request));
    if (panel_flip(controls, pad, input.controllers[0].menu))
      *cells.panel_shown = !*cells.panel_shown;
    // 12. The command layer's lines.
    if (control) {
      // Built anew each pass, since it carries this frame's head pose and time along with
      // references to objects that live as long as the loop.
      OperateContext operate_context{ops,       game.get(), *settings, assisted, head,
                                     game_view, recenters,  overlay,   now,      panel};
      CommandContext command_context{*settings, cheevos ? &*cheevos : nullptr, *cells.panel_shown,
                                     operate_context};
      control->poll([&](const json::Value& line) { return command(line, command_context); });
    }
    // 13 and 14. The assist's input, with scripted hands and gaze.
    auto in = assisted::input(input, head, now, focused, latch);
    // Brings the script up to this frame before its aim is read below.
    scripted.due(play.hands, frame);
    // Replaces the gaze with a ray from the head to a scripted point on the screen, on the panel
    // or in the game world. A world point needs last frame's table to be carried into the room;
    // without one the gaze from the input is kept.
    if (scripted.aim && screen && head) {
      std::optional<Vec3> at;
      if (scripted.aim->kind == ScriptedAim::Kind::Screen)
        at = screen->point(scripted.aim->at[0], scripted.aim->at[1]);
      else if (scripted.aim->kind == ScriptedAim::Kind::Panel)
        at = panel_point(scripted.aim->at[0], scripted.aim->at[1], panel_quad);
      else if (table_before) {
        const auto p = qel_render::enhanced::diorama::transform_point(table_before->room_from_world,
                                                                      scripted.aim->at);
        at = Vec3{p[0], p[1], p[2]};
      }
      if (at)
        in.gaze = assisted::pose(
            aim_toward({head->position[0], head->position[1], head->position[2]}, *at));
    }
    // Scripted hands are played relative to the head, so they rest while it is not tracked.
    const bool synthetic = !play.hands.empty() && head;
    if (synthetic) ScriptedHands::play(scripted.next(), assisted::pose(*head), in);
    // 15. The assist.
    if (screen) {
      std::vector<operations::AppRequest> asked;
      *cells.panel_shown =
          assisted.update(live, in, *screen, *game, player, game_view, *cells.panel_shown);
      // The assist's requests join the queue before it is emptied below, so they take effect in
      // this frame.
      for (auto& request : assisted.requests) cells.app_requests->push_back(std::move(request));
      assisted.requests.clear();
    }
    // Called each pass, so a scale settled by a gesture reaches the settings without waiting for
    // the exit.
    commit_scale(*settings, assisted.scaling);
    // 16. The panel's pointer.
    if (panel_was && !*cells.panel_shown) {
      // panel_was dates from the end of the previous frame, so closes by the pad, a command or the
      // assist are all noticed here. A held press or an open dialog must not survive until the
      // panel opens again.
      panel.cancel_pointer();
      panel.cancel_dialog();
      pointer.release();
    }
    if (*cells.panel_shown) {
      // A scripted pad drives the pointer with the controller ray set up above and R1 as its
      // button. Otherwise the pointer follows where the gaze or hand meets the panel, and the
      // gestures do the pressing.
      if (pad_aims && !synthetic) {
        pointer.update(panel, input.controllers[1].aim, pad.buttons[kR1], panel_quad);
      } else {
        const auto hit = assisted.headset.hit(in, panel_quad);
        panel.set_pointer_touch(in.hands[0] || in.hands[1]);
        pointer.hand_step(panel, hit, qel_assist::headset::panel_start(assisted.gestures), latch);
      }
    }
    // 17 to 19. Recentring, chords and the requests.
    for (const auto at : play.recenter_at)
      if (at == frame)
        cells.app_requests->push_back(
            {operations::AppRequest::Action{operations::AppAction::Recenter}});
    for (auto& request : controls.app.requests(live.app_bindings, live.invert_trigger_chords))
      cells.app_requests->push_back(std::move(request));
    // The queue is swapped out, so requests raised while these are executed wait for the next
    // frame.
    std::deque<operations::AppRequest> requests;
    requests.swap(*cells.app_requests);
    bool toggle_requested = false;
    for (const auto& request : requests) {
      const auto* action = std::get_if<operations::AppRequest::Action>(&request.value);
      // The toggle is not an operation: it is noted here and handed to look, which gets it
      // together with the pad and the game's context.
      if (action && action->action == operations::AppAction::ToggleFirstPerson) {
        toggle_requested = true;
        continue;
      }
      OperateContext operate_context{ops,       game.get(), *settings, assisted, head,
                                     game_view, recenters,  overlay,   now,      panel};
      operate(request, operate_context);
    }
    // 20. Achievements.
    if (cheevos) cheevos->update(game.get(), ran_before, &panel, &overlay, now);
    // 21. The panel's status.
    if (auto synced = game->sync_time_settings(live); !synced)
      panel.properties().error = synced.error();
    const auto [time_text, fast] = game->time_status();
    auto& props = panel.properties();
    props.fast_forward = fast;
    props.time_status = time_text;
    props.storage_status = game->storage_status();
    const auto& debug = game->session().debug;
    props.debug_available = true;
    props.debug_busy = debug.running();
    props.debug_status = debug.message;
    // The language list is rebuilt only when the answer changes, not on each pass.
    if (const bool japanese = game->japanese(); japanese != props.japanese_offered) {
      props.japanese_offered = japanese;
      panel.refresh_languages(live);
    }
    // 22. The pause.
    const bool hold = held_paused(inside(play.pause, frame), assisted.headset, game->rewind_held());
    if (hold != paused) {
      paused = hold;
      paused ? game->pause() : game->resume();
      line(format("game paused=%d", paused ? 1 : 0));
    }
    // 23. A disc the game asks for and the set does not hold.
    disc_prompt(wanted_disc(*game), disc_asked, panel, *cells.panel_shown);
    // 24 to 29. Head-tracked sound, the look, game input and the zoom stick.
    live = settings->settings();
    if (head) {
      const auto& o = head->orientation;
      // The head is measured against the seat, so recentring also turns the sound's front. Without
      // a head pose nothing is set and the last axes stay in force.
      const Quat relative = assisted.seat.relative({o[0], o[1], o[2], o[3]});
      game->set_head(
          qel_core::binaural::head_axes({relative.x, relative.y, relative.z, relative.w}));
    }
    const game::PadContext pad_context = game->pad_context();
    const bool ostravel = live.graphics.renderer == Renderer::Ostravel;
    // The look code takes milliseconds, hence now times 1000.
    look(controls, game_view, pad, *cells.panel_shown, toggle_requested, pad_context.controls,
         ostravel, pad_context.context, now * 1000);
    game_input(player, controls, pad, live, focused, *cells.panel_shown);
    (void)zoom(player, *settings, focused && !*cells.panel_shown && !game_view.first_person(),
               now * 1000);
    // Read again because the zoom stick may just have changed a setting. The console frames, the
    // overlay and the picture below then share the same values.
    live = settings->settings();
    // 30. Console frames.
    std::uint32_t ran = 0;
    // While the game is held no console frame runs, but the pass goes on: the last picture must
    // still be shown in a headset that moves.
    if (!paused) {
      const auto player_context = view::player_pad_context(pad_context);
      // With the panel open the game sees no buttons, since the same presses operate the panel.
      std::uint16_t buttons =
          *cells.panel_shown ? 0 : player.buttons(live.game_bindings, now * 1000, player_context);
      // The buttons are adjusted for first person after the player's bindings are applied, so this
      // step works on the game's own buttons, whatever the player has bound to them.
      buttons = qel_settings::look::game_buttons(buttons, game_view.first_person(),
                                                 pad_context.controls, pad_context.assignment);
      game->first_person = game_view.first_person();
      auto updated = game->update(buttons, live, [focused] { return focused; });
      if (!updated) return fail(updated.error());
      ran = *updated;
      game->follow_sound_mode(*settings);
      player.frames_ran(ran);
    }
    // The achievements run before the console frames in a pass, so they learn from this whether
    // the previous pass ran any.
    ran_before = ran > 0;
    // 31. The overlay.
    const auto activity = game->time_activity();
    overlay.set_activity(activity.fast_forward, activity.rewinding);
    if (auto advanced = overlay.frame(now, kHudScale, live.presentation.show_fps); !advanced)
      return fail(advanced.error());
    // 34. The room: shown behind the eyes in diorama mode with passthrough on.
    bool room = false;
    // Asked each frame, because mode and setting can change at any time. A refusal is reported,
    // the panel stops offering passthrough, and the frame goes on with the room hidden.
    if (auto shown = session.show_room(diorama_mode && live.graphics.xr.passthrough); !shown) {
      line("xr room: refused (" + shown.error().text() +
           "): passthrough=unavailable for the session");
      panel.set_passthrough_offered(false);
    } else {
      room = shown->has_value();
    }
    game_view.view().set_room(room);
    // 33. The diorama's table, none in the screen view.
    game_view.view().set_xr_view(table);
    // 35 to 37. The picture, presented into the pane.
    const auto present_start = Clock::now();
    qel_gfx::Device device = gpu.device;
    qel_gfx::Queue queue = gpu.queue;
    qel_gfx::CommandEncoder encoder = device.create_command_encoder();
    // Carries the texture, filter and opacity without a transform. The place in the room is known
    // only after step 39, and the view of each eye only while it is drawn.
    std::optional<compositor::Quad> pane_picture;
    std::vector<qel_gfx::TextureView> within;
    bool view_shown = false, movie_shown = false;
    std::uint32_t side = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> picture;
    std::optional<DioramaShown> diorama;
    const auto filter = static_cast<compositor::Filter>(live.presentation.filter);
    if (!ostravel) {
      // Under the plain renderer, what the enhanced one asked of the game is withdrawn, so no
      // trace is recorded that nothing would draw.
      if (game_view.first_person()) game_view.set_first_person(false);
      game->actor_view = 0;
      game->set_listener_view(std::nullopt);
      game->stop_trace();
    } else {
      // The view is resolved for half the eye's size each way: eyes of 2000 by 2200 ask for 1000
      // by 1100.
      auto config = qel_render::enhanced::view::ViewConfig::resolve(
          live.graphics, qel_render::enhanced::view::kHeadsetEye, caps.eye_width / 2,
          caps.eye_height / 2, game_view.view().max_scale());
      config.options.dialogue_hidden = game_view.dialogue_hidden();
      // Compared after the dialogue flag is set, so the flag counts as a change too; an equal
      // configuration leaves the view as it is.
      if (!game_view.config() || *game_view.config() != config) game_view.configure(config);
      game->actor_view = live.graphics.actors_in_view ? game_view.actor_view() : 0;
      game->set_listener_view(game_view.listener_axes());
      auto taken = game->take_frame(game_view.take_restart(), game_view.reveals());
      game_view.push(std::move(taken.trace));
      // Picks one of two ways to present: on the table in diorama mode, or as a flat picture with
      // a view for each eye in first person. First person wins over the table.
      if (taken.display && table && !game_view.first_person()) {
        std::array<qel_render::enhanced::diorama::DioramaEye, 2> looks;
        for (std::size_t k = 0; k < 2; ++k)
          looks[k] = {flat(xr.eyes[k].view), flat(xr.eyes[k].projection),
                      std::uint32_t(session.eyes().width), std::uint32_t(session.eyes().height)};
        // Views the runtime could not locate make no eyes: the table's pane alone is drawn.
        const std::span<const qel_render::enhanced::diorama::DioramaEye> seen =
            xr.views_valid ? std::span(looks) : std::span(looks).first(0);
        if (auto shown = game_view.view().present_diorama(encoder, *taken.display, taken.scene, now,
                                                          seen, assisted.seat.room_from_seat)) {
          view_shown = true;
          // Without a space the view presented only a flat picture, and the rest of the pass
          // treats the frame as a screen frame.
          if (shown->space)
            diorama = DioramaShown{shown->eyes, shown->pane, *shown->space, shown->share};
          // The flat picture, while the diorama leaves it a share, floats where the screen is.
          if (shown->flat) {
            movie_shown = shown->flat->movie;
            picture = std::pair{shown->flat->size[0], shown->flat->size[1]};
            if (!movie_shown && !diorama && game_view.config()) side = game_view.config()->margin;
            pane_picture = compositor::Quad{{}, shown->flat->view, 1, filter, true, true};
          } else if (shown->pane) {
            // With no flat picture, the size of the table's pane stands for the picture, so
            // last_picture and the frame line still follow the game.
            const auto size = shown->pane->texture().size();
            picture = std::pair{size.width, size.height};
          }
        }
      } else if (taken.display) {
        // Stays empty outside first person, which asks for the flat picture alone.
        std::vector<qel_render::enhanced::view::HeadsetEye> looks;
        if (game_view.first_person() && eyes) looks.assign(eyes->begin(), eyes->end());
        if (auto shown = game_view.view().present_headset(encoder, *taken.display, taken.scene, now,
                                                          looks)) {
          view_shown = true;
          movie_shown = shown->flat.movie;
          within = shown->eyes;
          picture = std::pair{shown->flat.size[0], shown->flat.size[1]};
          if (!movie_shown && game_view.config()) side = game_view.config()->margin;
          pane_picture = compositor::Quad{{}, shown->flat.view, 1, filter, true, true};
        }
      }
    }
    // Reached under the plain renderer, and also when the enhanced view had no frame to show. The
    // pane then gets the console's own picture, and if there is none, it stays empty for this
    // frame.
    if (!view_shown) {
      game_view.forget_drawn();
      if (const auto shown = game->display(); shown && movie.set(device, queue, *shown)) {
        picture = std::pair{movie.width, movie.height};
        // Under the enhanced renderer the console's own picture is sampled sharp.
        pane_picture =
            compositor::Quad{{},
                             *movie.view,
                             1,
                             ostravel ? compositor::Filter::Nearest
                                      : static_cast<compositor::Filter>(live.presentation.filter),
                             true,
                             true};
      }
    }
    // Submitted before the eyes are drawn, because their passes sample the textures this work
    // fills. It is sent even if nothing was recorded.
    queue.submit(encoder.finish());
    // The time spent recording and submitting, as seen by this thread. The device may still be
    // working on the picture.
    const auto present_us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - present_start).count();
    // 38. The panel layer.
    if (*cells.panel_shown) {
      auto redrew = panel.update();
      if (!redrew) return fail(redrew.error());
      // The panel's image is drawn only when its content changed. Otherwise the layer shows the
      // last image released to it, as OpenXR provides.
      if (*redrew) {
        const auto& texture = panel.panel_texture();
        auto rendered =
            session.render_panel([&](qel_gfx::CommandEncoder& e, const qel_gfx::Texture& image) {
              const compositor::QuadTarget target{
                  qel_gfx::Color{0, 0, 0, 0},
                  image.create_view(),
                  {compositor::Quad{compositor::window_transform(0, 0, 1, 1, 1, 1), texture.view, 1,
                                    compositor::Filter::Nearest, true}}};
              panel_compositor.draw_targets(e, std::span(&target, 1));
            });
        if (!rendered) return fail(rendered.error());
      }
    }
    // 39. The pane before the seat and the screen record for the next frame.
    if (picture) last_picture = *picture;
    // Computed again because the picture, the settings or the gesture may have changed since step
    // 6. A 2.5 wide pane placed for 320 by 216 was 1.6875 high; with a 320 by 240 picture it
    // becomes 1.875.
    const float width = xr_settings.width_cm / 100.0f * assisted.scaling.screen;
    const float height = width * float(last_picture.second) / float(last_picture.first);
    // The seat looks along negative z, so the pane stands this far straight ahead of it, turned
    // and moved with the seat.
    const auto placed = assisted.seat.place({{}, {0, 0, -distance}});
    const auto pane_pose = qel_assist::headset::pose_matrix(placed.rotation, placed.position);
    qel_assist::headset::Screen record;
    record.rotation = placed.rotation;
    record.centre = placed.position;
    record.width = width;
    record.height = height;
    record.picture_width = float(last_picture.first);
    record.picture_height = float(last_picture.second);
    record.margin = float(side);
    record.unit = 1;
    // With the diorama's table shown, the table's pane is where the game picture is.
    if (diorama) {
      const auto& m = assisted.seat.room_from_seat;
      // The seat's position is passed because the assist must find the picture on the table, seen
      // from where the player sits.
      record = qel_assist::headset::Screen::pane(diorama->space, {m[12], m[13], m[14]});
    }
    screen = record;
    table_before = diorama ? std::optional(diorama->space) : std::nullopt;
    // The floating pane gives way to the table's by the diorama's share.
    const float pane_opacity = diorama ? diorama->share : 1.0f;
    if (pane_picture) {
      // Written as a negation so that a share that is not a number also removes the pane. At 0
      // there is nothing left to draw.
      if (!(pane_opacity > 0))
        pane_picture.reset();
      else
        pane_picture->opacity = pane_opacity;
    }
    // The room items: textured marks, the side keys and the pad keys, in the bridge's order.
    struct Mark {
      qel_gfx::TextureView texture;
      compositor::Matrix pose;
      std::array<float, 2> size;
    };
    std::vector<Mark> room_marks;
    std::string keys = "-";
    {
      const auto items =
          assisted.placed(live, in, record, *game, game_view.drawn_camera(), game_view.viewpoint());
      std::size_t count = 0;
      float narrow = 0, wide = 0, near = 0, far = 0;
      // The pane's own sideways direction in the room, used to measure how far each key lies from
      // the middle of the picture.
      const Vec3 across = record.rotation.rotate({1, 0, 0});
      for (const auto& item : items) {
        room_marks.push_back(
            {assisted.texture(device, queue, item.look, qel_render::glass::Style::Clear), item.pose,
             item.size});
        // Each item becomes a mark, but only bars are measured for the frame line.
        if (item.look.kind != qel_render::glass::Widget::Bar) continue;
        const Vec3 centre{item.pose[12], item.pose[13], item.pose[14]};
        // The part of the offset along the pane, without sign, so keys to the left and to the
        // right count alike.
        const float off = std::abs(qel_assist::dot(centre - record.centre, across));
        narrow = count ? std::min(narrow, item.size[0]) : item.size[0];
        wide = count ? std::max(wide, item.size[0]) : item.size[0];
        near = count ? std::min(near, off) : off;
        far = count ? std::max(far, off) : off;
        ++count;
      }
      // Written as count, narrowest to widest, nearest to farthest. Two bars 0.2 wide, 0.9 and 1.1
      // off the centre, give "2:0.2000-0.2000:0.9000-1.1000"; without bars the dash stays.
      if (count)
        keys = format("%zu:%.4f-%.4f:%.4f-%.4f", count, double(narrow), double(wide), double(near),
                      double(far));
    }
    // The subtitle line, while the setting shows it.
    subtitles.update(
        live.movie_subtitles ? std::optional(game->subtitle()) : std::nullopt,
        [&](const qel_core::runtime::Subtitle& l) { return game->subtitle_picture(l); });
    const auto subtitle = subtitles.picture();
    // 40. The eyes.
    const auto marks = static_cast<std::uint32_t>(xr.should_render ? room_marks.size() : 0);
    // The runtime may say that this frame will not be seen. The eyes are then left undrawn, but
    // the frame is still ended below and the game has run as usual.
    if (xr.should_render) {
      const bool first = !within.empty();
      // Black lies behind first-person pictures. With the room shown the clear colour is fully
      // transparent, so the passthrough can appear wherever nothing is drawn; otherwise it is a
      // dark backdrop.
      const auto clear = first  ? qel_gfx::Color{0, 0, 0, 1}
                         : room ? qel_gfx::Color{0, 0, 0, 0}
                                : qel_gfx::Color{0.012, 0.014, 0.02, 1};
      const auto hud = overlay.showing() ? overlay.texture() : std::nullopt;
      std::optional<Quat> facing;
      if (head) {
        const auto& o = head->orientation;
        facing = assisted.seat.relative({o[0], o[1], o[2], o[3]});
      }
      const auto capture = xr.should_render ? capture_folder(play, frame, runtime_frames(*game),
                                                             facing, auto_captured)
                                            : std::nullopt;
      std::optional<readback::Readback> eye_copy;
      std::vector<readback::Readback> picture_copies;
      auto rendered = session.render_eyes([&](qel_gfx::CommandEncoder& e,
                                              const qel_gfx::TextureView& left,
                                              const qel_gfx::TextureView& right,
                                              const qel_gfx::Texture& image) {
        std::vector<compositor::QuadTarget> targets;
        for (std::size_t k = 0; k < 2; ++k) {
          // Projection times view, so that quads given in room coordinates land in this eye's
          // image.
          const compositor::Matrix vp =
              compositor::multiply(flat(xr.eyes[k].projection), flat(xr.eyes[k].view));
          targets.push_back({clear, k == 0 ? left : right, {}});
          // The first-person picture fills the eye, so it is placed by the image and not by the
          // room. It goes in first, and the flat pane is drawn over it.
          if (first && k < within.size())
            targets[k].quads.push_back(
                {compositor::window_transform(0, 0, 1, 1, 1, 1), within[k], 1,
                 pane_picture ? pane_picture->filter : compositor::Filter::Linear, true, true});
          if (pane_picture) {
            auto quad =
                compositor::Quad::world(pane_picture->texture, vp, pane_pose, width, height);
            quad.filter = pane_picture->filter;
            quad.opacity = pane_picture->opacity;
            quad.decode = quad.opaque = true;
            targets[k].quads.push_back(quad);
          }
          if (diorama && k < diorama->eyes.size()) {
            // The eye's picture is the eye image's own size: sampled texel for pixel.
            targets[k].quads.push_back({compositor::window_transform(0, 0, 1, 1, 1, 1),
                                        diorama->eyes[k], 1, compositor::Filter::Nearest, true,
                                        false});
          }
          // The table's pane takes the part of the share the floating pane gives up: at a share of
          // 0.25 the floating one is drawn at 0.25 and this one at 0.75. It is drawn after the
          // eye's own picture, and so over it.
          if (diorama && diorama->pane && pane_opacity < 1) {
            auto quad =
                compositor::Quad::world(*diorama->pane, vp, diorama->space.pane,
                                        diorama->space.pane_width, diorama->space.pane_height);
            quad.filter = filter;
            quad.opacity = 1 - pane_opacity;
            quad.decode = quad.opaque = true;
            targets[k].quads.push_back(quad);
          }
          // The line sits on the floating pane and fades with it, so without that pane there is
          // none. The side margin is passed on to centre the line on the console's screen and not
          // on the wider picture.
          if (subtitle && pane_picture) {
            const auto on = qel_render::subtitles::on_quad(
                pane_pose, width, height, float(last_picture.first), float(last_picture.second),
                float(side), subtitle->width, subtitle->height);
            auto quad = compositor::Quad::world(subtitle->view, vp, on.pose, on.width, on.height);
            quad.filter = compositor::Filter::Nearest;
            quad.opacity = pane_picture->opacity;
            quad.decode = true;
            targets[k].quads.push_back(quad);
          }
          for (const auto& mark : room_marks) {
            auto quad =
                compositor::Quad::world(mark.texture, vp, mark.pose, mark.size[0], mark.size[1]);
            quad.decode = true;
            targets[k].quads.push_back(quad);
          }
          // Drawn last and so on top. It hangs on the table's pane when the diorama is shown,
          // otherwise on the floating one.
          if (hud) {
            const auto item = diorama ? qel_assist::draw::pane_hud(diorama->space, hud->width,
                                                                   hud->height, kHudScale)
                                      : qel_assist::draw::hud(pane_pose, width, height, hud->width,
                                                              hud->height, kHudScale);
            auto quad =
                compositor::Quad::world(hud->view, vp, item.pose, item.size[0], item.size[1]);
            quad.filter = compositor::Filter::Nearest;
            quad.decode = true;
            targets[k].quads.push_back(quad);
          }
        }
        compositor.draw_targets(e, targets);
        if (capture) {
          // The copies are recorded after the drawing in the same encoder, so they hold exactly
          // this frame. They can be read only once the work is submitted, which is why saving
          // waits until after this call.
          eye_copy = readback::Readback::record(device, e, image);
          // Each eye's own picture, else the diorama's eyes and its pane.
          for (const auto& picture : within)
            picture_copies.push_back(readback::Readback::record(device, e, picture.texture()));
          if (within.empty() && diorama) {
            if (diorama->eyes.size() >= 2)
              for (std::size_t k = 0; k < 2; ++k)
                picture_copies.push_back(
                    readback::Readback::record(device, e, diorama->eyes[k].texture()));
            if (diorama->pane)
              picture_copies.push_back(
                  readback::Readback::record(device, e, diorama->pane->texture()));
          }
        }
      });
      if (!rendered) return fail(rendered.error());
      if (eye_copy) {
        const auto& dir = *capture;
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        const std::array<std::filesystem::path, 2> paths{dir / "left.png", dir / "right.png"};
        if (auto written = eye_copy->save(device, paths); !written) return fail(written.error());
        std::vector<std::filesystem::path> names;
        // The names must follow the order in which the copies were recorded: the eyes, then the
        // pane. A change to one list needs the same change in the other.
        if (!within.empty()) {
          names = {"left-picture.png", "right-picture.png"};
        } else if (diorama) {
          if (diorama->eyes.size() >= 2) names = {"left-diorama.png", "right-diorama.png"};
          if (diorama->pane) names.push_back("pane.png");
        }
        for (std::size_t k = 0; k < picture_copies.size() && k < names.size(); ++k) {
          const std::array<std::filesystem::path, 1> path{dir / names[k]};
          if (auto written = picture_copies[k].save(device, path); !written)
            return fail(written.error());
        }
        // Writes the pane's pose and size together with each eye's projection times view, from
        // which the pane's corners can be found in the saved pictures.
        if (diorama && diorama->pane) {
          const auto& space = diorama->space;
          std::array<std::string, 2> clip;
          for (std::size_t k = 0; k < 2; ++k)
            clip[k] = matrix_text(
                compositor::multiply(flat(xr.eyes[k].projection), flat(xr.eyes[k].view)));
          line(format("capture pane n=%" PRIu64 " pose=%s size=%.4f,%.4f left=%s right=%s", frame,
                      matrix_text(space.pane).c_str(), double(space.pane_width),
                      double(space.pane_height), clip[0].c_str(), clip[1].c_str()));
        }
        line("capture dir=" + dir.string());
      }
    }
    // 41 and 42. End the frame and its line.
    std::optional<qel_xr::PanelPlacement> placement;
    // Uses the quad the pointer was tested against, so the panel appears where it reacts. Without
    // a placement the frame carries no panel.
    if (*cells.panel_shown) {
      qel_xr::PanelPlacement p;
      p.pose.orientation = {panel_quad.rotation.x, panel_quad.rotation.y, panel_quad.rotation.z,
                            panel_quad.rotation.w};
      p.pose.position = {panel_quad.centre.x, panel_quad.centre.y, panel_quad.centre.z};
      p.size = {panel_quad.width, panel_quad.height};
      placement = p;
    }
    // Kept for the next pass, after the last step that can open or close the panel.
    panel_was = *cells.panel_shown;
    auto ended = session.end_frame(placement);
    if (!ended) return fail(ended.error());
    auto& runtime = game->session().runtime();
    const auto& left_fov = xr.eyes[0].fov;
    std::string gestures = "[";
    for (const auto& g : assisted.gestures)
      gestures +=
          (gestures.size() > 1 ? "," : "") + json::write_compact(qel_assist::gesture::to_json(g));
    gestures += "]";
    const auto& m = assisted.seat.room_from_seat;
    // The third column is the seat's backward axis, so its negative points forward. The line's
    // last seat figure is the turn made from it: facing negative z gives 0, facing negative x
    // about 1.5708.
    const Vec3 forward{-m[8], -m[9], -m[10]};
    const auto look_angles = game_view.view().look_angles();
    const auto notice = overlay.notice();
    const SpaceTexts spaces = diorama ? space_texts(diorama->space) : SpaceTexts{};
    // Values are matched to the pattern by position alone, so a field must be added in both
    // places. The temporary strings behind c_str() live until the whole statement ends, after the
    // line is written. The field of view is given as tangents, so 45 degrees reads 1.0.
    line(format(
        "xrframe n=%" PRIu64 " wall_us=%lld pdt_ns=%" PRId64 " period_ns=%" PRId64
        " render=%d layers=%zu game_ran=%u game_frames=%" PRIu64 " game_vblanks=%" PRIu64
        " paused=%d picture=%s view=%d movie=%d side=%.0f fov=%.4f,%.4f,%.4f,%.4f head=%s"
        " gestures=%s player_pause=%d marks=%u assist=%s context=%s player=%s fp=%d within=%d"
        " look=%s scale=%.4f present_us=%lld presented_us=%lld xr_view=%s diorama=%d share=%.3f"
        " builds=%" PRIu64
        " seat=%.4f,%.4f,%.4f;%.4f resets=%u recenters=%u ff=%s hud=%s keys=%s"
        " panel=%.3f,%.3f,%.3f pane=%s diorama_scale=%.4f world_scale=%s target=%s anchor=%s "
        "table=%s"
        " key=%.5f passthrough=%d binaural=%s",
        frame,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()),
        xr.display_time, xr.display_period, xr.should_render ? 1 : 0, ended->layers.size(), ran,
        std::uint64_t(runtime.frames), std::uint64_t(runtime.services().clock.vblanks),
        paused ? 1 : 0, picture ? format("%ux%u", picture->first, picture->second).c_str() : "-",
        view_shown, movie_shown, double(side), double(std::tan(left_fov.angle_left)),
        double(std::tan(left_fov.angle_right)), double(std::tan(left_fov.angle_up)),
        double(std::tan(left_fov.angle_down)), head_text(head).c_str(), gestures.c_str(),
        assisted.headset.paused ? 1 : 0, marks, game->assist_state().c_str(),
        json::write_compact(qel_core::context::to_json(game->context())).c_str(),
        player_text(*game).c_str(), game_view.first_person() ? 1 : 0, within.empty() ? 0 : 1,
        look_angles
            ? format("%.4f,%.4f", double(look_angles->first), double(look_angles->second)).c_str()
            : "-",
        double(assisted.scaling.screen), static_cast<long long>(present_us),
        static_cast<long long>(now * 1e6), diorama_mode ? "diorama" : "screen", diorama ? 1 : 0,
        double(diorama ? diorama->share : 1.0f),
        std::uint64_t(game_view.view().diorama_stats().builds), double(m[12]), double(m[13]),
        double(m[14]), double(std::atan2(-forward.x, -forward.z)), resets, recenters,
        ff_text(live, activity.fast_forward).c_str(),
        hud_text(activity, notice.has_value()).c_str(), keys.c_str(), double(panel_quad.centre.x),
        double(panel_quad.centre.y), double(panel_quad.centre.z), spaces.pane.c_str(),
        table ? double(table->scale) : 0.0, spaces.world_scale.c_str(), spaces.target.c_str(),
        spaces.anchor.c_str(), spaces.table.c_str(), 0.22 * double(record.unit),
        ended->room.has_value() ? 1 : 0, binaural_line(spu_of(*game)).c_str()));
    // Counted up before the checks below, so they see the number of finished headset frames: a
    // limit of 3 is met at the end of the pass numbered 2.
    ++frame;
    (void)ran_before;
    // 43 to 45. The save point, the quit and the scheduled exit.
    const std::uint64_t frames = runtime.frames;
    // Tested with at least and not equal, as one pass can run several game frames and step over
    // the mark. The flag keeps it to one save, and the game's frame limit is set only after the
    // state is written.
    if (play.save_state_at && !saved && frames >= play.save_state_at->first) {
      auto written = save_state_at(*game, play.save_state_at->second);
      if (!written) return fail(written.error());
      line(*written);
      game->frame_limit = play.exit_at_frame;
      saved = true;
    }
    // Only asks the runtime to end the session. The loop keeps making frames until the exit
    // arrives through the events and step 2 returns, so the flag prevents asking again meanwhile.
    if (*cells.quit_requested && !quit_sent) {
      if (auto asked = session.request_exit(); !asked) return fail(asked.error());
      quit_sent = true;
    }
    if (!exit_sent) {
      // The first limit counts headset frames, the second the game's. Only the second prints the
      // memory hash, and when both are met in one pass the exit is still asked for once.
      const bool after = play.exit_after_frames && frame >= *play.exit_after_frames;
      const bool at = play.exit_at_frame && frames >= *play.exit_at_frame;
      if (at)
        line(format("qel-desktop: frame %" PRIu64 " memory_hash %s (exit at %" PRIu64 ")", frames,
                    hash_of(*game).c_str(), *play.exit_at_frame));
      if (after || at) {
        if (auto asked = session.request_exit(); !asked) return fail(asked.error());
        exit_sent = true;
      }
    }
  }
}

}  // namespace qel_host::xr_play
