#version 450
// The quad's colour, one entry point a module (-D<ENTRY>).
// fs_quad: un-premultiplied, decoded from sRGB when the texture holds encoded values, encoded
// again when the target holds encoded values, premultiplied again, and scaled by the opacity.
// An opaque quad's alpha (the console's mask bit) is not coverage.
// fs_straight: an opaque quad at full opacity whose values are decoded and encoded alike (or
// neither): the texel as it is, alpha 1. It spares a software rasteriser the two curves on
// every pixel of the window's largest layer.

layout(set = 0, binding = 0) uniform QuadUniform {
  mat4 transform;
  float opacity;
  uint decode;
  uint encode;
  uint opaque;
} quad;
layout(set = 1, binding = 0) uniform texture2D image;
layout(set = 1, binding = 1) uniform sampler image_sampler;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

#if defined(FS_QUAD)
vec3 to_linear(vec3 c) {
  return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, lessThanEqual(c, vec3(0.04045)));
}

vec3 to_srgb(vec3 c) {
  return mix(1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, c * 12.92, lessThanEqual(c, vec3(0.0031308)));
}

void main() {
  vec4 texel = texture(sampler2D(image, image_sampler), uv);
  if (quad.opaque != 0u) texel.a = 1.0;
  vec3 rgb = texel.rgb;
  if (texel.a > 0.0) {
    rgb /= texel.a;
    if (quad.decode != 0u) rgb = to_linear(rgb);
    if (quad.encode != 0u) rgb = to_srgb(rgb);
    rgb *= texel.a;
  }
  colour = vec4(rgb, texel.a) * quad.opacity;
}
#endif

#if defined(FS_STRAIGHT)
void main() { colour = vec4(texture(sampler2D(image, image_sampler), uv).rgb, 1.0); }
#endif
