#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The scene effects: one full-screen triangle per pass. The scene is lit and graded in linear
// light and encoded to sRGB only at the end; interface pixels keep their own colour through
// every pass; orientation and occlusion come from the screen depth each pixel was drawn at,
// compared relative to that depth. One entry point is compiled per module: -D<ENTRY> picks it.

layout(set = 0, binding = 0) uniform Params {
  vec2 size;
  vec2 inv_size;
  float scale;
  float focal;
  vec2 center;
  vec4 light_dir;
  vec4 light_color;
  vec4 ambient;  // w: occlusion strength
  vec4 fog;      // w: fog strength x 0.7
  vec4 ranges;   // fog start, fog end, nearest and farthest sharp depth
  vec4 shaft;    // source x, y, strength, threshold
  vec4 bloom;    // strength x 0.7, threshold, knee, lighting strength
  vec4 grade;    // exposure, contrast, saturation, warmth
  vec4 grade2;   // vignette, grading, depth of field, shadow strength
  uvec4 quality; // occlusion, depth-of-field and shaft samples
  vec4 step_;    // blur texel size; z: the scene average's easing
  vec4 ramps;    // depth-of-field ramps towards and away from the camera
} p;
layout(set = 0, binding = 1) uniform sampler linear_sampler;

layout(set = 1, binding = 0) uniform texture2D tex0;
layout(set = 1, binding = 1) uniform texture2D tex1;
layout(set = 1, binding = 2) uniform texture2D tex2;
layout(set = 1, binding = 3) uniform texture2D tex3;
layout(set = 1, binding = 4) uniform texture2D tex4;
layout(set = 1, binding = 5) uniform texture2D tex5;

const uint kInterface = 1u;
const uint kSprite = 4u;
const uint kBaked = 1u;
const uint kBackdrop = 2u;

vec3 to_linear(vec3 c) {
  return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, lessThanEqual(c, vec3(0.04045)));
}

vec3 to_srgb(vec3 c) {
  c = max(c, vec3(0.0));
  return mix(1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, c * 12.92, lessThanEqual(c, vec3(0.0031308)));
}

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

float hash(vec2 v) { return fract(sin(dot(v, vec2(12.9898, 78.233))) * 43758.5453); }

vec2 spiral(int i) {
  float a = 2.399963 * float(i);
  return sqrt(float(i) + 0.5) * vec2(cos(a), sin(a));
}

// A per-pixel rotation of the spiral, scaled to radius r for n samples.
vec2 disc(vec2 q, float r, uint n, vec2 point) {
  float a = hash(q) * 6.2831853;
  vec2 axis = vec2(cos(a), sin(a)) * r / sqrt(float(max(n, 1u)));
  return point.x * axis + point.y * vec2(-axis.y, axis.x);
}

vec3 view_position(vec2 pixel, float z) {
  vec2 n = (pixel - p.center) / p.scale;
  return vec3(n.x * z / p.focal, -n.y * z / p.focal, z);
}

struct Aux {
  float depth;
  uint cls;
  uint flags;
};

Aux aux_at(texture2D t, ivec2 at) {
  ivec2 last = textureSize(t, 0) - 1;
  uvec4 b = uvec4(round(texelFetch(t, clamp(at, ivec2(0), last), 0) * 255.0));
  Aux a;
  a.depth = float(b.r * 256u + b.g);
  a.cls = b.b & 15u;
  a.flags = b.a == 255u ? b.b >> 4 : b.a;
  return a;
}

ivec2 pixel_of(texture2D t, vec2 uv) { return ivec2(uv * vec2(textureSize(t, 0))); }

vec4 sampled(texture2D t, vec2 uv) { return texture(sampler2D(t, linear_sampler), uv); }

// 0 in the sharp band, growing to 1 over the ramps on either side; depthless pixels lie far.
float circle_of_confusion(Aux a) {
  if (a.cls == kInterface) return 0.0;
  float near = p.ranges.z, far = p.ranges.w;
  float d = a.depth == 0.0 ? far + 2.0 * p.ramps.y : a.depth;
  if (d > far) return clamp((d - far) / max(p.ramps.y, 1.0), 0.0, 1.0);
  if (d < near) return clamp((near - d) / max(p.ramps.x, 1.0), 0.0, 1.0);
  return 0.0;
}

vec3 shoulder(vec3 c) {
  vec3 e = max(c - 0.62, vec3(0.0));
  return min(c, vec3(0.62)) + e / (1.0 + e / 0.38);
}

