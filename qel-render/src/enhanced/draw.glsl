#version 450
// The trace renderer's draw shader: replays the console's traced primitives. Every textured
// fragment fetches raw 16-bit texels from the exact copy of the console's video memory and
// decodes them itself (lookup tables, texture window, texel 0 transparent, bit 15
// semi-transparent, modulation by colour / 128, 4 x 4 dither before the cut to 5 bits), as the
// console's rasteriser does. One entry point is compiled per module: -D<ENTRY> picks it.
//
// Positions are VRAM pixels; clip space is made y up, as the GPU layer's model has it, and each
// vertex entry negates y at the end for Vulkan.

#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0, std140) uniform Pass {
  vec2 origin;
  vec2 extent;
  float scale;
  uint options;
  float capture_scale;
  uint capture_side;
  uvec4 capture;
  mat4 world_to_clip;
  mat4 table_to_clip;
  mat4 world_to_table;
  vec4 volume_min;
  vec4 volume_max;
  vec4 eye;
  vec4 billboard;
} pass_;

// Primitive flags.
const uint TEXTURED = 1u;
const uint RAW = 2u;
const uint DITHER = 4u;
const uint SEMI = 8u;
const uint MASK_SET = 16u;
const uint LINEAR = 32u;
const uint RECTANGLE = 64u;
const uint BAKED = 128u;
const uint BLEND_SHIFT = 8u;
const uint CLAMP = 2048u;
const uint CLASS_SHIFT = 12u;
const uint ORIGINAL = 65536u;
const uint LINE = 131072u;
const uint CAPTURE = 262144u;
const uint FEEDBACK = 524288u;
const uint TABLE = 1048576u;
const uint CLIP = 2097152u;
const uint BILLBOARD = 4194304u;
const uint BACKDROP = 8388608u;
const uint NUDGE_SHIFT = 24u;
const uint AUX_INTERFACE = 1u;
const uint AUX_MODEL = 3u;
const uint AUX_SPRITE = 4u;

// Pass options.
const uint PASS_PERSPECTIVE = 1u;
const uint PASS_FIFTEEN_BIT = 2u;
const uint PASS_DITHER = 4u;
const uint PASS_RECIPROCAL_DEPTH = 16u;
const uint PASS_WORLD = 32u;
const uint PASS_PANE = 64u;

bool has(uint flags, uint flag) { return (flags & flag) != 0u; }
bool pass_has(uint option) { return (pass_.options & option) != 0u; }

#if defined(VS_MAIN) || defined(VS_WORLD) || defined(VS_RECT)
#define VERTEX_STAGE
#endif
#if defined(FS_OPAQUE_NEARER) || defined(FS_OPAQUE_TEXELS_NEARER) || defined(FS_SEMI_NEARER) || \
    defined(FS_MARK_NEARER) || defined(FS_SEMI_FIFTEEN_NEARER)
#define NEARER
#endif
#if defined(FS_OPAQUE) || defined(FS_OPAQUE_NEARER)
#define OPAQUE_ENTRY
#endif
#if defined(FS_OPAQUE_TEXELS) || defined(FS_OPAQUE_TEXELS_NEARER)
#define OPAQUE_TEXELS_ENTRY
#endif
#if defined(FS_SEMI) || defined(FS_SEMI_NEARER)
#define SEMI_ENTRY
#endif
#if defined(FS_MARK) || defined(FS_MARK_NEARER)
#define MARK_ENTRY
#endif
#if defined(FS_SEMI_FIFTEEN) || defined(FS_SEMI_FIFTEEN_NEARER)
#define SEMI_FIFTEEN_ENTRY
#endif

#ifdef VERTEX_STAGE

layout(location = 0) in vec2 a_position;
layout(location = 1) in float a_depth;
layout(location = 2) in float a_w;
layout(location = 3) in vec4 a_colour;
layout(location = 4) in vec2 a_uv;
layout(location = 5) in uvec4 a_mode;
layout(location = 6) in uint a_limits;

