#version 450
// The movie passes: compose the decoder's planes into colour, enlarge edge-adaptively, sharpen,
// or blend bilinearly on software GPUs; the last two blend into the decoder's own picture
// over a movie's final frames. Every texture is read with texel loads. One entry point is
// compiled per module: -D<ENTRY> picks it. Each vertex entry negates y for Vulkan.
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0, std140) uniform Params {
  vec4 size;     // display width, height, output width, height
  vec4 display;  // display start x (16-bit units), y
  float sharpness;
  float enhancement;
} params;

// The luminance plane (compose), the frame (upscale, linear) or the enlarged frame (sharpen).
layout(set = 0, binding = 1) uniform texture2D source;
layout(set = 0, binding = 2) uniform texture2D chroma;
layout(set = 0, binding = 3) uniform utexture2D vram;

vec4 texel(ivec2 at) {
  const ivec2 last = textureSize(source, 0) - 1;
  return texelFetch(source, clamp(at, ivec2(0), last), 0);
}

float luma(vec3 c) { return 0.5 * c.b + 0.5 * c.r + c.g; }
float reciprocal(float x) { return x == 0.0 ? 0.0 : 1.0 / x; }

#if defined(VS_FULL)
void main() {
  const int k = gl_VertexIndex;
  const vec2 uv = vec2(float((k * 2) & 2), float(k & 2));
  const vec2 position = uv * 2.0 - 1.0;
  gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
}
#endif

#if defined(FS_COMPOSE)
const float SPATIAL_SIGMA = 0.75;
const float RANGE_SIGMA = 12.0;
// The decoder's colour conversion.
const float R_CR = 5743.0 / 4096.0;
const float G_CB = -1408.0 / 4096.0;
const float G_CR = -2926.0 / 4096.0;
const float B_CB = 7258.0 / 4096.0;

layout(location = 0) out vec4 colour;
void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const float l = texel(p).r;
  // The 4 x 4 nearest chrominance samples, each weighted by distance and by how near its
  // luminance is to this pixel's.
  const ivec2 base = ((p - 1) >> 1) - 1;
  const vec2 f = vec2((p.x & 1) == 1 ? 0.25 : 0.75, (p.y & 1) == 1 ? 0.25 : 0.75);
  const vec4 dx = vec4(f.x + 1.0, f.x, 1.0 - f.x, 2.0 - f.x);
  const vec4 dy = vec4(f.y + 1.0, f.y, 1.0 - f.y, 2.0 - f.y);
  const vec4 wx = exp(-(dx * dx) / (2.0 * SPATIAL_SIGMA * SPATIAL_SIGMA));
  const vec4 wy = exp(-(dy * dy) / (2.0 * SPATIAL_SIGMA * SPATIAL_SIGMA));
  const ivec2 last = textureSize(chroma, 0) - 1;
  vec2 sum = vec2(0.0);
  float total = 0.0;
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 4; i++) {
      const vec4 s = texelFetch(chroma, clamp(base + ivec2(i, j), ivec2(0), last), 0);
      const float d = l - s.z;
      const float range = max(exp(-(d * d) / (2.0 * RANGE_SIGMA * RANGE_SIGMA)), 1e-6);
      const float w = wx[i] * wy[j] * range;
      sum += s.xy * w;
      total += w;
    }
  }
  const vec2 cbcr = sum / total;
  const vec3 rgb = vec3(l + R_CR * cbcr.y, l + G_CB * cbcr.x + G_CR * cbcr.y, l + B_CB * cbcr.x);
  colour = vec4((clamp(rgb, -128.0, 127.0) + 128.0) / 255.0, 1.0);
}
#endif

#if defined(FS_LINEAR) || defined(FS_SHARPEN)
// The decoder's own 24-bit pixel under an output point, as the console displays it.
vec3 decoded(vec2 at) {
  const ivec2 pixel = ivec2(floor(at / params.size.zw * params.size.xy));
  const int byte_at = 2 * int(params.display.x) + 3 * pixel.x;
  const int line = (int(params.display.y) + pixel.y) & 511;
  const int word = byte_at / 2;
  const uint low = texelFetch(vram, ivec2(word & 1023, line), 0).r;
  const uint high = texelFetch(vram, ivec2((word + 1) & 1023, line), 0).r;
  const uint bits = (low | (high << 16)) >> ((byte_at & 1) == 1 ? 8 : 0);
  return vec3(float(bits & 255u), float((bits >> 8) & 255u), float((bits >> 16) & 255u)) / 255.0;
}

