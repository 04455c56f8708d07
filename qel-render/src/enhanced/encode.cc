// The command encoder of every pass that draws traced ops, and the texture, upload, region copy
// and clearing helpers the passes share.

#include "qel_render/enhanced/encode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::VramRect;

// Joins several lambdas into one visitor, whose call operator is picked by the type of the
// command.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// A float as an unsigned pixel position: negative and NaN values give 0, values past the
// range its largest.
std::uint32_t saturated(float value) {
  // Written as a negation so that NaN, for which every comparison is false, also ends here.
  if (!(value > 0)) return 0;
  // The constant rounds to 2^32 as a float, so whatever passes this test fits the conversion
  // below.
  if (value >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// Subtraction that stops at zero: 8 less 5 is 3, while 5 less 8 is 0 rather than a huge unsigned
// number. The clipping code relies on this for areas that start past an edge.
std::uint32_t less(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

// A draw is issued in slices of this many vertices (whole triangles). Lavapipe's vertex
// pipeline spends more than linear time on one long draw (a frame's interface rows are
// thousands of small quads in one); slices keep it linear. Same triangles, order and state.
constexpr std::uint32_t kDrawSlice = 768;
// A slice that is not a multiple of three would cut a triangle in two.
static_assert(kDrawSlice % 3 == 0);

// Offers the copy to the first capture, then to each of the others, until one takes it.
void offer_copy(qel_gfx::CommandEncoder& encoder, const EncodeTargets& targets,
                const Capture* first, std::span<const Capture> others, const command::Copy& c,
                bool with_sides) {
  const std::array<std::uint16_t, 2> from{c.source_x, c.source_y},
      to{c.destination_x, c.destination_y}, size{c.width, c.height};
  // A capture can take the copy without drawing anything, when it matches but lies outside the
  // target. That also ends the search.
  if (first && copy_capture(encoder, targets, *first, from, to, size, with_sides)) return;
  for (const Capture& capture : others)
    if (copy_capture(encoder, targets, capture, from, to, size, with_sides)) return;
}

// Without a scratch texture the whole copy is left out, the captures included.
void encode_copy(qel_gfx::CommandEncoder& encoder, const PictureCopySources& sources,
                 const EncodeTargets& targets, const command::Copy& c) {
  if (!sources.scratch) return;
  copy_region(encoder, {targets.colour, targets.aux, targets.origin, targets.scale},
              *sources.scratch,
              {c.source_x, c.source_y, c.destination_x, c.destination_y, c.width, c.height}, 0);
  // Comes after the region copy, so that the pixels of a matching capture replace the ones just
  // copied.
  offer_copy(encoder, targets, sources.own, sources.previous, c, false);
}

// A copy that reads the VRAM picture rather than what this frame drew.
void copy_from_pictures(qel_gfx::CommandEncoder& encoder, const ScaledPicture& pictures,
                        const EncodeTargets& targets, const command::Copy& c) {
  const float s = static_cast<float>(targets.scale);
  const float to_x = (float(c.destination_x) - targets.origin[0]) * s;
  const float to_y = (float(c.destination_y) - targets.origin[1]) * s;
  // A destination that starts left of or above the target is dropped whole, not clipped.
  if (to_x < 0 || to_y < 0) return;
  const std::uint32_t x = saturated(to_x), y = saturated(to_y);
  // The source is not shifted by an origin, so the pictures are taken to start at VRAM (0, 0): x
  // 320 at scale 2 reads from column 640.
  const std::uint32_t from_x = c.source_x * targets.scale, from_y = c.source_y * targets.scale;
  const qel_gfx::Extent target = targets.colour.size(), picture = pictures.colour.size();
  // The width is cut to what remains right of the start in both textures, since a texture copy may
  // not reach past either one.
  const std::uint32_t width =
      std::min({c.width * targets.scale, less(target.width, x), less(picture.width, from_x)});
  const std::uint32_t height =
      std::min({c.height * targets.scale, less(target.height, y), less(picture.height, from_y)});
  if (width == 0 || height == 0) return;
  encoder.copy_texture_to_texture(pictures.colour, {from_x, from_y, 0}, targets.colour, {x, y, 0},
                                  {width, height, 1});
  encoder.copy_texture_to_texture(pictures.aux, {from_x, from_y, 0}, targets.aux, {x, y, 0},
                                  {width, height, 1});
}

void encode_copy(qel_gfx::CommandEncoder& encoder, const FrameCopySources& sources,
                 const EncodeTargets& targets, const command::Copy& c) {
  // A local copy moves pixels within the target itself and ends here, even without a scratch
  // texture. The pictures and captures are not consulted for it.
  if (c.local) {
    if (sources.scratch)
      copy_region(
          encoder, {targets.colour, targets.aux, targets.origin, targets.scale}, *sources.scratch,
          {c.source_x, c.source_y, c.destination_x, c.destination_y, c.width, c.height}, c.side);
    return;
  }
  // A texture copy cannot resize, so pictures of another scale are passed over. A matching capture
  // is then laid over whatever was copied.
  if (sources.pictures && sources.pictures->scale == targets.scale)
    copy_from_pictures(encoder, *sources.pictures, targets, c);
  offer_copy(encoder, targets, sources.current, sources.previous, c, true);
}

void encode_feedback(qel_gfx::CommandEncoder& encoder, const FrameCopySources& sources,
                     const EncodeTargets& targets) {
  if (!sources.feedback) return;
  // The size comes from the colour target alone, so the aux target and both feedback textures must
  // be at least that large.
  const qel_gfx::Extent size = targets.colour.size();
  encoder.copy_texture_to_texture(targets.colour, {}, sources.feedback->first, {},
                                  {size.width, size.height, 1});
  encoder.copy_texture_to_texture(targets.aux, {}, sources.feedback->second, {},
                                  {size.width, size.height, 1});
}

// The colour target under the area into the blend base at the same place.
void encode_blend_base(qel_gfx::CommandEncoder& encoder, const EncodeTargets& targets,
                       const command::BlendBase& b) {
  if (!targets.blend_base) return;
  const qel_gfx::Extent target = targets.colour.size(), base = targets.blend_base->size();
  // Clipped to the smaller of the two textures on each axis, because the same rectangle is read
  // from one and written to the other.
  const std::array<std::uint32_t, 4> r =
      scissor_rect(b.area, targets.origin, targets.scale, std::min(target.width, base.width),
                   std::min(target.height, base.height));
  if (r[2] == 0 || r[3] == 0) return;
  encoder.copy_texture_to_texture(targets.colour, {r[0], r[1], 0}, *targets.blend_base,
                                  {r[0], r[1], 0}, {r[2], r[3], 1});
}

}  // namespace

qel_gfx::Texture texture(qel_gfx::Device& device, const std::string& label, std::uint32_t width,
                         std::uint32_t height, qel_gfx::TextureFormat format, std::uint32_t usage) {
  return device.create_texture(
      {label, {std::max(width, 1u), std::max(height, 1u), 1}, format, usage});
}

// Two bytes per pixel, rounded up to a multiple of 256: a width of 100 takes 256 bytes, and 129
// takes 512.
std::uint32_t upload_row_bytes(std::uint32_t width) { return (2 * width + 255) / 256 * 256; }

// The offset is where the first row starts in the buffer, and the rows must have been written
// upload_row_bytes apart. An empty rectangle records nothing.
void upload(qel_gfx::CommandEncoder& encoder, const qel_gfx::Buffer& buffer,
            const qel_gfx::Texture& texture, std::uint64_t offset, const VramRect& rect) {
  if (rect.w == 0 || rect.h == 0) return;
  encoder.copy_buffer_to_texture(buffer, offset, upload_row_bytes(rect.w), std::nullopt, texture,
                                 {rect.x, rect.y, 0}, {rect.w, rect.h, 1});
}

// The pass contains no draw: beginning it with clear values is what clears the textures. Depth is
// cleared only if the caller gives a view and a value.
void clear(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& colour,
           const qel_gfx::Texture& aux,
           const std::optional<std::pair<qel_gfx::TextureView, float>>& depth) {
  qel_gfx::RenderPassDescriptor descriptor{"frame clear",
                                           {{colour.create_view(), qel_gfx::Color{0, 0, 0, 0}},
                                            {aux.create_view(), qel_gfx::Color{0, 0, 0, 0}}}};
  if (depth) descriptor.depth = qel_gfx::DepthAttachment{depth->first, depth->second};
  encoder.begin_render_pass(descriptor).end();
}

// Converts a copy in VRAM units to pixels of the scaled picture, widened by side on the left and
// right. With origin 0, scale 2 and side 8, a copy of width 32 from x 16 to x 48 starts at pixel
// 16, goes to pixel 80 and is 96 wide. No value means there is nothing to copy.
std::optional<RegionCopy> region_copy(qel_gfx::Extent picture, qel_gfx::Extent scratch,
                                      std::array<float, 2> origin, std::uint32_t scale,
                                      const qel_gpu::trace::Copy& copy, std::uint32_t side) {
  const float s = static_cast<float>(scale), wide = static_cast<float>(side);
  const float from_x = (float(copy.source_x) - origin[0] - wide) * s;
  const float from_y = (float(copy.source_y) - origin[1]) * s;
  const float to_x = (float(copy.destination_x) - origin[0] - wide) * s;
  const float to_y = (float(copy.destination_y) - origin[1]) * s;
  // A start before the picture's edge drops the whole copy. Clipping one end alone would shift the
  // content.
  if (from_x < 0 || from_y < 0 || to_x < 0 || to_y < 0) return std::nullopt;
  RegionCopy out{{saturated(from_x), saturated(from_y)}, {saturated(to_x), saturated(to_y)}};
  // Computed in 64 bits, so a large side cannot wrap the product before it is cut to the picture.
  const std::uint64_t widened = std::uint64_t{scale} * (std::uint64_t{copy.width} + 2ull * side);
  out.width = static_cast<std::uint32_t>(
      std::min<std::uint64_t>({widened, less(picture.width, out.source[0]),
                               less(picture.width, out.destination[0]), scratch.width}));
  // Only half of the scratch height is available, because copy_once stores colour and aux there
  // one below the other.
  out.height = std::min({scale * copy.height, less(picture.height, out.source[1]),
                         less(picture.height, out.destination[1]), scratch.height / 2});
  if (out.width == 0 || out.height == 0) return std::nullopt;
  return out;
}

namespace {

// Goes through the scratch texture, so that source and destination may overlap within the picture.
// Colour takes the rows from 0 and aux the rows from r->height, which region_copy keeps within the
// scratch.
void copy_once(qel_gfx::CommandEncoder& encoder, const ScaledPicture& picture,
               const qel_gfx::Texture& scratch, const qel_gpu::trace::Copy& copy,
               std::uint32_t side) {
  const std::optional<RegionCopy> r =
      region_copy(picture.colour.size(), scratch.size(), picture.origin, picture.scale, copy, side);
  if (!r) return;
  const qel_gfx::Extent size{r->width, r->height, 1};
  const qel_gfx::Origin from{r->source[0], r->source[1], 0};
  const qel_gfx::Origin to{r->destination[0], r->destination[1], 0};
  encoder.copy_texture_to_texture(picture.colour, from, scratch, {0, 0, 0}, size);
  encoder.copy_texture_to_texture(scratch, {0, 0, 0}, picture.colour, to, size);
  encoder.copy_texture_to_texture(picture.aux, from, scratch, {0, r->height, 0}, size);
  encoder.copy_texture_to_texture(scratch, {0, r->height, 0}, picture.aux, to, size);
}

}  // namespace

void copy_region(qel_gfx::CommandEncoder& encoder, const ScaledPicture& picture,
                 const qel_gfx::Texture& scratch, const qel_gpu::trace::Copy& copy,
                 std::uint32_t side) {
  // The console copies row by row from the top: a destination overlapping its source further
  // down reads rows it has already written. Bands of that many rows, in order, do the same.
  const std::uint32_t below =
      copy.destination_y > copy.source_y ? copy.destination_y - copy.source_y : 0;
  // Bands are needed only if the destination starts below the source, inside its height, and the
  // two widened spans meet sideways. In the other cases one copy gives the same result.
  const bool overlapping =
      below > 0 && below < copy.height &&
      std::abs(int{copy.destination_x} - int{copy.source_x}) < int{copy.width} + 2 * int(side);
  if (!overlapping) return copy_once(encoder, picture, scratch, copy, side);
  // With source y 0, destination y 2 and height 5, the bands are rows 0 to 1, 2 to 3 and 4. The
  // second band reads the rows the first has just written, so each must be finished before the
  // next. The step is above zero here, so the loop ends.
  for (std::uint32_t row = 0; row < copy.height; row += below) {
    qel_gpu::trace::Copy band = copy;
    band.source_y = static_cast<std::uint16_t>(copy.source_y + row);
    band.destination_y = static_cast<std::uint16_t>(copy.destination_y + row);
    band.height = static_cast<std::uint16_t>(std::min(below, copy.height - row));
    copy_once(encoder, picture, scratch, band, side);
  }
}

// Gives x, y, width and height in target pixels. Both edges are clipped before the size is taken,
// so a part left of the origin is cut off rather than moved: x 10 and width 20 with origin 15 and
// scale 2 give x 0 and width 30. An area fully outside gets a size of zero.
std::array<std::uint32_t, 4> scissor_rect(const Scissor& scissor, std::array<float, 2> origin,
                                          std::uint32_t scale, std::uint32_t target_width,
                                          std::uint32_t target_height) {
  const float s = static_cast<float>(scale);
  const auto edge = [s](float at, float from, std::uint32_t most) {
    return std::min(saturated(std::max((at - from) * s, 0.0f)), most);
  };
  const float x = static_cast<float>(scissor.x), y = static_cast<float>(scissor.y);
  const std::uint32_t x0 = edge(x, origin[0], target_width), y0 = edge(y, origin[1], target_height);
  const std::uint32_t x1 = edge(x + static_cast<float>(scissor.width), origin[0], target_width);
  const std::uint32_t y1 = edge(y + static_cast<float>(scissor.height), origin[1], target_height);
  return {x0, y0, less(x1, x0), less(y1, y0)};
}

// Draws a captured picture in place of a copy of the same area. True means the copy belongs to
// this capture, even if nothing of it was visible; false lets offer_copy try the next one.
bool copy_capture(qel_gfx::CommandEncoder& encoder, const EncodeTargets& target,
                  const Capture& capture, std::array<std::uint16_t, 2> src,
                  std::array<std::uint16_t, 2> dst, std::array<std::uint16_t, 2> size,
                  bool with_sides) {
  const std::vector<CaptureArea> areas = capture.areas();
  // The size must match exactly. The position must equal the source of the copy, or its
  // destination for areas whose second member is set.
  const bool found = std::any_of(areas.begin(), areas.end(), [&](const CaptureArea& a) {
    const VramRect& r = a.first;
    return r.w == size[0] && r.h == size[1] &&
           ((r.x == src[0] && r.y == src[1]) || (a.second && r.x == dst[0] && r.y == dst[1]));
  });
  if (!found || !capture.picture || capture.scale != target.scale) return false;
  const std::uint32_t s = target.scale;
  const std::uint32_t side = with_sides ? capture.side : 0;
  const float top = (float(dst[1]) - target.origin[1]) * float(s);
  if (top < 0) return true;
  const float left = (float(dst[0]) - target.origin[0] - float(side)) * float(s);
  // If the left edge lies outside the target, the hidden columns are skipped in the picture: left
  // -20 gives skip 20 and x 0. Otherwise skip is 0 and x is left.
  const std::uint32_t skip = saturated(-left), x = saturated(left), y = saturated(top);
  const qel_gfx::Extent picture = capture.picture->texture.size(), into = target.colour.size();
  // For a capture side of 53 at scale 2, a copy without sides starts 106 columns into the picture.
  const std::uint32_t unused = (capture.side - side) * s;  // side columns left out
  // The wanted width is first cut to what the picture holds, then reduced by the skipped columns,
  // then cut to the room in the target. A width of 320 at scale 2 with skip 20 leaves at most 620.
  const std::uint32_t width =
      std::min(less(std::min((size[0] + 2 * side) * s, less(picture.width, unused)), skip),
               less(into.width, x));
  const std::uint32_t height =
      std::min(std::min(size[1] * s, picture.height), less(into.height, y));
  if (width == 0 || height == 0) return true;
  // Only the colour target is written; aux keeps its values.
  encoder.copy_texture_to_texture(capture.picture->texture, {skip + unused, 0, 0}, target.colour,
                                  {x, y, 0}, {width, height, 1});
  return true;
}

// Runs the commands in their order, since a copy must see the draws before it and later draws must
// see the copy. Neighbouring draws share one render pass, and any other command ends it because
// texture copies are recorded outside a pass.
void encode(qel_gfx::Device& device, Pipelines& pipelines, qel_gfx::CommandEncoder& encoder,
            const qel_gfx::BindGroup& group, const qel_gfx::Buffer& vertices,
            const qel_gfx::Buffer* uploads, const qel_gfx::Texture& native_vram,
            const CopySources& sources, const EncodeTargets& targets,
            std::span<const Command> commands) {
  if (commands.empty()) return;
  const qel_gfx::TextureView colour = targets.colour.create_view();
  const qel_gfx::TextureView aux = targets.aux.create_view();
  const qel_gfx::Extent size = targets.colour.size();
  // No step in the loop header: a run of draws moves i past itself, and other commands move it by
  // one at the end.
  for (std::size_t i = 0; i < commands.size();) {
    if (std::holds_alternative<command::Draw>(commands[i])) {
      // The attachments have no clear values, so their content is loaded. Clearing here would wipe
      // earlier draws each time a copy splits the pass.
      qel_gfx::RenderPass pass =
          encoder.begin_render_pass({"trace draw",
                                     {{colour, std::nullopt}, {aux, std::nullopt}},
                                     qel_gfx::DepthAttachment{targets.depth, std::nullopt}});
      pass.set_vertex_buffer(0, vertices);
      // The GPU layer binds a group through a pipeline's layout, which all of ours share.
      bool bound = false;
      for (; i < commands.size(); i++) {
        const auto* draw = std::get_if<command::Draw>(&commands[i]);
        if (!draw) break;
        pass.set_pipeline(pipelines.get(device, draw->key));
        if (!std::exchange(bound, true)) pass.set_bind_group(0, group);
        // A draw without a scissor sets the full target, as the rectangle of the draw before would
        // otherwise stay in force.
        const std::array<std::uint32_t, 4> scissor =
            draw->scissor ? scissor_rect(*draw->scissor, targets.origin, targets.scale, size.width,
                                         size.height)
                          : std::array<std::uint32_t, 4>{0, 0, size.width, size.height};
        // Nothing could be drawn, so the draw is left out before an empty rectangle is set.
        if (scissor[2] == 0 || scissor[3] == 0) continue;
        pass.set_scissor_rect(scissor[0], scissor[1], scissor[2], scissor[3]);
        // A draw from 0 to 2000 is issued as 768, 768 and 464 vertices.
        for (std::uint32_t first = draw->first; first < draw->end; first += kDrawSlice)
          pass.draw(std::min(kDrawSlice, draw->end - first), 1, first, 0);
      }
      pass.end();
      continue;
    }
    // The visitor must accept every alternative, so it has a Draw case, though draws are handled
    // above and do not get here.
    std::visit(Overloaded{
                   [](const command::Draw&) {},
                   [&](const command::Upload& u) {
                     // Writes the native VRAM texture, not the scaled targets, and does nothing
                     // when no upload buffer was given.
                     if (uploads) upload(encoder, *uploads, native_vram, u.offset, u.rect);
                   },
                   [&](const command::Copy& c) {
                     // The kind of sources held picks the overload of encode_copy.
                     std::visit([&](const auto& form) { encode_copy(encoder, form, targets, c); },
                                sources);
                   },
                   [&](const command::Feedback&) {
                     // Feedback applies only to frame sources; with picture sources the command
                     // does nothing.
                     if (const auto* frame = std::get_if<FrameCopySources>(&sources))
                       encode_feedback(encoder, *frame, targets);
                   },
                   [&](const command::BlendBase& b) { encode_blend_base(encoder, targets, b); },
               },
               commands[i]);
    i++;
  }
}

}  // namespace qel_render::enhanced
