// The view's making, panel visibility, results and the operation log, achievements and the
// first-person command; the doors' stand-ins and the subtitle layer's door.

#include "qel_host/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "qel_assist/draw.h"
#include "qel_core/text/locale/language.h"

namespace qel_host::view {

namespace {

// GpuScene builds its renderer for this same format and draws into a 320 by 240 area, so size and
// format have to change in both places together. The image is drawn into and then sampled, hence
// the two usages.
qel_gfx::Texture make_game_image(const qel_render::gpu::Gpu& gpu) {
  qel_gfx::Device device = gpu.device;
  return device.create_texture(
      {"game image",
       {320, 240, 1},
       qel_gfx::TextureFormat::Rgba8UnormSrgb,
       qel_gfx::usage::kTextureBinding | qel_gfx::usage::kRenderAttachment});
}

}  // namespace

// The panel never lays out below its least size: a smaller window clips it.
std::pair<std::uint32_t, std::uint32_t> panel_size(std::uint32_t width, std::uint32_t height,
                                                   float scale) {
  // The panel's bridge reads a scale that is not a positive number as 1; so does its size.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  // Takes the base side times the scale, limits it to the window less 16, then raises it to the
  // scaled least side. A base of 640 at scale 1.5 wants 960; a window 900 wide leaves room for
  // 884, so the side is 884 unless the scaled least side is larger. The least side is applied
  // last, so it wins over the room.
  const auto side = [scale](float base, float least, std::uint32_t window) {
    const double wanted = std::floor(static_cast<double>(base) * scale);
    const double floor_side = std::floor(static_cast<double>(least) * scale);
    // Without the test a window 10 wide would wrap round in unsigned arithmetic and seem to offer
    // an enormous room.
    const std::uint32_t room = window > 16 ? window - 16 : 0;
    const double chosen = std::max(std::min(wanted, static_cast<double>(room)), floor_side);
    // A tiny scale can floor everything to 0, for example 640 times 0.001 in a window without
    // room, and the panel still gets one pixel.
    if (!(chosen >= 1)) return std::uint32_t{1};
    // Limited while still a double, because converting a value too large for 32 bits is undefined.
    return static_cast<std::uint32_t>(std::min(chosen, static_cast<double>(kPanelMaxSide)));
  };
  return {side(640, kPanelLeastSide, width), side(560, kPanelLeastSide, height)};
}

// The fields are filled by position, so this list must follow the order in which PadContext
// declares them.
PadContext player_pad_context(const game::PadContext& pad) {
  return {pad.controls, pad.context, pad.assignment, pad.attack, pad.world_map, pad.paused};
}

// Leaves the panel and overlay unset; create fills them before it hands out the view. Members are
// initialised in the order the class declares them, not the order here, so clock_ has to be
// declared before created_, which calls it, and created_ before last_mouse_activity_, which copies
// it.
View::View(const qel_render::gpu::Gpu& gpu, qel_gfx::TextureFormat target, std::uint32_t width,
           std::uint32_t height, Settings settings, Doors doors)
    : game_view_(std::move(doors.game_view)),
      compositor_(gpu.device, gpu.queue, target),
      scene_(std::move(doors.scene)),
      subtitles_(std::move(doors.subtitles)),
      game_image_(make_game_image(gpu)),
      game_image_view_(game_image_.create_view()),
      most_scale_(qel_render::enhanced::TraceRenderer::max_scale(gpu.device)),
      auto_scale_(gpu.adapter.info().cpu),
      settings_(std::move(settings)),
      panel_visible_(std::make_shared<bool>(false)),
      quit_(std::make_shared<bool>(false)),
      app_requests_(std::make_shared<std::deque<AppRequest>>()),
      deck_drawing_(std::move(doors.deck_drawing)),
      width_(width),
      height_(height),
      clock_(std::move(doors.clock)),
      created_(clock_()),
      last_mouse_activity_(created_) {}

// Makes the panel and overlay first, as these can fail; an error then returns before the View with
// its textures and compositor is built.
std::expected<std::unique_ptr<View>, std::string> View::create(
    const qel_render::gpu::Gpu& gpu, qel_gfx::TextureFormat target, std::uint32_t width,
    std::uint32_t height, float scale, Settings settings, bool panel_at_start, Doors doors) {
  const auto [panel_width, panel_height] = panel_size(width, height, scale);
  auto panel = doors.panel(panel_width, panel_height, scale);
  if (!panel) return std::unexpected(panel.error());
  auto overlay = doors.overlay(scale);
  if (!overlay) return std::unexpected(overlay.error());
  // The doors are moved away here, so their panel and overlay makers must have been called by now.
  std::unique_ptr<View> view(
      new View(gpu, target, width, height, std::move(settings), std::move(doors)));
  view->panel_ = std::move(*panel);
  view->overlay_ = std::move(*overlay);
  PanelProperties& props = view->panel_->properties();
  props.first_person = true;
  props.can_quit = true;
  *view->panel_visible_ = panel_at_start;
  // The callbacks hold shared cells, not the View, so a panel that calls them never reaches
  // through a pointer to a View that is gone. The cells carry the panel's wishes back: closed,
  // quit, and the queue of app requests.
  view->panel_->on_close([cell = view->panel_visible_] { *cell = false; });
  view->panel_->on_quit([cell = view->quit_] { *cell = true; });
  view->panel_->on_app_request(view->app_requests_);
  return view;
}

// Counts from the View's making by the clock the doors supplied, so another clock changes this
// time as well.
double View::seconds() const { return std::chrono::duration<double>(clock_() - created_).count(); }

// Lets go of deck touches and the game keys pressed through them together, so that no key stays
// down without a finger on it.
void View::clear_touch() {
  deck_.release();
  game_keys_pressed_.reset();
}

// Showing the panel ends touches on the game below. Hiding it ends a pointer press and a dialog in
// the panel, but only if it was visible, so hiding twice does nothing more. The flag is written
// last because the middle branch needs its old value.
void View::set_panel_visible(bool visible) {
  if (visible) {
    clear_touch();
  } else if (*panel_visible_) {
    panel_->cancel_pointer();
    panel_was_visible_ = false;
    panel_->cancel_dialog();
  }
  *panel_visible_ = visible;
}

// A success clears the message of an earlier failure, so the panel shows only the latest outcome.
void View::show_result(const Outcome& result) {
  panel_->properties().error = result.ok ? std::string() : result.message;
}

// The sink gets a view of a local string, so it must use or copy the bytes before it returns. With
// no sink the line is not even composed.
void View::log_operation(const OperationLog& sink, const AppRequest& request, const Outcome& result,
                         game::Game* game) {
  if (!sink) return;
  const std::string line = operation_line(request, result, game);
  sink(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

// A second call discards the earlier achievements before taking the new ones. The panel is
// attached to the object stored in achievements_, not to the argument, which has been moved from.
void View::enable_achievements(achievements::HostAchievements achievements) {
  achievements_.reset();
  achievements_.emplace(std::move(achievements));
  panel_->set_ra_offered(true);
  achievements_->attach(*panel_);
}

std::optional<qel_core::json::Value> View::achievements_command(
    const qel_core::json::Value& command) {
  // No value here means that achievements were never enabled, which the caller can tell apart from
  // an answer.
  if (!achievements_) return std::nullopt;
  return achievements_->command(command);
}

// Drops mouse movement gathered before the switch, so that it does not swing the view in the new
// mode.
void View::first_person_turned() {
  player_input_.mouse = {};
  look_delta_ = {};
}

// Reads the present state, lets the parsed command work out a change from it, and applies the
// change only if both steps succeed, so a refused command leaves the view as it was.
std::expected<qel_core::json::Value, std::string> View::first_person_command(
    const qel_core::json::Value& command, std::uint32_t field_controls) {
  namespace look = qel_settings::look;
  const auto parsed = look::Command::parse(command);
  if (!parsed) return std::unexpected(parsed.error());
  const bool on = game_view_->first_person();
  // Angles are passed only in first person; outside it there is no current direction for the
  // command to start from.
  const std::optional<look::Angles> current =
      on ? std::optional(game_view_->angles()) : std::nullopt;
  const bool enhanced = live().graphics.renderer == qel_settings::graphics::Renderer::Ostravel;
  const auto change = parsed->change(on, current, field_controls, enhanced);
  if (!change) return std::unexpected(change.error());
  // The mode is switched before the turn because GameView::look_around does nothing outside first
  // person. One command can thus switch on and look, while a turn that comes with switching off is
  // ignored. Pending mouse movement is dropped only when the mode really changes.
  if (change->on != on) {
    game_view_->set_first_person(change->on);
    first_person_turned();
  }
  game_view_->look_around(change->turn.yaw, change->turn.pitch);
  // Asked again rather than taken from the change, so the reply tells the mode and angles the view
  // really has, with pitch limited and yaw wrapped.
  const bool now_on = game_view_->first_person();
  return look::reply(now_on, now_on ? std::optional(game_view_->angles()) : std::nullopt);
}

// Stand-ins.

StandInPanel::StandInPanel(std::uint32_t w, std::uint32_t h, float s)
    : width(w), height(h), scale(s) {
  props.scale_factor = s;
}

// Returns whether a dialog was open, so a caller knows if the call had something to cancel.
bool StandInPanel::cancel_dialog() {
  if (!quit_confirmation_open) return false;
  quit_confirmation_open = false;
  return true;
}

// Records every key and answers with the preset capture_consumes, so the caller's path for a
// consumed key can be chosen beforehand.
bool StandInPanel::listen_key(const std::string& code, bool down) {
  listened.emplace_back(code, down);
  return capture_consumes;
}

void StandInPanel::key(const PanelKeyEvent& event) { key_events.push_back(event); }

void StandInPanel::gamepad(const std::array<bool, 16>&, const std::array<float, 4>&, double) {
  gamepad_calls++;
  if (close_on_gamepad && close) {
    // Cleared before the callback runs, so the close happens once even if the callback leads back
    // here.
    close_on_gamepad = false;
    close();
  }
}

void StandInPanel::resize(std::uint32_t w, std::uint32_t h, float s) {
  width = w;
  height = h;
  scale = s;
  // The scale is held twice, in the field and in the properties, and both must change together.
  props.scale_factor = s;
}

void StandInOverlay::notify_state(bool saving, std::optional<std::string> error, double) {
  state_notices.push_back({saving, std::move(error)});
}

void StandInOverlay::keep_clear(float left, float top, float scale,
                                std::span<const DeckWidget> widgets) {
  clear_corner = {left, top, scale};
  // The span is only borrowed for the call, so the widgets are copied.
  clear_of.assign(widgets.begin(), widgets.end());
}

std::expected<void, std::string> StandInOverlay::frame(double, float, bool show) {
  show_fps = show;
  return {};
}

void StandInOverlay::notify(std::uint32_t, const std::string&, const std::string&,
                            const std::optional<std::vector<std::uint8_t>>&, double, double) {
  notices++;
}

void StandInGameView::set_first_person(bool value) {
  on = value;
  // Leaving first person forgets the direction, so the next entry starts from zero angles.
  if (!on) look = {};
}

// Adds the turn to the current angles, wraps yaw at a full turn and clamps pitch. Yaw 6.2 turned
// by 0.2 is 6.4 and wraps to about 0.117; fmod keeps the sign, so -0.1 stays -0.1. Outside first
// person it does nothing.
void GameView::look_around(float dyaw, float dpitch) {
  if (!first_person()) return;
  constexpr float kTurn = 6.2831855f;
  constexpr float kPitchLimit = enhanced::FirstPerson::kPitchLimit;
  const auto now = angles();
  set_angles({std::fmod(now.yaw + dyaw, kTurn),
              std::clamp(now.pitch + dpitch, -kPitchLimit, kPitchLimit)});
}

// Without look angles this gives zeros, so callers that must tell the two apart have to ask
// first_person() first.
qel_settings::look::Angles EnhancedGameView::angles() const {
  const auto angles = view_.look_angles();
  return angles ? qel_settings::look::Angles{angles->first, angles->second}
                : qel_settings::look::Angles{};
}

void EnhancedGameView::set_angles(qel_settings::look::Angles angles) {
  // The view keeps its angles within their limits; the change carries the caller's values.
  const auto now = view_.look_angles();
  if (!now) return;
  // The view only accepts turns, so the target is passed as a difference: from yaw 1.0 to 1.5 is a
  // turn of 0.5. After a wrap from 6.2 to 0.117 the difference is about -6.083, which ends in the
  // same direction as the 0.2 asked for.
  view_.look_around(angles.yaw - now->first, angles.pitch - now->second);
}

std::optional<ListenerView> EnhancedGameView::listener_axes() {
  const auto axes = view_.listener_axes();
  if (!axes) return std::nullopt;
  // Flattens both sets of axes row by row, the whole first set and then the second. The index is
  // not checked, so ListenerView must have room for exactly the numbers of both.
  ListenerView out{};
  std::size_t i = 0;
  for (const auto* rows : {&axes->first, &axes->second})
    for (const auto& row : *rows)
      for (float v : row) out[i++] = v;
  return out;
}

std::optional<qel_gpu::trace::Reveals> EnhancedGameView::reveals() const {
  const auto reveals = view_.reveals();
  if (!reveals) return std::nullopt;
  return device_reveals(*reveals);
}

qel_gpu::trace::Reveals device_reveals(const enhanced::Reveals& r) {
  qel_gpu::trace::Reveals out;
  // The kind tells whether a viewpoint is present; with 0 the viewpoint keeps its default value.
  out.kind = r.viewed ? 1 : 0;
  if (r.viewed)
    out.viewpoint = {static_cast<std::uint32_t>(r.viewed->first),
                     static_cast<std::uint32_t>(r.viewed->second)};
  // Packs two numbers into one word, the first in the low 16 bits and the second above it: 3 and 5
  // give 5 * 65536 + 3 = 327683. The first has to fit in 16 bits or it would run into the second.
  out.reach = std::uint32_t{r.reach.first} | std::uint32_t{r.reach.second} << 16;
  out.pull_back = r.pull_back;
  out.margin = r.margin;
  out.zoom = r.zoom;
  out.around = r.around;
  return out;
}

void StandInScene::render(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& target, float) {
  encoder.clear(target, {0, 0, 0, 1});
}

// Falls back to the plain number for an unknown language and to "none" for a subtitle without a
// line, so the message can be made for any subtitle.
std::string undrawn_subtitle(const qel_core::runtime::Subtitle& subtitle) {
  const auto language = qel_core::locale::language_numbered(subtitle.language);
  const std::string in = language ? std::string(qel_core::locale::name_of(*language))
                                  : "language " + std::to_string(subtitle.language);
  const std::string name = subtitle.line ? subtitle.line->name() : "none";
  return "subtitle " + name + " in " + in + " cannot be drawn and is not shown";
}

// A subtitle without a line is passed on as no subtitle, so the layer sees one kind of emptiness.
void GpuSubtitles::update(const std::optional<qel_core::runtime::Subtitle>& line,
                          const DrawSubtitle& draw) {
  const bool shown = line && line->line;
  using qel_render::subtitles::Updated;
  if (layer_.update(device_, queue_, shown ? line : std::nullopt, draw) == Updated::kUndrawn) {
    // Reads *line, which relies on the layer answering kUndrawn only when it was handed a line.
    std::fprintf(stderr, "%s\n", undrawn_subtitle(*line).c_str());
  }
}

std::optional<Layer> GpuSubtitles::picture() const {
  const auto& shown = layer_.picture();
  if (!shown) return std::nullopt;
  return Layer{shown->view, shown->width, shown->height};
}

GpuScene::GpuScene(const qel_render::gpu::Gpu& gpu)
    : renderer_(gpu.device, gpu.queue, qel_gfx::TextureFormat::Rgba8UnormSrgb) {}

void GpuScene::render(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& target,
                      float seconds) {
  // The 4:3 aspect matches the 320 by 240 area below; changing one alone would stretch the
  // picture.
  const qel_render::scene::Camera camera = qel_render::scene::demo_camera(4.0f / 3, seconds);
  const qel_render::scene::SceneView view{
      camera.view, camera.projection, {0, 0, 320, 240}, target.create_view()};
  renderer_.render_views(encoder, std::span(&view, 1), seconds);
}

// Keeps the order of the listed widgets and copies their rectangles and opacity unchanged; only
// the look and tile are exchanged for a view from the atlas.
std::vector<DeckWidget> GlassDeckDrawing::widgets(const qel_assist::touch::Deck& deck,
                                                  std::uint32_t flags, float opacity) const {
  const std::vector<qel_assist::draw::DeckWidget> listed =
      qel_assist::draw::deck_widgets(deck, flags, opacity);
  std::vector<DeckWidget> out;
  out.reserve(listed.size());
  for (const qel_assist::draw::DeckWidget& w : listed) {
    out.push_back({atlas_.view(device_, queue_, w.look, w.tile, qel_render::glass::Style::Clear),
                   w.rect.x, w.rect.y, w.rect.w, w.rect.h, w.opacity});
  }
  return out;
}

Doors Doors::stand_ins() {
  Doors doors;
  doors.panel = [](std::uint32_t w, std::uint32_t h,
                   float s) -> std::expected<std::unique_ptr<SettingsUi>, std::string> {
    return std::make_unique<StandInPanel>(w, h, s);
  };
  doors.overlay = [](float) -> std::expected<std::unique_ptr<FrameRateUi>, std::string> {
    return std::make_unique<StandInOverlay>();
  };
  doors.game_view = std::make_unique<StandInGameView>();
  doors.subtitles = std::make_unique<StandInSubtitles>();
  doors.scene = std::make_unique<StandInScene>();
  doors.deck_drawing = std::make_unique<StandInDeckDrawing>();
  return doors;
}

}  // namespace qel_host::view