#if defined(VS_FULL)
layout(location = 0) out vec2 uv;
void main() {
  int v = gl_VertexIndex;
  vec2 corner = vec2(float((2 * v) & 2), float(v & 2));
  uv = corner;
  // Clip space y up, negated for Vulkan's.
  vec2 clip = corner * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
  gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
}
#else
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
#endif

#if defined(FS_AVERAGE)
void main() {
  vec2 frame = vec2(textureSize(tex0, 0));
  vec3 sum = vec3(0.0);
  float count = 0.0;
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      ivec2 at = ivec2((vec2(x, y) + 0.5) / 16.0 * frame);
      if (aux_at(tex1, at).cls == kInterface) continue;
      sum += to_linear(texelFetch(tex0, at, 0).rgb);
      count += 1.0;
    }
  }
  result = vec4(sum / max(count, 1.0), p.step_.z);
}
#endif

#if defined(FS_AO)
void main() {
  ivec2 at = pixel_of(tex1, uv);
  Aux a = aux_at(tex1, at);
  float d = a.depth;
  float sum = 0.0;
  uint n = p.quality.x;
  if (a.cls != kInterface && a.cls != kSprite && d > 0.0 && n > 0u) {
    float radius = clamp(60.0 * p.focal / d, 2.0, 24.0) * p.scale;
    float range = 0.08 * d;
    for (uint i = 0u; i < n; i++) {
      ivec2 offset = ivec2(disc(gl_FragCoord.xy, radius, n, spiral(int(i))));
      Aux s = aux_at(tex1, at + offset);
      float delta = d - s.depth;
      if (s.depth > 0.0 && s.cls != kInterface && delta > 0.01 * d && delta < 3.0 * range) {
        sum += 1.0 - smoothstep(range, 3.0 * range, delta);
      }
    }
    sum /= float(n);
  }
  uint depth = uint(d);
  result = vec4(sum, float(depth >> 8) / 255.0, float(depth & 255u) / 255.0, 1.0);
}
#endif

#if defined(FS_LIGHT)
// The flatter of the two one-sided differences along an axis, to keep edges.
vec3 slope(vec2 at, vec3 c, vec2 offset) {
  ivec2 here = ivec2(floor(at));
  ivec2 o = ivec2(offset);
  Aux ahead = aux_at(tex1, here + o);
  Aux behind = aux_at(tex1, here - o);
  vec3 forward = view_position(at + offset, ahead.depth) - c;
  vec3 backward = c - view_position(at - offset, behind.depth);
  if (ahead.depth == 0.0 || (behind.depth > 0.0 && abs(backward.z) < abs(forward.z))) {
    return backward;
  }
  return forward;
}

float occlusion(float d) {
  vec2 size = vec2(textureSize(tex4, 0));
  vec2 t = uv * size - 0.5;
  vec2 base = floor(t);
  vec2 f = t - base;
  float sum = 0.0, weights = 0.0;
  for (int k = 0; k < 4; k++) {
    ivec2 o = ivec2(k & 1, k >> 1);
    ivec2 at = clamp(ivec2(base) + o, ivec2(0), ivec2(size) - 1);
    vec4 texel = texelFetch(tex4, at, 0);
    uvec2 bytes = uvec2(round(texel.gb * 255.0));
    float depth = float(bytes.x * 256u + bytes.y);
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    w *= 1.0 - smoothstep(0.01, 0.08, abs(depth - d) / d);
    sum += w * texel.r;
    weights += w;
  }
  return sum / max(weights, 0.00001);
}

float shadow_at(ivec2 at, float d) {
  float spacing = 2.0 * floor(max(p.scale, 1.0));
  ivec2 last = textureSize(tex2, 0) - 1;
  const float weight[3] = float[3](0.25, 0.5, 0.25);
  float shadow = 0.0;
  for (int y = -1; y <= 1; y++) {
    for (int x = -1; x <= 1; x++) {
      ivec2 tap = clamp(at + ivec2(vec2(x, y) * spacing), ivec2(0), last);
      vec4 m = texelFetch(tex2, tap, 0);
      if (m.r <= 0.0) continue;
      float caster = m.g * 255.0 * 256.0 + m.b * 255.0;
      float receive = smoothstep(0.76 * caster, 0.9 * caster, d);
      shadow += m.r * receive * weight[x + 1] * weight[y + 1];
    }
  }
  return shadow;
}

