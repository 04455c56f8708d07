#pragma once

// What the shared handles of the layer point at. Each object keeps what it was made from alive,
// so Vulkan objects are destroyed children first.

#include <vulkan/vulkan.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_gfx {

struct DeviceState;

struct InstanceState {
  VkInstance instance = VK_NULL_HANDLE;
  std::uint32_t api_version = VK_API_VERSION_1_2;
  // For an instance made elsewhere: what ends it, in place of vkDestroyInstance.
  std::function<void()> release;
  bool xlib_surface = false;
  // The validation layer's messenger, which hands its messages to the live devices.
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  std::vector<std::weak_ptr<DeviceState>> devices;
  ~InstanceState();
};

struct AdapterState {
  std::shared_ptr<InstanceState> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  AdapterInfo info;
  Limits limits;
  Features features;
};

// The attachments of a render pass: formats, each cleared or loaded.
struct AttachmentKey {
  std::vector<std::pair<VkFormat, bool>> colors;
  std::optional<std::pair<VkFormat, bool>> depth;
  bool operator==(const AttachmentKey&) const = default;
};

struct ErrorScope {
  ErrorFilter filter;
  std::optional<Error> first;
};

struct PendingMap {
  std::shared_ptr<BufferState> buffer;
  std::function<void(std::expected<void, Error>)> done;
};

struct DeviceState : std::enable_shared_from_this<DeviceState> {
  std::shared_ptr<AdapterState> adapter;
  VkDevice device = VK_NULL_HANDLE;
  // For a device made elsewhere: what ends it, in place of vkDestroyDevice.
  std::function<void()> release;
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties memory{};
  std::string label;
  Limits limits;
  std::vector<ErrorScope> scopes;
  std::vector<PendingMap> pending_maps;
  // Submitted work not yet known finished, with what it must keep alive until then.
  // A mapped host-visible copy source of queue writes, filled from its start.
  struct Staging {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint8_t* mapped = nullptr;
    VkDeviceSize size = 0;
  };
  struct InFlight {
    VkFence fence;
    std::shared_ptr<EncoderState> commands;
    std::uint64_t number;          // of the submission, from 1
    std::vector<Staging> staging;  // free again once the work has run
  };
  std::deque<InFlight> in_flight;
  std::uint64_t submitted = 0;
  // Queue writes and new resources' first commands, recorded in order and submitted ahead of
  // the next submission or wait, with what they read and write kept alive until then.
  struct Writes {
    VkCommandBuffer commands = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<void>> used;
    std::vector<Staging> staging;  // the last one is being filled
    VkDeviceSize filled = 0;       // bytes of the last one taken
    VkDeviceSize bytes = 0;
  } writes;
  // Staging buffers whose copies have run, reused by later writes; at most kSpareKept bytes.
  std::vector<Staging> spare;
  static constexpr VkDeviceSize kSpareKept = VkDeviceSize{64} << 20;
  // Staged bytes past which the recorded writes are submitted without waiting for more.
  static constexpr VkDeviceSize kWritesHeld = VkDeviceSize{64} << 20;
  std::uint32_t uniform_alignment = 256;
  Features features;
  std::function<void(ErrorFilter, const Error&)> uncaptured;
  // Render passes by attachment formats and load operations, shared by pipelines and passes
  // (a pipeline takes the all-clearing pass of its formats, which is compatible with the rest).
  // Pipelines may be made on other threads, so the list has a lock of its own.
  std::mutex render_passes_lock;
  std::vector<std::pair<AttachmentKey, VkRenderPass>> render_passes;
  std::expected<VkRenderPass, Error> render_pass(const AttachmentKey& key);

  // Records an error in the innermost scope of its filter, or hands it to the uncaptured
  // handler (stderr when there is none).
  void report(ErrorFilter filter, Error error);
  std::expected<VkDeviceMemory, Error> allocate(VkMemoryRequirements needs,
                                                VkMemoryPropertyFlags flags);
  // Runs one command buffer to completion at once, after the recorded writes.
  std::expected<void, Error> run_now(const std::function<void(VkCommandBuffer)>& record);
  // Records commands among the writes, ordered by full barriers before and after them; `used`
  // stays alive until they have run, `bytes` count toward kWritesHeld.
  std::expected<void, Error> record_write(const std::function<void(VkCommandBuffer)>& record,
                                          std::vector<std::shared_ptr<void>> used,
                                          VkDeviceSize bytes);
  // Submits the recorded writes, if any, without waiting for them.
  void flush_writes();
  // Submits finished commands with a fence of their own; their number, 0 when refused (and
  // reported). The staging buffers become spare once they have run.
  std::uint64_t submit(std::shared_ptr<EncoderState> commands, std::vector<Staging> staging = {});
  // Lets go of the work that is known finished.
  void retire_finished();
  // Runs out the recorded and submitted work and drops the pending maps, which nothing can
  // complete once the device's last handle is gone.
  void settle();
  // The handles' shared part of a device (Device's handles_): made with its first handle.
  static std::shared_ptr<void> handles_of(const std::shared_ptr<DeviceState>& state);
  std::weak_ptr<void> handles;
  // Waits for the front of the work in flight and lets go of it.
  std::optional<Error> retire_front();
  // Room for `size` bytes in the writes' staging: the buffer and the offset there.
  std::expected<std::pair<const Staging*, VkDeviceSize>, Error> stage(VkDeviceSize size);
  void drop(const Staging& staging);
  ~DeviceState();
};