vec4 eased(vec2 at, vec3 rebuilt) {
  if (params.enhancement >= 1.0) return vec4(rebuilt, 1.0);
  return vec4(mix(decoded(at), rebuilt, params.enhancement), 1.0);
}
#endif

#if defined(FS_UPSCALE)
struct Direction {
  vec2 dir;
  float len;
};

// One cross's direction and edge length (above a, left b, centre c, right d, below e), added
// with its bilinear weight.
void upscale_direction(inout Direction acc, float w, float a, float b, float c, float d, float e) {
  const float dir_x = d - b;
  const float len_x = clamp(abs(dir_x) * reciprocal(max(abs(d - c), abs(c - b))), 0.0, 1.0);
  const float dir_y = e - a;
  const float len_y = clamp(abs(dir_y) * reciprocal(max(abs(e - c), abs(c - a))), 0.0, 1.0);
  acc.dir += vec2(dir_x, dir_y) * w;
  acc.len += (len_x * len_x + len_y * len_y) * w;
}

// One texel's weight along the edge direction, its colour added.
void upscale_tap(inout vec3 sum, inout float total, vec2 offset, vec2 dir, vec2 stretch,
                 float lobe, float clip, vec3 c) {
  vec2 v = vec2(offset.x * dir.x + offset.y * dir.y, offset.y * dir.x - offset.x * dir.y);
  v *= stretch;
  const float d2 = min(dot(v, v), clip);
  const float base = 25.0 / 16.0 * (2.0 / 5.0 * d2 - 1.0) * (2.0 / 5.0 * d2 - 1.0) -
                     (25.0 / 16.0 - 1.0);
  const float window = (lobe * d2 - 1.0) * (lobe * d2 - 1.0);
  const float w = base * window;
  sum += c * w;
  total += w;
}

layout(location = 0) out vec4 colour;
void main() {
  const vec2 scale = vec2(textureSize(source, 0)) / params.size.zw;
  vec2 pp = floor(gl_FragCoord.xy) * scale + (0.5 * scale - 0.5);
  const vec2 fo = floor(pp);
  pp -= fo;
  const ivec2 o = ivec2(fo);
  const vec3 b = texel(o + ivec2(0, -1)).rgb, c = texel(o + ivec2(1, -1)).rgb;
  const vec3 e = texel(o + ivec2(-1, 0)).rgb, f = texel(o).rgb;
  const vec3 g = texel(o + ivec2(1, 0)).rgb, h = texel(o + ivec2(2, 0)).rgb;
  const vec3 i = texel(o + ivec2(-1, 1)).rgb, j = texel(o + ivec2(0, 1)).rgb;
  const vec3 k = texel(o + ivec2(1, 1)).rgb, l = texel(o + ivec2(2, 1)).rgb;
  const vec3 n = texel(o + ivec2(0, 2)).rgb, p = texel(o + ivec2(1, 2)).rgb;
  const float l_b = luma(b), l_c = luma(c), l_e = luma(e), l_f = luma(f), l_g = luma(g), l_h = luma(h);
  const float l_i = luma(i), l_j = luma(j), l_k = luma(k), l_l = luma(l), l_n = luma(n), l_p = luma(p);

  Direction acc = Direction(vec2(0.0), 0.0);
  const float x = pp.x, y = pp.y;
  upscale_direction(acc, (1.0 - x) * (1.0 - y), l_b, l_e, l_f, l_g, l_j);
  upscale_direction(acc, x * (1.0 - y), l_c, l_f, l_g, l_h, l_k);
  upscale_direction(acc, (1.0 - x) * y, l_f, l_i, l_j, l_k, l_n);
  upscale_direction(acc, x * y, l_g, l_j, l_k, l_l, l_p);

  vec2 dir = acc.dir;
  const float dir2 = dot(dir, dir);
  if (dir2 < 1.0 / 32768.0) {
    dir.x = 1.0;
  } else {
    dir *= inversesqrt(dir2);
  }
  float len = acc.len * 0.5;
  len *= len;
  const float along = dot(dir, dir) * reciprocal(max(abs(dir.x), abs(dir.y)));
  const vec2 stretch = vec2(1.0 + (along - 1.0) * len, 1.0 - 0.5 * len);
  const float lobe = 0.5 + ((1.0 / 4.0 - 0.04) - 0.5) * len;
  const float clip = 1.0 / lobe;

  vec3 sum = vec3(0.0);
  float total = 0.0;
  upscale_tap(sum, total, vec2(0, -1) - pp, dir, stretch, lobe, clip, b);
  upscale_tap(sum, total, vec2(1, -1) - pp, dir, stretch, lobe, clip, c);
  upscale_tap(sum, total, vec2(-1, 0) - pp, dir, stretch, lobe, clip, e);
  upscale_tap(sum, total, vec2(0, 0) - pp, dir, stretch, lobe, clip, f);
  upscale_tap(sum, total, vec2(1, 0) - pp, dir, stretch, lobe, clip, g);
  upscale_tap(sum, total, vec2(2, 0) - pp, dir, stretch, lobe, clip, h);
  upscale_tap(sum, total, vec2(-1, 1) - pp, dir, stretch, lobe, clip, i);
  upscale_tap(sum, total, vec2(0, 1) - pp, dir, stretch, lobe, clip, j);
  upscale_tap(sum, total, vec2(1, 1) - pp, dir, stretch, lobe, clip, k);
  upscale_tap(sum, total, vec2(2, 1) - pp, dir, stretch, lobe, clip, l);
  upscale_tap(sum, total, vec2(0, 2) - pp, dir, stretch, lobe, clip, n);
  upscale_tap(sum, total, vec2(1, 2) - pp, dir, stretch, lobe, clip, p);
  const vec3 lowest = min(min(f, g), min(j, k)), highest = max(max(f, g), max(j, k));
  colour = vec4(clamp(sum / max(total, 1e-5), lowest, highest), 1.0);
}
#endif

