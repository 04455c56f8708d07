// The diorama: its showability, easing and resets, and its presentation in the order the
// frame needs it: placement, reuse or rebuild, targets, uniforms, the replayed video memory,
// clears, then the build's commands, eye passes before the pane's in each run.

#include "qel_render/enhanced/diorama/diorama.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qel_render/enhanced/diorama/steps.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/frame/frame_queries.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

constexpr float kDip = 0.7f;

// The matrices keep their translation in elements 12 to 14.
Vec3 position_of(const Mat4& m) { return {m[12], m[13], m[14]}; }

// Angle in radians. A vector of zero or NaN length has no direction and counts as no turn, so it
// does not cause a rebuild by itself. The clamp is needed because rounding can take the cosine
// just past 1, where acos gives NaN.
float angle_between(const Vec3& a, const Vec3& b) {
  const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (!(la > 0) || !(lb > 0)) return 0;
  const float c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// Averages the eye positions, each read from the inverse of its view matrix; without eyes there is
// no head to face.
std::optional<Vec3> head_of(std::span<const DioramaEye> eyes) {
  if (eyes.empty()) return std::nullopt;
  Vec3 sum{};
  for (const DioramaEye& e : eyes) {
    const Vec3 p = position_of(inverse(e.view));
    for (int k = 0; k < 3; ++k) sum[k] += p[k];
  }
  for (float& v : sum) v /= float(eyes.size());
  return sum;
}

// The op count is part of the identity, so a frame that has gained ops since the build no longer
// matches it.
FrameIdentity identity_of(const frame::FrameRenderer& frame) {
  return {frame.tracked, frame.ops.size()};
}

// The span points into value itself and is valid only as long as value lives.
template <class T>
std::span<const std::uint8_t> bytes(const T& value) {
  return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

bool sized(const Target& t, std::uint32_t w, std::uint32_t h) {
  return t.width == w && t.height == h;
}

// The pass draws nothing; beginning it performs the clear. It has to run before draw, whose passes
// all load what the targets already hold.
void clear_target(qel_gfx::CommandEncoder& encoder, const Target& t) {
  qel_gfx::RenderPass pass = encoder.begin_render_pass(
      {"diorama clear",
       {{t.colour_view, qel_gfx::Color{0, 0, 0, 0}}, {t.aux_view, qel_gfx::Color{0, 0, 0, 0}}},
       qel_gfx::DepthAttachment{t.depth_view, 1.0f}});
  pass.end();
}

// Empty clear values keep colour, aux and depth, so the runs of one picture, split by uploads,
// still build on and hide one another.
qel_gfx::RenderPass loading_pass(qel_gfx::CommandEncoder& encoder, const Target& t) {
  return encoder.begin_render_pass({"diorama",
                                    {{t.colour_view, std::nullopt}, {t.aux_view, std::nullopt}},
                                    qel_gfx::DepthAttachment{t.depth_view, std::nullopt}});
}

}  // namespace

std::vector<PipelineKey> pipeline_keys() {
  std::vector<PipelineKey> keys;
  for (const Space space : {Space::CulledEye, Space::Eye, Space::Pane})
    for (const PipelineKey& key : keys_drawn_in(space)) keys.push_back(key);
  return keys;
}

// Takes the distance from the first projected, non-flat primitive that shares the scene's screen
// offset, so that geometry projected around another centre does not decide it. The result is at
// least 1; without a match the default applies.
float projection_distance(std::span<const TraceOp> ops) {
  const std::optional<ScreenOffset> offset = scene_offset(ops);
  if (!offset) return kDefaultProjection;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || p->class_of == qel_gpu::trace::Class::kFlat || !p->projection) continue;
    if (*projection_offset(*p) != *offset) continue;
    return std::max(float(p->projection->second), 1.0f);
  }
  return kDefaultProjection;
}

