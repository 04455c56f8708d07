#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The frame pane: a frame drawn with its interface alone, with coverage in alpha
// (premultiplied), to be laid over another picture. One triangle covers the target; each
// pixel reads the frame's colour and auxiliary texels. One entry point is compiled per
// module: -D<ENTRY> picks it. Clip space is y up; the vertex entry negates y for Vulkan.

#if defined(VS_PANE)
void main() {
  int index = gl_VertexIndex;
  vec2 uv = vec2(float((index << 1) & 2), float(index & 2));
  gl_Position = vec4(uv.x * 2.0 - 1.0, -(1.0 - uv.y * 2.0), 0.0, 1.0);
}
#endif

#if defined(FS_PANE)
layout(set = 0, binding = 0) uniform texture2D frame_colour;
layout(set = 0, binding = 1) uniform texture2D frame_aux;
layout(location = 0) out vec4 pane;

void main() {
  ivec2 at = ivec2(floor(gl_FragCoord.xy));
  vec3 rgb = texelFetch(frame_colour, at, 0).rgb;
  vec4 aux = texelFetch(frame_aux, at, 0);
  // Marks 255: a semi-transparent interface pixel, already blended over nothing; a class: an
  // opaque interface pixel; neither: an unmarked effect that adds over what lies behind.
  float alpha = 0.0;
  if (aux.a > 0.999) {
    alpha = 0.5;
  } else if (aux.b > 0.0) {
    alpha = 1.0;
  }
  pane = vec4(rgb, alpha);
}
#endif
