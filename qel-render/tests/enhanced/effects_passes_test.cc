// The effects shader's passes on 8 x 8 frames against references written from their rules, one
// pass at a time through `EffectsRenderer::pass`, into 8-bit targets.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "qel_render/enhanced/effects/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::enhanced::effects {
namespace {

namespace usage = qel_gfx::usage;
using qel_render_testkit::Picture;
using V3 = std::array<float, 3>;

// Draws one shader pass at a time and compares the picture with a CPU function that works out the
// same rule for each pixel. A test fills a Frame with colours and auxiliary pixels, uploads them,
// and hands the same Params to the shader and to the reference, so a rule changed in the shader
// has to change here as well. The order of the input textures is part of each pass's contract.
// Many tests write this size as a plain 8, so the two must change together.
constexpr std::uint32_t kSize = 8;

// --- The rules, on the CPU ----------------------------------------------------------------

float to_linear(float c) {
  // The straight part near black joins the power curve at 0.04045: byte 10 is 0.039 and is
  // divided, byte 11 is 0.043 and takes the curve.
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float to_srgb(float c) {
  // A negative value raised to a fractional power would be NaN, so it becomes black first.
  c = std::max(c, 0.0f);
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}
// The weights add up to 1, so a grey keeps its value.
float luma(V3 c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
float smoothstep(float a, float b, float x) {
  // The edges must differ: with a, b and x all equal this would be 0 / 0. Values outside the edges
  // clamp to 0 or 1.
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
// t is not clamped, so a factor above 1 goes past b: from 2 to 4 with 1.5 gives 5. Saturation and
// contrast above 1 work this way.
float mixf(float a, float b, float t) { return a + (b - a) * t; }
V3 mix3(V3 a, V3 b, float t) {
  return {mixf(a[0], b[0], t), mixf(a[1], b[1], t), mixf(a[2], b[2], t)};
}
V3 sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 cross(V3 a, V3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// One pixel of the auxiliary target.
struct AuxPixel {
  // Zero means that nothing with a depth was drawn here. Two bytes are stored, so values must stay
  // below 65536.
  std::uint32_t depth = 0;
  std::uint8_t cls = 2;  // world
  // Bit 0 marks a baked pixel, bit 1 the backdrop.
  std::uint8_t flags = 0;
};

// The high byte of the depth comes first: 1000 is stored as 3 and 232, and is read back as 3 * 256
// + 232. Occlusion and mask texels split their depths the same way, one channel later.
std::array<std::uint8_t, 4> aux_bytes(const AuxPixel& a) {
  return {static_cast<std::uint8_t>(a.depth >> 8), static_cast<std::uint8_t>(a.depth & 255), a.cls,
          a.flags};
}

struct Frame {
  std::vector<std::array<std::uint8_t, 4>> colour =
      std::vector<std::array<std::uint8_t, 4>>(kSize * kSize, {150, 120, 90, 255});
  std::vector<AuxPixel> aux = std::vector<AuxPixel>(kSize * kSize);
  AuxPixel& at(int x, int y) { return aux[y * kSize + x]; }
  // Coordinates past an edge repeat the edge pixel, so column -1 reads column 0. The plain
  // accessor above does no such check.
  const AuxPixel& clamped(int x, int y) const {
    x = std::clamp(x, 0, int(kSize) - 1);
    y = std::clamp(y, 0, int(kSize) - 1);
    return aux[y * kSize + x];
  }
  // The alpha byte is dropped, and the coordinates must lie inside the frame.
  V3 linear(int x, int y) const {
    const auto& c = colour[y * kSize + x];
    return {to_linear(c[0] / 255.0f), to_linear(c[1] / 255.0f), to_linear(c[2] / 255.0f)};
  }
};

// The relighting pass's rules; mask and occlusion as byte pictures of their sizes.
struct LightInputs {
  // The frame and the parameters are held by reference, so both must outlive this struct.
  const Frame& frame;
  const Params& p;
  // The first byte is how strongly the texel is covered, the next two the caster's depth, high
  // byte first.
  std::function<std::array<std::uint8_t, 4>(int, int)> mask;  // full size
  V3 average;
  // Laid out like the mask: the amount of occlusion, then the depth it was taken at.
  std::function<std::array<std::uint8_t, 4>(int, int)> occlusion;  // half size
};

// Turns a pixel and its depth into a point in view space, with y up and z away from the camera.
// With the centre at 4, scale 1 and focal 300, pixel position 7.5 at depth 600 lies 3.5 * 600 /
// 300 = 7 to the right.
V3 view_at(const Params& p, float px, float py, float z) {
  const float nx = (px - p.center[0]) / p.scale, ny = (py - p.center[1]) / p.scale;
  return {nx * z / p.focal, -ny * z / p.focal, z};
}

// Works in linear light and in a fixed order: normal, key light, occlusion, shadow, haze. Each
// step scales or mixes the result of the one before, so they cannot be swapped. Alpha is 0 for the
// interface and 1 for the scene, which the later passes read as their mask.
std::array<float, 4> light_reference(const LightInputs& in, int x, int y) {
  const Params& p = in.p;
  V3 c = in.frame.linear(x, y);
  const AuxPixel& a = in.frame.clamped(x, y);
  // Tested before the depth, so an interface pixel without depth still gets alpha 0.
  if (a.cls == 1) return {c[0], c[1], c[2], 0};
  const float d = static_cast<float>(a.depth);
  // Without a depth there is no position to take a slope from, so the colour passes through unlit
  // and unhazed.
  if (a.depth == 0) return {c[0], c[1], c[2], 1};
  const float px = x + 0.5f, py = y + 0.5f;
  const V3 centre = view_at(p, px, py, d);
  // The neighbours lie one unscaled pixel away: two pixels at scale 2, and never less than one.
  const int s = std::max(static_cast<int>(std::round(p.scale)), 1);
  // Takes the slope along one axis from whichever neighbour changes depth less, so that the edge
  // of another object does not bend the normal. On the frame's border the clamped neighbour is the
  // pixel itself with no change in depth, so the border counts as flat along that axis.
  const auto side = [&](int ox, int oy) {
    const AuxPixel& ahead = in.frame.clamped(x + ox, y + oy);
    const AuxPixel& behind = in.frame.clamped(x - ox, y - oy);
    const V3 forward = sub(view_at(p, px + ox, py + oy, float(ahead.depth)), centre);
    const V3 backward = sub(centre, view_at(p, px - ox, py - oy, float(behind.depth)));
    const bool flatter = behind.depth > 0 && std::abs(backward[2]) < std::abs(forward[2]);
    return ahead.depth == 0 || flatter ? backward : forward;
  };
  const V3 dx = side(s, 0), dy = side(0, s);
  // With no depth on either side, both slopes equal the centre point itself, and their cross
  // product is zero. The length test keeps that from being divided by zero.
  V3 n = cross(dy, dx);
  const float len = std::sqrt(dot(n, n));
  n = len > 0 ? V3{n[0] / len, n[1] / len, n[2] / len} : V3{0, 0, 0};
  const bool sprite = a.cls == 4;
  // A normal is either of length 1 or zero here, so 0.5 tells them apart. Sprites face the camera
  // whatever their depths say.
  if (sprite || dot(n, n) < 0.5f) n = {0, 0, -1};
  // The camera looks along +z, so a visible surface has its normal towards -z. The flip makes the
  // order of the cross product irrelevant.
  if (n[2] > 0) n = {-n[0], -n[1], -n[2]};
  const V3 l{p.light_dir[0], p.light_dir[1], p.light_dir[2]};
  const float diffuse = std::max(dot(n, l), 0.0f);
  // Baked pixels already carry shading in their colours and take 60 % of the relighting.
  const float strength = p.bloom[3] * ((a.flags & 1) ? 0.6f : 1.0f);
  for (int k = 0; k < 3; k++) c[k] *= mixf(1, p.ambient[k] + p.light_color[k] * diffuse, strength);
  if (p.quality[0] > 0 && !sprite) {
    // Maps a pixel to half-size texels: x = 3 gives 3.5 / 8 * 4 - 0.5 = 1.25, so texel 1 weighs
    // 0.75 and texel 2 weighs 0.25. At x = 0 the result is -0.25, and the clamp below turns texel
    // -1 into 0.
    const float tx = (x + 0.5f) / kSize * (kSize / 2) - 0.5f,
                ty = (y + 0.5f) / kSize * (kSize / 2) - 0.5f;
    const float bx = std::floor(tx), by = std::floor(ty);
    float sum = 0, weights = 0;
    for (int k = 0; k < 4; k++) {
      const int ox = k & 1, oy = k >> 1;
      const auto texel = in.occlusion(std::clamp(int(bx) + ox, 0, int(kSize / 2) - 1),
                                      std::clamp(int(by) + oy, 0, int(kSize / 2) - 1));
      const float depth = texel[1] * 256.0f + texel[2];
      float w = (ox ? tx - bx : 1 - (tx - bx)) * (oy ? ty - by : 1 - (ty - by));
      // A texel from another surface must not bleed in. At depth 1000 a texel within 10 counts in
      // full, and one 80 or more away not at all.
      w *= 1 - smoothstep(0.01f, 0.08f, std::abs(depth - d) / d);
      sum += w * texel[0] / 255.0f;
      weights += w;
    }
    // If all four texels are rejected, both sums are 0 and the floor gives no occlusion instead of
    // NaN.
    const float o = sum / std::max(weights, 0.00001f);
    for (float& ch : c) ch *= 1 - p.ambient[3] * 0.8f * o;
  }
  if (p.grade2[3] > 0 && !sprite) {
    // The nine taps lie two unscaled pixels apart, and their weights add up to 1.
    const int spacing = 2 * static_cast<int>(std::max(p.scale, 1.0f));
    const float weight[3] = {0.25f, 0.5f, 0.25f};
    float shadow = 0;
    for (int ty = -1; ty <= 1; ty++) {
      for (int tx = -1; tx <= 1; tx++) {
        const auto m = in.mask(std::clamp(x + tx * spacing, 0, int(kSize) - 1),
                               std::clamp(y + ty * spacing, 0, int(kSize) - 1));
        // An empty texel has no caster depth, and with a depth of 0 the two edges below would
        // coincide.
        if (m[0] == 0) continue;
        const float caster = m[1] * 256.0f + m[2];
        // The shadow sets in at 76 % of the caster's depth and is full from 90 %: for a caster at
        // 1000, from 760 to 900. Surfaces well in front of the caster stay lit.
        shadow += m[0] / 255.0f * smoothstep(0.76f * caster, 0.9f * caster, d) * weight[tx + 1] *
                  weight[ty + 1];
      }
    }
    // Surfaces facing up take the whole shadow, walls 55 % of it.
    const float f = mixf(0.55f, 1, smoothstep(0.15f, 0.6f, n[1]));
    for (float& ch : c) ch *= 1 - p.grade2[3] * 0.85f * shadow * f;
  }
  const V3 fog{p.fog[0], p.fog[1], p.fog[2]};
  // The haze follows the brightness of the scene: an average luma of 0.2 scales the fog colour by
  // 0.52, and the limits keep it from going black or glaring.
  const float fog_scale = std::clamp(luma(in.average) * 2.6f, 0.03f, 0.85f);
  const V3 haze = mix3({fog[0] * fog_scale, fog[1] * fog_scale, fog[2] * fog_scale},
                       {in.average[0] * 1.8f, in.average[1] * 1.8f, in.average[2] * 1.8f}, 0.35f);
  const float amount = (a.flags & 2) ? 0 : smoothstep(p.ranges[0], p.ranges[1], d) * p.fog[3];
  const float g = luma(c);
  // Distance takes colour away before the haze covers it. At an amount of 1 the haze is all that
  // is left.
  c = mix3(mix3({g, g, g}, c, 1 - 0.6f * amount), haze, amount);
  return {c[0], c[1], c[2], 1};
}

// --- The GPU side -----------------------------------------------------------------------------

Params base_params() {
  // Fields not set here keep the defaults of Params, and each test switches on what it needs.
  Params p;
  p.size = {float(kSize), float(kSize)};
  p.inv_size = {1.0f / kSize, 1.0f / kSize};
  p.scale = 1;
  p.focal = 300;
  p.center = {kSize / 2.0f, kSize / 2.0f};
  return p;
}

// Clamps before rounding to the nearest step, so 0.5 becomes 127.5 and then 128.
std::uint8_t byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

class EffectsPasses : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    // The base goes first because the renderer is built from its device. That is also why the
    // renderer is an optional, and why it is reset before the base is torn down.
    LavapipeTest::SetUp();
    renderer_.emplace(device(), nullptr);
  }
  void TearDown() override {
    renderer_.reset();
    LavapipeTest::TearDown();
  }

  qel_gfx::Texture upload(std::uint32_t w, std::uint32_t h,
                          const std::vector<std::array<std::uint8_t, 4>>& texels) {
    qel_gfx::Texture t =
        device().create_texture({"effects test input",
                                 {w, h, 1},
                                 qel_gfx::TextureFormat::Rgba8Unorm,
                                 usage::kTextureBinding | usage::kCopyDst | usage::kCopySrc});
    std::vector<std::uint8_t> bytes;
    for (const auto& texel : texels) bytes.insert(bytes.end(), texel.begin(), texel.end());
    // Rows are passed tightly packed at w * 4 bytes, so the texels must number exactly w * h.
    queue().write_texture(t, qel_gfx::Origin{}, bytes, w * 4, {w, h, 1});
    return t;
  }
  qel_gfx::Texture upload_aux(const Frame& f) {
    std::vector<std::array<std::uint8_t, 4>> texels;
    for (const AuxPixel& a : f.aux) texels.push_back(aux_bytes(a));
    return upload(kSize, kSize, texels);
  }
  qel_gfx::Texture uniform(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> texel) {
    return upload(w, h, std::vector<std::array<std::uint8_t, 4>>(w * h, texel));
  }
  qel_gfx::Texture target(std::uint32_t w, std::uint32_t h) {
    return device().create_texture(
        {"effects test target",
         {w, h, 1},
         qel_gfx::TextureFormat::Rgba8Unorm,
         usage::kRenderAttachment | usage::kTextureBinding | usage::kCopySrc | usage::kCopyDst});
  }
  void record(std::string_view entry, const qel_gfx::Texture& into, Blend blend,
              std::span<const Params> blocks, std::uint32_t block,
              std::vector<qel_gfx::Texture> inputs, std::optional<qel_gfx::Color> first) {
    // The parameter blocks are written before the pass that picks one by index. The optional clear
    // comes before the pass, because Add and Over blend with what the target already holds.
    renderer_->write_blocks(device(), queue(), blocks);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    if (first) encoder.clear(into, *first);
    renderer_->pass(device(), encoder, entry, into, blend, block, inputs);
    queue().submit(encoder.finish());
  }
  Picture run(std::string_view entry, const qel_gfx::Texture& into, Blend blend,
              std::span<const Params> blocks, std::uint32_t block,
              std::vector<qel_gfx::Texture> inputs,
              std::optional<qel_gfx::Color> first = std::nullopt) {
    record(entry, into, blend, blocks, block, std::move(inputs), first);
    return qel_render_testkit::read_picture(gpu(), into);
  }
  Picture run(std::string_view entry, const qel_gfx::Texture& into, const Params& p,
              std::vector<qel_gfx::Texture> inputs) {
    return run(entry, into, Blend::Replace, std::span(&p, 1), 0, std::move(inputs));
  }

  // A half-float target read back as floats, four a pixel, rows top first.
  std::vector<float> read_halves(const qel_gfx::Texture& t) {
    const std::uint32_t w = t.size().width, h = t.size().height;
    // Rows in the buffer are padded to a multiple of 256 bytes: 8 pixels of 8 bytes take 64, so
    // each row occupies 256.
    const std::uint32_t row = (w * 8 + 255) / 256 * 256;
    qel_gfx::Buffer buffer = device().create_buffer(
        {"effects test readback", std::uint64_t{row} * h, usage::kMapRead | usage::kCopyDst});
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    encoder.copy_texture_to_buffer(t, buffer, 0, row, std::nullopt, {w, h, 1});
    queue().submit(encoder.finish());
    bool mapped = false;
    buffer.map_read([&](std::expected<void, qel_gfx::Error> done) { mapped = done.has_value(); });
    // The callback writes to a local by reference, so the wait has to finish before this function
    // returns.
    EXPECT_TRUE(device().poll_wait().has_value());
    EXPECT_TRUE(mapped);
    std::vector<float> values;
    const auto bytes = buffer.mapped_range();
    // An empty result fails the caller's check of the size before any value is indexed.
    if (!bytes) return values;
    for (std::uint32_t y = 0; y < h; y++) {
      for (std::uint32_t k = 0; k < w * 4; k++) {
        const std::size_t at = std::size_t{y} * row + k * 2;
        const std::uint16_t half = static_cast<std::uint16_t>((*bytes)[at] | (*bytes)[at + 1] << 8);
        const int exponent = (half >> 10) & 31, mantissa = half & 1023;
        // Half floats have 5 exponent and 10 mantissa bits. Exponent 15 with mantissa 0 is 1024 *
        // 2^-10 = 1, and exponent 0 marks the small values without the hidden bit.
        const float magnitude = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                              : std::ldexp(float(mantissa + 1024), exponent - 25);
        values.push_back(half & 0x8000 ? -magnitude : magnitude);
      }
    }
    buffer.unmap();
    return values;
  }
  qel_gfx::Texture float_target(std::uint32_t w, std::uint32_t h) {
    return device().create_texture(
        {"effects test float target",
         {w, h, 1},
         qel_gfx::TextureFormat::Rgba16Float,
         usage::kRenderAttachment | usage::kTextureBinding | usage::kCopySrc});
  }

  std::optional<EffectsRenderer> renderer_;
};

// Every pixel within one step of 8 bits of the reference.
::testing::AssertionResult near_picture(const Picture& actual,
                                        const std::function<std::array<float, 4>(int, int)>& rule,
                                        int tolerance = 1) {
  for (std::uint32_t y = 0; y < actual.height; y++) {
    for (std::uint32_t x = 0; x < actual.width; x++) {
      const auto expected = rule(int(x), int(y));
      const auto got = actual.at(x, y);
      for (int k = 0; k < 4; k++) {
        // The reference is clamped and rounded like the target, then compared in whole steps. The
        // first mismatch ends the search.
        if (std::abs(int(got[k]) - int(byte(expected[k]))) > tolerance) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") channel " << k << ": " << int(got[k])
                 << ", expected " << int(byte(expected[k])) << " (" << expected[k] << ")";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A floor tilted in x with holes, an interface pixel, a baked pixel, a sprite and a backdrop.
Frame light_frame() {
  Frame f;
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      // Depths grow by 40 a column and 25 a row, from 600 up to 1055, so the two slopes differ and
      // a swap of the axes would show.
      f.at(x, y).depth = 600 + 40 * x + 25 * y;
      f.colour[y * kSize + x] = {static_cast<std::uint8_t>(60 + 20 * x),
                                 static_cast<std::uint8_t>(90 + 10 * y), 120, 255};
    }
  }
  f.at(4, 2).depth = 0;  // (3, 2) has no right neighbour: its slope comes from the left
  // Clears the pixel together with its four neighbours; the next line gives the middle one its
  // depth back.
  for (const auto& [x, y] : {std::pair{6, 6}, {5, 6}, {7, 6}, {6, 5}, {6, 7}}) f.at(x, y).depth = 0;
  f.at(6, 6).depth = 900;  // no neighbour with depth: it faces the camera
  f.at(0, 0).cls = 1;      // interface
  f.at(1, 5).flags = 1;    // baked
  f.at(2, 1).cls = 4;      // sprite
  f.at(5, 1).flags = 2;    // backdrop
  return f;
}

Params light_params() {
  Params p = base_params();
  Lighting l;
  p.light_dir = light_direction(l);
  p.light_color = {l.color[0], l.color[1], l.color[2], 0};
  // Occlusion and haze start at strength 0, so a test sees just the relighting until it raises
  // them.
  p.ambient = {l.ambient[0], l.ambient[1], l.ambient[2], 0};
  p.fog = {l.fog_color[0], l.fog_color[1], l.fog_color[2], 0};
  // The relighting rule reads the last component, the lighting strength.
  p.bloom = {0, 0.56f, 0.3f, 1};
  return p;
}

TEST_F(EffectsPasses, LightRelightsFromTheDepthSlopes) {
  const Frame f = light_frame();
  const Params p = light_params();
  const auto none = [](int, int) { return std::array<std::uint8_t, 4>{}; };
  const LightInputs in{f, p, none, {0, 0, 0}, none};
  // The inputs are the scene, the auxiliary picture, the shadow mask, the average and the
  // half-size occlusion, in that order.
  const Picture lit = run("fs_light", target(8, 8), p,
                          {upload(8, 8, f.colour), upload_aux(f), uniform(8, 8, {}),
                           uniform(1, 1, {}), uniform(4, 4, {})});
  EXPECT_TRUE(near_picture(lit, [&](int x, int y) { return light_reference(in, x, y); }));
  EXPECT_EQ(lit.at(0, 0)[3], 0);  // interface marked
  // The camera-facing pixel and the sprite take the same light: ambient plus the key light's
  // share along -z.
  const float facing = -Lighting{}.direction[2] / std::sqrt(0.45f * 0.45f + 0.75f * 0.75f + 0.25f);
  const V3 c = f.linear(6, 6);
  // The two numbers are the red parts of the default ambient and key light, and the root above is
  // the length of the default direction. They have to follow the defaults in Lighting.
  EXPECT_NEAR(lit.at(6, 6)[0], byte(c[0] * (0.82f + 0.5f * facing)), 1);
  // Lighting strength 0 leaves the scene as it is.
  Params off = p;
  off.bloom[3] = 0;
  const Picture same = run("fs_light", target(8, 8), off,
                           {upload(8, 8, f.colour), upload_aux(f), uniform(8, 8, {}),
                            uniform(1, 1, {}), uniform(4, 4, {})});
  EXPECT_TRUE(near_picture(same, [&](int x, int y) {
    const V3 v = f.linear(x, y);
    return std::array<float, 4>{v[0], v[1], v[2], f.clamped(x, y).cls == 1 ? 0.0f : 1.0f};
  }));
}

TEST_F(EffectsPasses, LightIntoTheLitFormatWithinAThousandth) {
  Frame f = light_frame();
  Params p = light_params();
  p.fog[3] = 0.7f;
  p.ranges = {700, 1000, 0, 0};
  p.grade2[3] = 1;
  // A caster of 200 / 255 at depth 1100, split into 4 and 76. Its shadow runs from depth 836 to
  // 990, so the sloping floor receives it in part.
  const std::array<std::uint8_t, 4> caster{200, 1100 >> 8, 1100 & 255, 255};
  const std::array<std::uint8_t, 4> average{90, 100, 110, 255};
  const auto none = [](int, int) { return std::array<std::uint8_t, 4>{}; };
  const LightInputs in{f,
                       p,
                       [&](int x, int) { return x < 4 ? caster : std::array<std::uint8_t, 4>{}; },
                       {90 / 255.0f, 100 / 255.0f, 110 / 255.0f},
                       none};
  std::vector<std::array<std::uint8_t, 4>> mask(64);
  // The same left half as the lambda above: the shader reads this copy, the reference reads the
  // lambda.
  for (int i = 0; i < 64; i++) mask[i] = i % 8 < 4 ? caster : std::array<std::uint8_t, 4>{};
  const qel_gfx::Texture into = float_target(8, 8);
  record("fs_light", into, Blend::Replace, std::span(&p, 1), 0,
         {upload(8, 8, f.colour), upload_aux(f), upload(8, 8, mask), uniform(1, 1, average),
          uniform(4, 4, {})},
         std::nullopt);
  const std::vector<float> lit = read_halves(into);
  ASSERT_EQ(lit.size(), 256u);
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      const auto expected = light_reference(in, x, y);
      for (int k = 0; k < 4; k++) {
        // One step of 8 bits is about 0.004, so this bound is finer than an 8-bit target could
        // show.
        EXPECT_NEAR(lit[(y * 8 + x) * 4 + k], expected[k], 1e-3) << x << ", " << y << " " << k;
      }
    }
  }
}

TEST_F(EffectsPasses, LightReceivesShadowsByTheCastersDepth) {
  // Floors at 950, 800 and 700 in rows under a caster at 1000 covering the mask.
  Frame f;
  for (int y = 0; y < 8; y++) {
    // Depth depends on x here: columns 0 to 2 are at 950, 3 to 5 at 800, and the last two at 700.
    for (int x = 0; x < 8; x++) f.at(x, y).depth = x < 3 ? 950 : x < 6 ? 800 : 700;
  }
  Params p = light_params();
  // With the relighting off, the shadow is the one thing that changes a colour.
  p.bloom[3] = 0;
  p.grade2[3] = 1;
  const std::array<std::uint8_t, 4> caster{255, 1000 >> 8, 1000 & 255, 255};
  const auto mask = [&](int, int) { return caster; };
  const auto none = [](int, int) { return std::array<std::uint8_t, 4>{}; };
  const LightInputs in{f, p, mask, {0, 0, 0}, none};
  const Picture lit = run("fs_light", target(8, 8), p,
                          {upload(8, 8, f.colour), upload_aux(f), uniform(8, 8, caster),
                           uniform(1, 1, {}), uniform(4, 4, {})});
  EXPECT_TRUE(near_picture(lit, [&](int x, int y) { return light_reference(in, x, y); }));
  const auto unshadowed = byte(f.linear(0, 0)[0]);
  EXPECT_EQ(lit.at(7, 4)[0], unshadowed);                             // 700: none
  // The surface at (0, 4) has no slope and so faces the camera, which gives the wall's share of
  // 0.55. The colour keeps 1 - 0.85 * 0.55 = 0.53 of its value.
  EXPECT_NEAR(lit.at(0, 4)[0], unshadowed * (1 - 0.85f * 0.55f), 1);  // 950: in full
  // At 800 the ramp from 760 to 900 is 0.29 of the way along, which smoothstep turns into about a
  // fifth of the shadow.
  EXPECT_GT(lit.at(4, 4)[0], lit.at(0, 4)[0]);                        // 800: partly
  EXPECT_LT(lit.at(4, 4)[0], unshadowed);
}

TEST_F(EffectsPasses, LightUpsamplesOcclusionAndHazesAllButTheBackdrop) {
  Frame f = light_frame();
  Params p = light_params();
  p.quality = {6, 0, 0, 0};
  p.ambient[3] = 1;
  p.fog[3] = 0.7f;
  p.ranges = {700, 1000, 0, 0};
  std::vector<std::array<std::uint8_t, 4>> occlusion(16);
  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < 4; x++) {
      // Near the depth of the full-size pixels below it, but not everywhere.
      const std::uint32_t depth = 600 + 40 * (2 * x) + 25 * (2 * y) + (x == 2 ? 200 : 0);
      // The extra 200 in column 2 forces texels to be rejected. Pixel (4, 0) at depth 760 sees
      // texels at 680 and 960, both more than 8 % away, so it gets no occlusion at all.
      occlusion[y * 4 + x] = {static_cast<std::uint8_t>(40 * x + 30 * y),
                              static_cast<std::uint8_t>(depth >> 8),
                              static_cast<std::uint8_t>(depth & 255), 255};
    }
  }
  const std::array<std::uint8_t, 4> average{90, 100, 110, 255};
  const auto none = [](int, int) { return std::array<std::uint8_t, 4>{}; };
  const LightInputs in{f, p, none, {90 / 255.0f, 100 / 255.0f, 110 / 255.0f}, [&](int x, int y) {
                         return occlusion[y * 4 + x];
                       }};
  const Picture lit = run("fs_light", target(8, 8), p,
                          {upload(8, 8, f.colour), upload_aux(f), uniform(8, 8, {}),
                           uniform(1, 1, average), upload(4, 4, occlusion)});
  EXPECT_TRUE(near_picture(lit, [&](int x, int y) { return light_reference(in, x, y); }));
  // The backdrop pixel is relit but not hazed: the same as without fog.
  Params clear = p;
  clear.fog[3] = 0;
  const LightInputs plain{f, clear, none, in.average, in.occlusion};
  EXPECT_NEAR(lit.at(5, 1)[0], byte(light_reference(plain, 5, 1)[0]), 1);
  // The pixel below lies at depth 850, halfway along the haze range, and must differ visibly.
  // Without this the equality above could hold because haze was missing everywhere.
  EXPECT_GT(std::abs(lit.at(5, 2)[0] - byte(light_reference(plain, 5, 2)[0])), 2);
}

TEST_F(EffectsPasses, AverageTakesTheSceneAndEases) {
  Frame f;
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      f.colour[y * kSize + x] = {static_cast<std::uint8_t>(30 * x),
                                 static_cast<std::uint8_t>(30 * y), 200, 255};
      if (x == y) {
        // White pixels on the diagonal would lift the mean if the pass counted them; 56 of the 64
        // remain.
        f.at(x, y).cls = 1;  // interface, white: left out
        f.colour[y * kSize + x] = {255, 255, 255, 255};
      }
    }
  }
  V3 sum{0, 0, 0};
  int count = 0;
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      if (x == y) continue;
      const V3 c = f.linear(x, y);
      // The mean is taken in linear light, not over the encoded bytes.
      for (int k = 0; k < 3; k++) sum[k] += c[k];
      count++;
    }
  }
  const V3 mean{sum[0] / count, sum[1] / count, sum[2] / count};
  for (const float easing : {1.0f, 0.12f}) {
    Params p = base_params();
    p.step = {0, 0, easing, 0};
    // The target starts at 0.5 as the old average, and Over mixes in the new mean by the easing.
    // With 1 the old value is gone; with 0.12 it keeps 88 %. The alpha comes out as the easing
    // itself, not blended with the clear.
    const Picture average =
        run("fs_average", target(1, 1), Blend::Over, std::span(&p, 1), 0,
            {upload(8, 8, f.colour), upload_aux(f)}, qel_gfx::Color{0.5, 0.5, 0.5, 1});
    EXPECT_TRUE(near_picture(average, [&](int, int) {
      return std::array<float, 4>{mixf(0.5f, mean[0], easing), mixf(0.5f, mean[1], easing),
                                  mixf(0.5f, mean[2], easing), easing};
    })) << easing;
  }
}