void main() {
  ivec2 at = ivec2(floor(gl_FragCoord.xy));
  vec3 colour = to_linear(texelFetch(tex0, at, 0).rgb);
  Aux a = aux_at(tex1, at);
  if (a.cls == kInterface) {
    result = vec4(colour, 0.0);
    return;
  }
  float d = a.depth;
  if (d == 0.0) {
    result = vec4(colour, 1.0);
    return;
  }
  bool sprite = a.cls == kSprite;
  vec3 c = view_position(gl_FragCoord.xy, d);
  float s = max(round(p.scale), 1.0);
  vec3 dx = slope(gl_FragCoord.xy, c, vec2(s, 0.0));
  vec3 dy = slope(gl_FragCoord.xy, c, vec2(0.0, s));
  vec3 cr = cross(dy, dx);
  float len2 = dot(cr, cr);
  vec3 normal = len2 > 0.0 ? cr * inversesqrt(len2) : vec3(0.0);
  if (sprite || !(dot(normal, normal) >= 0.5)) normal = vec3(0.0, 0.0, -1.0);
  if (normal.z > 0.0) normal = -normal;

  float diffuse = max(dot(normal, p.light_dir.xyz), 0.0);
  vec3 light = p.ambient.rgb + p.light_color.rgb * diffuse;
  float strength = p.bloom.w * ((a.flags & kBaked) != 0u ? 0.6 : 1.0);
  colour *= mix(vec3(1.0), light, strength);

  if (p.quality.x > 0u && !sprite) colour *= 1.0 - p.ambient.w * 0.8 * occlusion(d);

  if (p.grade2.w > 0.0 && !sprite) {
    float f = mix(0.55, 1.0, smoothstep(0.15, 0.6, normal.y));
    colour *= 1.0 - p.grade2.w * 0.85 * shadow_at(at, d) * f;
  }

  vec3 average = texelFetch(tex3, ivec2(0), 0).rgb;
  vec3 haze = mix(p.fog.rgb * clamp(luma(average) * 2.6, 0.03, 0.85), average * 1.8, 0.35);
  float amount = (a.flags & kBackdrop) != 0u ? 0.0 : smoothstep(p.ranges.x, p.ranges.y, d) * p.fog.w;
  colour = mix(mix(vec3(luma(colour)), colour, 1.0 - 0.6 * amount), haze, amount);
  result = vec4(colour, 1.0);
}
#endif

#if defined(FS_BRIGHT)
void main() {
  vec4 lit = sampled(tex0, uv);
  Aux a = aux_at(tex1, pixel_of(tex1, uv));
  if (lit.a < 0.5) {
    result = vec4(0.0);
    return;
  }
  float l = luma(lit.rgb);
  float threshold = p.bloom.y;
  float k = max(p.bloom.z, 0.0001);
  float soft = clamp(l - threshold + k, 0.0, 2.0 * k);
  float contribution = max(soft * soft / (4.0 * k), l - threshold) / max(l, 0.0001);
  float glow = 1.0 + 0.6 * (max(lit.r, max(lit.g, lit.b)) - min(lit.r, min(lit.g, lit.b)));
  if (a.cls == kSprite) glow *= 0.25;
  vec3 rgb = lit.rgb * max(contribution, 0.0) * glow;
  float source = 0.0;
  if (a.depth == 0.0 || a.depth > p.ranges.y) source = smoothstep(p.shaft.w, p.shaft.w + 0.25, l);
  result = vec4(rgb, source);
}
#endif

#if defined(FS_DOWN)
void main() {
  vec2 t = p.step_.xy;
  vec3 sum = sampled(tex0, uv).rgb * 0.125;
  for (int k = 0; k < 4; k++) {
    vec2 s = vec2((k & 1) == 0 ? -1.0 : 1.0, (k & 2) == 0 ? -1.0 : 1.0);
    sum += sampled(tex0, uv + s * t).rgb * 0.125;
    sum += sampled(tex0, uv + 2.0 * s * t).rgb * 0.03125;
  }
  sum += (sampled(tex0, uv + vec2(2.0 * t.x, 0.0)).rgb + sampled(tex0, uv - vec2(2.0 * t.x, 0.0)).rgb +
          sampled(tex0, uv + vec2(0.0, 2.0 * t.y)).rgb + sampled(tex0, uv - vec2(0.0, 2.0 * t.y)).rgb) *
         0.0625;
  result = vec4(sum, 1.0);
}
#endif