vec2 normalised(vec2 position) {
  return ((position - pass_.origin) / pass_.extent) * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
}

#endif

// What the vertex stages hand the fragment stages: a fill's or upload's colour and flags, or a
// primitive's interpolated values.
#ifdef VERTEX_STAGE
#define PASSED out
#else
#define PASSED in
#endif
#if defined(VS_RECT) || defined(FS_RECT)
layout(location = 8) flat PASSED vec4 r_colour;
layout(location = 9) flat PASSED uint r_flags;
#else
layout(location = 0) PASSED vec4 v_colour;
layout(location = 1) PASSED vec2 v_uv;
layout(location = 2) PASSED vec3 v_uvw;
layout(location = 3) flat PASSED uvec4 v_mode;
layout(location = 4) flat PASSED uint v_limits;
layout(location = 5) PASSED float v_depth;
layout(location = 6) PASSED vec2 v_zw;
layout(location = 7) PASSED vec3 v_table;
#endif

#ifdef VS_MAIN
void main() {
  const uint flags = a_mode.w;
  vec2 position = a_position;
  // An interface polygon covers whole native pixels at any scale.
  if (has(flags, ORIGINAL) && !has(flags, LINE)) position -= vec2(0.5 - 0.5 / pass_.scale);
  float z = 0.0;
  if (a_depth > 0.0) {
    z = pass_has(PASS_RECIPROCAL_DEPTH) ? clamp(1.0 / max(a_depth, 1.0), 0.0, 1.0)
                                        : clamp(a_depth / 65536.0, 0.0, 1.0);
  }
  const float w = a_w;
  gl_Position = vec4(normalised(position) * w, z * w, w);
  gl_Position.y = -gl_Position.y;
  v_colour = a_colour;
  v_uv = a_uv;
  // Screen-linear uv as a quotient of two perspective-interpolated values.
  v_uvw = vec3(a_uv * w, w);
  v_mode = a_mode;
  v_limits = a_limits;
  v_depth = a_depth;
  v_zw = vec2(z * w, w);
  v_table = vec3(0.0);
}
#endif

#ifdef VS_WORLD
void main() {
  const uint flags = a_mode.w;
  vec4 point = vec4(a_position, a_depth, 1.0);
  if (has(flags, BILLBOARD)) {
    // Lifted towards the side of its billboard that the eye sees.
    const vec3 normal = pass_.billboard.xyz;
    const float side = dot(normal, pass_.eye.xyz - point.xyz) >= 0.0 ? 1.0 : -1.0;
    point.xyz += normal * (a_w * side);
  }
  if (has(flags, CLIP)) {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_table = vec3(0.0);
  } else if (has(flags, TABLE)) {
    gl_Position = pass_.table_to_clip * point;
    v_table = point.xyz;
  } else {
    gl_Position = pass_.world_to_clip * point;
    v_table = (pass_.world_to_table * point).xyz;
  }
  gl_Position.y = -gl_Position.y;
  v_colour = a_colour;
  v_uv = a_uv;
  v_uvw = vec3(a_uv, 1.0);
  v_mode = a_mode;
  v_limits = a_limits;
  v_depth = 0.0;
  v_zw = vec2(0.0, 1.0);
}
#endif

#ifdef VS_RECT
void main() {
  // A fill clears depth to the far plane.
  const float z = pass_has(PASS_RECIPROCAL_DEPTH) ? 0.0 : 1.0;
  gl_Position = vec4(normalised(a_position), z, 1.0);
  gl_Position.y = -gl_Position.y;
  r_colour = a_colour;
  r_flags = a_mode.w;
}
#endif

#ifndef VERTEX_STAGE

layout(set = 0, binding = 1) uniform utexture2D vram;
layout(set = 0, binding = 2) uniform texture2D capture;
layout(set = 0, binding = 3) uniform sampler capture_sampler;
layout(set = 0, binding = 4) uniform texture2D feedback;
layout(set = 0, binding = 5) uniform texture2D feedback_aux;
layout(set = 0, binding = 6) uniform texture2D blend_base;

