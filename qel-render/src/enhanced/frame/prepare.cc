// The frame preparation: the tracked frame replayed into the frame targets at output size with
// depth, or the displayed area painted or copied into them when nothing asks for a replay.

#include <algorithm>
#include <bit>
#include <span>
#include <variant>

#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/frame/frame_queries.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/frame/replay_ops.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced::frame {

namespace {

namespace usage = qel_gfx::usage;
using qel_gfx::TextureFormat;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

constexpr std::uint32_t kColourUsage =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

qel_gfx::Texture colour_texture(qel_gfx::Device& device, const char* label, std::uint32_t w,
                                std::uint32_t h) {
  return texture(device, label, w, h, TextureFormat::Rgba8Unorm, kColourUsage);
}

bool sized(const qel_gfx::Texture& t, std::uint32_t w, std::uint32_t h) {
  const qel_gfx::Extent e = t.size();
  return e.width == w && e.height == h;
}

// The area widened by the margin on both sides: x 0, width 320 and margin 40 give an origin of -40
// and an extent of 400. Rows come separately, as a replay may draw more of them than are shown.
PassUniform pass_for(const VramRect& area, std::uint32_t margin, std::uint32_t rows,
                     std::uint32_t scale, std::uint32_t options, const Capture& sampled) {
  PassUniform pass;
  pass.origin = {static_cast<float>(std::int64_t{area.x} - margin), static_cast<float>(area.y)};
  pass.extent = {static_cast<float>(area.w + 2 * margin), static_cast<float>(rows)};
  pass.scale = static_cast<float>(scale);
  pass.options = options;
  const CaptureUniform described = sampled.uniform();
  pass.capture_scale = described.scale;
  pass.capture_side = described.side;
  pass.capture = described.rect;
  return pass;
}

// The span borrows the struct. The callers pass a temporary, which lasts until the end of the
// write_buffer call.
std::span<const std::uint8_t> uniform_bytes(const PassUniform& pass) {
  return {reinterpret_cast<const std::uint8_t*>(&pass), sizeof(pass)};
}

// The parts of the shown area that the log's rectangle, which holds the area's top-left corner,
// leaves out: the rows below it, then the columns right of it above them.
std::vector<VramRect> beyond_log(const VramRect& shown, const VramRect& log) {
  std::vector<VramRect> parts;
  // Edges are summed in 32 bits, so a 16-bit position plus size cannot wrap.
  const std::uint32_t right = std::uint32_t{shown.x} + shown.w,
                      bottom = std::uint32_t{shown.y} + shown.h;
  const std::uint32_t log_right = std::uint32_t{log.x} + log.w,
                      log_bottom = std::uint32_t{log.y} + log.h;
  // Stops the right-hand columns where the rows below begin, so the two parts never overlap. A 320
  // by 240 area over a 256 by 224 log gives 320 by 16 at row 224 and 64 by 224 at column 256.
  const std::uint32_t inside_bottom = std::min(bottom, log_bottom);
  if (bottom > log_bottom)
    parts.push_back({shown.x, static_cast<std::uint16_t>(log_bottom), shown.w,
                     static_cast<std::uint16_t>(bottom - log_bottom)});
  if (right > log_right && inside_bottom > shown.y)
    parts.push_back({static_cast<std::uint16_t>(log_right), shown.y,
                     static_cast<std::uint16_t>(right - log_right),
                     static_cast<std::uint16_t>(inside_bottom - shown.y)});
  return parts;
}

}  // namespace

// Counts unbroken stretches of drawing commands: draw, draw, copy, draw gives 2.
std::uint32_t draw_runs(std::span<const Command> commands) {
  std::uint32_t runs = 0;
  bool drawing = false;
  for (const Command& c : commands) {
    // Relies on the order of the Command variant, whose first two alternatives are the draws.
    // Reordering them would change the count.
    const bool draw = c.index() <= 1;
    if (draw && !drawing) runs++;
    drawing = draw;
  }
  return runs;
}

// Collects the pictures that copies may read. The current capture is held by pointer, so the
// renderer must outlive the result.
FrameCopySources frame_copies(const FrameRenderer& f, const TraceRenderer& r) {
  FrameCopySources sources;
  sources.current = &r.capture;
  sources.scratch = f.copy_scratch;
  sources.previous = r.captures;
  sources.feedback = std::pair{f.feedback, f.feedback_aux};
  if (r.pictures)
    sources.pictures = ScaledPicture{r.pictures->colour, r.pictures->aux, {0, 0}, r.scale};
  return sources;
}