// Identity, area, room and options must match exactly, while yaw, facing and scale may drift a
// little. The drift is measured from the values at the build, not from the previous frame, so slow
// movement adds up until it forces a rebuild. Scale is compared as a ratio, which makes its
// tolerance relative.
bool reusable(const Built& built, const FrameIdentity& identity, const VramRect& area, bool room,
              const RenderOptions& options, const Placed& placed) {
  return built.identity == identity && built.area == area && built.room == room &&
         built.options == options && std::fabs(wrap(built.yaw - placed.yaw)) <= kReuseTurn &&
         angle_between(built.facing, placed.facing) <= kReuseTurn &&
         std::fabs(built.scale / placed.scale - 1) <= kReuseScale;
}

// Flat means this scene cannot be shown as a diorama, Gap that this frame lacks something a scene
// needs. The Flat tests come first, so a frame that meets both conditions is Flat.
Showability Diorama::showability(const TraceRenderer& trace, const frame::FrameRenderer& frame,
                                 std::string_view scene, const VramRect& area) {
  // Only the part before the first colon counts: "battle:3" gives "battle", and a name without a
  // colon is taken whole.
  const std::string_view word = scene.substr(0, scene.find(':'));
  if (word != "worldmap" && word != "battle" && word != "field") return Showability::Flat;

  // A primitive that samples a captured rectangle makes the frame Flat, and so the main capture
  // and the further ones are gathered into one list first.
  std::vector<VramRect> watched;
  if (trace.capture.rect) watched.push_back(*trace.capture.rect);
  for (const Capture& c : trace.captures)
    if (c.rect) watched.push_back(*c.rect);
  for (const TraceOp& op : frame.ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p) continue;
    for (const VramRect& r : watched)
      if (samples(*p, r)) return Showability::Flat;
  }
  if (const FrameLog* log = trace.frame_log(area);
      log && frame::framebuffer_end(frame.ops, log->rect))
    return Showability::Flat;

  const bool scene_frame = frame.camera && (frame.camera->around & 2) != 0 &&
                           WorldFrame::create(*frame.camera) && frame.snapshot;
  if (!scene_frame) return Showability::Gap;
  return first_scene(frame.ops) ? Showability::Scene : Showability::Gap;
}

// Moves weight_ toward 0 while the diorama may show and toward 1, the flat picture, otherwise.
// Returns whether this frame is a scene, together with the weight.
std::pair<bool, float> Diorama::ease_by(Showability s, bool new_frame, double now) {
  // Gaps are counted per new frame, not per call, so presenting one frame several times does not
  // use up the held frames.
  if (new_frame) hold_ = s == Showability::Gap ? hold_ + 1 : 0;
  // The first call after the clock was forgotten moves nothing, a clock that steps back counts as
  // 0, and a long stall counts as one second at most.
  const double dt = last_ease_ ? std::clamp(now - *last_ease_, 0.0, 1.0) : 0.0;
  last_ease_ = now;
  const bool built = targets_ && targets_->built;
  // A short gap keeps the diorama up, but only when there is an earlier build to go on showing.
  const bool falls =
      s == Showability::Scene || (s == Showability::Gap && hold_ <= kHeldFrames && built);
  const float step = float(dt / kEaseSeconds);
  weight_ = falls ? std::max(weight_ - step, 0.0f) : std::min(weight_ + step, 1.0f);
  return {s == Showability::Scene, weight_};
}

// Expresses the showability in the view's terms; ease maps it back, so the two switches must stay
// in step. No fallback stands for a scene.
std::optional<view::Fallback> Diorama::fallback(const TraceRenderer& trace,
                                                const frame::FrameRenderer& frame,
                                                std::string_view scene, const VramRect& area) {
  switch (showability(trace, frame, scene, area)) {
    case Showability::Flat:
      return view::Fallback::Now;
    case Showability::Gap:
      return view::Fallback::AfterMoves;
    case Showability::Scene:
      break;
  }
  return std::nullopt;
}

