#version 450
// Draws one textured quad with premultiplied alpha: the vertex index picks one of the six
// corners of two triangles; the transform takes the unit quad to clip space, whose y points up
// as the quads are placed, so it is flipped for Vulkan's downward y.

layout(set = 0, binding = 0) uniform QuadUniform {
  mat4 transform;
  float opacity;
  uint decode;
  uint encode;
  uint opaque;
} quad;

layout(location = 0) out vec2 uv;

const vec2 corners[6] = vec2[](vec2(0, 0), vec2(0, 1), vec2(1, 0), vec2(1, 0), vec2(0, 1),
                               vec2(1, 1));

void main() {
  uv = corners[gl_VertexIndex];
  vec4 position = quad.transform * vec4(uv, 0.0, 1.0);
  gl_Position = vec4(position.x, -position.y, position.z, position.w);
}
