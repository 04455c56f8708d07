// The view's picture: the game's newest frame for the chosen renderer, the plain console
// picture, and the composed window of one render pass: picture, subtitles, widgets, overlay
// and panel, back to front.

#include <algorithm>
#include <cmath>

#include "qel_host/view.h"

namespace qel_host::view {

namespace {

namespace compositor = qel_render::compositor;
using qel_settings::graphics::Renderer;

constexpr float kFourByThree = 1.3333334f;

compositor::Quad quad_at(float left, float top, float width, float height, float window_width,
                         float window_height, const qel_gfx::TextureView& texture,
                         compositor::Filter filter, bool opaque) {
  return {compositor::window_transform(left, top, width, height, window_width, window_height),
          texture, 1, filter, false, opaque};
}

std::uint32_t whole(float value) {
  return value <= 0 ? 0 : static_cast<std::uint32_t>(std::lround(value));
}

}  // namespace

void View::set_game_frame(const qel_render::gpu::Gpu& gpu, game::Game& game) {
  const game::TimeActivity activity = game.time_activity();
  overlay_->set_activity(activity.fast_forward, activity.rewinding);
  subtitles_->update(
      live().movie_subtitles ? std::optional(game.subtitle()) : std::nullopt,
      [&game](const qel_core::runtime::Subtitle& line) { return game.subtitle_picture(line); });
  // Until the enhanced renderer lands every renderer setting shows the console picture.
  game.stop_trace();
  game.actor_view = 0;
  game.set_listener_view(std::nullopt);
  if (game_view_->first_person()) game_view_->set_first_person(false);
  if (const auto picture = game.display())
    set_game_image(gpu, picture->width, picture->height, picture->pixels);
}

void View::set_game_image(const qel_render::gpu::Gpu& gpu, std::uint32_t width,
                          std::uint32_t height, std::span<const std::uint8_t> pixels) {
  if (width == 0 || height == 0) return;
  if (pixels.size() / 4 / width < height) {
    qel_gfx::Device(gpu.device).report(qel_gfx::ErrorFilter::Validation,
                                       "the game picture holds fewer pixels than its size");
    return;
  }
  needs_present_ = true;
  if (!game_display_ || game_display_->width != width || game_display_->height != height) {
    qel_gfx::Device device = gpu.device;
    game_display_texture_ = device.create_texture(
        {"game display", {width, height, 1}, qel_gfx::TextureFormat::Rgba8UnormSrgb,
         qel_gfx::usage::kCopyDst | qel_gfx::usage::kTextureBinding});
    game_display_ = Layer{game_display_texture_->create_view(), width, height};
  }
  qel_gfx::Queue queue = gpu.queue;
  queue.write_texture(*game_display_texture_, 0, pixels, 4 * width, {width, height, 1});
}

std::pair<Area, bool> View::output_area() const {
  const Area window{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  if (!safe_area_) return {window, false};
  const Area& safe = *safe_area_;
  const bool inside = safe.width >= 1 && safe.height >= 1 && safe.x >= 0 && safe.y >= 0 &&
                      safe.x + safe.width <= window.width && safe.y + safe.height <= window.height;
  return inside ? std::pair{safe, true} : std::pair{window, false};
}

std::expected<void, std::string> View::render(const qel_render::gpu::Gpu& gpu,
                                              const qel_gfx::TextureView& target, float seconds) {
  const bool visible = *panel_visible_;
  if (visible) {
    if (auto drawn = panel_->render(); !drawn) return std::unexpected(drawn.error());
  }
  const qel_settings::Settings& settings = live();
  panel_->properties().first_person_touch = touch_seen_ && settings.assisted.touch_controls;
  qel_gfx::Device device = gpu.device;
  qel_gfx::CommandEncoder encoder = device.create_command_encoder();
  needs_present_ = false;
  const Area area = output_area().first;
  game_view_->forget_drawn();

  // The picture's source: the console picture, else the test scene.
  if (!game_display_) scene_->render(encoder, game_image_, seconds);
  const Layer source = game_display_ ? *game_display_ : Layer{game_image_view_, 320, 240};

  const float s = panel_->properties().scale_factor > 0 ? panel_->properties().scale_factor : 1;
  const float overlay_left = area.x + 8 * s, overlay_top = area.y + 8 * s;
  float overlay_width = 304;
  const bool touch_controls = touch_seen_ && settings.assisted.touch_controls;
  const std::uint32_t deck_flags =
      (settings.auto_advance.enabled ? 1u : 0u) | (game_view_->first_person() ? 1u << 8 : 0u) |
      (player_input_.run_by_default ? 1u << 16 : 0u);
  const std::vector<DeckWidget> widgets =
      touch_controls
          ? deck_->widgets(deck_flags, static_cast<float>(settings.assisted.touch_opacity) / 100)
          : std::vector<DeckWidget>{};
  for (const DeckWidget& widget : widgets) {
    if (widget.top < overlay_top + 110 * s && widget.top + widget.height > overlay_top)
      overlay_width = std::min(overlay_width, (widget.left - overlay_left) / s - 8);
  }
  const std::uint32_t wanted_width = whole(std::clamp(overlay_width, 200.0f, 304.0f));
  if (wanted_width != overlay_width_) {
    overlay_width_ = wanted_width;
    overlay_->resize(wanted_width);
  }
  if (auto framed = overlay_->frame(this->seconds(), s, settings.presentation.show_fps); !framed)
    return std::unexpected(framed.error());

  const bool force = settings.graphics.force_4x3;
  const compositor::Rect fitted = compositor::present_rect(
      source.width, source.height, whole(area.width), whole(area.height),
      static_cast<compositor::ScaleMode>(settings.presentation.scale),
      force ? std::optional(kFourByThree) : std::nullopt);
  const float left = area.x + fitted.x, top = area.y + fitted.y;
  if (game_display_)
    picture_ = Picture{left, top, fitted.width, fitted.height,
                       static_cast<float>(game_display_->width),
                       static_cast<float>(game_display_->height), 0};
  else
    picture_.reset();
  const compositor::Filter filter =
      settings.graphics.renderer == Renderer::Ostravel && game_display_
          ? compositor::Filter::Nearest
          : static_cast<compositor::Filter>(settings.presentation.filter);

  const float window_width = static_cast<float>(target.texture().size().width);
  const float window_height = static_cast<float>(target.texture().size().height);
  std::vector<compositor::Quad> quads;
  quads.push_back(quad_at(left, top, fitted.width, fitted.height, window_width, window_height,
                          source.view, filter, true));
  if (const auto subtitle = subtitles_->picture(); subtitle && picture_) {
    const Picture& p = *picture_;
    const float across = p.screen_width + 2 * p.margin;
    const float sw = static_cast<float>(subtitle->width), sh = static_cast<float>(subtitle->height);
    quads.push_back(quad_at(
        p.x + ((p.screen_width - sw) / 2 + p.margin) / across * p.width,
        p.y + (0.91071427f * p.screen_height - sh) / p.screen_height * p.height,
        sw / across * p.width, sh / p.screen_height * p.height, window_width, window_height,
        subtitle->view, compositor::Filter::Nearest, false));
    quads.back().decode = true;
  }
  for (const DeckWidget& widget : widgets) {
    quads.push_back(quad_at(widget.left, widget.top, widget.width, widget.height, window_width,
                            window_height, widget.icon, compositor::Filter::Linear, false));
    quads.back().opacity = widget.opacity;
    quads.back().decode = true;
  }
  if (const auto texture = overlay_->texture(); texture && overlay_->showing()) {
    quads.push_back(quad_at(overlay_left, overlay_top, static_cast<float>(texture->width),
                            static_cast<float>(texture->height), window_width, window_height,
                            texture->view, compositor::Filter::Nearest, false));
    quads.back().decode = true;
  }
  if (const auto texture = panel_->texture(); texture && visible) {
    const auto offset = [](std::uint32_t window, std::uint32_t panel) {
      return window > panel ? static_cast<float>((window - panel) / 2) : 0.0f;
    };
    quads.push_back(quad_at(offset(width_, texture->width), offset(height_, texture->height),
                            static_cast<float>(texture->width), static_cast<float>(texture->height),
                            window_width, window_height, texture->view,
                            compositor::Filter::Nearest, false));
    quads.back().decode = true;
  }
  const compositor::QuadTarget composed{qel_gfx::Color{0, 0, 0, 1}, target, std::move(quads)};
  compositor_.draw_targets(encoder, std::span(&composed, 1));
  qel_gfx::Queue queue = gpu.queue;
  queue.submit(encoder.finish());
  return {};
}

void View::resize(std::uint32_t width, std::uint32_t height, float scale) {
  width_ = width;
  height_ = height;
  const auto [panel_width, panel_height] = panel_size(width, height, scale);
  panel_->resize(panel_width, panel_height, scale);
}

bool View::wants_present() const {
  const qel_settings::Settings& settings = live();
  if (settings.graphics.renderer != Renderer::Ostravel || settings.graphics.interpolation ||
      needs_present_)
    return true;
  return *panel_visible_ || !game_display_;
}

}  // namespace qel_host::view
