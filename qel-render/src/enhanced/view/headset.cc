// The game view in the headset: the screen view with its stereo first-person eyes, and the
// diorama view easing to and from the flat picture.

#include <algorithm>
#include <cmath>

#include "qel_render/enhanced/frame/view.h"
#include "qel_render/enhanced/view/game_view.h"

namespace qel_render::enhanced::view {

namespace {

using qel_gpu::trace::VramRect;

constexpr float kPi = 3.14159265f;
constexpr float kReach = 16'777'216.0f;  // 2^24: how far either way a viewer is reported

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scaled(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }

// v rotated by the unit quaternion q (x, y, z, w).
Vec3 rotate(const std::array<float, 4>& q, const Vec3& v) {
  const Vec3 u{q[0], q[1], q[2]};
  const float w = q[3];
  // t is twice u x v, and the result is v + w t + u x t, which needs no matrix. For a quarter turn
  // about y, q = (0, 0.707, 0, 0.707), the vector (0, 0, -1) becomes (-1, 0, 0).
  const Vec3 t =
      scaled({u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}, 2);
  const Vec3 ut{u[1] * t[2] - u[2] * t[1], u[2] * t[0] - u[0] * t[2], u[0] * t[1] - u[1] * t[0]};
  return add(add(v, scaled(t, w)), ut);
}

// The general inverse of a column-major 4 x 4 matrix; none when it is singular.
std::optional<Mat4> inverse(const Mat4& m) {
  // Gauss-Jordan in doubles with partial pivoting, on the row-major copy.
  const auto at = [&m](int row, int column) { return double(m[column * 4 + row]); };
  std::array<double, 16> a{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r * 4 + c] = at(r, c);
  std::array<double, 16> inv{};
  std::array<double, 16> work = a;
  for (int i = 0; i < 4; ++i) inv[i * 4 + i] = 1;
  for (int column = 0; column < 4; ++column) {
    // The largest entry left in the column becomes the divisor, which keeps rounding errors small
    // and avoids a zero on the diagonal when another row has a usable value.
    int pivot = column;
    for (int r = column + 1; r < 4; ++r)
      if (std::abs(work[r * 4 + column]) > std::abs(work[pivot * 4 + column])) pivot = r;
    // Written as a negation so that a NaN pivot is refused along with zero.
    if (!(std::abs(work[pivot * 4 + column]) > 0)) return std::nullopt;
    // Every row step is done to both matrices alike; once work has become the identity, inv holds
    // the inverse.
    for (int c = 0; c < 4; ++c) {
      std::swap(work[column * 4 + c], work[pivot * 4 + c]);
      std::swap(inv[column * 4 + c], inv[pivot * 4 + c]);
    }
    // Copied first, because the loop below overwrites this very element; f further down is copied
    // for the same reason.
    const double d = work[column * 4 + column];
    for (int c = 0; c < 4; ++c) work[column * 4 + c] /= d, inv[column * 4 + c] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == column) continue;
      const double f = work[r * 4 + column];
      for (int c = 0; c < 4; ++c) {
        work[r * 4 + c] -= f * work[column * 4 + c];
        inv[r * 4 + c] -= f * inv[column * 4 + c];
      }
    }
  }
  Mat4 out{};
  // Swaps rows and columns back, as the result is column-major like the input.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = float(inv[r * 4 + c]);
  return out;
}

// m applied to (p, 1), w dropped.
Vec3 point_by(const Mat4& m, const Vec3& p) {
  // The translation sits in elements 12 to 14. Dropping w is right for matrices that rotate, scale
  // and move, but not for a projection.
  Vec3 out{};
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

// The clamp keeps the cast within an int32, but lets NaN through, so the caller checks that the
// value is finite first.
std::int32_t reach(float v) {
  return static_cast<std::int32_t>(std::round(std::clamp(v, -kReach, kReach)));
}

}  // namespace

