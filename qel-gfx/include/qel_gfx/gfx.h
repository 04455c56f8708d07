#pragma once

// A small GPU layer in the WebGPU model over Vulkan: instance, adapter, device and queue,
// textures, buffers, command encoders with copies and clears, buffer mapping completed by a
// blocking device poll, and error scopes. Handles are shared: copying one shares the object,
// which lives while any handle (or an object made from it) does. One thread at a time.
//
// Textures stay in Vulkan's general layout and commands are separated by full barriers: simple
// and correct, not the fastest; a copy takes the layers it moves into the transfer layouts for
// its own length (within one texture both sides stay general). `finished` tells a wait that
// timed out from one that never will end (a lost device). Requests complete at once; map
// callbacks run in `poll_wait`.
// Queue writes, and new textures' and buffers' first commands, wait for nothing: they are
// recorded in order and submitted ahead of the next submission, `poll_wait` or `wait_for` (or
// on their own once 64 MiB are held), their bytes staged in mapped buffers that are reused once
// their copies have run (up to 64 MiB kept). `submitted` and `wait_for` let a loop keep a
// bounded number of frames in flight.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel_gfx {

struct InstanceState;
struct AdapterState;
struct DeviceState;
struct TextureState;
struct BufferState;
struct EncoderState;
struct TextureViewState;
struct SamplerState;
struct ShaderModuleState;
struct BindGroupLayoutState;
struct BindGroupState;
struct PipelineLayoutState;
struct RenderPipelineState;
struct RenderPassState;

// Failures carry plain English text.
using Error = std::string;

enum class Backend : std::uint32_t { Vulkan = 1 };

struct InstanceDescriptor {
  std::uint32_t backends = static_cast<std::uint32_t>(Backend::Vulkan);
  bool validation = false;

  // The layer's own environment settings: QEL_GFX_BACKEND ("vulkan"; anything else selects no
  // backend) and QEL_GFX_VALIDATION ("1" turns Vulkan's validation layer on where installed).
  // The layer's messages reach the devices' error scopes as validation errors.
  static InstanceDescriptor from_env();
};

enum class PowerPreference { None, LowPower, HighPerformance };

struct Limits {
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_array_layers = 256;
  std::uint64_t max_buffer_size = 256ull << 20;
  bool operator==(const Limits&) const = default;
};

struct AdapterInfo {
  std::string name;
  std::string backend;
  std::string driver;
  bool cpu = false;
};

// Optional device capabilities, enabled on every device that the adapter supports them on.
struct Features {
  // Colour targets of one pipeline may blend differently.
  bool independent_blend = false;
  bool operator==(const Features&) const = default;
};

enum class TextureFormat {
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  Bc1RgbaUnormSrgb,
  Bc7RgbaUnormSrgb,
  Etc2Rgba8UnormSrgb,
  Astc4x4UnormSrgb,
  // Read only with exact loads (an unsigned-integer sample type).
  R16Uint,
  Depth32Float,
  // 32-bit float planes, read with exact loads (not filterable everywhere).
  R32Float,
  Rgba32Float,
};
// The WebGPU name ("bgra8unorm-srgb").
std::string_view format_name(TextureFormat format);
bool is_srgb(TextureFormat format);
bool is_depth(TextureFormat format);
// Bytes of one texel; 0 for block-compressed formats.
std::uint32_t texel_bytes(TextureFormat format);

// What an adapter can do with textures of a format.
struct FormatFeatures {
  bool sampled = false;
  bool filterable = false;  // sampled through a linear filter
  bool render_attachment = false;
  bool blendable = false;
  bool operator==(const FormatFeatures&) const = default;
};