// Needed whenever a texture bound in the groups is replaced, since a group goes on referring to
// the old one. make_groups builds them again.
void FrameRenderer::drop_groups() {
  replay_group.reset();
  clear_group.reset();
}

void FrameRenderer::make_groups(qel_gfx::Device& device, const TraceRenderer& renderer,
                                const Capture& sampled) {
  // A capture record without a picture has nothing to bind; the current one stands in.
  const Capture& bound = sampled.picture ? sampled : renderer.capture;
  for (KeyedGroup* group : {&replay_group, &clear_group}) {
    // A group is kept while the sampled capture's serial stays the same. The key is that serial
    // even where the current capture's picture is bound instead.
    if (*group && (*group)->first != sampled.serial) group->reset();
    if (*group) continue;
    // The two groups differ only in their uniform buffer.
    const qel_gfx::Buffer& uniform = group == &replay_group ? replay_uniform : clear_uniform;
    *group = std::pair{sampled.serial,
                       bind_group(device, renderer.pipelines.layout(), uniform, replay_vram.texture,
                                  bound, std::pair{feedback, feedback_aux}, blend_base)};
    group_version++;
  }
}

// Returns true when the texture was replaced, and the caller must then drop the bind groups that
// hold the old one. It never shrinks: 640 by 240 asked for 320 by 480 becomes 640 by 480.
bool FrameRenderer::grow_blend_base(qel_gfx::Device& device, qel_gfx::Extent size) {
  if (blend_base && blend_base->size().width >= size.width &&
      blend_base->size().height >= size.height)
    return false;
  const qel_gfx::Extent had = blend_base ? blend_base->size() : qel_gfx::Extent{1, 1, 1};
  blend_base = texture(device, "frame blend base", std::max(had.width, size.width),
                       std::max(had.height, size.height), TextureFormat::Rgba8Unorm,
                       usage::kCopyDst | usage::kTextureBinding);
  return true;
}

void FrameRenderer::resize(qel_gfx::Device& device, std::uint32_t w, std::uint32_t h) {
  // An unchanged size keeps the targets and the groups as they are.
  if (size == std::array{w, h}) return;
  // The pane's group binds the colour and aux textures replaced below.
  if (pane_state) pane_state->bind_group.reset();
  color = colour_texture(device, "frame", w, h);
  aux = colour_texture(device, "frame aux", w, h);
  depth =
      texture(device, "frame depth", w, h, TextureFormat::Depth32Float, usage::kRenderAttachment);
  color_view = color.create_view();
  drop_groups();
  size = {w, h};
}

// What one preparation does, decided from the framing and the tracked frame before anything is
// made.
struct FrameRenderer::Plan {
  VramRect shown;
  VramRect rect;  // the tracked log's, else the shown area
  // What the log does not draw of the shown area (a picture shorter than the display): there the
  // console's picture, with its interface, shows what VRAM holds, as a frame without a replay
  // does. A look from elsewhere or the interface alone has none of it.
  std::vector<VramRect> beyond;
  // Set only when the replay reads back its own frame; the feedback textures are sized for that
  // case.
  std::optional<VramRect> effect_rect;
  std::optional<Look> look;
  bool replay = false;
  // The margin is in unscaled columns per side and stays 0 without a replay.
  std::uint32_t scale = 1, margin = 0;
  std::uint32_t width = 1, height = 1;
  std::uint32_t rows = 1;  // of the area drawn, more than shown when an effect reads below it
  bool windows = false;    // the scene classes are the game's windows over a screen put back
  // When true, the replay goes into the taller hidden targets and submit copies the shown part
  // out.
  bool hidden() const { return rows > shown.h; }
};

// The op list once edited: what the later phases need of it.
struct FrameRenderer::Edited {
  // Lets build reveal everything while a blend shifts the primitives.
  bool moving_now = false;
  Capture sampled;
};

