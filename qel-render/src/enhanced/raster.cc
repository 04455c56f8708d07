// The raster pass: a traced frame drawn into the scaled VRAM picture or into a smaller target,
// the pictures made on demand with the retained frames drawn into them, and a capture placed
// into the picture.

#include <algorithm>
#include <span>
#include <variant>

#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced {

namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

constexpr VramRect kWholeVram{0, 0, 1024, 512};

// `raster` uses this to note in `depth_drawn` that a draw touched depth.
bool writes_depth(const Command& c) {
  const auto* draw = std::get_if<command::Draw>(&c);
  return draw && (draw->key.depth == DepthMode::Ordered || draw->key.depth == DepthMode::Nearer);
}

// `area` is in VRAM units and `scale` turns them into target pixels. The capture fields describe
// the capture the frame samples, which may be an earlier one than the current.
PassUniform pass_for(const VramRect& area, std::uint32_t scale, const RenderOptions& options,
                     const Capture& sampled) {
  PassUniform pass;
  pass.origin = {static_cast<float>(area.x), static_cast<float>(area.y)};
  pass.extent = {static_cast<float>(area.w), static_cast<float>(area.h)};
  pass.scale = static_cast<float>(scale);
  pass.options = pass_options(options.fidelity);
  const CaptureUniform described = sampled.uniform();
  pass.capture_scale = described.scale;
  pass.capture_side = described.side;
  pass.capture = described.rect;
  return pass;
}

// What a pass draws from.
struct PassInputs {
  qel_gfx::Buffer vertices;
  std::optional<qel_gfx::Buffer> uploads;
  qel_gfx::BindGroup group;
};

// Buffers of the pass's own when it is drawn later or among other frames in one submission;
// otherwise the renderer's streams and uniform, and its bind group unless the pass samples
// another capture than the current one.
PassInputs pass_inputs(TraceRenderer& r, const Builder& builder, const PassUniform& pass,
                       const Capture& bound, bool own) {
  const std::span<const std::uint8_t> uniform_bytes(reinterpret_cast<const std::uint8_t*>(&pass),
                                                    sizeof(pass));
  if (own) {
    const auto made = [&r](const char* label, std::span<const std::uint8_t> bytes,
                           std::uint32_t use) {
      // Sizes are rounded up to a multiple of four and are at least four: 6 bytes take 8, and
      // empty data still gets a buffer of 4.
      qel_gfx::Buffer buffer = r.device.create_buffer(
          {label, std::max<std::uint64_t>((bytes.size() + 3) / 4 * 4, 4), use | usage::kCopyDst});
      if (!bytes.empty()) r.queue.write_buffer(buffer, 0, bytes);
      return buffer;
    };
    const qel_gfx::Buffer uniform = made("retained uniform", uniform_bytes, usage::kUniform);
    return {
        made("retained vertices", bytes_of(builder.vertices), usage::kVertex),
        builder.uploads.empty()
            ? std::nullopt
            : std::optional{made("retained uploads", bytes_of(builder.uploads), usage::kCopySrc)},
        bind_group(r.device, r.pipelines.layout(), uniform, r.native_vram_texture, bound,
                   std::nullopt, r.blend_base)};
  }
  // These writes replace what the previous pass left in the shared buffers. `materialize`
  // therefore submits the earlier pass before the next one gets here, unless passes own their
  // buffers.
  r.queue.write_buffer(r.pass_buffer, 0, uniform_bytes);
  r.vertex_stream.write(r.device, r.queue, bytes_of(builder.vertices));
  r.upload_stream.write(r.device, r.queue, bytes_of(builder.uploads));
  // The serial tells whether the ready-made group already binds this capture.
  return {r.vertex_stream.buffer(), r.upload_stream.buffer(),
          bound.serial == r.capture.serial
              ? r.pass_group
              : bind_group(r.device, r.pipelines.layout(), r.pass_buffer, r.native_vram_texture,
                           bound, std::nullopt, r.blend_base)};
}

}  // namespace