std::pair<bool, float> Diorama::ease(std::optional<view::Fallback> fallback, bool new_frame,
                                     double now) {
  const Showability s = !fallback                          ? Showability::Scene
                        : *fallback == view::Fallback::Now ? Showability::Flat
                                                           : Showability::Gap;
  return ease_by(s, new_frame, now);
}

// Draws once with each pipeline ahead of its use, a few per call. unwarmed_ is empty as an
// optional before the first call, then lists the keys still to do, and an empty list means the
// work is finished.
void Diorama::ready_pipelines(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                              TraceRenderer& trace) {
  if (!unwarmed_) {
    unwarmed_ = pipeline_keys();
    trace.pipelines.prepare(device, *unwarmed_);
  }
  if (unwarmed_->empty()) return;
  // The warm target binds the replay texture and the capture, so the shared targets must exist
  // before it.
  if (!targets_) targets_.emplace(device);
  if (!warm_) {
    // Zeroed vertices under a zeroed uniform all fall on one point: nothing is drawn.
    const std::uint64_t bytes = 3 * sizeof(Vertex);
    qel_gfx::Buffer vertices = device.create_buffer(
        {"diorama warm vertices", bytes, qel_gfx::usage::kVertex | qel_gfx::usage::kCopyDst});
    warm_.emplace(Target::create(device, trace.pipelines.layout(), targets_->replay.texture,
                                 targets_->capture, 1, 1),
                  std::move(vertices));
  }
  const auto& [target, vertices] = *warm_;
  // The pane's targets and bindings are of the eyes' kind: one target serves both.
  std::optional<qel_gfx::RenderPass> pass;
  std::size_t drawn = 0;
  std::erase_if(*unwarmed_, [&](const PipelineKey& key) {
    // Past the per-call limit, the remaining keys stay in the list for later calls.
    if (drawn == kWarmedAFrame) return false;
    const qel_gfx::RenderPipeline* pipeline = trace.pipelines.ready(key);
    // A pipeline that is not ready keeps its key, and the next call asks again.
    if (!pipeline) return false;
    // The pass is opened at the first ready pipeline, so a call with none records no pass at all.
    if (!pass) pass = loading_pass(encoder, target);
    pass->set_pipeline(*pipeline);
    pass->set_bind_group(0, target.bind_group);
    pass->set_vertex_buffer(0, vertices);
    pass->draw(3, 1, 0);
    drawn++;
    return true;
  });
  if (pass) pass->end();
  if (unwarmed_->empty()) warm_.reset();
}

// Weight 1 is fully flat, so the next scene eases in from the start.
void Diorama::hide() {
  undrawn();
  space_.reset();
  weight_ = 1;
}

// Forgetting the time as well makes the next ease begin with a step of 0 instead of counting the
// absence.
void Diorama::away() {
  hide();
  last_ease_.reset();
}

// Puts all state back to its defaults but carries the targets across, since they can serve again.
// Their build has to go, or present could show the old scene when no new picture comes.
void Diorama::reset() {
  std::optional<Targets> kept = std::move(targets_);
  *this = Diorama{};
  targets_ = std::move(kept);
  if (targets_) targets_->built.reset();
}

std::vector<qel_gfx::TextureView> Diorama::eyes() const {
  return targets_ ? colour_views(targets_->eyes) : std::vector<qel_gfx::TextureView>{};
}

std::optional<qel_gfx::TextureView> Diorama::pane() const {
  if (!targets_ || !targets_->pane) return std::nullopt;
  return targets_->pane->colour_view;
}