// Changes no state, so it can settle the sizes before a texture is touched. It reads the tracked
// ops, camera and eye, so it has to come after track.
FrameRenderer::Plan FrameRenderer::plan(const TraceRenderer& renderer, const VramRect& shown,
                                        const Framing& framing) const {
  Plan p;
  p.shown = shown;
  p.scale = renderer.scale;
  const FrameLog* log = renderer.frame_log(shown);
  // Without a log for this area, the shown area stands in for its rectangle.
  p.rect = log ? log->rect : shown;
  const bool effect =
      !every_limit(renderer.options.fidelity) && framebuffer_end(ops, p.rect).has_value();
  if (effect) p.effect_rect = p.rect;
  // The interface alone has no scene to look into, so a requested look is dropped.
  if (framing.interface != Interface::Only) p.look = framing.look;
  if (log && !p.look && framing.interface == Interface::Shown)
    p.beyond = beyond_log(shown, log->rect);
  // Any one of these asks for something the picture already in VRAM cannot give. Even then there
  // is no replay with an empty op list.
  const bool needed = framing.margin > 0 || framing.pull_back > 0 || framing.now ||
                      framing.effects || p.look || effect ||
                      framing.interface != Interface::Shown || renderer.options.dialogue_hidden;
  p.replay = needed && !ops.empty();
  p.margin = p.replay ? framing.margin : 0;
  // A 320 by 240 area with margin 40 at scale 2 gives 800 by 480. Empty areas are raised to 1 so
  // the targets have an extent.
  p.width = (std::max<std::uint32_t>(shown.w, 1) + 2 * p.margin) * p.scale;
  p.height = std::max<std::uint32_t>(shown.h, 1) * p.scale;
  // An effect may read rows below the display: with 224 shown and a log of 240, 240 are drawn and
  // the last 16 stay hidden.
  p.rows = effect ? std::max<std::uint32_t>(shown.h, p.rect.h) : shown.h;
  p.windows = !camera && !eye && puts_a_screen_back(ops, shown);
  return p;
}

// A frame the game drew nothing in (a held picture, a pause) shows what VRAM holds: the
// retained frames' drawing over the native words, painted or from the VRAM picture. The native
// words alone would lose that drawing.
bool FrameRenderer::shown_without_replay(qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
                                         const Plan& p, const Framing& framing) {
  if (renderer.retain && !ops.empty()) return false;  // a plain replay at margin 0
  // Reached only with an empty op list, because an interface other than Shown asks for a replay as
  // soon as there are ops. With nothing to separate, the picture is left clear.
  if (framing.interface != Interface::Shown) {
    clear(encoder, color, aux, std::nullopt);
  } else if (!(renderer.retain && renderer.paint_display(encoder, p.shown, color, aux, depth))) {
    renderer.resolve_copy(encoder);
    renderer.copy_display(encoder, p.shown, color, aux);
  }
  return true;
}

void FrameRenderer::grow_replay_targets(qel_gfx::Device& device, const Plan& p) {
  const std::uint32_t rows_height = p.rows * p.scale;
  // The sizes must match exactly. The feedback textures are part of the bind groups, so replacing
  // them drops the groups.
  if (p.effect_rect && !sized(feedback, p.width, rows_height)) {
    feedback = colour_texture(device, "frame feedback", p.width, rows_height);
    feedback_aux = colour_texture(device, "frame feedback aux", p.width, rows_height);
    drop_groups();
  }
  // The three are made together, so checking the first covers them all. No bind group holds them,
  // so the groups can stay.
  if (p.hidden() && (!hidden_rows || !sized((*hidden_rows)[0], p.width, rows_height))) {
    hidden_rows = std::array{colour_texture(device, "frame hidden rows", p.width, rows_height),
                             colour_texture(device, "frame hidden rows aux", p.width, rows_height),
                             texture(device, "frame hidden rows depth", p.width, rows_height,
                                     TextureFormat::Depth32Float, usage::kRenderAttachment)};
  }
}

