// Steps 32 to 37 of a headset frame: the room shown behind the eyes, the diorama's table, and
// the picture presented: the diorama, the enhanced picture for the pane, or the plain console
// picture.

#include "loop.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_headset {

namespace {

using qel_render::enhanced::diorama::DioramaEye;

// A flat picture of the pane: drawn opaque from its encoded colours.
compositor::Quad pane_quad(const qel_gfx::TextureView& texture, compositor::Filter filter) {
  return compositor::Quad{{}, texture, 1, filter, true, true};
}

}  // namespace

void Loop::picture(Frame& f) {
  // The room: shown behind the eyes in diorama mode with passthrough on.
  if (auto shown = run_.session.show_room(f.diorama_mode && f.live.graphics.xr.passthrough);
      !shown) {
    line("xr room: refused (" + shown.error().text() +
         "): passthrough=unavailable for the session");
    run_.panel_bridge.set_passthrough_offered(false);
  } else {
    f.room = shown->has_value();
  }
  game_view_.view().set_room(f.room);
  // The diorama's table, none in the screen view.
  game_view_.view().set_xr_view(f.table);
  const auto present_start = Clock::now();
  qel_gfx::Device device = run_.gpu.device;
  qel_gfx::CommandEncoder encoder = device.create_command_encoder();
  if (!f.ostravel) {
    if (game_view_.first_person()) game_view_.set_first_person(false);
    run_.game.actor_view = 0;
    run_.game.set_listener_view(std::nullopt);
    run_.game.stop_trace();
  } else {
    present_enhanced(f, encoder);
  }
  if (!f.picture.view) present_plain(f);
  qel_gfx::Queue queue = run_.gpu.queue;
  queue.submit(encoder.finish());
  f.picture.us =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - present_start).count();
}

// The enhanced renderer configured for the headset's eyes, its frame taken from the game, and
// presented as the diorama or as the picture for the pane.
void Loop::present_enhanced(Frame& f, qel_gfx::CommandEncoder& encoder) {
  auto config = qel_render::enhanced::view::ViewConfig::resolve(
      f.live.graphics, qel_render::enhanced::view::kHeadsetEye, run_.caps.eye_width / 2,
      run_.caps.eye_height / 2, game_view_.view().max_scale());
  config.options.dialogue_hidden = game_view_.dialogue_hidden();
  if (!game_view_.config() || *game_view_.config() != config) game_view_.configure(config);
  run_.game.actor_view = f.live.graphics.actors_in_view ? game_view_.actor_view() : 0;
  run_.game.set_listener_view(game_view_.listener_axes());
  auto taken = run_.game.take_frame(game_view_.take_restart(), game_view_.reveals());
  game_view_.push(std::move(taken.trace));
  if (!taken.display) return;
  if (f.table && !game_view_.first_person()) {
    present_diorama(f, encoder, taken);
    return;
  }
  std::vector<qel_render::enhanced::view::HeadsetEye> looks;
  if (game_view_.first_person() && eyes_) looks.assign(eyes_->begin(), eyes_->end());
  auto shown =
      game_view_.view().present_headset(encoder, *taken.display, taken.scene, f.now, looks);
  if (!shown) return;
  Presented& p = f.picture;
  p.view = true;
  p.movie = shown->flat.movie;
  p.within = shown->eyes;
  p.size = std::pair{shown->flat.size[0], shown->flat.size[1]};
  if (!p.movie && game_view_.config()) p.side = game_view_.config()->margin;
  p.pane = pane_quad(shown->flat.view, static_cast<compositor::Filter>(f.live.presentation.filter));
}

void Loop::present_diorama(Frame& f, qel_gfx::CommandEncoder& encoder, game::GameFrame& taken) {
  std::array<DioramaEye, 2> looks;
  for (std::size_t k = 0; k < 2; ++k)
    looks[k] = {flat(f.xr.eyes[k].view), flat(f.xr.eyes[k].projection),
                std::uint32_t(run_.session.eyes().width),
                std::uint32_t(run_.session.eyes().height)};
  // Views the runtime could not locate make no eyes: the table's pane alone is drawn.
  const std::span<const DioramaEye> seen =
      f.xr.views_valid ? std::span(looks) : std::span(looks).first(0);
  auto shown = game_view_.view().present_diorama(encoder, *taken.display, taken.scene, f.now, seen,
                                                 assisted_.seat.room_from_seat);
  if (!shown) return;
  Presented& p = f.picture;
  p.view = true;
  if (shown->space) p.diorama = DioramaShown{shown->eyes, shown->pane, *shown->space, shown->share};
  // The flat picture, while the diorama leaves it a share, floats where the screen is.
  if (shown->flat) {
    p.movie = shown->flat->movie;
    p.size = std::pair{shown->flat->size[0], shown->flat->size[1]};
    if (!p.movie && !p.diorama && game_view_.config()) p.side = game_view_.config()->margin;
    p.pane =
        pane_quad(shown->flat->view, static_cast<compositor::Filter>(f.live.presentation.filter));
  } else if (shown->pane) {
    const auto size = shown->pane->texture().size();
    p.size = std::pair{size.width, size.height};
  }
}

// The console's own picture uploaded, sampled sharp under the enhanced renderer.
void Loop::present_plain(Frame& f) {
  game_view_.forget_drawn();
  qel_gfx::Device device = run_.gpu.device;
  qel_gfx::Queue queue = run_.gpu.queue;
  const auto shown = run_.game.display();
  if (!shown || !movie_.set(device, queue, *shown)) return;
  f.picture.size = std::pair{movie_.width, movie_.height};
  f.picture.pane = pane_quad(
      *movie_.view, f.ostravel ? compositor::Filter::Nearest
                               : static_cast<compositor::Filter>(f.live.presentation.filter));
}

bool MovieFrame::set(qel_gfx::Device& device, qel_gfx::Queue& queue,
                     const qel_gpu::Rgba8Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return false;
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

}  // namespace qel_headset