#if defined(FS_UP)
void main() {
  vec2 t = p.step_.xy;
  vec3 sum = sampled(tex0, uv).rgb * 4.0;
  sum += (sampled(tex0, uv + vec2(t.x, 0.0)).rgb + sampled(tex0, uv - vec2(t.x, 0.0)).rgb +
          sampled(tex0, uv + vec2(0.0, t.y)).rgb + sampled(tex0, uv - vec2(0.0, t.y)).rgb) * 2.0;
  sum += sampled(tex0, uv + t).rgb + sampled(tex0, uv - t).rgb +
         sampled(tex0, uv + vec2(t.x, -t.y)).rgb + sampled(tex0, uv + vec2(-t.x, t.y)).rgb;
  result = vec4(sum / 16.0, 1.0);
}
#endif

#if defined(FS_SHAFTS)
void main() {
  uint n = p.quality.z;
  if (n == 0u) {
    result = vec4(0.0);
    return;
  }
  vec2 delta = (uv - p.shaft.xy) / float(n) * 0.85;
  vec2 at = uv - delta * hash(gl_FragCoord.xy);
  float sum = 0.0, decay = 1.0;
  for (uint i = 0u; i < n; i++) {
    at -= delta;
    sum += sampled(tex0, at).a * decay;
    decay *= 0.965;
  }
  result = vec4(sum / float(n), 0.0, 0.0, 1.0);
}
#endif

#if defined(FS_DOF)
void main() {
  vec2 full = vec2(textureSize(tex1, 0));
  float own = circle_of_confusion(aux_at(tex1, ivec2(uv * full)));
  vec3 sum = sampled(tex0, uv).rgb;
  float weight = 1.0;
  if (own == 0.0) {
    result = vec4(sum, 0.0);
    return;
  }
  uint n = p.quality.y;
  float radius = 6.0 * p.scale * p.grade2.z * max(own, 0.15);
  for (uint i = 0u; i < n; i++) {
    vec2 s = uv + disc(gl_FragCoord.xy, radius, n, spiral(int(i))) / full;
    float c = circle_of_confusion(aux_at(tex1, ivec2(s * full)));
    vec4 l = sampled(tex0, s);
    float bokeh = 1.0 + 2.0 * max(luma(l.rgb) - 0.6, 0.0);
    float w = l.a <= 0.5 ? 0.0 : (max(c, 0.5 * own) + 0.02) * bokeh;
    sum += l.rgb * w;
    weight += w;
  }
  result = vec4(sum / weight, own);
}
#endif

#if defined(FS_COMPOSITE)
void main() {
  ivec2 at = ivec2(floor(gl_FragCoord.xy));
  vec4 lit = texelFetch(tex0, at, 0);
  if (lit.a < 0.5) {
    result = vec4(to_srgb(lit.rgb), 1.0);
    return;
  }
  vec3 colour = lit.rgb;
  if (p.grade2.z > 0.0 && p.quality.y > 0u) {
    float own = circle_of_confusion(aux_at(tex1, at));
    vec3 blurred = sampled(tex4, uv).rgb;
    colour = mix(colour, blurred, smoothstep(0.0, 0.5, own) * min(1.6 * p.grade2.z, 1.0));
  }
  vec3 glow = sampled(tex2, uv).rgb * p.bloom.x;
  colour += glow + colour * glow * 0.6;
  colour += (p.light_color.rgb + p.ambient.rgb) * sampled(tex3, uv).r * p.shaft.z * 0.5;

  float g = p.grade2.y;
  vec3 average = texelFetch(tex5, ivec2(0), 0).rgb;
  float automatic = clamp(0.18 / max(luma(average), 0.01), 0.85, 1.5);
  colour *= mix(1.0, automatic, g) * exp2(p.grade.x * g);
  vec3 tone = mix(vec3(0.9, 0.98, 1.1), vec3(1.08, 1.0, 0.88), smoothstep(0.05, 0.6, luma(colour)));
  colour *= mix(vec3(1.0), tone, g * clamp(p.grade.w, 0.0, 1.0));
  colour = mix(vec3(luma(colour)), colour, mix(1.0, p.grade.z, g));
  colour = mix(colour, shoulder(colour), g);

  vec3 s = to_srgb(colour);
  s = clamp((s - 0.5) * mix(1.0, p.grade.y, g) + 0.5, 0.0, 1.0);
  vec2 c = uv * 2.0 - 1.0;
  s *= 1.0 - p.grade2.x * g * smoothstep(0.35, 1.6, dot(c, c));
  result = vec4(s, 1.0);
}
#endif
