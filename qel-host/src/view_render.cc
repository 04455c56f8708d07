// The view's picture: the game's newest frame for the chosen renderer, the plain console
// picture, and the composed window of one render pass: picture, subtitles, widgets, overlay
// and panel, back to front.

#include <algorithm>
#include <cmath>
#include <utility>

#include "qel_host/view.h"
#include "qel_render/enhanced/view/still_frames.h"

namespace qel_host::view {

namespace {

namespace compositor = qel_render::compositor;
using qel_settings::graphics::Renderer;

// This is the float nearest 4/3 and lies just above it, so a width derived from a height and then
// cut to a whole number does not drop by one: 240 times it gives 320, not 319.
constexpr float kFourByThree = 1.3333334f;
// The test scene turns once in 42 s: twenty pictures a second show it turning.
constexpr Instant kScenePicture{50'000'000};

// Turns a rectangle in window pixels, top left corner and size, into the transform the compositor
// draws with. The quad starts at full opacity and with decode off; render changes either on
// quads.back() right after the push.
compositor::Quad quad_at(float left, float top, float width, float height, float window_width,
                         float window_height, const qel_gfx::TextureView& texture,
                         compositor::Filter filter, bool opaque) {
  return {compositor::window_transform(left, top, width, height, window_width, window_height),
          texture,
          1,
          filter,
          false,
          opaque};
}

// Rounds to the nearest pixel, so 719.6 gives 720. Zero and negative sizes are caught first,
// because a rounded -3 cast to an unsigned number would become 4294967293.
std::uint32_t whole(float value) {
  return value <= 0 ? 0 : static_cast<std::uint32_t>(std::lround(value));
}

}  // namespace

// Takes the game's state after its newest frames and leaves it ready for render. The renderer is
// looked up on each call, so a changed setting takes effect with the next frame, and each path
// clears or replaces what the other left behind.
void View::set_game_frame(const qel_render::gpu::Gpu& gpu, game::Game& game) {
  const game::TimeActivity activity = game.time_activity();
  overlay_->set_activity(activity.fast_forward, activity.rewinding);
  std::optional<qel_core::runtime::Subtitle> line =
      live().movie_subtitles ? std::optional(game.subtitle()) : std::nullopt;
  // A line that comes or goes over a still picture is drawn too.
  if (line != subtitle_line_) needs_present_ = true;
  subtitles_->update(line, [&game](const qel_core::runtime::Subtitle& shown) {
    return game.subtitle_picture(shown);
  });
  // Stored last: the comparison above needs the previous line, and the update still reads the new
  // one before it is moved away.
  subtitle_line_ = std::move(line);
  if (live().graphics.renderer == Renderer::Ostravel && game_view_->enhanced())
    set_enhanced_frame(gpu, game);
  else
    set_original_frame(gpu, game);
}

// Undoes what the enhanced path switched on in the game and in the view before taking the console
// picture. shown_frame_ must go, because render prefers it to the console picture and would keep
// presenting the old enhanced frame.
void View::set_original_frame(const qel_render::gpu::Gpu& gpu, game::Game& game) {
  game.stop_trace();
  game.actor_view = 0;
  game.set_listener_view(std::nullopt);
  if (game_view_->first_person()) game_view_->set_first_person(false);
  shown_frame_.reset();
  still_ = {};
  still_reason_.reset();
  // When the game has no picture to give, the last uploaded one stays in place and render goes on
  // showing it.
  if (const auto picture = game.display())
    set_game_image(gpu, picture->width, picture->height, picture->pixels);
}

// Settles the view's configuration first, then takes the frame and hands its trace to the view.
// Ends either with shown_frame_ set, which render presents, or with it cleared and the console
// picture uploaded instead.
void View::set_enhanced_frame(const qel_render::gpu::Gpu& gpu, game::Game& game) {
  const qel_settings::graphics::Graphics& graphics = live().graphics;
  enhanced::ViewConfig config =
      enhanced::ViewConfig::resolve(graphics, enhanced::kWindow, width_, height_, most_scale_);
  // Auto draws at what the window asks as far as the device keeps up; a chosen scale is kept.
  auto_choice_.reset();
  // An internal scale of 0 means auto. Both scales are kept: if the window asks for 6 and
  // auto_scale_ answers 4, the view draws at 4 and the choice holds {4, 6}, which picture_drawn
  // later reports with the time taken.
  if (graphics.internal_scale == 0 && !config.options.fidelity.native_resolution) {
    auto_choice_ = AutoChoice{auto_scale_.scale(config.scale), config.scale};
    config.scale = auto_choice_->scale;
  }
  const qel_gpu::DisplayInfo display = game.display_info().value_or(qel_gpu::DisplayInfo{});
  if (config.movie) {
    // Movies are drawn at the picture's size on the window.
    const Area area = output_area().first;
    const float height = static_cast<float>(display.height);
    const float width =
        graphics.force_4x3 ? height * kFourByThree : static_cast<float>(display.width);
    // Repeats the fit that render will make for the same area and scale mode, so the movie is
    // drawn at the size it will cover. With 4:3 held, a display 240 lines high counts as 320 wide
    // whatever its own width.
    const compositor::Rect screen = compositor::present_rect(
        static_cast<std::uint32_t>(width), display.height, whole(area.width), whole(area.height),
        static_cast<compositor::ScaleMode>(live().presentation.scale),
        graphics.force_4x3 ? std::optional(kFourByThree) : std::nullopt);
    config.movie = std::pair{whole(screen.width), whole(screen.height)};
  }
  config.options.dialogue_hidden = game_view_->dialogue_hidden();
  // Compared only after the auto scale, the movie size and the dialogue flag are filled in, so a
  // change to any of them reconfigures the view. The still-picture record is dropped with it,
  // since it speaks of pictures drawn under the old configuration.
  if (!game_view_->config() || *game_view_->config() != config) {
    game_view_->configure(config);
    still_ = {};
  }
  const bool restart = game_view_->take_restart();
  game.actor_view = graphics.actors_in_view ? game_view_->actor_view() : 0;
  game.set_listener_view(game_view_->listener_axes());
  game::GameFrame frame = game.take_frame(restart, game_view_->reveals());
  // The trace is pushed even for a still picture, only without its drawing. This check has to come
  // before the push and before shown_frame_ is filled, because those move the trace and the scene
  // out of the frame.
  if (!draws_anew(frame, game)) enhanced::drop_drawing(frame.trace);
  game_view_->push(std::move(frame.trace));
  const std::optional<qel_gpu::DisplayInfo>& shown = frame.display;
  const bool movie = shown && game_view_->config() && game_view_->config()->movie &&
                     game_view_->movie_shows(*shown);
  // A frame goes to the enhanced view only if it has a display the view can show, or a movie the
  // configuration provides for. Otherwise the code falls through to the console picture.
  if (shown && (enhanced::GameView::shows(*shown) || movie)) {
    shown_frame_ = ShownFrame{*shown, std::move(frame.scene)};
    return;
  }
  shown_frame_.reset();
  if (const auto picture = game.display())
    set_game_image(gpu, picture->width, picture->height, picture->pixels);
}

// Gives two separate answers from one reason: whether the window needs a new present, noted in
// needs_present_, and whether the enhanced picture must be drawn again, returned. The console
// picture is passed as a function, so it need not be fetched unless still_ asks for it.
bool View::draws_anew(const game::GameFrame& frame, game::Game& game) {
  still_reason_ = still_.take(
      frame.trace, frame.display, frame.scene, [&game] { return game.display(); },
      live().graphics.interpolation);
  if (enhanced::presents(*still_reason_)) needs_present_ = true;
  return enhanced::draws(*still_reason_);
}

// The state a presented picture depends on besides the game's frame. render stores it and
// wants_present compares it; the angles count in first person only, so elsewhere a change of angle
// asks for no present.
View::DrawnView View::drawn_view() const {
  const bool eyes = game_view_->first_person();
  return {game_view_->config(), eyes ? std::optional(game_view_->angles()) : std::nullopt};
}

// Uploads the console picture, reusing the texture while size and encoding stay the same. An empty
// picture is ignored, which also keeps the division below from dividing by zero.
void View::set_game_image(const qel_render::gpu::Gpu& gpu, std::uint32_t width,
                          std::uint32_t height, std::span<const std::uint8_t> pixels) {
  if (width == 0 || height == 0) return;
  // Counts the full rows the pixels hold: 320 by 240 needs 307200 bytes, and one byte less gives
  // 239 rows and is refused. Dividing instead of multiplying width by height keeps large sizes
  // from overflowing 32 bits.
  if (pixels.size() / 4 / width < height) {
    qel_gfx::Device(gpu.device)
        .report(qel_gfx::ErrorFilter::Validation,
                "the game picture holds fewer pixels than its size");
    return;
  }
  // Sampled at the nearest texel, the console's encoded values pass to the window as they are;
  // filtered, they are blended decoded.
  const bool encoded = game_display_filter() == compositor::Filter::Nearest;
  // Starting from a std::size_t makes the whole product that wide. Bytes beyond the picture are
  // cut off, so the comparison and the upload cover the same range.
  const std::span<const std::uint8_t> picture = pixels.first(std::size_t{4} * width * height);
  // The encoding is part of the match because it decides the texture's format, so a change of
  // filter makes a new texture. A new texture is filled without comparing pixels, even if they are
  // the same as before.
  if (game_display_ && game_display_->width == width && game_display_->height == height &&
      game_display_encoded_ == encoded) {
    // The same picture again (a held game, a still screen) is on show already.
    if (std::ranges::equal(picture, game_display_pixels_)) return;
  } else {
    qel_gfx::Device device = gpu.device;
    game_display_texture_ = device.create_texture(
        {"game display",
         {width, height, 1},
         encoded ? qel_gfx::TextureFormat::Rgba8Unorm : qel_gfx::TextureFormat::Rgba8UnormSrgb,
         qel_gfx::usage::kCopyDst | qel_gfx::usage::kTextureBinding});
    game_display_ = Layer{game_display_texture_->create_view(), width, height};
    game_display_encoded_ = encoded;
  }
  needs_present_ = true;
  // This copy is what the next picture is compared with, so it must change together with the
  // texture.
  game_display_pixels_.assign(picture.begin(), picture.end());
  qel_gfx::Queue queue = gpu.queue;
  queue.write_texture(*game_display_texture_, 0, picture, 4 * width, {width, height, 1});
}

// The cast relies on the settings numbering their filters as the compositor does; the two
// enumerations have to change together.
compositor::Filter View::game_display_filter() const {
  const qel_settings::Settings& settings = live();
  // The enhanced setting shows the plain picture sharp.
  return settings.graphics.renderer == Renderer::Ostravel
             ? compositor::Filter::Nearest
             : static_cast<compositor::Filter>(settings.presentation.filter);
}

// Uses the reported area only if it is at least one pixel each way and lies wholly within the
// window. In a window 1280 wide, x 40 with width 1240 just fits; width 1241 gives the whole window
// instead. The flag tells which was used.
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
  // Once a turn: the loop's update_panel may have run it already.
  if (visible && !std::exchange(panel_updated_, false)) {
    if (auto drawn = panel_->render(); !drawn) return std::unexpected(drawn.error());
  }
  const qel_settings::Settings& settings = live();
  panel_->properties().first_person_touch = touch_seen_ && settings.assisted.touch_controls;
  qel_gfx::Device device = gpu.device;
  qel_gfx::CommandEncoder encoder = device.create_command_encoder();
  // Cleared before the pass is recorded, so a request raised after this point counts for the next
  // present.
  needs_present_ = false;
  const Area area = output_area().first;
  std::optional<enhanced::Presented> presented;
  if (shown_frame_)
    presented = game_view_->present(encoder, shown_frame_->display, shown_frame_->scene, seconds);
  else
    game_view_->forget_drawn();
  // Remembers the view state just presented, which lets wants_present notice a turned head or a
  // new configuration while the game's frame stays the same.
  drawn_view_ = shown_frame_ ? std::optional(drawn_view()) : std::nullopt;
  // A movie is drawn at the window's size whatever the scale: its time tells nothing of it.
  auto_presented_ = presented && !presented->movie ? auto_choice_ : std::nullopt;
  movie_shown_ = presented && presented->movie;
  // The margin is the extra picture at each side of the console's screen, in console pixels. A
  // movie has none.
  const std::uint32_t margin =
      movie_shown_ || !game_view_->config() ? 0 : game_view_->config()->margin;

