// The test scene: three pipelines over one uniform buffer of per-view blocks addressed by
// dynamic offsets, one instanced draw for the five cubes, depth textures kept by target size.

#include "qel_render/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene_fs_floor.h"
#include "scene_fs_mesh.h"
#include "scene_fs_sky.h"
#include "scene_vs_floor.h"
#include "scene_vs_mesh.h"
#include "scene_vs_sky.h"

namespace qel_render::scene {

namespace {

using namespace qel_gfx;

// Draws a small animated scene into any number of views, each with its own target, viewport and
// camera. render_views first uploads one uniform block per view and one set of cube instances,
// then records a pass per view that selects its block by a dynamic offset and draws sky, floor and
// cubes in that order. The constructor builds the pipelines and fixed buffers, while the view
// buffer grows and depth textures are added as calls need them. The matrices are column-major
// throughout. The caller owns the encoder and submits it.
struct Cube {
  float x, y, z;
  float r, g, b;
  float size;
};

constexpr Cube kCubes[5] = {
    {0.0f, 1.2f, 0.0f, 0.9f, 0.3f, 0.25f, 1.2f},     {3.5f, 0.8f, -1.0f, 0.25f, 0.7f, 0.35f, 0.8f},
    {-3.0f, 0.9f, 1.5f, 0.25f, 0.45f, 0.9f, 0.9f},   {1.5f, 0.6f, 3.0f, 0.95f, 0.8f, 0.25f, 0.6f},
    {-1.8f, 0.7f, -3.2f, 0.75f, 0.35f, 0.85f, 0.7f},
};

constexpr std::uint64_t kInstanceBytes = sizeof(Instance) * 5;
// These sizes are repeated as the strides 24 and 80 in mesh_buffers, so a change to either struct
// must be made there too.
static_assert(sizeof(Vertex) == 24 && sizeof(Instance) == 80);

using Vec3 = std::array<float, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Needs a non-zero vector; a zero length would divide 0 by 0 and spread NaN through the matrix.
Vec3 normalise(const Vec3& a) {
  const float length = std::sqrt(dot(a, a));
  return {a[0] / length, a[1] / length, a[2] / length};
}

// Right-handed, looking from the eye at the target with +Y up.
Matrix look_at(const Vec3& eye, const Vec3& target) {
  const Vec3 forward = normalise(sub(target, eye));
  // Fails when the view is straight up or down, as the cross product with +Y is then zero.
  // demo_camera stays 9 units to the side of its target, so it doesn't meet this.
  const Vec3 side = normalise(cross(forward, {0, 1, 0}));
  // Already of unit length, being the cross product of two perpendicular unit vectors.
  const Vec3 up = cross(side, forward);
  return {side[0], up[0], -forward[0], 0, side[1],         up[1],         -forward[1],       0,
          side[2], up[2], -forward[2], 0, -dot(side, eye), -dot(up, eye), dot(forward, eye), 1};
}

// Right-handed, depth 0 at the near plane and 1 at the far one.
Matrix perspective(float fov_y, float aspect, float near, float far) {
  const float f = 1.0f / std::tan(fov_y / 2);
  Matrix m{};
  m[0] = f / aspect;
  m[5] = f;
  // With m[14] this maps z = -near to 0 and z = -far to far, which the divide by w = -z turns into
  // 1.
  m[10] = far / (near - far);
  m[11] = -1;
  m[14] = near * far / (near - far);
  return m;
}

// The rotation of the unit quaternion (x, y, z, w) as a 3 × 3, column-major.
std::array<float, 9> rotation(float x, float y, float z, float w) {
  return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
          2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
          2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
}

ShaderModule module(Device& device, std::span<const std::uint32_t> spirv) {
  return device.create_shader_module("scene", spirv);
}

RenderPipeline pipeline(Device& device, const PipelineLayout& layout, const std::string& label,
                        std::span<const std::uint32_t> vertex, const std::string& vertex_entry,
                        std::span<const std::uint32_t> fragment, const std::string& fragment_entry,
                        TextureFormat format, std::vector<VertexBufferLayout> buffers,
                        CullMode cull, bool depth_write, CompareFunction compare) {
  RenderPipelineDescriptor descriptor{label,
                                      layout,
                                      module(device, vertex),
                                      vertex_entry,
                                      module(device, fragment),
                                      fragment_entry,
                                      {{format, std::nullopt}}};
  descriptor.buffers = std::move(buffers);
  descriptor.cull = cull;
  descriptor.front = FrontFace::Ccw;
  // Every pass attaches a Depth32Float texture from depth_for, so even the sky, which neither
  // tests nor writes depth, declares the same format.
  descriptor.depth = DepthState{TextureFormat::Depth32Float, depth_write, compare};
  return device.create_render_pipeline(descriptor);
}

std::vector<VertexBufferLayout> mesh_buffers() {
  VertexBufferLayout vertex{24,
                            {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1}}};
  VertexBufferLayout instance{80, {}, true};
  // Locations 2 to 5 carry the model matrix's columns at bytes 0, 16, 32 and 48, and location 6
  // the colour at byte 64.
  for (std::uint32_t i = 0; i < 5; i++)
    instance.attributes.push_back({VertexFormat::Float32x4, i * 16, 2 + i});
  return {vertex, instance};
}

template <typename T>
Buffer filled(Device& device, Queue& queue, const std::string& label, std::uint32_t use,
              const std::vector<T>& items) {
  // Writes go in multiples of 4 bytes.
  std::vector<std::uint8_t> bytes((items.size() * sizeof(T) + 3) / 4 * 4);
  std::memcpy(bytes.data(), items.data(), items.size() * sizeof(T));
  Buffer buffer = device.create_buffer({label, bytes.size(), use | usage::kCopyDst, false});
  queue.write_buffer(buffer, 0, bytes);
  return buffer;
}

std::uint32_t whole(float value, std::uint32_t limit) {
  // Written as a negated test so that NaN gives 0 as well as negative values.
  if (!(value > 0)) return 0;
  // The limit is tested before the cast, because converting a float too large for the integer type
  // is undefined.
  return value >= static_cast<float>(limit) ? limit : static_cast<std::uint32_t>(value);
}

Buffer views_buffer(Device& device, std::uint32_t capacity, std::uint32_t stride) {
  return device.create_buffer(
      {"scene views", std::uint64_t{capacity} * stride, usage::kUniform | usage::kCopyDst, false});
}

BindGroup views_group(Device& device, const BindGroupLayout& layout, const Buffer& views) {
  BindGroupEntry entry;
  entry.binding = 0;
  entry.buffer = &views;
  // The group covers one block, not the whole buffer; the dynamic offset given at draw time moves
  // that window to the view's block.
  entry.size = kViewBytes;
  return device.create_bind_group("scene views", layout, std::span(&entry, 1));
}

}  // namespace