TEST_F(EffectsPasses, BrightPassesWhatLiesPastTheKnee) {
  Frame f;
  std::vector<std::array<std::uint8_t, 4>> lit(64);
  for (int i = 0; i < 64; i++) {
    const auto v = static_cast<std::uint8_t>(i * 4);
    // Red rises while green falls, so luma and saturation both vary. Alpha 0 on every ninth pixel
    // marks the interface.
    lit[i] = {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2),
              static_cast<std::uint8_t>(i % 9 == 0 ? 0 : 255)};
    // Cycles through no depth, near and far, while every fifth pixel is a sprite, so the cases
    // meet in many combinations.
    f.aux[i].depth = i % 3 == 0 ? 0 : i % 3 == 1 ? 500 : 3000;
    f.aux[i].cls = i % 5 == 0 ? 4 : 2;
  }
  Params p = base_params();
  // The threshold 0.4 and the knee 0.3 are repeated as plain numbers in the rule below and must be
  // changed with it.
  p.bloom = {0.7f, 0.4f, 0.3f, 0};
  p.ranges = {0, 2000, 0, 0};
  p.shaft = {0, 0, 1, 0.5f};
  // The target as large as the frame, so each pixel reads one texel.
  const Picture bright = run("fs_bright", target(8, 8), p, {upload(8, 8, lit), upload_aux(f)});
  EXPECT_TRUE(near_picture(bright, [&](int x, int y) {
    const auto& t = lit[y * 8 + x];
    const V3 c{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f};
    if (t[3] < 128) return std::array<float, 4>{0, 0, 0, 0};
    const float l = luma(c), k = 0.3f;
    const float soft = std::clamp(l - 0.4f + k, 0.0f, 2 * k);
    // A curve eases in from luma 0.1 and meets the straight line at 0.7, where both give 0.3. At
    // the threshold of 0.4 it already passes 0.075, or 0.19 of the colour after the division by
    // luma.
    const float contribution = std::max(soft * soft / (4 * k), l - 0.4f) / std::max(l, 0.0001f);
    float glow = 1 + 0.6f * (std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}));
    const AuxPixel& a = f.aux[y * 8 + x];
    if (a.cls == 4) glow *= 0.25f;
    const float m = std::max(contribution, 0.0f) * glow;
    const bool source = a.depth == 0 || a.depth > 2000;
    // Alpha carries the source of the shafts: bright pixels with no depth or beyond 2000.
    return std::array<float, 4>{c[0] * m, c[1] * m, c[2] * m,
                                source ? smoothstep(0.5f, 0.75f, l) : 0.0f};
  }));
}