#if defined(FS_SHARPEN)
const float SHARPEN_LIMIT = 0.25 - 1.0 / 16.0;

layout(location = 0) out vec4 colour;
void main() {
  const ivec2 o = ivec2(gl_FragCoord.xy);
  const vec3 b = texel(o + ivec2(0, -1)).rgb, d = texel(o + ivec2(-1, 0)).rgb;
  const vec3 e = texel(o).rgb, f = texel(o + ivec2(1, 0)).rgb, h = texel(o + ivec2(0, 1)).rgb;
  const float l_b = luma(b), l_d = luma(d), l_e = luma(e), l_f = luma(f), l_h = luma(h);
  const float range = max(max(max(l_b, l_d), max(l_e, l_f)), l_h) - min(min(min(l_b, l_d), min(l_e, l_f)), l_h);
  const float noise =
      1.0 - 0.5 * clamp(abs(0.25 * (l_b + l_d + l_f + l_h) - l_e) * reciprocal(range), 0.0, 1.0);
  const vec3 low = min(min(b, d), min(f, h)), high = max(max(b, d), max(f, h));
  const vec3 hit_low = min(low, e) / max(4.0 * high, vec3(1e-5));
  const vec3 hit_high = (1.0 - max(high, e)) / min(4.0 * low - 4.0, vec3(-1e-5));
  const vec3 lobes = max(-hit_low, hit_high);
  const float lobe = max(-SHARPEN_LIMIT, min(max(max(lobes.r, lobes.g), lobes.b), 0.0)) *
                     params.sharpness * noise;
  const vec3 rebuilt = (lobe * (b + d + f + h) + e) / (4.0 * lobe + 1.0);
  colour = eased(gl_FragCoord.xy, rebuilt);
}
#endif

#if defined(FS_LINEAR)
layout(location = 0) out vec4 colour;
void main() {
  const vec2 p = gl_FragCoord.xy / params.size.zw * vec2(textureSize(source, 0)) - 0.5;
  const vec2 fp = floor(p);
  const vec2 t = p - fp;
  const ivec2 o = ivec2(fp);
  const vec3 top = mix(texel(o).rgb, texel(o + ivec2(1, 0)).rgb, t.x);
  const vec3 below = mix(texel(o + ivec2(0, 1)).rgb, texel(o + ivec2(1, 1)).rgb, t.x);
  colour = eased(gl_FragCoord.xy, mix(top, below, t.y));
}
#endif
