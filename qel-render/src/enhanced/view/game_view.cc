// The game view the desktop and the headset drive the enhanced renderer through, frame by frame,
// and its answers about the shown picture.
#include "qel_render/enhanced/view/game_view.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/effects/lighting.h"
#include "qel_render/enhanced/frame/frame_queries.h"

namespace qel_render::enhanced::view {

namespace {

using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

// One full turn in radians. look_around wraps the yaw by it, so the angle stays small however long
// the player keeps turning.
constexpr float kTwoPi = 6.2831855f;

// True for an upload that covers the full 1024 x 512 of VRAM from its corner. After such a write
// nothing drawn earlier can still be seen, which is why push may drop the operations that wait
// before it.
bool whole_copy(const TraceOp& op) {
  const auto* w = std::get_if<qel_gpu::trace::Write>(&op);
  return w && w->upload && w->rect.x == 0 && w->rect.y == 0 && w->rect.w == 1024 &&
         w->rect.h == 512;
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The nine numbers are stored row by row, so i must be 0, 1 or 2; row 1 is elements 3, 4 and 5.
Vec3 row_of(const std::array<float, 9>& rows, std::size_t i) {
  return {rows[3 * i], rows[3 * i + 1], rows[3 * i + 2]};
}

}  // namespace

// Finds how far the sprite pieces owned by identity reach along up, measured from origin. The
// result is negative when every point lies below the origin, and there is none when no piece has a
// vertex with a view position; base accepts it only when it is above zero.
std::optional<float> sprite_height(std::span<const TraceOp> ops, std::uint32_t identity,
                                   const Vec3& origin, const Vec3& up) {
  std::optional<float> top;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op);
    if (!p || p->class_of != qel_gpu::trace::Class::kSpritePiece || p->owner != identity) continue;
    const std::size_t count = p->shape == 0 ? 3 : p->shape == 3 ? 2 : 4;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& point = p->vertices[i].view;
      if (!point) continue;
      const float h =
          dot({(*point)[0] - origin[0], (*point)[1] - origin[1], (*point)[2] - origin[2]}, up);
      top = top ? std::max(*top, h) : h;
    }
  }
  return top;
}

// Scales each row to unit length, so a row of (4096, 0, 0) becomes (1, 0, 0). The rows are not
// made perpendicular to each other, and one row without length leaves no result at all.
std::optional<Rows3> camera_rows(const std::array<float, 9>& rows) {
  Rows3 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec3 r = row_of(rows, i);
    const float length_squared = dot(r, r);
    // The negated comparison turns away NaN as well as zero, either of which would spoil the
    // division below.
    if (!(length_squared > 0)) return std::nullopt;
    const float length = std::sqrt(length_squared);
    out[i] = {r[0] / length, r[1] / length, r[2] / length};
  }
  return out;
}

// Sums the rows weighted by v's components, so (0, 0, 1) gives row2. This takes a direction given
// along the camera rows into the space in which the eye and the rows of a look are expressed.
Vec3 Base::to_view(const Vec3& v) const {
  Vec3 out{};
  for (std::size_t k = 0; k < 3; ++k) out[k] = v[0] * row0[k] + v[1] * row1[k] + v[2] * row2[k];
  return out;
}

// y is the yaw and x the pitch. The right vector has no share of row1, so the horizon stays level
// at any pitch, and a positive pitch tips forward against row1, which is upwards. The middle axis
// points down: with forward (0, 0, 1) and right (1, 0, 0) the cross product is (0, 1, 0), and
// swapping its operands would turn the picture over.
Rows3 Base::axes(float y, float x) const {
  const Vec3 right = to_view({std::cos(y), 0, -std::sin(y)});
  const Vec3 forward =
      to_view({std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x)});
  return {right, cross(forward, right), forward};
}

// The movie's flag is read from adapter_, since the parameter of nearly the same name has been
// moved from by then. A null diorama is replaced by a NoDiorama, so the other methods call
// diorama_ without a check.
GameView::GameView(qel_gfx::Device device, qel_gfx::Queue queue,
                   std::optional<qel_gfx::Adapter> adapter, std::unique_ptr<Diorama> diorama)
    : device_(device),
      queue_(queue),
      adapter_(std::move(adapter)),
      renderer_(device, queue, 1),
      frame_(device_),
      movie_(adapter_ && adapter_->info().cpu),
      diorama_(diorama ? std::move(diorama) : std::make_unique<NoDiorama>()) {}

