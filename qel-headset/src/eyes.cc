// Step 40 of a headset frame: both eyes composed from the pane, each eye's own picture, the
// diorama, the subtitle, the room items and the overlay, and the frame's captures written.

#include <cinttypes>

#include "loop.h"
#include "qel_assist/draw.h"
#include "qel_host/readback.h"

namespace qel_headset {

namespace {

namespace readback = qel_host::readback;

// A 4 by 4 matrix as 16 numbers with 6 decimals, column by column.
std::string matrix_text(const std::array<float, 16>& m) {
  // Sixteen values joined by commas, with none before the first. In this order the translation
  // stands at places 12 to 14.
  std::string out;
  for (std::size_t k = 0; k < 16; ++k) out += format(k ? ",%.6f" : "%.6f", double(m[k]));
  return out;
}

// Applied right to left: the view brings a room point into the eye's space, then the projection
// takes it to clip space.
compositor::Matrix eye_clip(const qel_xr::EyeView& eye) {
  return compositor::multiply(flat(eye.projection), flat(eye.view));
}

// An opaque picture standing in the room, seen through an eye.
compositor::Quad world_quad(const qel_gfx::TextureView& texture, const compositor::Matrix& clip,
                            const compositor::Matrix& pose, float width, float height,
                            compositor::Filter filter, float opacity) {
  auto quad = compositor::Quad::world(texture, clip, pose, width, height);
  quad.filter = filter;
  quad.opacity = opacity;
  // Picture quads set both flags; the subtitle, the marks and the overlay set decode alone.
  quad.decode = quad.opaque = true;
  return quad;
}

// The readbacks a capture records within the eyes' drawing.
struct Copies {
  // Stays empty until record has run, which is how eyes tells whether there is anything to save.
  std::optional<readback::Readback> eyes;
  std::vector<readback::Readback> pictures;
};

// The eye image, then each eye's own picture, else the diorama's eyes and its pane.
Copies record(qel_gfx::Device& device, qel_gfx::CommandEncoder& e, const qel_gfx::Texture& image,
              const Presented& p) {
  Copies copies;
  copies.eyes = readback::Readback::record(device, e, image);
  for (const auto& picture : p.within)
    copies.pictures.push_back(readback::Readback::record(device, e, picture.texture()));
  // First-person pictures win over the diorama. The order of copies here must match the order of
  // names in save, which pairs them by index alone.
  if (!p.within.empty() || !p.diorama) return copies;
  if (p.diorama->eyes.size() >= 2)
    for (std::size_t k = 0; k < 2; ++k)
      copies.pictures.push_back(
          readback::Readback::record(device, e, p.diorama->eyes[k].texture()));
  if (p.diorama->pane)
    copies.pictures.push_back(readback::Readback::record(device, e, p.diorama->pane->texture()));
  return copies;
}

// The recorded pictures written under their names, then the capture's lines.
std::expected<void, std::string> save(qel_gfx::Device& device, Copies& copies,
                                      const std::filesystem::path& dir, const Frame& f,
                                      std::uint64_t frame) {
  // With an error code given, a folder that cannot be made is reported in it instead of thrown as
  // a filesystem error.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const std::array<std::filesystem::path, 2> paths{dir / "left.png", dir / "right.png"};
  // One readback fills both files, left and right. The caller must have checked that it exists.
  if (auto written = copies.eyes->save(device, paths); !written) return fail(written.error());
  const Presented& p = f.picture;
  std::vector<std::filesystem::path> names;
  if (!p.within.empty()) {
    names = {"left-picture.png", "right-picture.png"};
  } else if (p.diorama) {
    // Uses the same tests as record, so names and copies line up: with two eyes and a pane the
    // pane is third, with a pane alone it is first.
    if (p.diorama->eyes.size() >= 2) names = {"left-diorama.png", "right-diorama.png"};
    if (p.diorama->pane) names.push_back("pane.png");
  }
  for (std::size_t k = 0; k < copies.pictures.size() && k < names.size(); ++k) {
    const std::array<std::filesystem::path, 1> path{dir / names[k]};
    if (auto written = copies.pictures[k].save(device, path); !written)
      return fail(written.error());
  }
  if (p.diorama && p.diorama->pane) {
    const auto& space = p.diorama->space;
    std::array<std::string, 2> clip;
    // The same matrices the quads are drawn with, so this line tells where the pane landed in each
    // saved picture.
    for (std::size_t k = 0; k < 2; ++k) clip[k] = matrix_text(eye_clip(f.xr.eyes[k]));
    line(format("capture pane n=%" PRIu64 " pose=%s size=%.4f,%.4f left=%s right=%s", frame,
                matrix_text(space.pane).c_str(), double(space.pane_width),
                double(space.pane_height), clip[0].c_str(), clip[1].c_str()));
  }
  // Printed last, after every save has succeeded; a failed one returns earlier, so this line marks
  // a finished capture.
  line("capture dir=" + dir.string());
  return {};
}

}  // namespace

// Draws both eyes in one pass and, when a folder is given for this frame, records copies in that
// pass and writes them afterwards.
std::expected<void, std::string> Loop::eyes(Frame& f) {
  // Set before the early return, so the frame's line reports 0 marks when nothing is rendered.
  f.marks = static_cast<std::uint32_t>(f.xr.should_render ? f.pane.marks.size() : 0);
  if (!f.xr.should_render) return {};
  // Stays empty when the head is not tracked; otherwise it is the head's turn as seen from the
  // seat.
  std::optional<qel_assist::Quat> facing;
  if (f.head) {
    const auto& o = f.head->orientation;
    facing = assisted_.seat.relative({o[0], o[1], o[2], o[3]});
  }
  const auto hud = run_.overlay.showing() ? run_.overlay.texture() : std::nullopt;
  const auto capture = capture_folder(run_.play, frame_, run_.game.session().runtime().frames,
                                      facing, auto_captured_);
  qel_gfx::Device device = run_.gpu.device;
  Copies copies;
  auto rendered = run_.session.render_eyes(
      [&](qel_gfx::CommandEncoder& e, const qel_gfx::TextureView& left,
          const qel_gfx::TextureView& right, const qel_gfx::Texture& image) {
        const std::vector<compositor::QuadTarget> targets{eye_target(f, 0, left, hud),
                                                          eye_target(f, 1, right, hud)};
        // Drawing is recorded before the copies in the same encoder, so a capture holds this
        // frame's finished eyes.
        compositor_.draw_targets(e, targets);
        if (capture) copies = record(device, e, image, f.picture);
      });
  if (!rendered) return fail(rendered.error());
  // No copies means no capture was recorded this frame, which is a success. Files are written only
  // once render_eyes has returned, because inside the callback the copies are merely recorded
  // commands.
  if (!copies.eyes) return {};
  return save(device, copies, *capture, f, frame_);
}

// One eye: its own picture in first person, the pane, the diorama's eye and its table's pane,
// the subtitle, the room items and the overlay, in that order.
compositor::QuadTarget Loop::eye_target(const Frame& f, std::size_t k,
                                        const qel_gfx::TextureView& target,
                                        const std::optional<view::Layer>& hud) const {
  const Presented& p = f.picture;
  const Pane& pane = f.pane;
  const auto& pane_picture = p.pane;
  // The background behind all quads: solid black under a first-person picture, fully transparent
  // when the room is to show, else a very dark solid colour.
  const auto clear = !p.within.empty() ? qel_gfx::Color{0, 0, 0, 1}
                     : f.room          ? qel_gfx::Color{0, 0, 0, 0}
                                       : qel_gfx::Color{0.012, 0.014, 0.02, 1};
  compositor::QuadTarget out{clear, target, {}};
  const compositor::Matrix vp = eye_clip(f.xr.eyes[k]);
  // A window of the whole 1 by 1 area, so the picture fills the eye image whatever the head does,
  // unlike the quads that stand in the room.
  const auto whole = compositor::window_transform(0, 0, 1, 1, 1, 1);
  if (k < p.within.size())
    out.quads.push_back({whole, p.within[k], 1,
                         pane_picture ? pane_picture->filter : compositor::Filter::Linear, true,
                         true});
  if (pane_picture)
    out.quads.push_back(world_quad(pane_picture->texture, vp, pane.pose, pane.width, pane.height,
                                   pane_picture->filter, pane_picture->opacity));
  const auto& diorama = p.diorama;
  // The eye's picture is the eye image's own size: sampled texel for pixel.
  if (diorama && k < diorama->eyes.size())
    out.quads.push_back({whole, diorama->eyes[k], 1, compositor::Filter::Nearest, true, false});
  // The table's pane takes the share the screen pane gives up: at a pane opacity of 0.25 it is
  // drawn at 0.75, and at 1 it is left out. The cast needs the setting's filter values to be
  // numbered like the compositor's.
  if (diorama && diorama->pane && pane.opacity < 1)
    out.quads.push_back(world_quad(*diorama->pane, vp, diorama->space.pane,
                                   diorama->space.pane_width, diorama->space.pane_height,
                                   static_cast<compositor::Filter>(f.live.presentation.filter),
                                   1 - pane.opacity));
  // Needs the pane's picture too, because the subtitle takes its opacity from it and so fades
  // along with it.
  if (pane.subtitle && pane_picture) {
    const auto on = qel_render::subtitles::on_quad(
        pane.pose, pane.width, pane.height, float(last_picture_.first), float(last_picture_.second),
        float(p.side), pane.subtitle->width, pane.subtitle->height);
    auto quad = compositor::Quad::world(pane.subtitle->view, vp, on.pose, on.width, on.height);
    quad.filter = compositor::Filter::Nearest;
    quad.opacity = pane_picture->opacity;
    quad.decode = true;
    out.quads.push_back(quad);
  }
  // The marks carry their own pose and size, so they are drawn whether or not there is a pane
  // picture.
  for (const auto& mark : pane.marks) {
    auto quad = compositor::Quad::world(mark.texture, vp, mark.pose, mark.size[0], mark.size[1]);
    quad.decode = true;
    out.quads.push_back(quad);
  }
  if (hud) {
    // With a diorama the overlay is placed by the table's space, otherwise by the screen pane.
    // Pushed last, it comes after everything else in the list.
    const auto item =
        diorama ? qel_assist::draw::pane_hud(diorama->space, hud->width, hud->height, kHudScale)
                : qel_assist::draw::hud(pane.pose, pane.width, pane.height, hud->width, hud->height,
                                        kHudScale);
    auto quad = compositor::Quad::world(hud->view, vp, item.pose, item.size[0], item.size[1]);
    quad.filter = compositor::Filter::Nearest;
    quad.decode = true;
    out.quads.push_back(quad);
  }
  return out;
}

}  // namespace qel_headset