  // The picture's source: the enhanced picture, the console picture, else the test scene.
  if (!presented && !game_display_) {
    scene_->render(encoder, game_image_, seconds);
    next_scene_ = clock_() + kScenePicture;
  }
  // The last choice is the test scene, whose image is 320 by 240 and which was rendered just above
  // in exactly this case.
  const Layer source = presented ? Layer{presented->view, presented->size[0], presented->size[1]}
                       : game_display_ ? *game_display_
                                       : Layer{game_image_view_, 320, 240};

  // A scale factor not yet set, or zero, counts as 1. At factor 2 the overlay stands 16 pixels in
  // from the corner of the area.
  const float s = panel_->properties().scale_factor > 0 ? panel_->properties().scale_factor : 1;
  const float overlay_left = area.x + 8 * s, overlay_top = area.y + 8 * s;
  const bool touch_controls = touch_seen_ && settings.assisted.touch_controls;
  // Packs the toggles the deck draws: bit 0 for auto-advance, bit 8 for first person, bit 16 for
  // running by default. Auto-advance with running gives 1 + 65536 = 65537.
  const std::uint32_t deck_flags = (settings.auto_advance.enabled ? 1u : 0u) |
                                   (game_view_->first_person() ? 1u << 8 : 0u) |
                                   (player_input_.run_by_default ? 1u << 16 : 0u);
  const std::vector<DeckWidget> widgets =
      touch_controls
          ? deck_drawing_->widgets(deck_, deck_flags,
                                   static_cast<float>(settings.assisted.touch_opacity) / 100)
          : std::vector<DeckWidget>{};
  // The overlay learns where the touch widgets stand before its frame is made, so this call must
  // come first.
  overlay_->keep_clear(overlay_left, overlay_top, s, widgets);
  if (auto framed = overlay_->frame(this->seconds(), s, settings.presentation.show_fps); !framed)
    return std::unexpected(framed.error());