TEST_F(EffectsPasses, DownAndUpWeighTheirTaps) {
  std::vector<std::array<std::uint8_t, 4>> dot(64, {0, 0, 0, 255});
  // A single lit texel makes every output pixel show the weight of the tap that reaches it. It
  // lies far enough from the edges that clamped taps do not hit it twice.
  dot[4 * 8 + 4] = {255, 0, 0, 255};
  Params blocks[2] = {base_params(), base_params()};
  blocks[1].step = {1.0f / 8, 1.0f / 8, 0, 0};
  // The pass has to read block 1, which holds the step of one texel, so this also checks the block
  // index.
  const Picture down = run("fs_down", target(8, 8), Blend::Replace, blocks, 1, {upload(8, 8, dot)});
  const auto down_weight = [](int dx, int dy) {
    // Thirteen taps: the centre and four diagonals at 1/8, four at distance two along the axes at
    // 1/16, and four far corners at 1/32. Together they make 1, so brightness is kept.
    const int ax = std::abs(dx), ay = std::abs(dy);
    if (ax == 0 && ay == 0) return 0.125f;
    if (ax == 1 && ay == 1) return 0.125f;
    if ((ax == 2 && ay == 0) || (ax == 0 && ay == 2)) return 0.0625f;
    if (ax == 2 && ay == 2) return 0.03125f;
    return 0.0f;
  };
  EXPECT_TRUE(near_picture(down, [&](int x, int y) {
    return std::array<float, 4>{down_weight(4 - x, 4 - y), 0, 0, 1};
  }));
  // Up adds onto what the finer level holds and keeps its alpha.
  const Picture up = run("fs_up", target(8, 8), Blend::Add, blocks, 1, {upload(8, 8, dot)},
                         qel_gfx::Color{0.2, 0.1, 0, 0.4});
  const auto up_weight = [](int dx, int dy) {
    const int ax = std::abs(dx), ay = std::abs(dy);
    if (ax > 1 || ay > 1) return 0.0f;
    // A 3 x 3 tent of 4, 2 and 1 sixteenths, which also adds up to 1. At the lit texel the red is
    // 0.2 + 0.25 = 0.45.
    return (ax + ay == 0 ? 4 : ax + ay == 1 ? 2 : 1) / 16.0f;
  };
  EXPECT_TRUE(near_picture(up, [&](int x, int y) {
    return std::array<float, 4>{0.2f + up_weight(4 - x, 4 - y), 0.1f, 0, 0.4f};
  }));
}

