#version 450
// The test scene: a sky triangle over the whole view, a lit floor grid fading into the horizon
// and instanced lit cubes. One entry point is compiled per module: -D<ENTRY> picks it. Clip
// space is y up; each vertex entry negates y at the end for Vulkan.

layout(set = 0, binding = 0, std140) uniform View {
  mat4 view_proj;
  mat4 inv_view_proj;
  vec4 eye;
} view_;

const vec3 LIGHT = vec3(0.42, 0.82, 0.38);
const vec3 HORIZON = vec3(0.55, 0.62, 0.72);

vec4 to_vulkan(vec4 clip) { return vec4(clip.x, -clip.y, clip.z, clip.w); }

#if defined(VS_SKY)
layout(location = 0) out vec2 ndc;
void main() {
  const int index = gl_VertexIndex;
  const vec2 corner = vec2(float((index << 1) & 2), float(index & 2)) * 2.0 - 1.0;
  ndc = corner;
  gl_Position = to_vulkan(vec4(corner, 1.0, 1.0));
}
#endif

#if defined(FS_SKY)
layout(location = 0) in vec2 ndc;
layout(location = 0) out vec4 colour;
void main() {
  const vec4 far = view_.inv_view_proj * vec4(ndc, 1.0, 1.0);
  const vec4 near = view_.inv_view_proj * vec4(ndc, 0.0, 1.0);
  const vec3 direction = normalize(far.xyz / far.w - near.xyz / near.w);
  const vec3 zenith = vec3(0.10, 0.22, 0.50);
  colour = vec4(mix(HORIZON, zenith, sqrt(clamp(direction.y, 0.0, 1.0))), 1.0);
}
#endif

#if defined(VS_FLOOR)
layout(location = 0) out vec3 world;
const vec2 corners[6] = vec2[](vec2(-1, -1), vec2(1, 1), vec2(1, -1), vec2(-1, -1), vec2(-1, 1),
                               vec2(1, 1));
void main() {
  const vec2 corner = corners[gl_VertexIndex] * 40.0;
  world = vec3(corner.x, 0.0, corner.y);
  gl_Position = to_vulkan(view_.view_proj * vec4(world, 1.0));
}
#endif

#if defined(FS_FLOOR)
layout(location = 0) in vec3 world;
layout(location = 0) out vec4 colour;
void main() {
  const vec2 coord = world.xz;
  const vec2 width = max(fwidth(coord), vec2(0.0001));
  const vec2 to_line = abs(fract(coord - 0.5) - 0.5) / width;
  const float line = 1.0 - min(min(to_line.x, to_line.y), 1.0);
  const vec2 to_axis = abs(coord) / width;
  const float axis = 1.0 - min(min(to_axis.x, to_axis.y), 1.0);
  vec3 c = mix(vec3(0.10, 0.11, 0.13), vec3(0.45, 0.50, 0.58), line);
  c = mix(c, vec3(0.85, 0.55, 0.25), axis);
  c *= 0.35 + 0.65 * normalize(LIGHT).y;
  const float fade = smoothstep(12.0, 38.0, distance(coord, view_.eye.xz));
  colour = vec4(mix(c, HORIZON, fade), 1.0);
}
#endif

#if defined(VS_MESH)
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 model0;
layout(location = 3) in vec4 model1;
layout(location = 4) in vec4 model2;
layout(location = 5) in vec4 model3;
layout(location = 6) in vec4 instance_colour;
layout(location = 0) out vec3 world;
layout(location = 1) out vec3 world_normal;
layout(location = 2) out vec3 surface;
void main() {
  const mat4 model = mat4(model0, model1, model2, model3);
  const vec4 at = model * vec4(position, 1.0);
  world = at.xyz;
  // Models only turn, move and scale evenly.
  world_normal = (model * vec4(normal, 0.0)).xyz;
  surface = instance_colour.rgb;
  gl_Position = to_vulkan(view_.view_proj * at);
}
#endif

#if defined(FS_MESH)
layout(location = 0) in vec3 world;
layout(location = 1) in vec3 world_normal;
layout(location = 2) in vec3 surface;
layout(location = 0) out vec4 colour;
void main() {
  const vec3 n = normalize(world_normal);
  const vec3 l = normalize(LIGHT);
  const vec3 v = normalize(view_.eye.xyz - world);
  const float diffuse = max(dot(n, l), 0.0);
  const float specular = pow(max(dot(n, normalize(l + v)), 0.0), 48.0) * 0.4;
  const float ambient = 0.18 + 0.12 * n.y;
  colour = vec4(surface * (ambient + 0.8 * diffuse) + specular, 1.0);
}
#endif