// Usage sets, as WebGPU's bits.
namespace usage {
inline constexpr std::uint32_t kCopySrc = 0x01;
inline constexpr std::uint32_t kCopyDst = 0x02;
inline constexpr std::uint32_t kTextureBinding = 0x04;
inline constexpr std::uint32_t kStorageBinding = 0x08;
inline constexpr std::uint32_t kRenderAttachment = 0x10;
inline constexpr std::uint32_t kMapRead = 0x0100;  // buffers only
inline constexpr std::uint32_t kUniform = 0x0200;  // buffers only
inline constexpr std::uint32_t kVertex = 0x0400;   // buffers only
inline constexpr std::uint32_t kIndex = 0x0800;    // buffers only
}  // namespace usage
// A usage set as the layer prints it: "COPY_SRC | RENDER_ATTACHMENT".
std::string texture_usage_text(std::uint32_t usages);

struct Extent {
  std::uint32_t width = 1, height = 1, layers = 1;
};

// A texel of a texture: x, y and the first layer.
struct Origin {
  std::uint32_t x = 0, y = 0, layer = 0;
};

struct TextureDescriptor {
  std::string label;
  Extent size;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
};

class TextureView;

class Texture {
 public:
  // The first layer as one 2-D view of its format.
  TextureView create_view() const;
  // One layer as a 2-D view.
  TextureView create_layer_view(std::uint32_t layer) const;
  Extent size() const;
  TextureFormat format() const;
  std::uint32_t usage() const;
  const std::string& label() const;
  std::shared_ptr<TextureState> state() const { return state_; }
  explicit Texture(std::shared_ptr<TextureState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<TextureState> state_;
};

// A view's identity is its state: copies of one view are the same view.
class TextureView {
 public:
  Texture texture() const;
  bool operator==(const TextureView& other) const { return state_ == other.state_; }
  std::shared_ptr<TextureViewState> state() const { return state_; }
  explicit TextureView(std::shared_ptr<TextureViewState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<TextureViewState> state_;
};

enum class FilterMode { Nearest, Linear };

// Clamped to the edge on every axis, no comparison, anisotropy 1.
struct SamplerDescriptor {
  FilterMode mag = FilterMode::Nearest;
  FilterMode min = FilterMode::Nearest;
  FilterMode mipmap = FilterMode::Nearest;
  float lod_min = 0;
  float lod_max = 32;
};

class Sampler {
 public:
  std::shared_ptr<SamplerState> state() const { return state_; }
  explicit Sampler(std::shared_ptr<SamplerState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<SamplerState> state_;
};

// A SPIR-V module; its entry points are named at pipeline creation.
class ShaderModule {
 public:
  std::shared_ptr<ShaderModuleState> state() const { return state_; }
  explicit ShaderModule(std::shared_ptr<ShaderModuleState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<ShaderModuleState> state_;
};

namespace stage {
inline constexpr std::uint32_t kVertex = 0x1;
inline constexpr std::uint32_t kFragment = 0x2;
}  // namespace stage

// Float textures are filterable; unsigned-integer textures are read with exact loads.
enum class BindingKind {
  DynamicUniformBuffer,
  FloatTexture,
  FilteringSampler,
  UniformBuffer,
  UintTexture,
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;  // stage bits
  BindingKind kind = BindingKind::FloatTexture;
  std::uint64_t min_binding_size = 0;  // uniform buffers
  bool operator==(const BindGroupLayoutEntry&) const = default;
};

class BindGroupLayout {
 public:
  std::shared_ptr<BindGroupLayoutState> state() const { return state_; }
  explicit BindGroupLayout(std::shared_ptr<BindGroupLayoutState> state)
      : state_(std::move(state)) {}