void GameView::configure(ViewConfig c) {
  // Written in before the comparison, so that a change of this flag alone makes the configuration
  // differ and reach the renderer.
  c.options.dialogue_hidden = dialogue_hidden_;
  if (config_ && *config_ == c) return;
  renderer_.set_options(c.options, c.scale);
  // Options that leave the renderer unprimed ask for a restart, because area gives no picture
  // until it is primed again.
  if (!renderer_.primed) restart_ = true;
  config_ = std::move(c);
}

// Queues a trace's operations for the next draw_pending. The movie and the welder see them first,
// while the trace is still whole, as its operations are moved away further down.
void GameView::push(qel_gpu::trace::Trace trace) {
  movie_.observe(trace.ops);
  welder_.weld(trace.ops);
  // Only a whole copy supersedes what waits: a 1024-wide strip does not.
  if (!trace.ops.empty() && whole_copy(trace.ops.front())) {
    pending_.clear();
    pending_starts_.clear();
  }
  // The focus depth and the zoom cap are taken even from a trace without operations, hence before
  // the early return.
  if (trace.backdrop_depth) focus_target_ = static_cast<float>(*trace.backdrop_depth);
  // The lowest cap since the last new picture wins: traces with 150 and then 120 leave 120.
  // track_shown takes the value over and clears it.
  if (trace.zoom) zoom_cap_ = zoom_cap_ ? std::min(*zoom_cap_, *trace.zoom) : *trace.zoom;
  if (trace.ops.empty()) return;
  // The start is noted before the operations are appended. As empty traces have already returned,
  // no two starts are equal and each entry stands for at least one operation.
  pending_starts_.push_back(pending_.size());
  if (pending_.empty()) {
    pending_ = std::move(trace.ops);
  } else {
    pending_.insert(pending_.end(), std::make_move_iterator(trace.ops.begin()),
                    std::make_move_iterator(trace.ops.end()));
  }
  // When nothing presents, the queue would grow without end. Past the limit it is dropped and its
  // memory given back, and as the renderer then lacks those operations, a restart is asked for.
  if (pending_.size() > kMostPending) {
    pending_.clear();
    pending_.shrink_to_fit();
    pending_starts_.clear();
    restart_ = true;
  }
}

bool GameView::shows(const qel_gpu::DisplayInfo& d) {
  return d.enabled && !d.depth24 && d.width != 0 && d.height != 0;
}

// The size is cut to VRAM's 1024 x 512 before it is narrowed to 16 bits. A display that is off,
// 24-bit or empty has no area, nor has any display while the renderer is unprimed.
std::optional<VramRect> GameView::area(const qel_gpu::DisplayInfo& d) const {
  if (!shows(d) || !renderer_.primed) return std::nullopt;
  return VramRect{d.x, d.y, static_cast<std::uint16_t>(std::min(d.width, 1024u)),
                  static_cast<std::uint16_t>(std::min(d.height, 512u))};
}

std::optional<Presented> GameView::present(qel_gfx::CommandEncoder& encoder,
                                           const qel_gpu::DisplayInfo& display,
                                           std::string_view scene, double now) {
  if (!config_) return std::nullopt;
  // Comes before any choice of picture, so the waiting operations reach the renderer even when
  // nothing can be shown. It also reads movie_shown_ and eyes_presented_ as the last presentation
  // left them, so both may change only after it.
  draw_pending(encoder, display, scene, config_->movie.has_value(),
               config_->options.fidelity.vertex_snapping);
  if (config_->movie && movie_.shows(display)) return present_movie(encoder, display);
  movie_shown_ = false;
  const std::optional<VramRect> a = area(display);
  if (!a) return std::nullopt;
  const bool moved = track_shown(*a, scene, now);
  eyes_presented_ = false;
  return flat_view(present_frame(encoder, *a, now, moved));
}

// Callers run draw_pending first, which syncs the movie's VRAM under the same condition that leads
// here.
std::optional<Presented> GameView::present_movie(qel_gfx::CommandEncoder& encoder,
                                                 const qel_gpu::DisplayInfo& display) {
  movie_shown_ = true;
  // With no shown frame, viewpoint and drawn_camera give no answer while a movie is up.
  frame_.shown.reset();
  const auto [w, h] = config_ && config_->movie ? *config_->movie : std::pair{1u, 1u};
  const bool four_three = config_ && config_->force_4x3;
  const auto shown = movie_.present(device_, queue_, encoder, display, w, h, !four_three,
                                    renderer_.native_vram_texture);
  if (!shown) return std::nullopt;
  std::optional<Presented> p =
      flat_view({{shown->width, shown->height}, Flat::Source::Movie, shown->fresh});
  if (p) p->movie = true;
  return p;
}