  const bool force = settings.graphics.force_4x3;
  // Held at 4:3, an enhanced frame is fitted by the console's display, not by its own scale.
  const bool by_display = force && shown_frame_ && presented;
  const compositor::Rect fitted = compositor::present_rect(
      by_display ? shown_frame_->display.width : source.width,
      by_display ? shown_frame_->display.height : source.height, whole(area.width),
      whole(area.height), static_cast<compositor::ScaleMode>(settings.presentation.scale),
      force ? std::optional(kFourByThree) : std::nullopt);
  const float left = area.x + fitted.x, top = area.y + fitted.y;
  // Records where the picture lies in the window and how many console pixels it spans. The
  // subtitle below is placed by it; over the test scene it is empty and no subtitle is drawn.
  if (presented && shown_frame_)
    picture_ = Picture{left,
                       top,
                       fitted.width,
                       fitted.height,
                       static_cast<float>(shown_frame_->display.width),
                       static_cast<float>(shown_frame_->display.height),
                       static_cast<float>(margin)};
  else if (!presented && game_display_)
    picture_ = Picture{left,
                       top,
                       fitted.width,
                       fitted.height,
                       static_cast<float>(game_display_->width),
                       static_cast<float>(game_display_->height),
                       0};
  else
    picture_.reset();
  const compositor::Filter filter =
      !presented && game_display_ ? game_display_filter()
                                  : static_cast<compositor::Filter>(settings.presentation.filter);