 private:
  std::shared_ptr<BindGroupLayoutState> state_;
};

class Buffer;

// One resource of a bind group: a buffer range, a texture view or a sampler.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  const Buffer* buffer = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::optional<TextureView> view;
  std::optional<Sampler> sampler;
};

class BindGroup {
 public:
  std::shared_ptr<BindGroupState> state() const { return state_; }
  explicit BindGroup(std::shared_ptr<BindGroupState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<BindGroupState> state_;
};

class PipelineLayout {
 public:
  std::shared_ptr<PipelineLayoutState> state() const { return state_; }
  explicit PipelineLayout(std::shared_ptr<PipelineLayoutState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<PipelineLayoutState> state_;
};

enum class BlendFactor { One, Zero, OneMinusSrcAlpha, SrcAlpha, DstAlpha, OneMinusDstAlpha };
// Reverse subtraction is destination times its factor less source times its factor; the
// maximum takes no factors.
enum class BlendOperation { Add, ReverseSubtract, Max };

struct BlendComponent {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
  bool operator==(const BlendComponent&) const = default;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
  bool operator==(const BlendState&) const = default;
};

// A colour target whose every channel is written; without a blend state it is replaced.
struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
};

enum class VertexFormat {
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Uint32x2,
  Uint32x3,
  Uint32x4
};
std::uint32_t vertex_format_bytes(VertexFormat format);

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32;
  std::uint64_t offset = 0;
  std::uint32_t location = 0;
};

// One vertex buffer slot, stepped once per vertex or once per instance.
struct VertexBufferLayout {
  std::uint64_t stride = 0;
  std::vector<VertexAttribute> attributes;
  bool per_instance = false;
};

enum class CullMode { None, Front, Back };
// Orientation as seen in clip space, whose y points up.
enum class FrontFace { Ccw, Cw };

enum class CompareFunction {
  Never,
  Less,
  Equal,
  LessEqual,
  Greater,
  NotEqual,
  GreaterEqual,
  Always
};

// A depth attachment without stencil or bias.
struct DepthState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool write = false;
  CompareFunction compare = CompareFunction::Always;
};

// A triangle list with one sample. Clip space is the WebGPU model's (y up, z from 0 to 1):
// vertex shaders written for Vulkan negate y, as the layer's own shaders do.
struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule vertex;
  std::string vertex_entry;
  ShaderModule fragment;
  std::string fragment_entry;
  std::vector<ColorTargetState> targets;
  std::vector<VertexBufferLayout> buffers;
  CullMode cull = CullMode::None;
  FrontFace front = FrontFace::Ccw;
  std::optional<DepthState> depth;
};

class RenderPipeline {
 public:
  std::shared_ptr<RenderPipelineState> state() const { return state_; }
  explicit RenderPipeline(std::shared_ptr<RenderPipelineState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<RenderPipelineState> state_;
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool mapped_at_creation = false;
};

class Buffer {
 public:
  std::uint64_t size() const;
  std::uint32_t usage() const;
  const std::string& label() const;
  // Asks for the whole buffer for reading; the callback runs in a later device poll, with the
  // failure's text when the map is refused.
  void map_read(std::function<void(std::expected<void, Error>)> done);
  // The mapped bytes; refused unless a map completed.
  std::expected<std::span<const std::uint8_t>, Error> mapped_range() const;
  void unmap();
  std::shared_ptr<BufferState> state() const { return state_; }
  explicit Buffer(std::shared_ptr<BufferState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<BufferState> state_;
};

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
};

// An attachment cleared to the value when one is given, else loaded; always stored.
struct ColorAttachment {
  TextureView view;
  std::optional<Color> clear;
};

struct DepthAttachment {
  TextureView view;
  std::optional<float> clear;
};

// Attachments of one size; at most eight colour attachments.
struct RenderPassDescriptor {
  std::string label;
  std::vector<ColorAttachment> colors;
  std::optional<DepthAttachment> depth;
};

enum class IndexFormat { Uint16, Uint32 };

class CommandBuffer {
 public:
  explicit CommandBuffer(std::shared_ptr<EncoderState> state) : state_(std::move(state)) {}
  std::shared_ptr<EncoderState> state() const { return state_; }