// Turns the whole-number settings into factors, metres and radians: a scale of 50 becomes 0.5, a
// height of 120 cm 1.2 and a tilt of 30 degrees about 0.524. No value means the diorama view is
// off.
std::optional<XrView> xr_view(const qel_settings::graphics::Graphics& g) {
  namespace graphics = qel_settings::graphics;
  if (g.renderer != graphics::Renderer::Ostravel || g.xr.view != graphics::HeadsetView::Diorama)
    return std::nullopt;
  return XrView{float(g.xr.diorama_scale) / 100, float(g.xr.diorama_height_cm) / 100,
                float(g.xr.diorama_distance_cm) / 100, float(g.xr.diorama_tilt_deg) * kPi / 180,
                static_cast<std::uint8_t>(g.xr.diorama_turns)};
}

// Draws the flat picture, from the character's eyes if look gives a view and through the game's
// camera otherwise. track_shown must have run for this frame.
Flat GameView::present_frame(qel_gfx::CommandEncoder& encoder, const VramRect& area, double now,
                             bool moved) {
  show_screen(encoder, area, now, moved, look(), frame::Interface::Shown);
  return {frame_.renderer.size, Flat::Source::Frame, moved};
}

// Places each headset eye in the game's world and fits its field of view to the picture. It gives
// all eyes or none; with none, present_headset shows the flat picture.
std::optional<std::vector<frame::Look>> GameView::eye_looks(std::span<const HeadsetEye> eyes,
                                                            const VramRect& area) {
  // Each eye keeps a target for the view's life: a headset has at most four views.
  if (eyes.empty() || eyes.size() > kMostEyes) return std::nullopt;
  const std::optional<Base> b = base(true);
  if (!b || !first_person_) return std::nullopt;
  const frame::FrameRenderer& r = frame_.renderer;
  // The centre is refreshed while the frame has an eye and kept for those that do not, so it goes
  // with the stored eye that base may hand out. Before any is known, the middle of the area
  // serves.
  if (const auto c = frame::projection_centre(r.ops); c && r.eye)
    first_person_->centre = std::array<float, 2>{(*c)[0] - float(area.x), (*c)[1] - float(area.y)};
  // The margin lies on both sides: an area 320 wide with a side of 53 makes 426.
  const std::array<float, 2> screen{float(area.w) + 2 * float(side_), float(area.h)};
  const std::array<float, 2> centre = first_person_->centre.value_or(
      std::array<float, 2>{float(area.w) * 0.5f, float(area.h) * 0.5f});

  // The pitch is held at 0, since the head does the looking up and down; tilting the level as well
  // would tip the whole room.
  const Rows3 level = b->axes(b->yaw, 0);
  const Vec3& right = level[0];
  const Vec3& forward = level[2];
  // Room axes have y up and -z ahead, so (0, 0, -1) comes out as the level forward.
  const auto to_game = [&](const Vec3& v) {
    return add(add(scaled(right, v[0]), scaled(b->up, v[1])), scaled(forward, -v[2]));
  };
  // 1.6 metres of eye height in the room are the character's eye height.
  const float k = b->height / 1.6f;
  std::vector<Vec3> placed;
  placed.reserve(eyes.size());
  Vec3 pivot{};
  for (const HeadsetEye& e : eyes) {
    placed.push_back(add(b->eye, scaled(to_game(e.position), k)));
    pivot = add(pivot, placed.back());
  }
  // The mean of the eye positions, shared by every look, so all eyes have one common point.
  pivot = scaled(pivot, 1.0f / float(eyes.size()));

  std::vector<frame::Look> looks;
  looks.reserve(eyes.size());
  for (std::size_t i = 0; i < eyes.size(); ++i) {
    const HeadsetEye& e = eyes[i];
    const float w = e.right - e.left, h = e.up - e.down;
    // A field of view with no width or height, or with a NaN in it, would make the focal lengths
    // below useless.
    if (!(w > 0.001f) || !(h > 0.001f)) return std::nullopt;
    const auto& o = e.orientation;
    const float length = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2] + o[3] * o[3]);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    // rotate expects a unit quaternion; any other length would also scale the view's rows.
    const std::array<float, 4> q{o[0] / length, o[1] / length, o[2] / length, o[3] / length};
    frame::Look l;
    l.pivot = pivot;
    l.eye = placed[i];
    // The rows are right, down and forward, the same order as Base::axes, hence the -y and -z
    // here.
    l.rows = {to_game(rotate(q, {1, 0, 0})), to_game(rotate(q, {0, -1, 0})),
              to_game(rotate(q, {0, 0, -1}))};
    l.up = b->up;
    l.focal = {screen[0] / w, screen[1] / h};
    // Puts the left and top bounds of the eye's view on the picture's edges. With left = -1, right
    // = 1, a screen of 426 and a side of 53, the focal length is 213 and the centre plus shift is
    // 160, so the left bound falls at 160 - 213 = -53, the outer edge of the margin.
    l.shift = {-float(side_) - e.left * l.focal[0] - centre[0], e.up * l.focal[1] - centre[1]};
    l.near = std::max(b->height * 0.03125f, 1.0f);
    l.subject = b->subject;
    looks.push_back(l);
  }
  return looks;
}