// Pairs a picture's size with the view of the target it was drawn to. The movie flag is left false
// here and set by present_movie, and a source without a view gives nothing.
std::optional<Presented> GameView::flat_view(const Flat& flat) const {
  std::optional<qel_gfx::TextureView> v;
  switch (flat.source) {
    case Flat::Source::Movie:
      v = movie_.output_view();
      break;
    case Flat::Source::Frame:
      v = frame_.view();
      break;
    case Flat::Source::Pane:
      v = frame_.renderer.pane_view();
      break;
  }
  if (!v) return std::nullopt;
  return Presented{flat.size, *v, flat.moved, false};
}

void GameView::draw_pending(qel_gfx::CommandEncoder& encoder, const qel_gpu::DisplayInfo& d,
                            std::string_view scene, bool movie_requested, bool vertex_snapping) {
  std::vector<TraceOp> ops = std::move(pending_);
  std::vector<std::size_t> starts = std::move(pending_starts_);
  // A moved-from vector may hold anything, so both are cleared to start the next queue empty.
  pending_.clear();
  pending_starts_.clear();
  if (shows(d))
    renderer_.set_display({d.x, d.y, static_cast<std::uint16_t>(std::min(d.width, 1024u)),
                           static_cast<std::uint16_t>(std::min(d.height, 512u))});
  // The eyes were on screen when they were drawn: the first one's picture.
  std::optional<qel_gfx::Texture> on_screen;
  // With the eyes up, presented_texture would give the pane, so the first eye's picture is taken
  // instead.
  if (!movie_shown_)
    on_screen = eyes_presented_ ? (eyes_.empty() ? std::nullopt : eyes_.front().texture())
                                : presented_texture();
  if (on_screen && frame_.renderer.area)
    renderer_.set_presented(
        {*on_screen, frame_.renderer.scale, frame_.renderer.margin, *frame_.renderer.area});
  else
    renderer_.presented.reset();
  // Sealing is left off under vertex snapping, whatever the scene asks for.
  renderer_.set_seal(seals_terrain(scene) && !vertex_snapping);
  const effects::Lighting lighting = effects::Lighting::for_scene(scene);
  renderer_.set_sky(lighting.sky_depth);
  renderer_.set_additive_model_depth(lighting.additive_model_depth);
  // The traces that waited are taken in together, but for one that copies a screen, taken in
  // after those before it: its copy finds what they drew in the renderer's history, as it does
  // when every frame is presented.
  if (starts.empty()) renderer_.ingest(encoder, {}, true);
  const std::span<const TraceOp> all(ops);
  const auto end_of = [&](std::size_t k) { return k < starts.size() ? starts[k] : ops.size(); };
  const auto at = [&](std::size_t i) {
    return std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(i));
  };
  // Say the starts are 0, 10 and 25 with 40 operations, and the second trace copies a screen. At k
  // = 1 operations 0 to 9 go in; at k = 2 nothing does; at k = 3, past the last trace, 10 to 39
  // follow. Each trace is examined before its own operations are moved out.
  for (std::size_t first = 0, k = 1; k <= starts.size(); k++) {
    if (k < starts.size() && !copies_a_screen(all.subspan(starts[k], end_of(k + 1) - starts[k])))
      continue;
    renderer_.ingest(encoder, {at(starts[first]), at(end_of(k))}, true);
    first = k;
  }
  if (movie_requested && movie_.shows(d)) renderer_.sync_movie_vram(encoder);

  // frame_scenes_ remembers the scene under which each frame first appeared in the renderer's log.
  // Entries leave with their frames, and a frame already listed keeps its scene even if the scene
  // has changed since.
  const auto keys = renderer_.log_identities();
  std::erase_if(frame_scenes_, [&](const auto& entry) {
    return std::ranges::find(keys, entry.first) == keys.end();
  });
  for (const FrameIdentity& key : keys) {
    if (std::ranges::none_of(frame_scenes_, [&](const auto& e) { return e.first == key; }))
      frame_scenes_.emplace_back(key, std::string(scene));
  }
}