// The motion at `now`, the settled copies and the copy scratch they need, and the captured
// screen the list samples.
FrameRenderer::Edited FrameRenderer::edit(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                                          TraceRenderer& renderer, std::vector<TraceOp>& list,
                                          const Plan& p, const Framing& framing, bool copied) {
  Edited e;
  if (framing.now) {
    if (const std::optional<Motion> motion = moved.motion(*framing.now)) {
      // A time in the framing forces a replay and with it a working copy of the ops, so the
      // tracked ones keep their traced positions for the next call.
      motion->apply(list, tracked_offset);
      e.moving_now = true;
    }
  }
  const std::vector<CaptureArea> held =
      held_areas(renderer.capture, renderer.captures, p.scale, framing.hold);
  // Skipped when the list is the tracked ops themselves. They contain no copy in that case, as one
  // would have forced the working copy.
  if (copied) settle_copies(list, held, p.effect_rect);
  // Measured after settling, so the scratch is sized for the copies that are left.
  const CopyNeeds needs = copy_needs(list, {p.shown, p.margin, p.rows, p.scale}, p.effect_rect);
  if (needs.copies_display) renderer.resolve_copy(encoder);
  std::optional<std::array<std::uint32_t, 2>> scratch;
  if (copy_scratch) scratch = std::array{copy_scratch->size().width, copy_scratch->size().height};
  // A size comes back only when the present scratch will not do; otherwise the texture is reused.
  if (const auto grown = scratch_size(scratch, needs, p.width, p.scale))
    copy_scratch = texture(device, "frame copy scratch", (*grown)[0], (*grown)[1],
                           TextureFormat::Rgba8Unorm, usage::kCopySrc | usage::kCopyDst);
  if (p.windows) reclass_windows(list);
  e.sampled = sampled_screen(renderer.capture, renderer.captures, list);
  // Cleared first, so a screen from an earlier frame does not linger when the test below fails.
  screen.reset();
  if (e.sampled.rect && !framing.hold && e.sampled.scale == p.scale) {
    screen = CapturePlace{*e.sampled.rect, e.sampled.side};
    reclass_screen_readers(list, *e.sampled.rect, e.sampled.extra_areas);
  }
  return e;
}

// The view changes (first-person look or pull-back), the interface set aside after the scene,
// and the replay's end; returns that end and the order to build in (empty: as listed).
std::pair<std::size_t, std::span<const std::uint32_t>> FrameRenderer::view(
    TraceRenderer& renderer, std::vector<TraceOp>& list, const Plan& p, const Framing& framing) {
  // With a captured screen the classes in the list may have just changed, so the offset is worked
  // out again instead of taken from tracking.
  std::optional<ScreenOffset> offset = screen ? enhanced::scene_offset(list) : tracked_offset;
  std::uint64_t fingerprint = 0;
  // A look takes precedence: when a pull-back is set as well, it is not applied.
  if (p.look) {
    first_person_layered(list, *p.look,
                         tracked
                             ? std::optional<LiftCache>(LiftCache{renderer.plane_layers, *tracked})
                             : std::nullopt);
    offset = enhanced::scene_offset(list);
  } else if (framing.pull_back > 0) {
    fingerprint = pull_back_in(list, offset, framing.pull_back);
  }
  // Kept in the member because build and the later draw_overlay both read it.
  scene_offset = offset;

  // Without a replay the overlay stays empty, as prepare cleared it, and the interface is drawn in
  // its listed place.
  if (p.replay)
    split_overlay(list, overlay, offset,
                  p.effect_rect ? framebuffer_end(list, p.rect) : std::nullopt);
  apply_interface(list, overlay, framing.interface, offset);
  trim_overlay(overlay, p.shown);
  // Taken once the overlay has been split off, so that it indexes the list as it now stands.
  const std::size_t end = replay_end(list, p.shown);
  // Ops past the end are not built into the replay, and the overlay is drawn separately, so the
  // writes of both are noted on the VRAM copy here.
  if (snapshot) {
    replay_vram.note_writes(std::span(list).subspan(end));
    replay_vram.note_writes(overlay);
  }

  std::span<const std::uint32_t> order;
  if (!p.look && tracked && p.replay) {
    // Holds what the order depends on, so that a repeat of the same frame can reuse it. The
    // pull-back is keyed by its exact bits, without rounding.
    const DecalKey key{*tracked, end, std::bit_cast<std::uint32_t>(framing.pull_back), fingerprint};
    order = cached_decal_order(decal_cache, key, list, offset);
  }
  return {end, order};
}