layout(location = 0) out vec4 out_colour;
#ifndef FS_SHADOW
layout(location = 1) out vec4 out_aux;
#endif

uint vram_word(int x, int y) { return texelFetch(vram, ivec2(x & 1023, y & 511), 0).r; }

vec3 channels(uint texel) {
  return vec3(float(texel & 31u), float((texel >> 5) & 31u), float((texel >> 10) & 31u));
}

// The raw 16-bit texel at texel coordinates u, v of the primitive's page, window and CLUT.
uint texel(uvec4 mode, ivec2 uv) {
  const int mask_x = int(mode.z & 31u), mask_y = int((mode.z >> 5) & 31u);
  const int offset_x = int((mode.z >> 10) & 31u), offset_y = int((mode.z >> 15) & 31u);
  const int u = ((uv.x & 255) & ~(mask_x * 8)) | ((offset_x & mask_x) * 8);
  const int v = ((uv.y & 255) & ~(mask_y * 8)) | ((offset_y & mask_y) * 8);
  const int page_x = int(mode.x & 15u) * 64, page_y = int((mode.x >> 4) & 1u) * 256;
  const int clut_x = int(mode.y & 63u) * 16, clut_y = int((mode.y >> 6) & 511u);
  const uint depth = (mode.x >> 7) & 3u;
  // Four 4-bit, two 8-bit or one 15-bit texel a word. Without branches: the software
  // rasteriser runs every side of a branch, so one fetch path serves all three depths.
  const int shift = depth == 0u ? 2 : (depth == 1u ? 1 : 0);
  const uint word = vram_word(page_x + (u >> shift), page_y + v);
  const uint bits = 16u >> uint(shift);
  const uint index = (word >> (uint(u & ((1 << shift) - 1)) * bits)) & ((1u << bits) - 1u);
  const uint looked_up = vram_word(clut_x + int(index), clut_y);
  return shift == 0 ? word : looked_up;
}

// Colour in 5-bit units, coverage 0 to 1, and the semi-transparency bit.
struct Sample {
  vec3 colour;
  float coverage;
  bool semi;
};

bool semi_bit(uint texel) { return (texel & 0x8000u) != 0u; }

ivec2 clamped(ivec2 at, uvec4 mode, uint limits) {
  if (!has(mode.w, CLAMP)) return at;
  const ivec2 low = ivec2(int(limits & 255u), int((limits >> 8) & 255u));
  const ivec2 high = ivec2(int((limits >> 16) & 255u), int(limits >> 24));
  return clamp(at, low, high);
}

// The texel under uv, nudged up so that a whole coordinate interpolated a hair low keeps its
// texel. A triangle of doubled area A falls short of a whole texel by at least 1/A, which the
// console floors: where uv is taken at the native pixel's sample point (`exact`) the nudge is
// 1/8192, kept below half that at scale 1 for A up to 16384 by the halvings the primitive's
// flags give. Above scale 1 that point is reached through derivatives, too coarse for less.
ivec2 texel_at(vec2 uv, bool exact, uint flags) {
  const uint halvings = pass_.scale == 1.0 ? (flags >> NUDGE_SHIFT) & 3u : 0u;
  return ivec2(floor(uv + (exact ? 1.0 / float(8192u << halvings) : 0.001)));
}

Sample nearest(vec2 uv, uvec4 mode, uint limits) {
  const uint t = texel(mode, clamped(texel_at(uv, false, mode.w), mode, limits));
  return Sample(channels(t), t == 0u ? 0.0 : 1.0, semi_bit(t));
}