struct TextureState {
  std::shared_ptr<DeviceState> device;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  // Swapchain images belong to their swapchain.
  bool owned = true;
  TextureDescriptor descriptor;
  ~TextureState();
};

struct BufferState {
  std::shared_ptr<DeviceState> device;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  BufferDescriptor descriptor;
  const std::uint8_t* mapped = nullptr;
  ~BufferState();
};

struct EncoderState {
  std::shared_ptr<DeviceState> device;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  // The objects the recorded commands use, kept until the work has run.
  std::vector<std::shared_ptr<void>> used;
  bool finished = false;
  // Framebuffers of the recorded passes, destroyed with the commands.
  std::vector<VkFramebuffer> framebuffers;
  bool in_pass = false;
  ~EncoderState();
};

struct TextureViewState {
  std::shared_ptr<TextureState> texture;
  VkImageView view = VK_NULL_HANDLE;
  ~TextureViewState();
};

struct SamplerState {
  std::shared_ptr<DeviceState> device;
  VkSampler sampler = VK_NULL_HANDLE;
  ~SamplerState();
};

struct ShaderModuleState {
  std::shared_ptr<DeviceState> device;
  VkShaderModule module = VK_NULL_HANDLE;
  ~ShaderModuleState();
};

struct BindGroupLayoutState {
  std::shared_ptr<DeviceState> device;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<BindGroupLayoutEntry> entries;
  ~BindGroupLayoutState();
};

struct BindGroupState {
  std::shared_ptr<BindGroupLayoutState> layout;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  // What the set points at, alive while it is.
  std::vector<std::shared_ptr<void>> resources;
  ~BindGroupState();
};

struct PipelineLayoutState {
  std::shared_ptr<DeviceState> device;
  std::vector<std::shared_ptr<BindGroupLayoutState>> groups;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  ~PipelineLayoutState();
};

struct RenderPipelineState {
  std::shared_ptr<PipelineLayoutState> layout;
  VkPipeline pipeline = VK_NULL_HANDLE;
  std::vector<TextureFormat> targets;
  std::optional<TextureFormat> depth;
  // Per vertex buffer slot: the stride, the bytes one vertex reads from its start, and whether
  // it steps per instance.
  struct Slot {
    std::uint64_t stride = 0, reads = 0;
    bool per_instance = false;
  };
  std::vector<Slot> buffers;
  ~RenderPipelineState();
};

struct RenderPassState {
  std::shared_ptr<EncoderState> encoder;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  std::vector<TextureFormat> targets;
  std::optional<TextureFormat> depth;
  std::uint32_t width = 0, height = 0;
  std::shared_ptr<RenderPipelineState> pipeline;               // the pipeline last set
  std::vector<std::shared_ptr<BindGroupLayoutState>> groups;   // bound per index
  std::vector<std::optional<std::uint64_t>> vertex_bytes;      // bound per slot: bytes past offset
  std::optional<std::pair<std::uint64_t, IndexFormat>> index;  // bytes past offset, format
  bool ended = false;
  bool valid = false;
};

// Orders everything recorded before it before everything after.
void full_barrier(VkCommandBuffer commands);
// The same, moving the image's range from one layout to another.
void layout_barrier(VkCommandBuffer commands, VkImage image, const VkImageSubresourceRange& range,
                    VkImageLayout from, VkImageLayout to);
// Records among the device's writes a copy from the writes' staging holding the bytes; the copy
// is recorded by `record` from that source's handle and offset and `target` is kept alive until
// it has run. A source that cannot be made is reported.
std::expected<void, Error> staged(
    const std::shared_ptr<DeviceState>& device, std::span<const std::uint8_t> data,
    std::shared_ptr<void> target,
    const std::function<void(VkCommandBuffer, VkBuffer, VkDeviceSize)>& record);

VkFormat vulkan_format(TextureFormat format);
VkImageAspectFlags aspect_of(TextureFormat format);
// The layer's format for a Vulkan one it knows.
std::optional<TextureFormat> format_of(VkFormat vulkan);
std::string vulkan_text(const char* call, VkResult result);

}  // namespace qel_gfx