std::uint32_t view_stride(std::uint32_t alignment) {
  // An alignment of 0 is treated as 1, which avoids a division by zero.
  alignment = std::max(alignment, 1u);
  return (kViewBytes + alignment - 1) / alignment * alignment;
}

// Covers every pixel the viewport touches, clamped to the target. With x = 10.5 and width 20.2 on
// a large target it starts at 10 and ends at 31, so it is 21 wide. A viewport wholly off the
// target gives an empty rectangle.
Scissor scissor(const std::array<float, 4>& viewport, std::uint32_t target_width,
                std::uint32_t target_height) {
  const auto [x, y, width, height] = viewport;
  const std::uint32_t left = whole(std::trunc(x), target_width);
  const std::uint32_t top = whole(std::trunc(y), target_height);
  // A negative width could put the right edge before the left; the max stops the unsigned
  // subtraction below from wrapping.
  const std::uint32_t right = std::max(left, whole(std::ceil(x + width), target_width));
  const std::uint32_t bottom = std::max(top, whole(std::ceil(y + height), target_height));
  return {left, top, right - left, bottom - top};
}

// Inverts a column-major matrix by reducing it beside the identity. A singular matrix gives all
// zeros, so a caller that must tell has to test for that.
Matrix inverse(const Matrix& m) {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double a[4][8];
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < 4; column++) {
      a[row][column] = m[column * 4 + row];
      a[row][column + 4] = row == column ? 1 : 0;
    }
  for (int column = 0; column < 4; column++) {
    int pivot = column;
    // The largest remaining entry becomes the pivot, which limits rounding error and avoids
    // dividing by a zero while another row has a usable value.
    for (int row = column + 1; row < 4; row++)
      if (std::abs(a[row][column]) > std::abs(a[pivot][column])) pivot = row;
    if (a[pivot][column] == 0) return Matrix{};
    std::swap(a[pivot], a[column]);
    // Copied first, because the loop overwrites the pivot itself; factor below is copied for the
    // same reason.
    const double scale = a[column][column];
    for (double& value : a[column]) value /= scale;
    for (int row = 0; row < 4; row++) {
      if (row == column) continue;
      const double factor = a[row][column];
      for (int k = 0; k < 8; k++) a[row][k] -= factor * a[column][k];
    }
  }
  Matrix out{};
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < 4; column++)
      out[column * 4 + row] = static_cast<float>(a[row][column + 4]);
  return out;
}