// Runs in a fixed order: place, reuse or rebuild, size, draw. Without a new frame it goes on
// showing the last build, to the current eyes and table. Returns the strength to show it at, or
// nothing when there is no build or the frame cannot be placed.
std::optional<float> Diorama::present(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                      qel_gfx::CommandEncoder& encoder, TraceRenderer& trace,
                                      const std::optional<view::DioramaPicture>& picture,
                                      double now, std::span<const DioramaEye> eyes,
                                      const Mat4& anchor, const Table& table, float amount,
                                      bool room) {
  if (!targets_) targets_.emplace(device);
  if (picture && picture->frame) {
    const frame::FrameRenderer& frame = *picture->frame;
    if (!frame.camera || !frame.snapshot) return std::nullopt;
    const float h = projection_distance(frame.ops);
    std::optional<Placed> placed = placement_.update(*frame.camera, picture->scene, now, h, table);
    if (!placed) return std::nullopt;
    // The facing is settled before the reuse test, because that test compares it with the build's.
    placed->face(head_of(eyes), table, anchor);
    const std::optional<Built>& built = targets_->built;
    if (!built ||
        !reusable(*built, identity_of(frame), picture->area, room, trace.options, *placed))
      rebuild(device, queue, trace, *picture, *frame.camera, *placed, room);
  }
  // A failed rebuild clears the build, so it ends here as well.
  if (!targets_->built) return std::nullopt;
  const Built& built = *targets_->built;

  // Comes after any rebuild because the pane takes its size from the build's area. New targets
  // hold no picture yet, so made forces a drawing even when nothing else changed.
  const bool made = size_targets(device, trace, eyes);
  const Mat4 room_from_table = table.room_from_table(anchor);
  // The same build seen by the same eyes from the same table: the pictures already hold it.
  Drawn next{stats_.builds,
             {eyes.begin(), eyes.end()},
             room_from_table,
             trace.scale,
             trace.options.fidelity};
  if (made || drawn_ != next) {
    write_uniforms(encoder, trace, eyes, room_from_table);
    // draw copies uploads into the replay texture as it goes, so drawing the same build again has
    // to begin from its snapshot once more.
    targets_->replay.start(queue, built.snapshot, built.ops);
    for (const Target& t : targets_->eyes) clear_target(encoder, t);
    if (targets_->pane) clear_target(encoder, *targets_->pane);
    draw(device, encoder, trace);
    drawn_ = std::move(next);
    drawings_++;
  }

  // Refreshed on every call, and from the build's own placement rather than this frame's, so that
  // it agrees with the pictures while a slightly moved frame reuses them.
  space_ = DioramaSpace::of(built.camera, multiply(room_from_table, built.placed.table_from_world),
                            room_from_table, table, anchor, float(built.area.w),
                            float(built.area.h), built.placed.table_axes, built.placed.scale);
  return amount * (1 - kDip * placement_.dim(now));
}

// Builds from the frame's ops and stores everything later calls need to draw without that frame.
// On failure the old build is dropped too, and the build count stays as it was.
void Diorama::rebuild(qel_gfx::Device& device, qel_gfx::Queue& queue, const TraceRenderer& trace,
                      const view::DioramaPicture& picture, const qel_gpu::trace::Camera& camera,
                      const Placed& placed, bool room) {
  const frame::FrameRenderer& frame = *picture.frame;
  const Faced faced = Faced::create(frame.ops);
  std::vector<TraceOp> ops = faced.ops(frame.ops);
  const std::optional<DioramaStats> stats =
      targets_->build(device, queue, {ops, camera, placed, picture.area, room, trace.options});
  if (!stats) {
    targets_->built.reset();
    return;
  }
  // Read before stats_ is overwritten: the count must keep rising across builds, since present
  // compares it to tell whether the pictures are out of date.
  const std::uint32_t builds = stats_.builds + 1;
  stats_ = *stats;
  stats_.builds = builds;
  Built b;
  b.identity = identity_of(frame);
  b.camera = camera;
  b.placed = placed;
  b.area = picture.area;
  // The build has used the full list by now; the replay is given only the writes that carry
  // pixels. Trimming any earlier would take the primitives away from the build.
  std::erase_if(ops, [](const TraceOp& op) {
    const auto* w = std::get_if<qel_gpu::trace::Write>(&op);
    return !w || !w->pixels;
  });
  b.ops = std::move(ops);
  b.snapshot = frame.snapshot;
  // Copied, because the storage is filled again by the next build.
  b.commands = targets_->storage.commands;
  b.vertex_count = targets_->storage.vertices.size();
  b.upload_bytes = targets_->storage.uploads.size();
  // Yaw, scale and facing are the reference values that reusable measures later frames against.
  b.yaw = placed.yaw;
  b.scale = placed.scale;
  b.facing = placed.facing;
  b.room = room;
  b.options = trace.options;
  targets_->built = std::move(b);
}