// Fills the builder with only what the target needs: the bands and pictures it samples as they
// stood before the frame, then the ops that can affect it. `band_cache` remembers which bands
// "native vram" holds, so unchanged ones are not uploaded again between targets.
void TraceRenderer::build_for_target(Builder& builder, const RawFrame& frame,
                                     const RawTarget& target) {
  if (frame.before) {
    for (std::size_t b = 0; b < kBands; b++) {
      const VramRect band{0, static_cast<std::uint16_t>(8 * b), 1024, 8};
      const SharedBand& wanted = frame.before->bands()[b];
      // A band is skipped if the target does not sample it or if the cached handle is already the
      // wanted one.
      if (!target.sampled.meets(band) || band_cache[b] == wanted) continue;
      builder.upload(band, *wanted, false);
      band_cache[b] = wanted;
    }
    for (const VramRect& rect : target.pictures)
      builder.upload(rect, frame.before->rect(rect), true);
  }
  builder.area = target.area;
  for (const TraceOp& op : frame.ops) {
    if (const auto* p = std::get_if<Primitive>(&op)) {
      // The bounds may be larger than what is drawn, which at worst keeps a primitive that has no
      // effect here.
      if (meets(raw_bounds(*p), target.area)) builder.primitive(*p);
    } else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
      if (meets(f->rect, target.area)) builder.fill(f->rect, f->colour);
    } else if (std::holds_alternative<qel_gpu::trace::Copy>(op)) {
      // Nothing outside the VRAM picture holds a copy's source.
    } else if (const auto* w = std::get_if<Write>(&op)) {
      const VramRect& r = w->rect;
      const bool sampled = r.w != 0 && r.h != 0 && target.sampled.meets(r);
      // A write matters if it changes texels the target samples, or if it is an upload landing in
      // the target itself.
      if (!sampled && !(w->upload && meets(r, target.area))) continue;
      builder.op(op);
      // "native vram" no longer holds those bands as the cache knows them.
      const std::size_t end = std::min<std::size_t>((std::size_t{r.y} + r.h + 7) / 8, kBands);
      for (std::size_t b = r.y / 8; b < end; b++) band_cache[b].reset();
    } else {
      builder.op(op);
    }
  }
}