// Turns the edited list into vertices, uploads and commands. It relies on screen from edit and
// scene_offset from view, and it leaves capture_areas and first_person for draw_overlay.
Builder FrameRenderer::build(const TraceRenderer& renderer, std::span<const TraceOp> list,
                             std::size_t end, std::span<const std::uint32_t> order, const Plan& p,
                             const Framing& framing, const Edited& e) {
  const std::span<const TraceOp> replayed_ops = list.first(end);
  capture_areas = framing.hold ? std::vector<CaptureArea>{} : e.sampled.extra_areas;
  Builder builder = Builder::reusing(renderer.options, replayed_ops, scene_offset, replay_buffers);
  builder.area = p.shown;
  builder.seal = renderer.seal;
  builder.console_rows = p.scale == 1 && every_limit(renderer.options.fidelity);
  builder.sky = renderer.sky;
  builder.additive_model_depth = renderer.additive_model_depth;
  builder.widen = p.margin;
  builder.capture = screen;
  builder.capture_areas = capture_areas;
  builder.feedback = p.effect_rect;
  builder.blend_base_scale = p.scale;
  if (snapshot) builder.vram = snapshot;
  // The first match wins. A tracked eye with a margin of 40 gets slivers, and the vertex snapping
  // test decides only for a still, widened frame with no special view.
  if (framing.pull_back > 0 || p.look) {
    builder.reveal = Reveal::All;
  } else if (eye || (camera && camera->around != 0)) {
    builder.reveal = Reveal::Slivers;
  } else if (e.moving_now) {
    builder.reveal = Reveal::All;
  } else if (p.margin == 0) {
    builder.reveal = Reveal::Slivers;
  } else {
    builder.reveal = renderer.options.fidelity.vertex_snapping ? Reveal::Margins : Reveal::All;
  }
  if (p.look) builder.near = Near{p.look->focal, p.look->shift, p.look->near};
  builder.nearer = p.look.has_value();
  first_person = p.look.has_value();
  if (order.empty()) {
    for (const TraceOp& op : replayed_ops) builder.op(op);
  } else {
    // The order's entries index the list itself, so they must come from the list as view left it.
    for (const std::uint32_t k : order) builder.op(list[k]);
  }
  return builder;
}

// The uniforms and streams written, the targets cleared, the bind groups kept or rebuilt for
// the sampled capture, and the build's commands encoded.
void FrameRenderer::submit(qel_gfx::Device& device, qel_gfx::Queue& queue,
                           qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
                           Builder& builder, const Plan& p, const Capture& sampled) {
  const bool hidden = p.hidden();
  const qel_gfx::Texture& into_colour = hidden ? (*hidden_rows)[0] : color;
  const qel_gfx::Texture& into_aux = hidden ? (*hidden_rows)[1] : aux;
  const qel_gfx::Texture& into_depth = hidden ? (*hidden_rows)[2] : depth;
  const std::uint32_t options =
      pass_options(renderer.options.fidelity) | (p.look ? PASS_RECIPROCAL_DEPTH : 0);
  // Two uniforms that differ in their rows: the replay's covers hidden ones, while the clear
  // uniform keeps to the shown height for the overlay drawn later.
  queue.write_buffer(replay_uniform, 0,
                     uniform_bytes(pass_for(p.shown, p.margin, p.rows, p.scale, options, sampled)));
  queue.write_buffer(
      clear_uniform, 0,
      uniform_bytes(pass_for(p.shown, p.margin, p.shown.h, p.scale, options, sampled)));
  replay_vertices.write(device, queue, bytes_of(builder.vertices));
  replay_staging.write(device, queue, bytes_of(builder.uploads));

  // A look uses reciprocal depth, which shrinks with distance, so its farthest value is 0;
  // otherwise the farthest is 1.
  const float depth_value = p.look ? 0.0f : 1.0f;
  clear(encoder, into_colour, into_aux, std::pair{into_depth.create_view(), depth_value});
  // Copied after the clear, which would wipe them, and before the replay draws. A part at column
  // 256 of an area at 0, with margin 40 and scale 2, lands at (256 + 40) * 2 = 592.
  for (const VramRect& part : p.beyond) {
    renderer.resolve_copy(encoder);
    renderer.copy_display(
        encoder, part, into_colour, into_aux,
        {(part.x - p.shown.x + p.margin) * p.scale, (part.y - p.shown.y) * p.scale, 0});
  }
  // The replay then uses the hidden depth, but the overlay still tests against the frame's own, so
  // that is cleared here by a pass with no draws.
  if (hidden) {
    qel_gfx::RenderPass pass = encoder.begin_render_pass(
        {"frame depth clear", {}, qel_gfx::DepthAttachment{depth.create_view(), depth_value}});
    pass.end();
  }

  const bool based = blends_over_base(builder.commands);
  // Has to precede make_groups, which binds the blend base.
  if (based && grow_blend_base(device, into_colour.size())) drop_groups();
  make_groups(device, renderer, sampled);
  // Remembered for draw_overlay, which rebuilds the groups from it and checks its scale.
  capture = sampled;

  if (!builder.commands.empty()) {
    const EncodeTargets targets{
        into_colour,
        into_aux,
        into_depth.create_view(),
        {static_cast<float>(std::int64_t{p.shown.x} - p.margin), static_cast<float>(p.shown.y)},
        p.scale,
        based ? blend_base : std::nullopt};
    renderer.catch_up(encoder);  // copies read the pictures
    encode(device, renderer.pipelines, encoder, replay_group->second, replay_vertices.buffer(),
           &replay_staging.buffer(), replay_vram.texture, frame_copies(*this, renderer), targets,
           builder.commands);
  }
  // Assigned, not added; draw_overlay adds its own runs later.
  passes = draw_runs(builder.commands);
  if (renderer.retain) {
    const BuildCounters& c = builder.counters;
    renderer.build_statistics = {c.primitives, c.emitted,  c.too_large,
                                 c.culled,     c.revealed, passes};
  }
  if (hidden) {
    // The copy takes the frame's size from the top left, which cuts off the rows below the shown
    // area.
    encoder.copy_texture_to_texture((*hidden_rows)[0], {0, 0, 0}, color, {0, 0, 0}, color.size());
    encoder.copy_texture_to_texture((*hidden_rows)[1], {0, 0, 0}, aux, {0, 0, 0}, aux.size());
  }
}