// The nearest texel, or with `linear` the four around uv: transparent texels are left out of
// the colour and count against coverage; the semi bit is the nearest texel's, or the heaviest
// opaque one's when the nearest is transparent. One loop serves both because the software
// rasteriser runs every side of a branch but leaves a loop once no fragment needs another
// turn: the nearest texel (one of the four corners) takes one turn, bilinear four.
Sample texels(vec2 uv, uvec4 mode, uint limits, bool linear, bool exact) {
  const vec2 base = uv - 0.5;
  const vec2 cell = floor(base);
  const vec2 f = base - cell;
  const ivec2 corner = ivec2(cell);
  const ivec2 near = texel_at(uv, exact, mode.w) - corner;
  const int first = linear ? 0 : near.x + near.y * 2;
  const int last = linear ? 3 : first;
  vec3 sum = vec3(0.0);
  float kept = 0.0, total = 0.0, heaviest = -1.0;
  bool heaviest_semi = false;
  uint near_texel = 0u;
  for (int k = first; k <= last; k++) {
    const ivec2 step = ivec2(k & 1, k >> 1);
    const uint t = texel(mode, clamped(corner + step, mode, limits));
    const float weight = (step.x == 0 ? 1.0 - f.x : f.x) * (step.y == 0 ? 1.0 - f.y : f.y);
    total += weight;
    if (step == near) near_texel = t;
    if (t == 0u) continue;
    sum += channels(t) * weight;
    kept += weight;
    if (weight > heaviest) {
      heaviest = weight;
      heaviest_semi = semi_bit(t);
    }
  }
  if (!linear) return Sample(channels(near_texel), near_texel == 0u ? 0.0 : 1.0, semi_bit(near_texel));
  const vec3 colour = kept > 0.0 ? sum / kept : vec3(0.0);
  const float coverage = total > 0.0 ? kept / total : 0.0;
  return Sample(colour, coverage, near_texel != 0u ? semi_bit(near_texel) : heaviest_semi);
}

// The scaled picture of a screen the game captured; the native word decides the semi bit. A
// texel spans [u, u + 1) and the console shows texel floor(u), so the picture is read half a
// texel on: at a whole u (every native pixel of a screen drawn back one to one) it takes that
// texel's own pixels rather than the blend of it and its neighbour. At a native point (`exact`)
// it takes the texel the console takes, at its middle, wherever u lies within it.
Sample captured(vec2 uv, uvec4 mode, bool exact) {
  const vec2 page = vec2(float((mode.x & 15u) * 64u), float(((mode.x >> 4) & 1u) * 256u));
  const vec2 point = page + uv - vec2(pass_.capture.xy);
  const ivec2 inside = clamp(ivec2(floor(point)), ivec2(0), ivec2(pass_.capture.zw) - 1);
  const uint word = vram_word(int(pass_.capture.x) + inside.x, int(pass_.capture.y) + inside.y);
  const vec2 size = vec2(textureSize(capture, 0));
  const vec2 read = exact ? vec2(texel_at(point, true, mode.w)) : point;
  const vec2 at = (read + vec2(0.5 + float(pass_.capture_side), 0.5)) * pass_.capture_scale / size;
  const vec3 colour = textureLod(sampler2D(capture, capture_sampler), at, 0.0).rgb * 31.0;
  return Sample(colour, 1.0, semi_bit(word));
}

Sample fed_back(vec2 uv) {
  const vec2 size = vec2(textureSize(feedback, 0));
  const vec2 at = (uv + 0.5 - pass_.origin) * pass_.scale / size;
  const vec4 picture = textureLod(sampler2D(feedback, capture_sampler), at, 0.0);
  return Sample(picture.rgb * 31.0, 1.0, picture.a > 0.0);
}

const int DITHER_MATRIX[16] = int[](-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2);

uint class_of(uint flags) { return (flags >> CLASS_SHIFT) & 15u; }
uint blend_of(uint flags) { return (flags >> BLEND_SHIFT) & 3u; }

#if !defined(FS_RECT) && !defined(FS_TINT) && !defined(FS_SHADOW)