// fs_composite's rules for one pixel with uniform bloom, shafts and blurred pictures.
std::array<float, 4> composite_reference(const Params& p, std::array<std::uint8_t, 4> lit_bytes,
                                         const AuxPixel& a, float x, float y, V3 bloom,
                                         float shafts, V3 blurred, V3 average) {
  V3 c{lit_bytes[0] / 255.0f, lit_bytes[1] / 255.0f, lit_bytes[2] / 255.0f};
  // The interface takes no blur, glow or grading, just the encoding for display.
  if (lit_bytes[3] < 128) return {to_srgb(c[0]), to_srgb(c[1]), to_srgb(c[2]), 1};
  if (p.grade2[2] > 0 && p.quality[1] > 0) {
    float own = 0;
    if (a.cls != 1) {
      // A pixel without depth is placed two ramps beyond the sharp band, so it clamps to full
      // blur.
      const float d = a.depth == 0 ? p.ranges[3] + 2 * p.ramps[1] : float(a.depth);
      if (d > p.ranges[3])
        own = std::clamp((d - p.ranges[3]) / std::max(p.ramps[1], 1.0f), 0.0f, 1.0f);
      else if (d < p.ranges[2])
        own = std::clamp((p.ranges[2] - d) / std::max(p.ramps[0], 1.0f), 0.0f, 1.0f);
    }
    // The blur is complete halfway up the ramp. With a band ending at 650 and a ramp of 400, depth
    // 700 gives 0.125, which becomes a share of 0.16.
    c = mix3(c, blurred, smoothstep(0, 0.5f, own) * std::min(1.6f * p.grade2[2], 1.0f));
  }
  for (int k = 0; k < 3; k++) {
    const float glow = bloom[k] * p.bloom[0];
    // Bloom adds its light and also lifts the pixel in proportion to its own colour, so bright
    // surfaces gain more than black ones.
    c[k] += glow + c[k] * glow * 0.6f;
    c[k] += (p.light_color[k] + p.ambient[k]) * shafts * p.shaft[2] * 0.5f;
  }
  // The grading strength: each step below mixes from no change by it, so 0 switches them all off
  // together.
  const float g = p.grade2[1];
  // Steers the average luma towards 0.18 within limits: an average of 0.05 asks for 3.6 and gets
  // 1.5.
  const float automatic = std::clamp(0.18f / std::max(luma(average), 0.01f), 0.85f, 1.5f);
  const float exposure = mixf(1, automatic, g) * std::exp2(p.grade[0] * g);
  for (float& ch : c) ch *= exposure;
  // Dark pixels lean to blue and bright ones to red, chosen by the luma after exposure.
  const V3 tone = mix3({0.9f, 0.98f, 1.1f}, {1.08f, 1.0f, 0.88f}, smoothstep(0.05f, 0.6f, luma(c)));
  for (int k = 0; k < 3; k++) c[k] *= mixf(1, tone[k], g * std::clamp(p.grade[3], 0.0f, 1.0f));
  const float grey = luma(c);
  c = mix3({grey, grey, grey}, c, mixf(1, p.grade[2], g));
  for (float& ch : c) {
    const float e = std::max(ch - 0.62f, 0.0f);
    // Values above 0.62 are compressed so that they approach 1 without reaching it: 1.0 has an
    // excess of 0.38, which becomes 0.19, and ends at 0.81.
    ch = mixf(ch, std::min(ch, 0.62f) + e / (1 + e / 0.38f), g);
  }
  std::array<float, 4> s{};
  const float u = x / kSize * 2 - 1, v = y / kSize * 2 - 1;
  const float vignette = 1 - p.grade2[0] * g * smoothstep(0.35f, 1.6f, u * u + v * v);
  for (int k = 0; k < 3; k++) {
    // Contrast turns around mid grey in encoded values, so it comes after the conversion. The
    // vignette darkens last.
    s[k] =
        std::clamp((to_srgb(c[k]) - 0.5f) * mixf(1, p.grade[1], g) + 0.5f, 0.0f, 1.0f) * vignette;
  }
  s[3] = 1;
  return s;
}

