#version 450
// The layer's test painter: vertices in y-up clip space with their depth and colour; colour
// target 0 takes the colour, target 1 the uniform tint plus the lookup texel under the
// fragment in its red channel (a texel of 255 gives 1).
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform Paint {
  vec4 tint;
} paint;
layout(set = 0, binding = 1) uniform utexture2D lookup;

#ifdef VS_PAINT
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 shade;
void main() {
  shade = colour;
  gl_Position = vec4(position.x, -position.y, position.z, 1.0);
}
#endif

#ifdef FS_PAINT
layout(location = 0) in vec4 shade;
layout(location = 0) out vec4 target0;
layout(location = 1) out vec4 target1;
void main() {
  target0 = shade;
  const uint texel = texelFetch(lookup, ivec2(gl_FragCoord.xy), 0).r;
  target1 = paint.tint + vec4(float(texel) / 255.0, 0.0, 0.0, 0.0);
}
#endif