  // The quads are laid out against the target actually drawn to, not against the size from the
  // last resize.
  const float window_width = static_cast<float>(target.texture().size().width);
  const float window_height = static_cast<float>(target.texture().size().height);
  std::vector<compositor::Quad> quads;
  quads.push_back(quad_at(left, top, fitted.width, fitted.height, window_width, window_height,
                          source.view, filter, true));
  // Says whether the texture holds encoded values the compositor must decode. A console picture in
  // an sRGB texture is already decoded when it is sampled.
  quads.back().decode = presented.has_value() || (game_display_ && game_display_encoded_);
  if (const auto subtitle = subtitles_->picture(); subtitle && picture_) {
    const Picture& p = *picture_;
    const float across = p.screen_width + 2 * p.margin;
    const float sw = static_cast<float>(subtitle->width), sh = static_cast<float>(subtitle->height);
    // Maps console pixels to the window. With a 320 by 240 screen, no margin and a picture of 960
    // by 720, a line of 100 by 16 is drawn 300 by 48, 330 from the left and about 608 from the
    // top, its foot at 91% of the height.
    quads.push_back(quad_at(p.x + ((p.screen_width - sw) / 2 + p.margin) / across * p.width,
                            p.y + (0.91071427f * p.screen_height - sh) / p.screen_height * p.height,
                            sw / across * p.width, sh / p.screen_height * p.height, window_width,
                            window_height, subtitle->view, compositor::Filter::Nearest, false));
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
    // Centres the panel on whole pixels, which keeps nearest sampling sharp: 1281 against 800
    // gives 240. A panel wider than the window starts at 0, where the unsigned difference would
    // wrap.
    const auto offset = [](std::uint32_t window, std::uint32_t panel) {
      return window > panel ? static_cast<float>((window - panel) / 2) : 0.0f;
    };
    quads.push_back(quad_at(offset(width_, texture->width), offset(height_, texture->height),
                            static_cast<float>(texture->width), static_cast<float>(texture->height),
                            window_width, window_height, texture->view, compositor::Filter::Nearest,
                            false));
    quads.back().decode = true;
  }
  // wants_present compares this pair with the current state, so opening or closing either layer
  // brings one more present.
  layers_shown_ = {visible, overlay_->showing()};
  const compositor::QuadTarget composed{qel_gfx::Color{0, 0, 0, 1}, target, std::move(quads)};
  compositor_.draw_targets(encoder, std::span(&composed, 1));
  qel_gfx::Queue queue = gpu.queue;
  queue.submit(encoder.finish());
  return {};
}