TEST_F(EffectsPasses, CompositeGradesTheSceneAndKeepsTheInterface) {
  Frame f;
  std::vector<std::array<std::uint8_t, 4>> lit(64);
  for (int i = 0; i < 64; i++) {
    lit[i] = {static_cast<std::uint8_t>(20 + 3 * i), static_cast<std::uint8_t>(200 - 2 * i), 90,
              static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 255)};
    // Depths are none, 500, 700 and 900: background, inside the sharp band of the graded case, and
    // two distances beyond it.
    f.aux[i].depth = i % 4 == 0 ? 0 : 200 * (i % 4) + 300;
    // The same pixels have alpha 0 in the lit picture, so both marks of the interface agree.
    if (i % 7 == 0) f.aux[i].cls = 1;
  }
  const std::array<std::uint8_t, 4> bloom{60, 40, 20, 255}, shafts{100, 0, 0, 255},
      blurred{10, 200, 30, 255}, average{70, 60, 50, 255};
  const auto unit = [](std::array<std::uint8_t, 4> b) {
    return V3{b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f};
  };
  Lighting l;
  Params graded = base_params();
  graded.light_color = {l.color[0], l.color[1], l.color[2], 0};
  graded.ambient = {l.ambient[0], l.ambient[1], l.ambient[2], 0};
  graded.bloom = {0.5f, 0, 0, 0};
  graded.shaft = {0, 0, 0.8f, 0};
  graded.grade = {0.5f, l.contrast, l.saturation, l.warmth};
  graded.grade2 = {0.9f, 0.8f, 0.7f, 0};
  graded.quality = {0, 8, 0, 0};
  graded.ranges = {0, 0, 450, 650};
  graded.ramps = {300, 400, 0, 0};
  const Params cases[] = {base_params(), graded};
  for (const Params& p : cases) {
    const Picture out =
        run("fs_composite", target(8, 8), p,
            {upload(8, 8, lit), upload_aux(f), uniform(2, 2, bloom), uniform(4, 4, shafts),
             uniform(4, 4, blurred), uniform(1, 1, average)});
    EXPECT_TRUE(near_picture(out, [&](int x, int y) {
      return composite_reference(p, lit[y * 8 + x], f.aux[y * 8 + x], x + 0.5f, y + 0.5f,
                                 unit(bloom), shafts[0] / 255.0f, unit(blurred), unit(average));
    }));
    // Interface pixels come out as their own colour, encoded.
    EXPECT_EQ(out.at(0, 0)[0], byte(to_srgb(lit[0][0] / 255.0f)));
  }
}

