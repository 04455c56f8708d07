#version 450
// Flat-coloured triangles in y-up clip space.

#ifdef VS_FLAT
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 shade;
void main() {
  shade = colour;
  gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
}
#endif

#ifdef FS_FLAT
layout(location = 0) in vec4 shade;
layout(location = 0) out vec4 target;
void main() { target = shade; }
#endif