Camera demo_camera(float aspect, float seconds) {
  // Circles the target at radius 9 and height 4, one turn in about 42 seconds at 0.15 radians per
  // second.
  const Vec3 eye{9 * std::sin(0.15f * seconds), 4, 9 * std::cos(0.15f * seconds)};
  return {look_at(eye, {0, 1, 0}), perspective(60.0f * 3.14159265f / 180, aspect, 0.1f, 200)};
}

// Gives each face its own four vertices, as corners shared between faces would need three normals.
// That makes 24 vertices and 36 indices, well within 16 bits.
Mesh cube_mesh() {
  Mesh mesh;
  for (int a = 0; a < 3; a++) {
    // Taking the axes in cyclic order makes b cross c point along +a, so the corners run
    // counter-clockwise seen from the positive side.
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    for (const float side : {-0.5f, 0.5f}) {
      const auto first = static_cast<std::uint16_t>(mesh.vertices.size());
      constexpr float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
      for (const auto& corner : corners) {
        Vertex vertex{};
        vertex.position[a] = side;
        vertex.position[b] = corner[0];
        vertex.position[c] = corner[1];
        vertex.normal[a] = side < 0 ? -1.0f : 1.0f;
        mesh.vertices.push_back(vertex);
      }
      // The negative face is seen from the other side, so its triangles are reversed. Without
      // this, back-face culling would remove its outside.
      constexpr std::uint16_t negative[6] = {0, 2, 1, 0, 3, 2}, positive[6] = {0, 1, 2, 0, 2, 3};
      for (const std::uint16_t i : side < 0 ? negative : positive)
        mesh.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
  }
  return mesh;
}

std::array<Instance, 5> cube_instances(float t) {
  std::array<Instance, 5> instances{};
  for (std::size_t i = 0; i < 5; i++) {
    const Cube& cube = kCubes[i];
    // Larger cubes turn faster: size 1.2 gives 1 radian per second and size 0.6 gives 0.7. The
    // turn about X runs at 0.7 of that rate.
    const float angle = (0.5f * cube.size + 0.4f) * t;
    // The turn about Y times the turn about X.
    const float hx = 0.7f * angle / 2, hy = angle / 2;
    const float sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
    const std::array<float, 9> r = rotation(cy * sx, sy * cx, -sy * sx, cy * cx);
    Matrix& m = instances[i].model;
    for (int column = 0; column < 3; column++)
      for (int row = 0; row < 3; row++) m[column * 4 + row] = r[column * 3 + row] * cube.size;
    m[12] = cube.x;
    // Each cube bobs by 0.15 either way, with its x position as the phase so that they don't move
    // in step.
    m[13] = cube.y + 0.15f * std::sin(1.3f * t + cube.x);
    m[14] = cube.z;
    m[15] = 1;
    instances[i].color = {cube.r, cube.g, cube.b, 1};
  }
  return instances;
}

// Members are initialised in the order the class declares them, not the order written here. Each
// must therefore be declared after those it uses: device_ before everything built from it, layout_
// before pipeline_layout_, and stride_ and capacity_ before views_. The parameters are moved from,
// so the rest uses device_ and queue_.
SceneRenderer::SceneRenderer(Device device, Queue queue, TextureFormat format)
    : device_(std::move(device)),
      queue_(std::move(queue)),
      layout_([this] {
        const BindGroupLayoutEntry entries[] = {
            {0, stage::kVertex | stage::kFragment, BindingKind::DynamicUniformBuffer, kViewBytes}};
        return device_.create_bind_group_layout("scene view", entries);
      }()),
      pipeline_layout_(device_.create_pipeline_layout("scene", std::span(&layout_, 1))),
      sky_(pipeline(device_, pipeline_layout_, "sky", scene_vs_sky, "vs_sky", scene_fs_sky,
                    "fs_sky", format, {}, CullMode::None, false, CompareFunction::Always)),
      floor_(pipeline(device_, pipeline_layout_, "floor", scene_vs_floor, "vs_floor",
                      scene_fs_floor, "fs_floor", format, {}, CullMode::None, true,
                      CompareFunction::Less)),
      mesh_(pipeline(device_, pipeline_layout_, "mesh", scene_vs_mesh, "vs_mesh", scene_fs_mesh,
                     "fs_mesh", format, mesh_buffers(), CullMode::Back, true,
                     CompareFunction::Less)),
      vertices_(filled(device_, queue_, "cube vertices", usage::kVertex, cube_mesh().vertices)),
      indices_(filled(device_, queue_, "cube indices", usage::kIndex, cube_mesh().indices)),
      instances_(device_.create_buffer(
          {"cube instances", kInstanceBytes, usage::kVertex | usage::kCopyDst, false})),
      stride_(view_stride(device_.uniform_offset_alignment())),
      capacity_(2),
      views_(views_buffer(device_, capacity_, stride_)),
      group_(views_group(device_, layout_, views_)),
      index_count_(static_cast<std::uint32_t>(cube_mesh().indices.size())) {}

// The bind group refers to the buffer it was made with, so both are replaced together. The new
// buffer doesn't carry over the old blocks; render_views writes them all afterwards.
void SceneRenderer::make_views(std::uint32_t capacity) {
  capacity_ = capacity;
  views_ = views_buffer(device_, capacity_, stride_);
  group_ = views_group(device_, layout_, views_);
}

// Creates a depth texture the first time a size is asked for and reuses it after that. Views of
// equal size share one, which works because their passes run one after another and each starts by
// clearing depth to 1.
const TextureView& SceneRenderer::depth_for(std::uint32_t width, std::uint32_t height) {
  const auto key = std::pair{width, height};
  auto found = depths_.find(key);
  if (found == depths_.end()) {
    Texture texture = device_.create_texture(
        {"scene depth", {width, height, 1}, TextureFormat::Depth32Float, usage::kRenderAttachment});
    TextureView view = texture.create_view();
    found = depths_.emplace(key, Depth{std::move(texture), std::move(view)}).first;
  }
  return found->second.view;
}

void SceneRenderer::render_views(CommandEncoder& encoder, std::span<const SceneView> views,
                                 float seconds) {
  // Must come before the upload and the passes, which use the new buffer and group. Capacity grows
  // to the exact count and isn't reduced for fewer views.
  if (views.size() > capacity_) make_views(static_cast<std::uint32_t>(views.size()));
  if (!views.empty()) {
    // Zeroes the staging bytes, so the gaps between a block's 144 written bytes and the stride
    // hold no stale data.
    staging_.assign(views.size() * stride_, 0);
    for (std::size_t i = 0; i < views.size(); i++) {
      const Matrix view_proj = compositor::multiply(views[i].projection, views[i].view);
      const Matrix inverse_view = inverse(views[i].view);
      // The last column of the inverse view matrix is the camera's position in the world.
      const float eye[4] = {inverse_view[12], inverse_view[13], inverse_view[14], 1};
      std::uint8_t* at = staging_.data() + i * stride_;
      std::memcpy(at, view_proj.data(), 64);
      std::memcpy(at + 64, inverse(view_proj).data(), 64);
      std::memcpy(at + 128, eye, 16);
    }
    queue_.write_buffer(views_, 0, staging_);
  }
  // Computed once per call, so all views show the cubes at the same moment. This runs even when
  // there are no views.
  const std::array<Instance, 5> instances = cube_instances(seconds);
  std::uint8_t bytes[kInstanceBytes];
  std::memcpy(bytes, instances.data(), kInstanceBytes);
  queue_.write_buffer(instances_, 0, bytes);
  instance_writes_++;

  for (std::size_t i = 0; i < views.size(); i++) {
    const SceneView& view = views[i];
    const Extent size = view.target.texture().size();
    RenderPassDescriptor pass_descriptor{"scene",
                                         {{view.target, std::nullopt}},
                                         DepthAttachment{depth_for(size.width, size.height), 1.0f}};
    RenderPass pass = encoder.begin_render_pass(pass_descriptor);
    passes_++;
    const auto [x, y, width, height] = view.viewport;
    pass.set_viewport(x, y, width, height, 0, 1);
    // The viewport is passed on as it is, while the scissor is the part clamped to the target.
    const Scissor clip = scissor(view.viewport, size.width, size.height);
    pass.set_scissor_rect(clip.x, clip.y, clip.width, clip.height);
    // Must match the place where the staging loop put this view's block.
    const std::uint32_t offset = static_cast<std::uint32_t>(i * stride_);
    pass.set_pipeline(sky_);
    // Set once per pass; it stays bound across the pipeline changes because all three pipelines
    // share one layout.
    pass.set_bind_group(0, group_, std::span(&offset, 1));
    // The sky and floor pipelines have no vertex buffers, so their shaders must derive positions
    // from the vertex index.
    pass.draw(3, 1);
    pass.set_pipeline(floor_);
    pass.draw(6, 1);
    pass.set_pipeline(mesh_);
    pass.set_vertex_buffer(0, vertices_);
    pass.set_vertex_buffer(1, instances_);
    pass.set_index_buffer(indices_, IndexFormat::Uint16);
    pass.draw_indexed(index_count_, 5, 0, 0, 0);
    pass.end();
  }
}

}  // namespace qel_render::scene