// A fragment's colour after the console's rules (0 to 1, cut to 15 bits where asked), its
// alpha (the mask bit, or coverage in a headset pass), whether it is semi-transparent, and its
// auxiliary value.
struct Shaded {
  vec3 colour;
  float alpha;
  bool semi;
  vec4 aux;
};

vec4 aux_value(uint flags, vec2 linear_uv) {
  if (has(flags, FEEDBACK)) {
    const ivec2 size = textureSize(feedback_aux, 0);
    const ivec2 at = clamp(ivec2((linear_uv + 0.5 - pass_.origin) * pass_.scale), ivec2(0), size - 1);
    return texelFetch(feedback_aux, at, 0);
  }
  const uint cls = class_of(flags);
  // The painted background has no depth, as the fills it continues.
  const uint depth = cls == 0u ? 0u : uint(clamp(v_depth, 0.0, 65535.0));
  const uint marks = (has(flags, BAKED) ? 1u : 0u) + (has(flags, BACKDROP) ? 2u : 0u);
  return vec4(float(depth >> 8), float(depth & 255u), float(cls), float(marks)) / 255.0;
}

Shaded shade() {
  // Derivatives first, while every fragment of the quad still runs.
  const vec2 screen_uv = v_uvw.xy / v_uvw.z;
  const vec4 colour_dx = dFdx(v_colour), colour_dy = dFdy(v_colour);
  const vec2 linear_dx = dFdx(screen_uv), linear_dy = dFdy(screen_uv);
  const vec2 perspective_dx = dFdx(v_uv), perspective_dy = dFdy(v_uv);
  const uint flags = v_mode.w;
  if (pass_has(PASS_WORLD) && !has(flags, CLIP) &&
      (any(lessThan(v_table, pass_.volume_min.xyz)) || any(greaterThan(v_table, pass_.volume_max.xyz))))
    discard;
  vec4 colour = v_colour;
  vec2 linear_uv = screen_uv;
  if (has(flags, ORIGINAL)) {
    // One colour per native pixel: the values at the native pixel's sample point.
    const vec2 fragment = gl_FragCoord.xy;
    const vec2 native = floor(pass_.origin + fragment / pass_.scale);
    const vec2 point = has(flags, LINE) ? (native + 0.5 - pass_.origin) * pass_.scale
                                        : (native - pass_.origin) * pass_.scale + 0.5;
    const vec2 d = point - fragment;
    colour += colour_dx * d.x + colour_dy * d.y;
    linear_uv += linear_dx * d.x + linear_dy * d.y;
  }
  vec3 colour8 = colour.rgb * 255.0;
  bool semi = has(flags, SEMI);
  bool mask = has(flags, MASK_SET);
  // A screen the game captured and shades as it draws it back in its interface (the battle's
  // results as they fade) keeps the console's levels as the rest of the interface does, at
  // every scale; drawn back as it was, it keeps the presented picture's own colours.
  const bool captured_screen = has(flags, CAPTURE) && pass_.capture.z > 0u;
  const bool fifteen =
      pass_has(PASS_FIFTEEN_BIT) || has(flags, ORIGINAL) ||
      (captured_screen && has(flags, BAKED) && class_of(flags) == AUX_INTERFACE);
  if (has(flags, TEXTURED)) {
    const bool perspective =
        pass_has(PASS_PERSPECTIVE) && !has(flags, RECTANGLE) && !has(flags, ORIGINAL);
    vec2 uv = perspective ? v_uv : linear_uv;
    // A mirrored sprite part keeps its first column at any scale.
    if (class_of(flags) == AUX_SPRITE && !has(flags, ORIGINAL)) {
      if ((perspective ? perspective_dx.x : linear_dx.x) < 0.0) uv.x += 1.0;
      if ((perspective ? perspective_dy.y : linear_dy.y) < 0.0) uv.y += 1.0;
    }
    // A headset's eye samples the picture in its own perspective, never at native points.
    const bool native_point = !pass_has(PASS_WORLD) &&
                              ((pass_.scale == 1.0 && !perspective) || has(flags, ORIGINAL));
    Sample s;
    if (has(flags, FEEDBACK)) {
      s = fed_back(uv);
    } else if (has(flags, CAPTURE) && pass_.capture.z > 0u) {
      s = captured(uv, v_mode, native_point);
    } else {
      s = texels(uv, v_mode, v_limits, has(flags, LINEAR), native_point);
    }
    if (s.coverage < 0.5) discard;
    semi = semi && s.semi;
    mask = mask || s.semi;
    // A captured picture's colour is its 8-bit value in 5-bit units: on the console's levels
    // the nearest whole unit is the word's own.
    const vec3 colour5 = captured_screen && fifteen ? round(s.colour) : s.colour;
    const vec3 texel8 = fifteen ? colour5 * 8.0 : s.colour * 255.0 / 31.0;
    colour8 = has(flags, RAW) ? texel8 : texel8 * colour8 / 128.0;
  }
  if (has(flags, DITHER) && (pass_has(PASS_DITHER) || has(flags, ORIGINAL))) {
    const ivec2 native = ivec2(floor(pass_.origin + floor(gl_FragCoord.xy) / pass_.scale));
    colour8 += float(DITHER_MATRIX[(native.y & 3) * 4 + (native.x & 3)]);
  }
  colour8 = clamp(colour8, 0.0, 255.0);
  vec3 result = colour8 / 255.0;
  if (fifteen) {
    // A colour the console reaches exactly lies on a 5-bit boundary; float noise must not drop
    // it to the step below, least of all in some target pixels of a native pixel only.
    const vec3 c5 = floor((colour8 + 0.001) / 8.0);
    result = (c5 * 8.0 + floor(c5 / 4.0)) / 255.0;
  }
  const float alpha = pass_has(PASS_WORLD) || pass_has(PASS_PANE) || mask ? 1.0 : 0.0;
  return Shaded(result, alpha, semi, aux_value(flags, linear_uv));
}