// Remakes the targets whose sizes no longer fit and reports whether it made any. A change in one
// eye's size, or in the number of eyes, remakes the whole set of eyes. There must be a build, as
// its area sets the pane's size.
bool Diorama::size_targets(qel_gfx::Device& device, const TraceRenderer& trace,
                           std::span<const DioramaEye> eyes) {
  Targets& t = *targets_;
  const std::vector<Size> sizes = eye_sizes(eyes);
  bool same = t.eyes.size() == sizes.size();
  for (std::size_t i = 0; same && i < sizes.size(); ++i)
    same = sized(t.eyes[i], sizes[i][0], sizes[i][1]);
  if (!same)
    t.eyes = targets_for(device, trace.pipelines.layout(), t.replay.texture, t.capture, sizes);

  const VramRect& area = t.built->area;
  // The factors are widened before multiplying. An area of 320 by 224 at scale 4 gives a pane of
  // 1280 by 896.
  const std::uint32_t w = std::uint32_t{area.w} * trace.scale,
                      h = std::uint32_t{area.h} * trace.scale;
  const bool pane = !t.pane || !sized(*t.pane, w, h);
  if (pane)
    t.pane = Target::create(device, trace.pipelines.layout(), t.replay.texture, t.capture, w, h);
  return !same || pane;
}

// The uniforms ride in the frame's commands: a queue write would stage each of them in a buffer
// of its own.
void Diorama::write_uniforms(qel_gfx::CommandEncoder& encoder, const TraceRenderer& trace,
                             std::span<const DioramaEye> eyes, const Mat4& room_from_table) {
  const Targets& t = *targets_;
  const Built& built = *t.built;
  const Mat4& table_from_world = built.placed.table_from_world;
  // Inverts the full path from world to room, so the eye positions below end up in world
  // coordinates.
  const Mat4 world_from_room = inverse(multiply(room_from_table, table_from_world));
  for (std::size_t i = 0; i < eyes.size() && i < t.eyes.size(); ++i) {
    const DioramaEye& e = eyes[i];
    PassUniform u;
    u.extent = {1, 1};
    u.scale = 1;
    u.options =
        PASS_PERSPECTIVE | PASS_WORLD | (trace.options.fidelity.color_15bit ? PASS_FIFTEEN_BIT : 0);
    // Read from right to left: table to room, room to eye, eye to clip. Adding table_from_world on
    // the right then gives the path from world to clip.
    const Mat4 table_to_clip = multiply(multiply(e.projection, e.view), room_from_table);
    u.world_to_clip = multiply(table_to_clip, table_from_world);
    u.table_to_clip = table_to_clip;
    u.world_to_table = table_from_world;
    u.volume_min = {kBoundsMin[0], kBoundsMin[1], kBoundsMin[2], 0};
    u.volume_max = {kBoundsMax[0], kBoundsMax[1], kBoundsMax[2], 0};
    const Vec3 eye = transform_point(world_from_room, position_of(inverse(e.view)));
    u.eye = {eye[0], eye[1], eye[2], 1};
    // The facing comes from the build, the same one its ops and commands were made for.
    u.billboard = {built.facing[0], built.facing[1], built.facing[2], 0};
    encoder.write_buffer(t.eyes[i].uniform, 0, bytes(u));
  }
  if (t.pane) {
    PassUniform u;
    // The pane is addressed in the area's own pixels. The scale must be the one size_targets used
    // for the texture, or the picture would not fill it.
    u.origin = {float(built.area.x), float(built.area.y)};
    u.extent = {float(built.area.w), float(built.area.h)};
    u.scale = float(trace.scale);
    u.options = pass_options(trace.options.fidelity) ^ 0x49u;
    encoder.write_buffer(t.pane->uniform, 0, bytes(u));
  }
}