 private:
  std::shared_ptr<EncoderState> state_;
};

// Commands of one render pass; `end` closes it, and the encoder takes other commands again.
// A command that does not fit what it names is reported under its name
// ("RenderPass::set_scissor_rect: ...") and recorded as nothing.
class RenderPass {
 public:
  // The pipeline's targets and depth format must be the pass's attachments'.
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  // The buffer from the offset to its end.
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);
  // In target pixels; the whole target until set.
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height);
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  // Every bind group and vertex buffer the pipeline reads must be set, and the vertices (or
  // instances, for slots stepped per instance) drawn must lie within the buffers.
  void draw(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t indices, std::uint32_t instances, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void end();
  explicit RenderPass(std::shared_ptr<RenderPassState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<RenderPassState> state_;
};

// Copies name mip level 0; buffer rows are bytes_per_row apart (a multiple of 256) and layers
// rows_per_image rows apart (the height when none). A copy that reaches past its texture or
// buffer is reported under the operation's name ("CommandEncoder::copy_texture_to_texture:
// ...") and records nothing, as is any command while a render pass is open.
class CommandEncoder {
 public:
  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  // One colour attachment, cleared to the colour when one is given, else loaded; stored.
  RenderPass begin_render_pass(const std::string& label, const TextureView& view,
                               std::optional<Color> clear);
  // Layers from the origin into the buffer; a depth texture gives its 32-bit depths.
  void copy_texture_to_buffer(const Texture& texture, const Buffer& buffer, std::uint64_t offset,
                              std::uint32_t bytes_per_row,
                              std::optional<std::uint32_t> rows_per_image, Extent extent);
  void copy_buffer_to_texture(const Buffer& buffer, std::uint64_t offset,
                              std::uint32_t bytes_per_row,
                              std::optional<std::uint32_t> rows_per_image, const Texture& texture,
                              Origin origin, Extent extent);
  // Between textures of one format; within one texture only between different layers.
  void copy_texture_to_texture(const Texture& source, Origin source_origin,
                               const Texture& destination, Origin destination_origin,
                               Extent extent);
  // Offsets and size in multiples of 4; within one buffer the ranges must not overlap.
  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                             const Buffer& destination, std::uint64_t destination_offset,
                             std::uint64_t size);
  // Bytes written into the buffer at this point of the commands, carried in the commands
  // themselves: no staging, unlike the queue's write. Offset and size in multiples
  // of 4, at most 65,536 bytes, into a buffer with the copy-destination usage.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data);
  // A pass that only clears the texture's every layer to the colour.
  void clear(const Texture& texture, Color color);
  CommandBuffer finish();
  std::shared_ptr<EncoderState> state() const { return state_; }
  explicit CommandEncoder(std::shared_ptr<EncoderState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<EncoderState> state_;
};

// A write that does not fit its resource is reported under its name ("Queue::write_buffer:
// ...") and changes nothing. Writes wait for nothing: they go ahead of the next submission.
class Queue {
 public:
  void submit(const CommandBuffer& commands);
  // Writes rows `bytes_per_row` apart (any multiple of the texel size) into mip level 0 at the
  // origin; later submitted commands see them. Depth textures are not written.
  void write_texture(const Texture& texture, Origin origin, std::span<const std::uint8_t> data,
                     std::uint32_t bytes_per_row, Extent extent);
  // Into layer `layer` from its top-left texel.
  void write_texture(const Texture& texture, std::uint32_t layer,
                     std::span<const std::uint8_t> data, std::uint32_t bytes_per_row,
                     Extent extent);
  // Writes the bytes (a multiple of 4, at an offset that is one) at the offset; later submitted
  // commands see them.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data);
  explicit Queue(std::shared_ptr<DeviceState> state);

 private:
  std::shared_ptr<DeviceState> state_;
  std::shared_ptr<void> handles_;  // shared with the device's Device handles (see Device)
};

enum class ErrorFilter { Validation, OutOfMemory };

// An error with the kind of scope that would capture it.
struct ScopedError {
  ErrorFilter filter;
  Error error;
};

// New textures and buffers read as zero until written.
class Device {
 public:
  Texture create_texture(const TextureDescriptor& descriptor);
  Buffer create_buffer(const BufferDescriptor& descriptor);
  CommandEncoder create_command_encoder();
  Sampler create_sampler(const SamplerDescriptor& descriptor);
  ShaderModule create_shader_module(const std::string& label, std::span<const std::uint32_t> spirv);
  BindGroupLayout create_bind_group_layout(const std::string& label,
                                           std::span<const BindGroupLayoutEntry> entries);
  BindGroup create_bind_group(const std::string& label, const BindGroupLayout& layout,
                              std::span<const BindGroupEntry> entries);
  PipelineLayout create_pipeline_layout(const std::string& label,
                                        std::span<const BindGroupLayout> groups);
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor);
  // The same pipeline as create_render_pipeline's, its failure handed back rather than reported:
  // safe on any thread while the device is used on others.
  std::expected<RenderPipeline, ScopedError> make_render_pipeline(
      const RenderPipelineDescriptor& descriptor) const;
  // The device's minimum uniform-buffer offset alignment, at least 1.
  std::uint32_t uniform_offset_alignment() const;
  void push_error_scope(ErrorFilter filter);
  // The first error captured since the matching push, if any.
  std::optional<Error> pop_error_scope();
  // Receives the errors no scope captures; without one they are printed on stderr.
  void set_uncaptured_error_handler(std::function<void(ErrorFilter, const Error&)> handler);
  // For surface implementations outside the layer: reports an error to the scopes.
  void report(ErrorFilter filter, Error error);
  // Waits until every submitted command has run, then completes pending maps.
  std::expected<void, Error> poll_wait();
  // The number of the last submission (queue writes count when they go ahead of one), from 1;
  // 0 before any.
  std::uint64_t submitted() const;
  // Waits until the submissions up to that number have run; pending maps wait for poll_wait.
  std::expected<void, Error> wait_for(std::uint64_t submission);
  // Whether the submissions up to that number have run, waiting at most `most` for them; the
  // failed wait's text when they never will (the device is lost).
  std::expected<bool, Error> finished(std::uint64_t submission, std::chrono::nanoseconds most);
  const Limits& limits() const;
  const Features& features() const;
  const std::string& label() const;
  std::shared_ptr<DeviceState> state() const { return state_; }
  explicit Device(std::shared_ptr<DeviceState> state);

 private:
  std::shared_ptr<DeviceState> state_;
  // Shared by the device's Device and Queue handles. Work not yet run keeps what it uses alive,
  // the device among it; once the last handle goes, no one can wait for that work, so it is run
  // out and let go of, and the device ends with the last object made from it.
  std::shared_ptr<void> handles_;
};

struct DeviceDescriptor {
  std::string label;
  Limits required_limits;
};

class Surface;

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
  // Only a software adapter when true; any adapter otherwise.
  bool force_fallback_adapter = false;
  // When given, the adapter must be able to present to it.
  const Surface* compatible_surface = nullptr;
};

// An X11 window's raw handles (Display* and Window).
struct XlibWindow {
  void* display = nullptr;
  unsigned long window = 0;
};

class Adapter {
 public:
  const AdapterInfo& info() const;
  const Limits& limits() const;
  const Features& features() const;
  FormatFeatures format_features(TextureFormat format) const;
  std::expected<std::pair<Device, Queue>, Error> request_device(
      const DeviceDescriptor& descriptor) const;
  std::shared_ptr<AdapterState> state() const { return state_; }
  explicit Adapter(std::shared_ptr<AdapterState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<AdapterState> state_;
};

class Instance {
 public:
  static std::expected<Instance, Error> create(const InstanceDescriptor& descriptor);
  // Whether Vulkan's validation layer was asked for and loaded.
  bool validating() const;
  std::expected<Adapter, Error> request_adapter(const RequestAdapterOptions& options) const;
  // A presentation surface for the window (declared in qel_gfx/surface.h).
  std::expected<Surface, Error> create_surface(const XlibWindow& window) const;
  std::shared_ptr<InstanceState> state() const { return state_; }
  explicit Instance(std::shared_ptr<InstanceState> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<InstanceState> state_;
};

}  // namespace qel_gfx