TEST_F(EffectsPasses, HashDrivenPassesOnInputsTheirRotationCannotChange) {
  Frame flat;
  // On a wall of constant depth no sample finds an occluder, whichever way the pattern is turned.
  // The occlusion is 0 and the depth passes through as bytes 3 and 232, so the tolerance can be 0.
  for (AuxPixel& a : flat.aux) a.depth = 1000;
  Params p = base_params();
  p.quality = {16, 8, 0, 0};
  const Picture ao = run("fs_ao", target(4, 4), p, {upload(8, 8, flat.colour), upload_aux(flat)});
  EXPECT_TRUE(near_picture(
      ao,
      [](int, int) {
        return std::array<float, 4>{0, (1000 >> 8) / 255.0f, (1000 & 255) / 255.0f, 1};
      },
      0));

  // A depthless background lies far beyond the sharp band: fully blurred, its colour unchanged.
  Frame background;
  for (AuxPixel& a : background.aux) a = {0, 0, 0};
  p.grade2 = {0, 0, 1, 0};
  p.ranges = {0, 0, 400, 600};
  p.ramps = {200, 300, 0, 0};
  const std::array<std::uint8_t, 4> grey{80, 90, 100, 255};
  // Every tap of a uniform picture reads the same grey, so the blur cannot change it.
  const Picture dof = run("fs_dof", target(4, 4), p, {uniform(8, 8, grey), upload_aux(background)});
  EXPECT_TRUE(near_picture(dof, [](int, int) {
    return std::array<float, 4>{80 / 255.0f, 90 / 255.0f, 100 / 255.0f, 1};
  }));

  // No shaft samples: nothing at all.
  p.quality = {0, 0, 0, 0};
  p.shaft = {0.5f, 0.5f, 1, 0};
  // The source is white all over, so any sample taken would show up against the expected zero.
  const Picture shafts = run("fs_shafts", target(4, 4), p, {uniform(2, 2, {255, 255, 255, 255})});
  EXPECT_TRUE(near_picture(
      shafts, [](int, int) { return std::array<float, 4>{}; }, 0));
}

TEST_F(EffectsPasses, BindGroupsAreCachedByInputsAndFlushedPast64) {
  const Params p = base_params();
  const qel_gfx::Texture into = target(1, 1);
  const qel_gfx::Texture same = uniform(1, 1, {1, 2, 3, 255});
  run("fs_up", into, p, {same});
  run("fs_up", into, p, {same});
  EXPECT_EQ(renderer_->cached_groups(), 1u);
  // Each round uploads a new texture, so each makes a group of its own: 64 more beside the first.
  for (int k = 0; k < 64; k++) run("fs_up", into, p, {uniform(1, 1, {})});
  EXPECT_EQ(renderer_->cached_groups(), 65u);
  // The limit is checked on entry, so 65 groups can exist until the next pass. The flush happens
  // even though this input was cached already.
  run("fs_up", into, p, {same});  // past 64: emptied, then this one's made again
  EXPECT_EQ(renderer_->cached_groups(), 1u);
}

}  // namespace
}  // namespace qel_render::enhanced::effects
