// The compositor: one pipeline, one uniform buffer addressed by dynamic offsets, and texture
// bind groups cached by quad position.

#include "qel_render/compositor.h"

#include <cmath>
#include <cstring>

#include "composite_frag.h"
#include "composite_straight_frag.h"
#include "composite_vert.h"

namespace qel_render::compositor {

namespace {

using namespace qel_gfx;

// Draws textured quads into one or more targets from a single uniform upload. draw_targets numbers
// the quads across its targets with one running index, which picks a quad's slot in the staging
// bytes, its dynamic offset and its cached texture bind group. A first walk fills slots and cache,
// one queue write uploads the slots, and a second walk records the passes, so both walks must
// visit the quads in the same order. The free functions work out the matrices and rectangles that
// place a picture.
BindGroupLayout quad_layout(Device& device) {
  const BindGroupLayoutEntry entries[] = {
      {0, stage::kVertex | stage::kFragment, BindingKind::DynamicUniformBuffer, kQuadUniformBytes}};
  return device.create_bind_group_layout("quad", entries);
}

BindGroupLayout texture_layout(Device& device) {
  const BindGroupLayoutEntry entries[] = {{0, stage::kFragment, BindingKind::FloatTexture, 0},
                                          {1, stage::kFragment, BindingKind::FilteringSampler, 0}};
  return device.create_bind_group_layout("quad texture", entries);
}

// The quads' three ways: blended, covering (opaque at full opacity) and straight (covering,
// its values passing unchanged).
enum class Way { Blended, Covering, Straight };

// The three ways share both bind group layouts, so a pass can switch pipeline between quads. Only
// Blended sets a blend state; the other two overwrite the target.
RenderPipeline pipeline(Device& device, const BindGroupLayout& quad, const BindGroupLayout& texture,
                        TextureFormat format, Way way) {
  const BindGroupLayout groups[] = {quad, texture};
  const PipelineLayout layout = device.create_pipeline_layout("compositor", groups);
  const ShaderModule vertex = device.create_shader_module("composite.vert", composite_vert);
  const bool straight = way == Way::Straight;
  const ShaderModule fragment =
      straight ? device.create_shader_module("composite.frag", composite_straight_frag)
               : device.create_shader_module("composite.frag", composite_frag);
  // Premultiplied alpha, the same for colour and alpha.
  const BlendComponent blend{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
  // The source is added whole and the target scaled by one minus source alpha: 0.3 at alpha 0.5
  // over 0.4 gives 0.3 + 0.2 = 0.5.
  return device.create_render_pipeline(
      {"compositor",
       layout,
       vertex,
       "vs_quad",
       fragment,
       straight ? "fs_straight" : "fs_quad",
       {{format, way == Way::Blended ? std::optional(BlendState{blend, blend}) : std::nullopt}}});
}

Sampler sampler(Device& device, FilterMode mode) {
  return device.create_sampler({mode, mode, FilterMode::Nearest, 0, 32});
}

// Rounds the block up to a multiple of the alignment, which must not be 0: 80 bytes at alignment
// 64 take 143 / 64 = 2 steps, so 128.
std::uint32_t stride_for(std::uint32_t alignment) {
  return (kQuadUniformBytes + alignment - 1) / alignment * alignment;
}

}  // namespace

// Column-major: row r of column c sits at c * 4 + r. The product applies b first, then a.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int column = 0; column < 4; column++)
    for (int row = 0; row < 4; row++) {
      float sum = 0;
      for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  return out;
}

// Takes a linear value from 0 to 1; 0.5 becomes about 0.735. Clear colours need it on the CPU
// because no fragment shader runs for a clear.
double encode_srgb(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Maps the unit square, v downwards, to clip space, y upwards. Left 100 and width 200 in a window
// 400 wide give a scale of 1 and a shift of -0.5, so x runs from -0.5 to 0.5. The window sizes are
// divisors.
Matrix window_transform(float left, float top, float width, float height, float window_width,
                        float window_height) {
  // x = 2 (left + u w) / W - 1, y = 1 - 2 (top + v h) / H.
  Matrix m{};
  m[0] = 2 * width / window_width;
  m[5] = -2 * height / window_height;
  m[10] = 1;
  m[12] = 2 * left / window_width - 1;
  m[13] = 1 - 2 * top / window_height;
  m[15] = 1;
  return m;
}

Quad Quad::world(const TextureView& texture, const Matrix& view_projection, const Matrix& pose,
                 float width, float height) {
  const Matrix a = multiply(view_projection, pose);
  Matrix m{};
  for (int row = 0; row < 4; row++) {
    m[0 * 4 + row] = width * a[0 * 4 + row];
    m[1 * 4 + row] = -height * a[1 * 4 + row];
    m[2 * 4 + row] = a[2 * 4 + row];
    // Moves the origin from the pose's centre to the top left corner, where u and v are 0; the
    // negated height above makes v run down. A 2 by 1 quad runs from (-1, 0.5) to (1, -0.5).
    m[3 * 4 + row] = a[3 * 4 + row] - width / 2 * a[0 * 4 + row] + height / 2 * a[1 * 4 + row];
  }
  return {m, texture, 1, Filter::Linear, false, false};
}

// A given aspect replaces the picture's width by aspect times height. For 320 by 240 in a 1000 by
// 600 window the ratios are 3.125 and 2.5: Fit gives 800 by 600 at x 100, Integer 640 by 480 at
// (180, 60), and any other mode fills the window.
Rect present_rect(std::uint32_t picture_width, std::uint32_t picture_height,
                  std::uint32_t window_width, std::uint32_t window_height, ScaleMode mode,
                  std::optional<float> aspect) {
  const float ph = static_cast<float>(picture_height);
  const float pw = aspect ? *aspect * ph : static_cast<float>(picture_width);
  const float ww = static_cast<float>(window_width);
  const float wh = static_cast<float>(window_height);
  // A ratio that is not a number gives way to the other.
  const float sx = ww / pw, sy = wh / ph;
  const float smaller = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  float width = ww, height = wh;
  if (mode == ScaleMode::Fit) {
    width = pw * smaller;
    height = ph * smaller;
  } else if (mode == ScaleMode::Integer) {
    // Never below 1, so a window smaller than the picture crops it: 320 in 200 puts the left edge
    // at -60.
    const float s = std::max(1.0f, std::floor(smaller));
    width = pw * s;
    height = ph * s;
  }
  return {std::round((ww - width) * 0.5f), std::round((wh - height) * 0.5f), width, height};
}

std::optional<std::pair<float, float>> Picture::to_screen(float px, float py) const {
  if (width < 1 || height < 1) return std::nullopt;
  // Right and bottom edges are outside, so neighbouring rectangles never share a point. The
  // negated test also turns away a position that is not a number.
  if (!(px >= x && py >= y && px < x + width && py < y + height)) return std::nullopt;
  const float u = (px - x) / width, v = (py - y) / height;
  // The picture's width includes the margins, so a point in one comes out negative or past the
  // screen: with a margin of 8, the left edge gives -8.
  return std::pair{u * (screen_width + 2 * margin) - margin, v * screen_height};
}

// Later members are built from earlier ones: make_uniforms multiplies by stride_, and the bind
// group points at uniforms_. The declaration order in the class has to keep this sequence.
Compositor::Compositor(Device device, Queue queue, TextureFormat format)
    : device_(std::move(device)),
      queue_(std::move(queue)),
      quad_layout_(quad_layout(device_)),
      texture_layout_(texture_layout(device_)),
      pipeline_(pipeline(device_, quad_layout_, texture_layout_, format, Way::Blended)),
      covering_(pipeline(device_, quad_layout_, texture_layout_, format, Way::Covering)),
      straight_(pipeline(device_, quad_layout_, texture_layout_, format, Way::Straight)),
      samplers_{sampler(device_, FilterMode::Nearest), sampler(device_, FilterMode::Linear)},
      stride_(stride_for(device_.uniform_offset_alignment())),
      uniforms_(make_uniforms(4)),
      uniform_group_(make_uniform_group()),
      srgb_target_(is_srgb(format)) {}

Buffer Compositor::make_uniforms(std::uint32_t quads) {
  return device_.create_buffer(
      {"quads", std::uint64_t{quads} * stride_, usage::kUniform | usage::kCopyDst, false});
}

BindGroup Compositor::make_uniform_group() {
  BindGroupEntry entry;
  entry.binding = 0;
  entry.buffer = &uniforms_;
  // Binds one block, not the whole buffer; the dynamic offset given at each draw moves it to the
  // quad's slot.
  entry.size = kQuadUniformBytes;
  return device_.create_bind_group("quads", quad_layout_, std::span(&entry, 1));
}

// The layout must match the shaders' block: matrix at 0, opacity at 64, then decode, encode and
// opaque as 32-bit flags at 68, 72 and 76. staging_ must already reach this slot.
void Compositor::write_uniform(std::size_t index, const Quad& quad, bool encode) {
  std::uint8_t* at = staging_.data() + index * stride_;
  std::memcpy(at, quad.transform.data(), 64);
  const std::uint32_t flags[3] = {quad.decode ? 1u : 0u, encode ? 1u : 0u, quad.opaque ? 1u : 0u};
  std::memcpy(at + 64, &quad.opacity, 4);
  std::memcpy(at + 68, flags, 12);
}

// Keeps the bind group while texture and filter at this position stay the same. Indexes must come
// in rising order from 0, since a new entry is appended and has to land at its own index.
void Compositor::fit_cache(std::size_t index, const Quad& quad) {
  if (index < cache_.size() && cache_[index].view == quad.texture &&
      cache_[index].filter == quad.filter)
    return;
  BindGroupEntry entries[2];
  entries[0].binding = 0;
  entries[0].view = quad.texture;
  entries[1].binding = 1;
  // samplers_ holds nearest, then linear; the mask keeps the index within those two.
  entries[1].sampler = samplers_[static_cast<std::size_t>(quad.filter) & 1];
  CacheEntry entry{quad.texture, quad.filter,
                   device_.create_bind_group("quad texture", texture_layout_, entries)};
  bind_groups_made_++;
  if (index < cache_.size())
    cache_[index] = std::move(entry);
  else
    cache_.push_back(std::move(entry));
}

void Compositor::draw_targets(CommandEncoder& encoder, std::span<const QuadTarget> targets) {
  std::size_t n = 0;
  for (const QuadTarget& target : targets) n += target.quads.size();
  // Grows to the exact count and never shrinks. The bind group refers to the buffer, so a new
  // buffer needs a new group.
  if (n > capacity_) {
    capacity_ = static_cast<std::uint32_t>(n);
    uniforms_ = make_uniforms(capacity_);
    uniform_group_ = make_uniform_group();
  }
  // An sRGB target encodes on write by itself; for other formats the shader, and the clear below,
  // must do it.
  const bool encode = !srgb_target_;
  staging_.resize(n * stride_);
  // Drops bind groups past this call's quads, so textures no longer drawn are not held here.
  if (cache_.size() > n)
    cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(n), cache_.end());
  std::size_t i = 0;
  for (const QuadTarget& target : targets)
    for (const Quad& quad : target.quads) {
      write_uniform(i, quad, encode);
      fit_cache(i, quad);
      i++;
    }
  // Without quads there is nothing to upload, but each target still gets its pass below, and with
  // it its clear.
  if (!staging_.empty()) {
    queue_.write_buffer(uniforms_, 0, staging_);
    uniform_writes_++;
  }
  i = 0;
  for (const QuadTarget& target : targets) {
    std::optional<Color> clear = target.clear;
    if (clear && encode) {
      clear->r = encode_srgb(clear->r);
      clear->g = encode_srgb(clear->g);
      clear->b = encode_srgb(clear->b);
    }
    RenderPass pass = encoder.begin_render_pass("compositor", target.view, clear);
    // Reset for each target, because a new pass starts with no pipeline set.
    const RenderPipeline* bound = nullptr;
    for (std::size_t q = 0; q < target.quads.size(); q++, i++) {
      // A whole-alpha quad at full opacity gives its own colour: blending it reads the target
      // for nothing, and where its values pass unchanged they need no curves either.
      const Quad& quad = target.quads[q];
      const bool covers = quad.opaque && quad.opacity == 1;
      // Decoding and encoding cancel out when both are set, and neither is wanted when both are
      // clear, so equal flags take the straight pipeline. With just one set, the colour still has
      // to go through that curve.
      const RenderPipeline* wanted = !covers                 ? &pipeline_
                                     : quad.decode == encode ? &straight_
                                                             : &covering_;
      if (wanted != bound) pass.set_pipeline(*(bound = wanted));
      const std::uint32_t offset = static_cast<std::uint32_t>(i * stride_);
      pass.set_bind_group(0, uniform_group_, std::span(&offset, 1));
      pass.set_bind_group(1, cache_[i].group);
      pass.draw(6, 1);
    }
    pass.end();
  }
}

void Compositor::draw(CommandEncoder& encoder, const TextureView& view, std::optional<Color> clear,
                      std::span<const Quad> quads) {
  const QuadTarget target{clear, view, {quads.begin(), quads.end()}};
  draw_targets(encoder, std::span(&target, 1));
}

}  // namespace qel_render::compositor