std::optional<HeadsetPresented> GameView::present_headset(qel_gfx::CommandEncoder& encoder,
                                                          const qel_gpu::DisplayInfo& display,
                                                          std::string_view scene, double now,
                                                          std::span<const HeadsetEye> eyes) {
  if (!config_) return std::nullopt;
  // Has to read the flags of the last presentation before the lines below change them.
  draw_pending(encoder, display, scene, config_->movie.has_value(),
               config_->options.fidelity.vertex_snapping);
  diorama_->undrawn();
  if (config_->movie && movie_.shows(display)) {
    eyes_presented_ = false;
    std::optional<Presented> p = present_movie(encoder, display);
    if (!p) return std::nullopt;
    return HeadsetPresented{{}, *p};
  }
  // A movie that ended no longer gives the presented picture.
  movie_shown_ = false;
  const std::optional<VramRect> a = area(display);
  if (!a) return std::nullopt;
  const bool moved = track_shown(*a, scene, now);
  // Needs the side margin and first-person state that track_shown has just settled.
  const std::vector<frame::Look> looks = eye_looks(eyes, *a).value_or(std::vector<frame::Look>{});
  eyes_presented_ = !looks.empty();
  if (looks.empty()) {
    std::optional<Presented> p = flat_view(present_frame(encoder, *a, now, moved));
    if (!p) return std::nullopt;
    return HeadsetPresented{{}, *p};
  }

  // The interface goes to a pane of its own, and the eyes are drawn with it hidden, so it is not
  // shown twice.
  show_screen(encoder, *a, now, moved, std::nullopt, frame::Interface::Only);
  const frame::FrameRenderer& r = frame_.renderer;
  // A frame that cannot be placed in the eyes' view: they hold their last one.
  const bool stale = !r.eye || !frame::projection_centre(r.ops);
  while (eyes_.size() < looks.size()) eyes_.emplace_back(device_);
  const qel_gfx::Adapter* adapter = adapter_ ? &*adapter_ : nullptr;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    frame::Framing framing;
    // A held picture has no new position in time, so it is not interpolated.
    if (config_->interpolation && !stale) framing.now = now;
    framing.look = looks[i];
    framing.margin = side_;
    framing.pull_back = 0;
    framing.effects = config_->effects.any();
    framing.hold = stale;
    framing.interface = frame::Interface::Hidden;
    eyes_[i].show(device_, queue_, adapter, encoder, renderer_, *a, *config_, framing, scene_,
                  moved);
  }
  std::vector<qel_gfx::TextureView> views;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    std::optional<qel_gfx::TextureView> v = eyes_[i].view();
    // One eye without a view fails the whole presentation; the headset never gets a partial set.
    if (!v) return std::nullopt;
    views.push_back(*v);
  }
  std::optional<qel_gfx::TextureView> pane = r.pane_view();
  if (!pane) return std::nullopt;
  return HeadsetPresented{std::move(views), Presented{r.size, *pane, moved, false}};
}