// Picks the frame to show and brings the state tied to it up to date: scene, focus, first person,
// zoom cap and side margin. It must run before show_screen and eye_looks, which read these.
bool GameView::track_shown(const VramRect& a, std::string_view scene, double now) {
  frame::FrameRenderer& r = frame_.renderer;
  const bool moved = r.track(renderer_, a, now);
  std::string_view shown_scene = scene;
  // The tracked frame may be older than the newest one, so its own recorded scene is used in place
  // of the caller's.
  if (r.tracked) {
    const auto entry =
        std::ranges::find_if(frame_scenes_, [&](const auto& e) { return e.first == *r.tracked; });
    if (entry != frame_scenes_.end()) shown_scene = entry->second;
  }
  if (shown_scene != scene_) {
    scene_ = std::string(shown_scene);
    // A depth from one scene means nothing in the next, so the focus starts over and does not ease
    // across the cut.
    focus_target_.reset();
    focus_.reset();
  }
  if (first_person_) {
    FirstPerson& fp = *first_person_;
    // First person ends outside the field scenes, and also on moving from the field scene it was
    // tied to into another.
    if (!scene_.starts_with("field") || (fp.scene && *fp.scene != scene_)) {
      first_person_.reset();
    } else if (!fp.scene && r.camera && r.camera->around != 0) {
      // Until a frame really draws the scene, first person is not tied to it. One new frame that
      // fails to is forgiven, and the second ends first person; a repeated frame does not count.
      if (draws_scene(r.ops)) {
        fp.scene = scene_;
      } else if (moved && ++fp.misses > 1) {
        first_person_.reset();
      }
    }
  }
  if (moved) {
    update_focus(a);
    // The cap is the lower of this picture's and the last one's, so it outlives its trace by one
    // picture: caps of 150, none, none show as 150, 150, none.
    if (zoom_cap_ && previous_cap_)
      shown_cap_ = std::min(*zoom_cap_, *previous_cap_);
    else
      shown_cap_ = zoom_cap_ ? zoom_cap_ : previous_cap_;
    previous_cap_ = zoom_cap_;
    zoom_cap_.reset();
  }
  side_ = config_ ? display_side(config_->widescreen, a.w, a.h) : 0;
  return moved;
}

// Prefers the depth the trace gave over the one measured at the picture's centre, and keeps the
// old focus when neither is there.
void GameView::update_focus(const VramRect& a) {
  std::optional<float> target;
  if (focus_target_ && *focus_target_ > 0)
    target = focus_target_;
  else
    target = frame::central_depth(frame_.renderer.ops, {a.x, a.y, a.w, a.h});
  if (!target) return;
  // Small changes are eased and large ones taken at once. From a focus of 1000, a target of 1400
  // is 0.4 away and moves it to 1040, while 1600 is 0.6 away and becomes the focus directly.
  if (focus_ && std::abs(*target / *focus_ - 1) < 0.5f)
    focus_ = *focus_ + (*target - *focus_) * 0.1f;
  else
    focus_ = target;
}

void GameView::show_screen(qel_gfx::CommandEncoder& encoder, const VramRect& a, double now,
                           bool moved, std::optional<frame::Look> look,
                           frame::Interface interface) {
  if (!config_) return;
  const bool only = interface == frame::Interface::Only;
  // Called even when no pull-back will follow, so the easing keeps its state from picture to
  // picture.
  const float zoom = shown_zoom(scene_zoom(scene_, config_->zoom), now, moved);
  // Must be worked out before look is moved into the framing. A zoom of 1.5 with the focus at 2000
  // pulls back by 1000, which makes things at the focus depth appear at 1 / 1.5 of their size.
  const float pull = zoom > 1 && !only && !look && focus_ ? (zoom - 1) * *focus_ : 0;
  frame::Framing framing;
  if (config_->interpolation && !only) framing.now = now;
  framing.look = std::move(look);
  framing.margin = side_;
  framing.pull_back = pull;
  framing.effects = config_->effects.any();
  framing.hold = false;
  framing.interface = interface;
  const qel_gfx::Adapter* adapter = adapter_ ? &*adapter_ : nullptr;
  frame_.show(device_, queue_, adapter, encoder, renderer_, a, *config_, framing, scene_, moved);
}