// Runs the phases in a fixed order: track, plan, resize, edit, view, build, submit. Each reads
// members or values that the ones before it set.
void FrameRenderer::prepare(qel_gfx::Device& device, qel_gfx::Queue& queue,
                            qel_gfx::CommandEncoder& encoder, TraceRenderer& renderer,
                            const VramRect& shown, const Framing& framing) {
  // A held frame that already has ops is not tracked again, so its list, camera and blends stay as
  // they were.
  if (!(framing.hold && !ops.empty())) track(renderer, shown, framing.now);
  const Plan p = plan(renderer, shown, framing);
  resize(device, p.width, p.height);
  area = shown;
  scale = p.scale;
  margin = p.margin;
  replayed = p.replay;
  passes = 0;
  // Reset before the early return, so a frame without a replay leaves draw_overlay nothing to
  // draw.
  overlay.clear();
  first_person = false;
  if (!p.replay && shown_without_replay(encoder, renderer, p, framing)) return;

  // Brings the VRAM texture in line with the snapshot before the replay samples it.
  if (snapshot) replay_vram.sync(queue, snapshot);
  grow_replay_targets(device, p);
  // The op list: the tracked ops themselves, or a copy when anything below may change them.
  const bool copied = p.replay || p.windows || renderer.capture.rect ||
                      !renderer.captures.empty() ||
                      std::any_of(ops.begin(), ops.end(), [](const TraceOp& op) {
                        return std::holds_alternative<qel_gpu::trace::Copy>(op);
                      });
  std::vector<TraceOp> taken;
  if (copied) {
    // Assigning reuses the storage left by the last frame.
    working.assign(ops.begin(), ops.end());
  } else {
    // Nothing below changes these ops, so they are moved out to save a copy. Until they are put
    // back at the end, the member is empty, and code in between must use the list.
    taken = std::move(ops);
    ops.clear();
  }
  std::vector<TraceOp>& list = copied ? working : taken;
  const Edited e = edit(device, encoder, renderer, list, p, framing, copied);
  const auto [end, order] = view(renderer, list, p, framing);
  Builder builder = build(renderer, list, end, order, p, framing, e);
  submit(device, queue, encoder, renderer, builder, p, e.sampled);
  // Hands the buffers back for reuse, after submit has read the vertices and uploads out of them.
  std::move(builder).store(replay_buffers);
  if (copied) {
    // Drops the tail past the replay's end, so working holds only what was replayed.
    working.resize(end);
  } else {
    // Puts the tracked ops back, so that a later call can use them again.
    ops = std::move(taken);
  }
}

}  // namespace qel_render::enhanced::frame
