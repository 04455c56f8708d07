// Step 39 of a headset frame: the pane before the seat and the screen record the next frame
// points at, the room items around it, and the subtitle line.

#include <algorithm>
#include <cmath>

#include "loop.h"

namespace qel_headset {

void Loop::pane(Frame& f) {
  if (f.picture.size) last_picture_ = *f.picture.size;
  Pane& pane = f.pane;
  pane.width = f.live.graphics.xr.width_cm / 100.0f * assisted_.scaling.screen;
  pane.height = pane.width * float(last_picture_.second) / float(last_picture_.first);
  const auto placed = assisted_.seat.place({{}, {0, 0, -f.distance}});
  pane.pose = qel_assist::headset::pose_matrix(placed.rotation, placed.position);
  qel_assist::headset::Screen& record = pane.record;
  record.rotation = placed.rotation;
  record.centre = placed.position;
  record.width = pane.width;
  record.height = pane.height;
  record.picture_width = float(last_picture_.first);
  record.picture_height = float(last_picture_.second);
  record.margin = float(f.picture.side);
  record.unit = 1;
  const auto& diorama = f.picture.diorama;
  // With the diorama's table shown, the table's pane is where the game picture is.
  if (diorama) {
    const auto& m = assisted_.seat.room_from_seat;
    record = qel_assist::headset::Screen::pane(diorama->space, {m[12], m[13], m[14]});
  }
  screen_ = record;
  table_before_ = diorama ? std::optional(diorama->space) : std::nullopt;
  // The floating pane gives way to the table's by the diorama's share.
  pane.opacity = diorama ? diorama->share : 1.0f;
  if (auto& picture = f.picture.pane) {
    if (!(pane.opacity > 0))
      picture.reset();
    else
      picture->opacity = pane.opacity;
  }
  room_items(f);
  // The subtitle line, while the setting shows it.
  subtitles_.update(
      f.live.movie_subtitles ? std::optional(run_.game.subtitle()) : std::nullopt,
      [&](const qel_core::runtime::Subtitle& l) { return run_.game.subtitle_picture(l); });
  pane.subtitle = subtitles_.picture();
}

// The room items: textured marks, the side keys and the pad keys, in the bridge's order; the
// side keys' count, widths and distances from the pane's centre for the frame line.
void Loop::room_items(Frame& f) {
  Pane& pane = f.pane;
  qel_gfx::Device device = run_.gpu.device;
  qel_gfx::Queue queue = run_.gpu.queue;
  const auto items = assisted_.placed(f.live, f.in, pane.record, run_.game,
                                      game_view_.drawn_camera(), game_view_.viewpoint());
  std::size_t count = 0;
  float narrow = 0, wide = 0, near = 0, far = 0;
  const qel_assist::Vec3 across = pane.record.rotation.rotate({1, 0, 0});
  for (const auto& item : items) {
    pane.marks.push_back(
        {assisted_.texture(device, queue, item.look, qel_render::glass::Style::Clear), item.pose,
         item.size});
    if (item.look.kind != qel_render::glass::Widget::Bar) continue;
    const qel_assist::Vec3 centre{item.pose[12], item.pose[13], item.pose[14]};
    const float off = std::abs(qel_assist::dot(centre - pane.record.centre, across));
    narrow = count ? std::min(narrow, item.size[0]) : item.size[0];
    wide = count ? std::max(wide, item.size[0]) : item.size[0];
    near = count ? std::min(near, off) : off;
    far = count ? std::max(far, off) : off;
    ++count;
  }
  if (count)
    pane.keys = format("%zu:%.4f-%.4f:%.4f-%.4f", count, double(narrow), double(wide), double(near),
                       double(far));
}

}  // namespace qel_headset