// Limits the zoom to the cap, given in percent, then lets a fall take effect at once and eases a
// rise, so a capped scene is never shown wider than allowed.
float GameView::shown_zoom(float z, double t, bool moved) {
  if (shown_cap_ && percent(z) > *shown_cap_) z = static_cast<float>(*shown_cap_) / 100;
  if (!zoom_ease_ || zoom_ease_->value >= z) {
    zoom_ease_ = ZoomEase{t, z, false};
    return z;
  }
  const bool animated = moved || (config_ && config_->interpolation && frame_.renderer.moving(t));
  if (animated) {
    const ZoomEase& e = *zoom_ease_;
    // Covers 63% of the remaining way in each 0.035 of t: from 1.0 towards 1.5 it stands near
    // 1.316 after the first. Restarting from the reached value at every call follows the same
    // curve, however the calls are spaced.
    float v = e.value +
              (z - e.value) * static_cast<float>(1 - std::exp(-std::max(t - e.start, 0.0) / 0.035));
    if (z - v < 0.01f) v = z;
    zoom_ease_ = ZoomEase{t, v, z > v};
    return v;
  }
  // On a still picture a rise in progress is held where it is. If none had begun, the new zoom
  // applies at once.
  if (zoom_ease_->rising) return zoom_ease_->value;
  zoom_ease_ = ZoomEase{t, z, false};
  return z;
}

void GameView::away() {
  movie_shown_ = false;
  eyes_presented_ = false;
  frame_.forget();
  diorama_->away();
}

// While the eyes are up this is the pane with the interface; the eyes' own pictures come from
// eye_texture.
std::optional<qel_gfx::Texture> GameView::presented_texture() const {
  if (movie_shown_) return movie_.output();
  if (eyes_presented_) return frame_.renderer.pane_texture();
  return frame_.texture();
}

bool GameView::diorama_scene() const {
  const std::string_view kind = scene_kind(scene_);
  return xr_view_ && (kind == "worldmap" || kind == "battle" || kind == "field");
}

// Carries a pointer into config_, so it is meant to be used at once, as reveals and actor_view do.
Showing GameView::showing() const {
  return {config_ ? &*config_ : nullptr, side_,           scene_,  focus_,
          first_person_.has_value(),     diorama_scene(), viewed_, frame_.renderer.camera_turn()};
}

std::optional<Reveals> GameView::reveals() const { return view::reveals(showing()); }
std::uint16_t GameView::turn_margin() const {
  return view::turn_margin(frame_.renderer.camera_turn());
}
std::uint32_t GameView::actor_view() const { return view::actor_view(showing()); }

// Switching on again while already on starts afresh, dropping the angles, the stored eye, the
// height and the scene.
void GameView::set_first_person(bool on) {
  if (on)
    first_person_.emplace();
  else
    first_person_.reset();
}

std::optional<std::pair<float, float>> GameView::look_angles() const {
  if (!first_person_) return std::nullopt;
  return std::pair{first_person_->yaw, first_person_->pitch};
}

void GameView::look_around(float dyaw, float dpitch) {
  if (!first_person_) return;
  // fmod keeps the sign, so the yaw stays between minus and plus one full turn; it does not become
  // positive.
  first_person_->yaw = std::fmod(first_person_->yaw + dyaw, kTwoPi);
  first_person_->pitch = std::clamp(first_person_->pitch + dpitch, -FirstPerson::kPitchLimit,
                                    FirstPerson::kPitchLimit);
}

// Before the first configure the flag just waits; afterwards the current configuration is applied
// again to carry it to the renderer.
void GameView::set_dialogue_hidden(bool hidden) {
  dialogue_hidden_ = hidden;
  if (config_) configure(*config_);
}

// Works out where the character's eyes are and which way first person faces. With use_stored, a
// frame that has no eye falls back on the last one seen; without it, such a frame gives nothing.
std::optional<Base> GameView::base(bool use_stored) {
  if (!first_person_) return std::nullopt;
  FirstPerson& fp = *first_person_;
  const frame::FrameRenderer& r = frame_.renderer;
  if (r.eye)
    fp.eye = r.eye;
  else if (!use_stored || !fp.eye)
    return std::nullopt;
  const qel_gpu::trace::ViewPoint& eye = *fp.eye;
  const std::optional<Rows3> rows = camera_rows(eye.rotation);
  if (!rows) return std::nullopt;
  const auto& [row0, row1, row2] = *rows;
  // The yaw at which the level forward leans furthest along the third view axis, 0 for unturned
  // rows. It is fixed once, so the player's own yaw keeps counting from the same zero.
  if (!fp.yaw_zero) fp.yaw_zero = std::atan2(row0[2], row2[2]);
  const Vec3 up{-row1[0], -row1[1], -row1[2]};
  if (!fp.height) {
    // Measured once, so the eyes do not bob with the sprite's animation. Without a usable sprite
    // the height is 74 times the first row's scale: a row length of 4096 gives 74, and nine tenths
    // of that, 66.6, is the eye height.
    const std::optional<float> h = sprite_height(r.ops, eye.key, eye.position, up);
    const Vec3 first = row_of(eye.rotation, 0);
    fp.height = (h && *h > 0 ? *h : std::sqrt(dot(first, first)) / 4096 * 74) * 0.9f;
  }
  const float height = *fp.height;
  Base b;
  // row1 points down, so subtracting it raises the eye above the character's position.
  for (std::size_t k = 0; k < 3; ++k) b.eye[k] = eye.position[k] - height * row1[k];
  b.row0 = row0;
  b.row1 = row1;
  b.row2 = row2;
  b.up = up;
  b.height = height;
  b.yaw = *fp.yaw_zero + fp.yaw;
  b.pitch = fp.pitch;
  b.subject = eye.key;
  return b;
}