#endif

void write_nearer_depth() {
#ifdef NEARER
  // The depth the vertices give, in a float's full precision.
  gl_FragDepth = v_zw.x / v_zw.y;
#endif
}

#if defined(OPAQUE_ENTRY) || defined(OPAQUE_TEXELS_ENTRY)
void main() {
  write_nearer_depth();
  const Shaded s = shade();
#ifdef OPAQUE_TEXELS_ENTRY
  if (s.semi) discard;
#endif
  // Semi-transparent texels of an opaque primitive are drawn opaque, as the console does.
  out_colour = vec4(s.colour, s.alpha);
  out_aux = s.aux;
}
#endif

#ifdef SEMI_ENTRY
void main() {
  write_nearer_depth();
  const Shaded s = shade();
  if (!s.semi) discard;
  const uint mode = blend_of(v_mode.w);
  // As source alpha these weights give B/2 + F/2, B + F, B - F and B + F/4.
  const float weight = mode == 0u ? 0.5 : mode == 3u ? 0.25 : 1.0;
  if (pass_has(PASS_PANE)) {
    if (mode == 0u) {
      out_colour = vec4(s.colour * 0.5, 0.5);
    } else if (mode == 2u) {
      out_colour = vec4(s.colour, max(s.colour.r, max(s.colour.g, s.colour.b)));
    } else {
      out_colour = vec4(s.colour * weight, 0.0);
    }
  } else {
    out_colour = vec4(s.colour, weight);
  }
  out_aux = vec4(0.0);
}
#endif

