// Devices and what they make: textures, buffers, command encoders, the queue, error scopes and
// the blocking poll that completes buffer maps. Every texture stays in the general layout, so
// commands need only full barriers between them.

#include <cstdio>
#include <cstring>

#include "state.h"

namespace qel_gfx {

namespace {

constexpr std::uint32_t kRowAlignment = 256;

VkImageSubresourceRange all_layers(std::uint32_t layers) {
  return {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, layers};
}

VkImageUsageFlags image_usage(std::uint32_t usages) {
  VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_DST_BIT;  // queue writes and clears
  if (usages & usage::kCopySrc) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usages & usage::kTextureBinding) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (usages & usage::kStorageBinding) flags |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (usages & usage::kRenderAttachment) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  return flags;
}

}  // namespace

void full_barrier(VkCommandBuffer commands) {
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

std::optional<Buffer> staging_buffer(const std::shared_ptr<DeviceState>& device,
                                     std::span<const std::uint8_t> data, const char* label) {
  Buffer staging =
      Device(device).create_buffer({label, data.size(), usage::kMapRead | usage::kCopySrc, true});
  if (staging.state()->buffer == VK_NULL_HANDLE) return std::nullopt;
  void* bytes = nullptr;
  if (const VkResult result =
          vkMapMemory(device->device, staging.state()->memory, 0, VK_WHOLE_SIZE, 0, &bytes);
      result != VK_SUCCESS) {
    device->report(ErrorFilter::OutOfMemory, vulkan_text("vkMapMemory", result));
    return std::nullopt;
  }
  std::memcpy(bytes, data.data(), data.size());
  vkUnmapMemory(device->device, staging.state()->memory);
  return staging;
}

void DeviceState::report(ErrorFilter filter, Error error) {
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    if (scope->filter != filter) continue;
    if (!scope->first) scope->first = std::move(error);
    return;
  }
  std::fprintf(stderr, "qel-gfx: uncaptured error: %s\n", error.c_str());
}

std::expected<VkDeviceMemory, Error> DeviceState::allocate(VkMemoryRequirements needs,
                                                           VkMemoryPropertyFlags flags) {
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; i++) {
    if ((needs.memoryTypeBits & (1u << i)) == 0) continue;
    if ((memory.memoryTypes[i].propertyFlags & flags) != flags) continue;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = needs.size;
    info.memoryTypeIndex = i;
    VkDeviceMemory allocated = VK_NULL_HANDLE;
    if (const VkResult result = vkAllocateMemory(device, &info, nullptr, &allocated);
        result != VK_SUCCESS)
      return std::unexpected(vulkan_text("vkAllocateMemory", result));
    return allocated;
  }
  return std::unexpected("no memory type fits the request");
}

std::expected<void, Error> DeviceState::run_now(
    const std::function<void(VkCommandBuffer)>& record) {
  VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  info.commandPool = pool;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  if (const VkResult result = vkAllocateCommandBuffers(device, &info, &commands);
      result != VK_SUCCESS)
    return std::unexpected(vulkan_text("vkAllocateCommandBuffers", result));
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(commands, &begin);
  full_barrier(commands);
  record(commands);
  full_barrier(commands);
  vkEndCommandBuffer(commands);
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  VkResult result = vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE);
  if (result == VK_SUCCESS) result = vkQueueWaitIdle(queue);
  vkFreeCommandBuffers(device, pool, 1, &commands);
  if (result != VK_SUCCESS) return std::unexpected(vulkan_text("vkQueueSubmit", result));
  return {};
}

DeviceState::~DeviceState() {
  if (device == VK_NULL_HANDLE) return;
  vkDeviceWaitIdle(device);
  for (const InFlight& work : in_flight) vkDestroyFence(device, work.fence, nullptr);
  in_flight.clear();
  for (const auto& [key, pass] : render_passes) vkDestroyRenderPass(device, pass, nullptr);
  if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
  vkDestroyDevice(device, nullptr);
}