void View::resize(std::uint32_t width, std::uint32_t height, float scale) {
  width_ = width;
  height_ = height;
  needs_present_ = true;
  const auto [panel_width, panel_height] = panel_size(width, height, scale);
  panel_->resize(panel_width, panel_height, scale);
}

// Draws the panel ahead of render and leaves panel_updated_ set, so that render does not draw it a
// second time. A present is asked for only if the panel changed, and a hidden panel still gets its
// auto scale value.
std::expected<void, std::string> View::update_panel() {
  panel_->properties().auto_scale =
      live().graphics.internal_scale == 0 ? static_cast<int>(auto_scale()) : 0;
  if (!*panel_visible_) return {};
  const auto drawn = panel_->render();
  if (!drawn) return std::unexpected(drawn.error());
  panel_updated_ = true;
  if (*drawn) needs_present_ = true;
  return {};
}

// Tells whether a present now would show something new. The early answers are changes since the
// last render; the later ones are pictures that move by themselves, down to the test scene when
// its next step is due.
bool View::wants_present() const {
  const qel_settings::Settings& settings = live();
  if (needs_present_ || std::pair(*panel_visible_, overlay_->showing()) != layers_shown_)
    return true;
  if (shown_frame_ && drawn_view_ != drawn_view()) return true;
  // The chips tell rates and activity as they go; interpolated pictures move between frames.
  if (overlay_->showing()) return true;
  if (settings.graphics.renderer == Renderer::Ostravel && settings.graphics.interpolation)
    return true;
  return !shown_frame_ && !game_display_ && clock_() >= next_scene_;
}

// How long the loop may wait before the view itself needs a present; none if nothing moves by
// itself. With a 16 ms period and the scene due in 30 ms, an open panel gives 16 and a closed one
// 30; an overdue scene gives 0.
std::optional<Instant> View::time_until_own_present(Instant period) const {
  std::optional<Instant> until;
  if (*panel_visible_) until = period;
  if (!shown_frame_ && !game_display_) {
    const Instant scene = std::max(next_scene_ - clock_(), Instant(0));
    until = until ? std::min(*until, scene) : scene;
  }
  return until;
}

// Taking the choice out makes each presented picture count once. Movies and fixed scales leave it
// empty, so their times do not reach the auto scale.
void View::picture_drawn(Instant took, Instant period) {
  if (const auto choice = std::exchange(auto_presented_, std::nullopt))
    auto_scale_.drawn(choice->scale, choice->wanted, took, period);
}

std::uint32_t View::auto_scale() const {
  const enhanced::ViewConfig config = enhanced::ViewConfig::resolve(
      live().graphics, enhanced::kWindow, width_, height_, most_scale_);
  return config.options.fidelity.native_resolution ? 1 : auto_scale_.scale(config.scale);
}

}  // namespace qel_host::view