std::optional<frame::Look> GameView::look() {
  // The stored eye is not used here: a frame without one is shown through the game's own camera.
  const std::optional<Base> b = base(false);
  if (!b) return std::nullopt;
  frame::Look l;
  l.eye = b->eye;
  l.rows = b->axes(b->yaw, b->pitch);
  l.up = b->up;
  l.focal = {FirstPerson::kFocal, FirstPerson::kFocal};
  l.shift = {0, 0};
  // One thirty-second of the eye height, but at least 1: a height of 66.6 gives about 2.08.
  l.near = std::max(b->height * 0.03125f, 1.0f);
  l.subject = b->subject;
  return l;
}

std::optional<Viewpoint> GameView::viewpoint() const {
  const std::optional<Shown>& shown = frame_.shown;
  if (!shown || shown->framing.interface == frame::Interface::Only) return std::nullopt;
  const frame::Framing& f = shown->framing;
  // With neither a look nor a pull-back the picture is drawn from the game's own camera, and there
  // is no other viewpoint to report.
  if (!f.look && !(f.pull_back > 0)) return std::nullopt;
  const auto projected = frame::projection(frame_.renderer.ops);
  if (!projected) return std::nullopt;
  // Made relative to the shown area's corner, which is also what a look's shift is measured from.
  const std::array<float, 2> c{projected->first[0] - static_cast<float>(shown->area.x),
                               projected->first[1] - static_cast<float>(shown->area.y)};
  Viewpoint v;
  if (f.look) {
    const frame::Look& l = *f.look;
    v.centre = {l.shift[0] + c[0], l.shift[1] + c[1]};
    v.rows = l.rows;
    // Chosen so that the eye itself lands on the origin once the rows are applied.
    for (std::size_t i = 0; i < 3; ++i) v.translation[i] = -dot(l.rows[i], l.eye);
    v.focal = l.focal[0];
    v.near = l.near;
  } else {
    v.centre = c;
    v.rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // A pull-back keeps the camera's direction and adds the same distance to every depth.
    v.translation = {0, 0, f.pull_back};
    v.focal = projected->second;
    v.near = projected->second / 2;
  }
  return v;
}

std::optional<DrawnCamera> GameView::drawn_camera() const {
  const std::optional<Shown>& shown = frame_.shown;
  if (!shown || shown->framing.interface == frame::Interface::Only) return std::nullopt;
  // The time counts only if the shown picture was interpolated; the 0 is a filler for when it was
  // not.
  const auto camera =
      frame_.renderer.drawn_camera(shown->framing.now.has_value(), shown->framing.now.value_or(0));
  if (!camera) return std::nullopt;
  return DrawnCamera{camera->first, camera->second};
}

std::optional<ListenerAxes> GameView::listener_axes() {
  if (!first_person_ && diorama_scene()) return diorama_->listener_axes();
  // Refreshes the stored eye as well, so the rows read below belong to the same eye as b.
  const std::optional<Base> b = base(eyes_presented_);
  if (!b || !first_person_ || !first_person_->eye) return std::nullopt;
  const std::optional<Rows3> rows = camera_rows(first_person_->eye->rotation);
  if (!rows) return std::nullopt;
  // In the headset the pitch is left out, as in eye_looks, because the head supplies its own.
  return ListenerAxes{b->axes(b->yaw, eyes_presented_ ? 0 : b->pitch), *rows};
}

}  // namespace qel_render::enhanced::view