#ifdef SEMI_FIFTEEN_ENTRY
// The console blends in 5-bit units. Blended on the 8-bit target, halves and sums of 15-bit
// colours fall between its steps; here the target under the fragment, as the blend base
// holds it from before the primitive's group, and the fragment's own colour, both 15-bit,
// give the console's own result.
void main() {
  write_nearer_depth();
  const Shaded s = shade();
  if (!s.semi) discard;
  const ivec3 back = ivec3(texelFetch(blend_base, ivec2(gl_FragCoord.xy), 0).rgb * 255.0 + 0.5) >> 3;
  const ivec3 front = ivec3(s.colour * 255.0 + 0.5) >> 3;
  const uint mode = blend_of(v_mode.w);
  ivec3 c5;
  if (mode == 0u) {
    c5 = (back + front) >> 1;
  } else if (mode == 1u) {
    c5 = min(back + front, ivec3(31));
  } else if (mode == 2u) {
    c5 = max(back - front, ivec3(0));
  } else {
    c5 = min(back + (front >> 2), ivec3(31));
  }
  // Alpha 1 replaces the colour; the blend keeps the target's alpha (the mask bit) and, with
  // the auxiliary output's alpha of 0, the auxiliary target.
  out_colour = vec4(vec3(c5 * 8 + (c5 >> 2)) / 255.0, 1.0);
  out_aux = vec4(0.0);
}
#endif

#ifdef MARK_ENTRY
void main() {
  write_nearer_depth();
  const Shaded s = shade();
  if (!s.semi) discard;
  const uint flags = v_mode.w;
  const uint mode = blend_of(flags);
  // Additive black adds nothing to a silhouette.
  if (class_of(flags) == AUX_MODEL && (mode == 1u || mode == 3u) && s.colour == vec3(0.0)) discard;
  uvec4 bytes = uvec4(round(s.aux * 255.0));
  const uint marks = bytes.a == 255u ? bytes.b >> 4 : bytes.a;
  if ((bytes.b & 15u) == AUX_MODEL) bytes.b = AUX_MODEL | (marks << 4);
  bytes.a = 255u;
  out_colour = vec4(0.0);
  out_aux = vec4(bytes) / 255.0;
}
#endif

#ifdef FS_TINT
void main() {
  const uint flags = v_mode.w;
  const vec3 rgb = v_colour.rgb;
  const uint mode = blend_of(flags);
  if (!has(flags, SEMI)) {
    out_colour = vec4(rgb, 1.0);
  } else if (mode == 0u) {
    out_colour = vec4(rgb * 0.5, 0.5);
  } else if (mode == 3u) {
    out_colour = vec4(rgb * 0.25, 0.0);
  } else {
    out_colour = vec4(rgb, 0.0);
  }
  out_aux = vec4(0.0);
}
#endif

#ifdef FS_RECT
void main() {
  if (r_flags == 0u) {
    out_colour = vec4(r_colour.rgb, pass_has(PASS_PANE) ? 1.0 : 0.0);
    out_aux = vec4(0.0);
    return;
  }
  // An upload shows the native word under the fragment; uploads belong to the interface.
  const ivec2 native = ivec2(floor(pass_.origin + floor(gl_FragCoord.xy) / pass_.scale));
  const uint word = vram_word(native.x, native.y);
  const vec3 c5 = channels(word);
  const float alpha = pass_has(PASS_PANE) || semi_bit(word) ? 1.0 : 0.0;
  out_colour = vec4((c5 * 8.0 + floor(c5 / 4.0)) / 255.0, alpha);
  out_aux = vec4(0.0, 0.0, 1.0 / 255.0, 0.0);
}
#endif

#ifdef FS_SHADOW
void main() {
  const uint flags = v_mode.w;
  const vec2 uv = v_uvw.xy / v_uvw.z;
  float intensity = v_colour.r;
  if (has(flags, TEXTURED)) {
    if (nearest(uv, v_mode, v_limits).coverage < 0.5) discard;
  } else {
    // A contact shadow: uv runs -1 to 1 across its ellipse.
    intensity *= 1.0 - smoothstep(0.35, 1.0, length(uv));
  }
  if (intensity <= 0.0) discard;
  const uint depth = uint(clamp(v_depth, 0.0, 65535.0));
  out_colour = vec4(intensity, float(depth >> 8) / 255.0, float(depth & 255u) / 255.0, 1.0);
}
#endif

#endif