TextureState::~TextureState() {
  if (!owned) return;
  if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

BufferState::~BufferState() {
  if (mapped != nullptr) vkUnmapMemory(device->device, memory);
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

EncoderState::~EncoderState() {
  for (VkFramebuffer framebuffer : framebuffers)
    vkDestroyFramebuffer(device->device, framebuffer, nullptr);
  if (commands != VK_NULL_HANDLE) vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
}

Extent Texture::size() const { return state_->descriptor.size; }
TextureFormat Texture::format() const { return state_->descriptor.format; }
std::uint32_t Texture::usage() const { return state_->descriptor.usage; }
const std::string& Texture::label() const { return state_->descriptor.label; }

const Limits& Device::limits() const { return state_->limits; }
const std::string& Device::label() const { return state_->label; }

void Device::report(ErrorFilter filter, Error error) { state_->report(filter, std::move(error)); }

void Device::push_error_scope(ErrorFilter filter) { state_->scopes.push_back({filter, {}}); }

std::optional<Error> Device::pop_error_scope() {
  if (state_->scopes.empty()) return "there is no error scope to pop";
  std::optional<Error> first = std::move(state_->scopes.back().first);
  state_->scopes.pop_back();
  return first;
}

// A texture that cannot be made is reported to the error scopes and handed out empty, as
// WebGPU hands out an invalid object; commands on it are skipped.
Texture Device::create_texture(const TextureDescriptor& descriptor) {
  auto texture = std::make_shared<TextureState>();
  texture->device = state_;
  texture->descriptor = descriptor;
  const Extent size = descriptor.size;
  if (size.width == 0 || size.height == 0 || size.layers == 0 ||
      size.width > state_->limits.max_texture_dimension_2d ||
      size.height > state_->limits.max_texture_dimension_2d ||
      size.layers > state_->limits.max_texture_array_layers) {
    state_->report(ErrorFilter::Validation, "texture \"" + descriptor.label + "\" has a size the device does not allow");
    return Texture(texture);
  }
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = vulkan_format(descriptor.format);
  info.extent = {size.width, size.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = size.layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = image_usage(descriptor.usage);
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (const VkResult result = vkCreateImage(state_->device, &info, nullptr, &texture->image);
      result != VK_SUCCESS) {
    texture->image = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreateImage", result));
    return Texture(texture);
  }
  VkMemoryRequirements needs;
  vkGetImageMemoryRequirements(state_->device, texture->image, &needs);
  auto memory = state_->allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!memory) {
    state_->report(ErrorFilter::OutOfMemory, memory.error());
    vkDestroyImage(state_->device, texture->image, nullptr);
    texture->image = VK_NULL_HANDLE;
    return Texture(texture);
  }
  texture->memory = *memory;
  vkBindImageMemory(state_->device, texture->image, texture->memory, 0);
  const auto moved = state_->run_now([&](VkCommandBuffer commands) {
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = texture->image;
    barrier.subresourceRange = all_layers(size.layers);
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &barrier);
  });
  if (!moved) state_->report(ErrorFilter::Validation, moved.error());
  return Texture(texture);
}

Buffer Device::create_buffer(const BufferDescriptor& descriptor) {
  auto buffer = std::make_shared<BufferState>();
  buffer->device = state_;
  buffer->descriptor = descriptor;
  if (descriptor.size == 0 || descriptor.size > state_->limits.max_buffer_size) {
    state_->report(ErrorFilter::Validation, "buffer \"" + descriptor.label + "\" has a size the device does not allow");
    return Buffer(buffer);
  }
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = descriptor.size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (descriptor.usage & usage::kUniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (const VkResult result = vkCreateBuffer(state_->device, &info, nullptr, &buffer->buffer);
      result != VK_SUCCESS) {
    buffer->buffer = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreateBuffer", result));
    return Buffer(buffer);
  }
  VkMemoryRequirements needs;
  vkGetBufferMemoryRequirements(state_->device, buffer->buffer, &needs);
  const bool host = descriptor.usage & usage::kMapRead || descriptor.mapped_at_creation;
  auto memory = state_->allocate(
      needs, host ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                  : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!memory) {
    state_->report(ErrorFilter::OutOfMemory, memory.error());
    vkDestroyBuffer(state_->device, buffer->buffer, nullptr);
    buffer->buffer = VK_NULL_HANDLE;
    return Buffer(buffer);
  }
  buffer->memory = *memory;
  vkBindBufferMemory(state_->device, buffer->buffer, buffer->memory, 0);
  return Buffer(buffer);
}

std::uint64_t Buffer::size() const { return state_->descriptor.size; }

void Buffer::map_read(std::function<void(std::expected<void, Error>)> done) {
  if (state_->buffer == VK_NULL_HANDLE || (state_->descriptor.usage & usage::kMapRead) == 0) {
    state_->device->pending_maps.push_back(
        {nullptr, [done = std::move(done)](auto) {
           done(std::unexpected("the buffer cannot be mapped for reading"));
         }});
    return;
  }
  state_->device->pending_maps.push_back({state_, std::move(done)});
}

std::expected<std::span<const std::uint8_t>, Error> Buffer::mapped_range() const {
  if (state_->mapped == nullptr) return std::unexpected("the buffer is not mapped");
  return std::span<const std::uint8_t>(state_->mapped, state_->descriptor.size);
}

void Buffer::unmap() {
  if (state_->mapped == nullptr) return;
  vkUnmapMemory(state_->device->device, state_->memory);
  state_->mapped = nullptr;
}

CommandEncoder Device::create_command_encoder() {
  auto encoder = std::make_shared<EncoderState>();
  encoder->device = state_;
  VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  info.commandPool = state_->pool;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  if (const VkResult result = vkAllocateCommandBuffers(state_->device, &info, &encoder->commands);
      result != VK_SUCCESS) {
    encoder->commands = VK_NULL_HANDLE;
    state_->report(ErrorFilter::OutOfMemory, vulkan_text("vkAllocateCommandBuffers", result));
    return CommandEncoder(encoder);
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(encoder->commands, &begin);
  full_barrier(encoder->commands);
  return CommandEncoder(encoder);
}

std::uint32_t Device::uniform_offset_alignment() const { return state_->uniform_alignment; }

void CommandEncoder::copy_texture_to_buffer(const Texture& texture, const Buffer& buffer,
                                            std::uint64_t offset, std::uint32_t bytes_per_row,
                                            std::optional<std::uint32_t> rows_per_image,
                                            Extent extent) {
  DeviceState& device = *state_->device;
  const auto& source = *texture.state();
  const auto& target = *buffer.state();
  const std::uint32_t rows = rows_per_image.value_or(extent.height);
  const Extent size = source.descriptor.size;
  if (state_->commands == VK_NULL_HANDLE || state_->finished || state_->in_pass ||
      source.image == VK_NULL_HANDLE || target.buffer == VK_NULL_HANDLE)
    return device.report(ErrorFilter::Validation, "a copy names an invalid object");
  if ((source.descriptor.usage & usage::kCopySrc) == 0)
    return device.report(ErrorFilter::Validation, "the texture lacks the copy-source usage");
  if (bytes_per_row % kRowAlignment != 0 || bytes_per_row < extent.width * 4 ||
      rows < extent.height)
    return device.report(ErrorFilter::Validation, "the copy's row layout is not allowed");
  if (extent.width > size.width || extent.height > size.height || extent.layers > size.layers)
    return device.report(ErrorFilter::Validation, "the copy reaches past the texture");
  const std::uint64_t needed =
      offset + std::uint64_t{bytes_per_row} * rows * (extent.layers - 1) +
      std::uint64_t{bytes_per_row} * (extent.height - 1) + extent.width * 4ull;
  if (needed > target.descriptor.size)
    return device.report(ErrorFilter::Validation, "the copy reaches past the buffer");
  VkBufferImageCopy region{};
  region.bufferOffset = offset;
  region.bufferRowLength = bytes_per_row / 4;
  region.bufferImageHeight = rows;
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, extent.layers};
  region.imageExtent = {extent.width, extent.height, 1};
  vkCmdCopyImageToBuffer(state_->commands, source.image, VK_IMAGE_LAYOUT_GENERAL, target.buffer,
                         1, &region);
  full_barrier(state_->commands);
  state_->used.push_back(texture.state());
  state_->used.push_back(buffer.state());
}

void CommandEncoder::clear(const Texture& texture, Color color) {
  const auto& target = *texture.state();
  if (state_->commands == VK_NULL_HANDLE || state_->finished || state_->in_pass ||
      target.image == VK_NULL_HANDLE)
    return state_->device->report(ErrorFilter::Validation, "a clear names an invalid object");
  const VkClearColorValue value{{static_cast<float>(color.r), static_cast<float>(color.g),
                                 static_cast<float>(color.b), static_cast<float>(color.a)}};
  const VkImageSubresourceRange range = all_layers(target.descriptor.size.layers);
  vkCmdClearColorImage(state_->commands, target.image, VK_IMAGE_LAYOUT_GENERAL, &value, 1, &range);
  full_barrier(state_->commands);
  state_->used.push_back(texture.state());
}

CommandBuffer CommandEncoder::finish() {
  if (state_->in_pass) {
    state_->device->report(ErrorFilter::Validation, "a render pass was not ended");
    vkCmdEndRenderPass(state_->commands);
    state_->in_pass = false;
  }
  if (state_->commands != VK_NULL_HANDLE && !state_->finished)
    vkEndCommandBuffer(state_->commands);
  state_->finished = true;
  return CommandBuffer(state_);
}

void Queue::submit(const CommandBuffer& commands) {
  DeviceState& device = *state_;
  const auto encoder = commands.state();
  if (encoder->commands == VK_NULL_HANDLE || !encoder->finished)
    return device.report(ErrorFilter::Validation, "the command buffer cannot be submitted");
  // Work already done lets go of what it kept alive, so a loop that never polls stays bounded.
  while (!device.in_flight.empty() &&
         vkGetFenceStatus(device.device, device.in_flight.front().fence) == VK_SUCCESS) {
    vkDestroyFence(device.device, device.in_flight.front().fence, nullptr);
    device.in_flight.pop_front();
  }
  VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  VkFence fence = VK_NULL_HANDLE;
  if (const VkResult result = vkCreateFence(device.device, &fence_info, nullptr, &fence);
      result != VK_SUCCESS)
    return device.report(ErrorFilter::OutOfMemory, vulkan_text("vkCreateFence", result));
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &encoder->commands;
  if (const VkResult result = vkQueueSubmit(device.queue, 1, &submit, fence);
      result != VK_SUCCESS) {
    vkDestroyFence(device.device, fence, nullptr);
    return device.report(ErrorFilter::Validation, vulkan_text("vkQueueSubmit", result));
  }
  device.in_flight.push_back({fence, encoder});
}

void Queue::write_texture(const Texture& texture, std::uint32_t layer,
                          std::span<const std::uint8_t> data, std::uint32_t bytes_per_row,
                          Extent extent) {
  DeviceState& device = *state_;
  const auto& target = *texture.state();
  const Extent size = target.descriptor.size;
  if (target.image == VK_NULL_HANDLE || layer >= size.layers || extent.width > size.width ||
      extent.height > size.height || bytes_per_row < extent.width * 4 || bytes_per_row % 4 != 0 ||
      data.size() < std::uint64_t{bytes_per_row} * extent.height)
    return device.report(ErrorFilter::Validation, "the texture write does not fit");
  const std::optional<Buffer> staging = staging_buffer(state_, data, "texture write");
  if (!staging) return;
  const auto written = device.run_now([&](VkCommandBuffer commands) {
    VkBufferImageCopy region{};
    region.bufferRowLength = bytes_per_row / 4;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, layer, 1};
    region.imageExtent = {extent.width, extent.height, 1};
    vkCmdCopyBufferToImage(commands, staging->state()->buffer, target.image,
                           VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  });
  if (!written) device.report(ErrorFilter::Validation, written.error());
}

std::expected<void, Error> Device::poll_wait() {
  DeviceState& device = *state_;
  std::optional<Error> failure;
  while (!device.in_flight.empty()) {
    const DeviceState::InFlight work = device.in_flight.front();
    device.in_flight.pop_front();
    const VkResult result = vkWaitForFences(device.device, 1, &work.fence, VK_TRUE, UINT64_MAX);
    vkDestroyFence(device.device, work.fence, nullptr);
    if (result != VK_SUCCESS && !failure) failure = vulkan_text("vkWaitForFences", result);
  }
  std::vector<PendingMap> maps = std::move(device.pending_maps);
  device.pending_maps.clear();
  for (PendingMap& map : maps) {
    if (!map.buffer) {
      map.done({});
      continue;
    }
    void* bytes = nullptr;
    BufferState& buffer = *map.buffer;
    const VkResult result =
        buffer.mapped ? VK_SUCCESS
                      : vkMapMemory(device.device, buffer.memory, 0, VK_WHOLE_SIZE, 0, &bytes);
    if (result != VK_SUCCESS) {
      map.done(std::unexpected(vulkan_text("vkMapMemory", result)));
      continue;
    }
    if (!buffer.mapped) buffer.mapped = static_cast<const std::uint8_t*>(bytes);
    map.done({});
  }
  if (failure) return std::unexpected(*failure);
  return {};
}

}  // namespace qel_gfx