// Draws one frame into `target`, or into the whole VRAM picture when it is null. `overdrawn` is
// used only for the whole picture and must hold ascending, half-open op ranges.
void TraceRenderer::raster(qel_gfx::CommandEncoder& encoder, const RawFrame& frame,
                           const RawTarget* target, std::span<const OpRange> overdrawn) {
  if (!target && !pictures) return;
  const RenderOptions frame_options = frame.options;
  Builder builder = Builder::reusing(frame_options, frame.ops, scene_offset(frame.ops), buffers);
  // May refer into `frame`, so the frame has to stay alive and unmoved until encoding is done.
  const Capture& sampled = sampled_screen(frame.capture, frame.captures, frame.ops);
  if (sampled.rect) builder.capture = CapturePlace{*sampled.rect, 0};
  builder.capture_areas = sampled.extra_areas;
  builder.vram = frame.after;
  builder.fills = frame.fills;
  builder.sky = frame.sky;
  builder.seal = frame.seal;
  builder.console_rows = scale == 1 && every_limit(frame_options.fidelity);
  builder.additive_model_depth = frame.additive_model_depth;
  builder.blend_base_scale = scale;
  if (target) {
    build_for_target(builder, frame, *target);
  } else {
    // This path does not follow which bands its ops change. Kept entries could make a later
    // `build_for_target` skip an upload it needs.
    band_cache.fill(nullptr);
    // `next` only moves forward, which is why the ranges must be sorted. With 2 to 5 and 8 to 9,
    // op 5 is past the first range and gets drawn.
    std::size_t next = 0;
    for (std::size_t i = 0; i < frame.ops.size(); i++) {
      while (next < overdrawn.size() && overdrawn[next].end <= i) next++;
      const TraceOp& op = frame.ops[i];
      if (next < overdrawn.size() && overdrawn[next].begin <= i) {
        if (const auto* p = std::get_if<Primitive>(&op)) {
          // Depth it would have written keeps the picture from being cut into tiles, as drawn.
          if (p->projection ||
              std::any_of(p->vertices.begin(), p->vertices.begin() + vertex_count(*p),
                          [](const qel_gpu::trace::TraceVertex& v) { return v.depth > 0; }))
            depth_drawn = true;
          continue;
        }
        // Only primitives and fills are dropped inside a range. Writes, copies and other ops still
        // run, since later draws may depend on them.
        if (std::holds_alternative<qel_gpu::trace::Fill>(op)) continue;
      }
      builder.op(op);
    }
  }

  const PassUniform pass =
      pass_for(target ? target->area : kWholeVram, scale, frame_options, sampled);
  // The flag is only ever raised here; `materialize` lowers it when it creates new pictures.
  if (std::any_of(builder.commands.begin(), builder.commands.end(), writes_depth))
    depth_drawn = true;
  // The early return guarantees that `pictures` exists when there is no target.
  const VramPictures* into = target ? nullptr : &*pictures;
  const qel_gfx::Texture& drawn = target ? target->colour : into->colour;
  std::optional<qel_gfx::Texture> base;
  // The base is fetched only when a command blends over it, and it matches the size of the texture
  // drawn to.
  if (blends_over_base(builder.commands)) base = blend_base_for(drawn.size());
  // A capture record without a picture has nothing to bind; the current one stands in.
  const Capture& bound = sampled.picture ? sampled : capture;
  const PassInputs inputs = pass_inputs(*this, builder, pass, bound, target != nullptr || retain);
  if (!builder.commands.empty()) {
    const EncodeTargets targets{drawn,
                                target ? target->aux : into->aux,
                                (target ? target->depth : into->depth).create_view(),
                                pass.origin,
                                scale,
                                base};
    // A target gets no scratch picture, as `build_for_target` leaves out the copies.
    const PictureCopySources copies{into ? &into->scratch : nullptr, &frame.capture,
                                    frame.captures};
    encode(device, pipelines, encoder, inputs.group, inputs.vertices,
           inputs.uploads ? &*inputs.uploads : nullptr, native_vram_texture, copies, targets,
           builder.commands);
  }
  // Hands the builder's storage back for the next `Builder::reusing`. It has to follow `encode`,
  // which still reads the commands.
  std::move(builder).store(buffers);
  // Encoded after the frame's own commands, so the capture ends up on top of them.
  if (!target && frame.held) place_capture(encoder, frame.capture);
}