// Plays the commands in order, joining neighbouring draws into runs. A texture copy cannot be
// recorded inside a render pass, so each upload ends a run, and draws after it see the new pixels.
// For draw, draw, upload, draw with two eyes, each eye gets one pass before the copy and one
// after.
void Diorama::draw(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                   TraceRenderer& trace) {
  const Targets& t = *targets_;
  const std::vector<Command>& commands = t.built->commands;
  const qel_gfx::Buffer& vertices = t.vertices.buffer();
  for (std::size_t i = 0; i < commands.size();) {
    if (const auto* u = std::get_if<command::Upload>(&commands[i])) {
      upload(encoder, t.staging.buffer(), t.replay.texture, u->offset, u->rect);
      ++i;
      continue;
    }
    if (!std::holds_alternative<command::Draw>(commands[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    // Noting which kinds of draw a run holds avoids opening passes that would draw nothing.
    bool world = false, flat = false;
    while (end < commands.size() && std::holds_alternative<command::Draw>(commands[end])) {
      const Space s = std::get<command::Draw>(commands[end]).key.space;
      world = world || is_eye(s);
      flat = flat || s == Space::Pane;
      ++end;
    }
    const std::span<const Command> run(commands.data() + i, end - i);
    if (world) {
      // Each eye repeats the whole run in command order; pane draws are skipped here and get their
      // own pass below.
      for (const Target& eye : t.eyes) {
        qel_gfx::RenderPass pass = loading_pass(encoder, eye);
        bool bound = false;
        for (const Command& c : run) {
          const auto& d = std::get<command::Draw>(c);
          if (!is_eye(d.key.space)) continue;
          pass.set_pipeline(trace.pipelines.get(device, d.key));
          if (!std::exchange(bound, true)) {
            // The layer binds a group only under a pipeline.
            pass.set_bind_group(0, eye.bind_group);
            pass.set_vertex_buffer(0, vertices);
          }
          pass.draw(d.end - d.first, 1, d.first);
        }
        pass.end();
      }
    }
    if (flat && t.pane) {
      const Target& pane = *t.pane;
      const VramRect& area = t.built->area;
      qel_gfx::RenderPass pass = loading_pass(encoder, pane);
      bool bound = false;
      for (const Command& c : run) {
        const auto& d = std::get<command::Draw>(c);
        if (d.key.space != Space::Pane) continue;
        // A draw without a scissor gets the whole area. The rectangle stays set within a pass, so
        // every draw must set its own or it would inherit the previous one's.
        const Scissor whole{area.x, area.y, area.w, area.h};
        const auto [x, y, w, h] =
            scissor_rect(d.scissor.value_or(whole), {float(area.x), float(area.y)}, trace.scale,
                         std::max(pane.width, 1u), std::max(pane.height, 1u));
        // Nothing of the draw would remain, so it is skipped before any state is set; bound stays
        // false if it was the first.
        if (w == 0 || h == 0) continue;
        pass.set_pipeline(trace.pipelines.get(device, d.key));
        if (!std::exchange(bound, true)) {
          pass.set_bind_group(0, pane.bind_group);
          pass.set_vertex_buffer(0, vertices);
        }
        pass.set_scissor_rect(x, y, w, h);
        pass.draw(d.end - d.first, 1, d.first);
      }
      pass.end();
    }
    // The run held at least the draw at i, so this moves forward.
    i = end;
  }
}

}  // namespace qel_render::enhanced::diorama