// Shows the diorama, the flat picture or both while one gives way to the other. share is the flat
// picture's part: 0 is the diorama alone and 1 the flat picture alone.
std::optional<DioramaPresented> GameView::present_diorama(qel_gfx::CommandEncoder& encoder,
                                                          const qel_gpu::DisplayInfo& display,
                                                          std::string_view scene, double now,
                                                          std::span<const DioramaEye> eyes,
                                                          const Mat4& seat) {
  if (!config_) return std::nullopt;
  draw_pending(encoder, display, scene, config_->movie.has_value(),
               config_->options.fidelity.vertex_snapping);
  if (xr_view_) diorama_->ready_pipelines(device_, encoder, renderer_);
  eyes_presented_ = false;
  const bool movie = config_->movie && movie_.shows(display);
  // During a movie there is no area, so no frame is tracked and the fallback is immediate.
  const std::optional<VramRect> a = movie ? std::nullopt : area(display);
  const bool moved = a ? track_shown(*a, scene, now) : false;
  // First person cannot be seen in the diorama, so it too asks for the flat picture at once.
  const std::optional<Fallback> fallback =
      !first_person_ && a ? diorama_->fallback(renderer_, frame_.renderer, scene_, *a)
                          : std::optional<Fallback>(Fallback::Now);
  auto [rebuilt, share] = diorama_->ease(fallback, moved, now);

  std::optional<float> level;
  if (xr_view_ && share < 1) {
    std::optional<DioramaPicture> picture;
    if (rebuilt && a) picture = DioramaPicture{&frame_.renderer, scene_, *a, moved};
    // The diorama gets the rest of the share: with 0.25 flat it is presented at 0.75.
    level = diorama_->present(device_, queue_, encoder, renderer_, picture, now, eyes, seat,
                              *xr_view_, 1 - share, room_);
  }
  const bool drawn = level.has_value();
  // If the diorama gave nothing, the flat picture takes the full share, so that the frame is not
  // left blank halfway through an ease.
  if (!drawn) {
    diorama_->hide();
    share = 1;
    viewed_.reset();
  } else {
    viewed_.reset();
    const std::optional<DioramaSpace> space = diorama_->space();
    if (space && !eyes.empty()) {
      Vec3 mean{};
      bool whole = true;
      for (const DioramaEye& e : eyes) {
        // A view matrix takes the room to the eye, so its inverse carries the origin to the eye's
        // place in the room. A single singular view leaves the viewer's position unknown.
        const std::optional<Mat4> room = inverse(e.view);
        if (!room) {
          whole = false;
          break;
        }
        mean = add(mean, point_by(*room, {0, 0, 0}));
      }
      const std::optional<Mat4> from_room =
          whole ? std::optional<Mat4>(space->world_from_room()) : std::nullopt;
      if (from_room) {
        const Vec3 p = point_by(*from_room, scaled(mean, 1.0f / float(eyes.size())));
        // Tested before reach, which cannot clamp NaN. Height is left out; the position reported
        // is x and z.
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
          viewed_ = std::pair{reach(p[0]), reach(p[2])};
      }
    }
  }

  std::optional<Presented> flat;
  // The flat picture is drawn only while some of it shows. At a share of 0 the frame is forgotten
  // instead, so that an old picture is not taken for the one on screen.
  if (share > 0) {
    if (movie) {
      flat = present_movie(encoder, display);
    } else if (a) {
      movie_shown_ = false;
      flat = flat_view(present_frame(encoder, *a, now, moved));
    }
  } else {
    movie_shown_ = false;
    frame_.forget();
  }
  if (!flat && !drawn) return std::nullopt;

  DioramaPresented out;
  out.space = diorama_->space();
  out.pane = diorama_->pane();
  out.flat = flat;
  if (drawn) out.eyes = diorama_->eyes();
  out.share = share;
  out.level = level.value_or(0);
  out.moved = moved;
  out.effects = config_->effects.any();
  return out;
}

void GameView::set_xr_view(std::optional<XrView> settings) {
  // Switching the view off resets the diorama, whereas new settings for a view that is on leave it
  // as it stands.
  if (!settings && xr_view_) diorama_->reset();
  xr_view_ = settings;
}

// eyes_ keeps its targets after the headset returns to a flat picture, so the flag, not the size
// alone, decides whether a texture may be handed out.
std::optional<qel_gfx::Texture> GameView::eye_texture(std::size_t i) const {
  if (!eyes_presented_ || i >= eyes_.size()) return std::nullopt;
  return eyes_[i].texture();
}

}  // namespace qel_render::enhanced::view