// Brings the VRAM picture up to date: waiting tiles first, then the retained frames in order,
// oldest first. If new pictures got neither, they are filled from native VRAM. Existing pictures
// with nothing waiting stay as they are.
void TraceRenderer::materialize(qel_gfx::CommandEncoder& encoder) {
  if (!primed) return;
  const bool fresh = !pictures;
  if (fresh) {
    depth_drawn = false;
    pictures = VramPictures::create(device, scale);
  }
  bool drawn = false;
  if (!tiles.empty()) {
    RawFrame base;
    base.capture = capture;
    // The tiles go over VRAM as it was before the first retained frame, because those frames are
    // still to be drawn on top. Without any, the latest snapshot serves.
    base.before = base.after = raw_frames.empty() ? std::shared_ptr<const VramSnapshot>(snapshot)
                                                  : raw_frames.front().before;
    if (base.before) base.ops.emplace_back(base.before->upload());
    base.options = options;
    raster(encoder, base, nullptr);
    for (const PaintTile& tile : tiles) {
      for (const VramRect& r : tile.uploaded_regions(false)) {
        // The source is relative to the tile, the destination to VRAM. At scale 4, a region at x
        // 80 in a tile at x 64 is copied from 64 to 320.
        const qel_gfx::Origin from{(r.x - tile.rect.x) * scale, (r.y - tile.rect.y) * scale, 0};
        const qel_gfx::Origin to{r.x * scale, r.y * scale, 0};
        const qel_gfx::Extent size{r.w * scale, r.h * scale, 1};
        encoder.copy_texture_to_texture(tile.colour, from, pictures->colour, to, size);
        encoder.copy_texture_to_texture(tile.aux, from, pictures->aux, to, size);
      }
      for (const VramRect& r : tile.regions) mark(pending_regions, r);
    }
    tiles.clear();
    tile_depth.reset();
    drawn = true;
  }
  // Worked out before the loop empties the queue, so that `k` matches each frame's original
  // position.
  const std::vector<std::vector<OpRange>> skipped = overdrawn(raw_frames);
  for (std::size_t k = 0; !raw_frames.empty(); k++) {
    RawFrame frame = std::move(raw_frames.front());
    raw_frames.pop_front();
    std::vector<OpRange> ranges = skipped[k];
    // The caller's encoder is replaced by a new one and the old one submitted, so the earlier pass
    // is on its way before `raster` rewrites the shared buffers. Retained passes own theirs and
    // can stay in one submission.
    if (!retain && drawn)
      queue.submit(std::exchange(encoder, device.create_command_encoder()).finish());
    // New pictures hold nothing yet, so the first frame must start from a full VRAM image unless
    // its first op already uploads one.
    if (fresh && !drawn && frame.before &&
        (frame.ops.empty() || !whole_upload(frame.ops.front()))) {
      frame.ops.insert(frame.ops.begin(), frame.before->upload());
      // The inserted upload moves each op up by one, so a range of 3 to 7 becomes 4 to 8.
      for (OpRange& r : ranges) r = {r.begin + 1, r.end + 1};
    }
    raster(encoder, frame, nullptr, ranges);
    for (const VramRect& region : frame.regions) mark(pending_regions, region);
    drawn = true;
  }
  // No tile or frame gave the new pictures any content, so the current native VRAM is drawn as a
  // frame with a single upload.
  if (fresh && !drawn) {
    RawFrame frame;
    frame.capture = capture;
    frame.before = frame.after = VramSnapshot::update(
        snapshot, dirty_bands,
        std::span<const std::uint16_t, kVramWords>(native_vram.data(), kVramWords));
    frame.ops.emplace_back(frame.before->upload());
    frame.options = options;
    raster(encoder, frame, nullptr);
  }
}

void TraceRenderer::place_capture(qel_gfx::CommandEncoder& encoder, const Capture& placed) {
  // The copy cannot resize, so a capture made at another scale is left out.
  if (!placed.rect || !placed.picture || placed.scale != scale || !pictures) return;
  const qel_gfx::Extent picture = placed.picture->texture.size();
  const qel_gfx::Extent vram = pictures->colour.size();
  const std::uint32_t side = placed.side * scale;
  // `side` columns are skipped at the picture's left. A picture no wider than that gives 0 here,
  // where a plain unsigned subtraction would wrap to a huge width.
  const std::uint32_t width =
      std::min(placed.rect->w * scale, picture.width > side ? picture.width - side : 0);
  const std::uint32_t height = std::min<std::uint32_t>(placed.rect->h * scale, picture.height);
  const std::uint32_t x = placed.rect->x * scale, y = placed.rect->y * scale;
  // A capture that would run past the VRAM picture is dropped whole, not trimmed.
  if (width == 0 || height == 0 || x + width > vram.width || y + height > vram.height) return;
  encoder.copy_texture_to_texture(placed.picture->texture, {side, 0, 0}, pictures->colour,
                                  {x, y, 0}, {width, height, 1});
}

}  // namespace qel_render::enhanced
