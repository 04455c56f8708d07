// Devices and what they make: textures, buffers, command encoders with their copies, the queue,
// error scopes and the blocking poll that completes buffer maps. Every texture stays in the
// general layout, so commands need only full barriers between them; a copy alone takes the
// layers it moves into the transfer layouts for its own length.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#include "state.h"

namespace qel_gfx {

namespace {

// Work goes to the queue mostly through DeviceState::submit. Queue writes and the zeroing of new
// objects gather through record_write in one open command buffer, while a CommandEncoder fills its
// own; Queue::submit flushes the gathered writes first, so they run ahead of the encoder's
// commands. Each accepted submission gets a fence and a rising number in in_flight, which keeps
// what the work uses alive until retire_front has waited for it. run_now alone submits by itself
// and blocks. Failures go mostly to the device's error scopes, and map requests wait in
// pending_maps until poll_wait answers them.
constexpr std::uint32_t kRowAlignment = 256;

// create_texture makes images with a single mip level, so level 0 with every array layer is the
// whole image.
VkImageSubresourceRange all_layers(TextureFormat format, std::uint32_t layers) {
  return {aspect_of(format), 0, 1, 0, layers};
}

// The copy-destination usage needs no test here, since its flag is set for every image. A depth
// texture asked for as copy source and render attachment gets transfer destination, transfer
// source and depth-stencil attachment.
VkImageUsageFlags image_usage(std::uint32_t usages, TextureFormat format) {
  VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_DST_BIT;  // queue writes and clears
  if (usages & usage::kCopySrc) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usages & usage::kTextureBinding) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (usages & usage::kStorageBinding) flags |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (usages & usage::kRenderAttachment)
    flags |= is_depth(format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                              : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  return flags;
}

// Zeroes a new image: colour formats other than block-compressed ones are cleared, depth to 0.
void clear_new_image(VkCommandBuffer commands, VkImage image, TextureFormat format,
                     std::uint32_t layers) {
  const VkImageSubresourceRange range = all_layers(format, layers);
  if (is_depth(format)) {
    const VkClearDepthStencilValue zero{0.0f, 0};
    vkCmdClearDepthStencilImage(commands, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  } else if (texel_bytes(format) != 0) {
    // All bytes of the union are zero, which reads as zero whether the format takes float, signed
    // or unsigned clear values.
    const VkClearColorValue zero{};
    vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  }
}

// The ranges are half open, so ranges that only touch do not overlap: with a = 0, b = 4 and size =
// 4, the second test is 4 < 4 and fails. A size of 0 overlaps nothing.
bool overlap(std::uint64_t a, std::uint64_t b, std::uint64_t size) {
  return a < b + size && b < a + size;
}

// Whether width x height texels from the origin, in `layers` layers, lie inside the texture.
bool inside(const Extent& size, const Origin& origin, const Extent& extent) {
  // The sums are made in 64 bits because in 32 they could wrap and pass: x = 4294967295 with width
  // 2 would come out as 1.
  return std::uint64_t{origin.x} + extent.width <= size.width &&
         std::uint64_t{origin.y} + extent.height <= size.height &&
         std::uint64_t{origin.layer} + extent.layers <= size.layers;
}

// The bytes a buffer copy of the extent spans from its offset, with rows and images apart.
std::uint64_t copy_span(std::uint64_t bytes_per_row, std::uint64_t rows_per_image,
                        const Extent& extent, std::uint32_t texel) {
  // Without this return the unsigned `layers - 1` and `height - 1` below would wrap for an empty
  // extent.
  if (extent.width == 0 || extent.height == 0 || extent.layers == 0) return 0;
  // The last row counts only its texels, not its padding. With 256 bytes per row, 4 rows per
  // image, an extent of 10 x 3 in 2 layers and 4-byte texels, it is 1024 + 512 + 40 = 1576 bytes.
  return bytes_per_row * rows_per_image * (extent.layers - 1) +
         bytes_per_row * (extent.height - 1) + std::uint64_t{extent.width} * texel;
}

// What every buffer-and-texture copy checks; the reason it is refused, or none.
std::optional<std::string> buffer_copy_fault(const TextureState& texture, const BufferState& buffer,
                                             std::uint64_t offset, std::uint32_t bytes_per_row,
                                             std::uint32_t rows, const Origin& origin,
                                             const Extent& extent) {
  const TextureFormat format = texture.descriptor.format;
  const std::uint32_t texel = texel_bytes(format);
  // This has to come first, as the offset test below divides by the texel size.
  if (texel == 0) return "the texture's format cannot be copied";
  // A row 100 texels wide at 4 bytes each holds 400 bytes, so its smallest allowed bytes_per_row
  // is 512. The width is multiplied in 64 bits so that a huge extent cannot wrap into a small row.
  if (bytes_per_row % kRowAlignment != 0 ||
      std::uint64_t{bytes_per_row} < std::uint64_t{extent.width} * texel || rows < extent.height ||
      offset % texel != 0)
    return "the copy's row layout is not allowed";
  if (!inside(texture.descriptor.size, origin, extent)) return "the copy reaches past the texture";
  // Only width and height must be whole; a range of the texture's layers is still accepted.
  if (is_depth(format) &&
      (origin.x != 0 || origin.y != 0 || extent.width != texture.descriptor.size.width ||
       extent.height != texture.descriptor.size.height))
    return "a depth texture is copied whole";
  if (offset + copy_span(bytes_per_row, rows, extent, texel) > buffer.descriptor.size)
    return "the copy reaches past the buffer";
  return std::nullopt;
}

// Vulkan measures a buffer's rows in texels, not bytes: 512 bytes per row of a 4-byte format
// become a row length of 128. The format must have a texel size other than 0, which the callers
// have checked before they get here.
VkBufferImageCopy buffer_region(std::uint64_t offset, std::uint32_t bytes_per_row,
                                std::uint32_t rows, TextureFormat format, const Origin& origin,
                                const Extent& extent) {
  VkBufferImageCopy region{};
  region.bufferOffset = offset;
  region.bufferRowLength = bytes_per_row / texel_bytes(format);
  region.bufferImageHeight = rows;
  region.imageSubresource = {aspect_of(format), 0, origin.layer, extent.layers};
  region.imageOffset = {static_cast<std::int32_t>(origin.x), static_cast<std::int32_t>(origin.y),
                        0};
  region.imageExtent = {extent.width, extent.height, 1};
  return region;
}

// The layers a copy reads or writes, taken from the general layout into the one made for that
// side of a transfer while `copy` records, and back.
struct Transfer {
  VkImage image;
  VkImageSubresourceRange layers;
  // The layout held only while the copy records. The copy command must name this same layout, so
  // callers read it from here.
  VkImageLayout layout;
};

Transfer transfer(const TextureState& texture, std::uint32_t first_layer, std::uint32_t layers,
                  VkImageLayout layout) {
  return {texture.image, {aspect_of(texture.descriptor.format), 0, 1, first_layer, layers}, layout};
}

// The sides must not share a layer, because each barrier names the general layout as the old one
// and the second would find the layer already moved. With no sides the copy is recorded alone,
// without barriers.
void in_transfer_layouts(VkCommandBuffer commands, std::span<const Transfer> sides,
                         const std::function<void()>& copy) {
  for (const Transfer& side : sides)
    layout_barrier(commands, side.image, side.layers, VK_IMAGE_LAYOUT_GENERAL, side.layout);
  // The copy is recorded before this function returns, so callers may capture their locals by
  // reference.
  copy();
  for (const Transfer& side : sides)
    layout_barrier(commands, side.image, side.layers, side.layout, VK_IMAGE_LAYOUT_GENERAL);
}

}  // namespace

// `from` must be the layout the layers are in at that point of the command stream, or undefined
// where their contents may be lost. The barrier also orders all earlier commands before all later
// ones, so a copy between two of these needs no other one for the image.
void layout_barrier(VkCommandBuffer commands, VkImage image, const VkImageSubresourceRange& range,
                    VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  // Ignored on both sides means that the image does not change its queue family.
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = range;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Earlier writes become visible to later reads and writes. Reads are left out of the source mask
// because a write after a read needs only the order of execution, which the two all-commands
// stages already give.
void full_barrier(VkCommandBuffer commands) {
  VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

// The bytes are copied into staging memory before this returns, so the caller may free its data at
// once. Missing staging memory is reported here as out of memory and then returned as success; an
// error is returned only when record_write fails, and the caller has to report that one.
std::expected<void, Error> staged(
    const std::shared_ptr<DeviceState>& device, std::span<const std::uint8_t> data,
    std::shared_ptr<void> target,
    const std::function<void(VkCommandBuffer, VkBuffer, VkDeviceSize)>& record) {
  const auto room = device->stage(data.size());
  if (!room) {
    device->report(ErrorFilter::OutOfMemory, room.error());
    return {};
  }
  // The pointer leads into writes.staging, which a later stage call may grow and flush_writes
  // moves away. It is used only before record_write, which may flush.
  const auto [staging, offset] = *room;
  // The staging memory is host coherent, so the copy needs no flush before the queue reads it.
  std::memcpy(staging->mapped + offset, data.data(), data.size());
  const VkBuffer handle = staging->buffer;
  return device->record_write([&](VkCommandBuffer commands) { record(commands, handle, offset); },
                              {std::move(target)}, data.size());
}

// Room is looked for at the end of the newest staging buffer, then among the spare ones, and only
// then is a buffer made. Whatever is chosen joins writes.staging and travels with the batch, so
// its bytes are not overwritten before the copies from it have run.
std::expected<std::pair<const DeviceState::Staging*, VkDeviceSize>, Error> DeviceState::stage(
    VkDeviceSize size) {
  // Copies from a buffer start at a multiple of 16 bytes.
  const VkDeviceSize at = (writes.filled + 15) / 16 * 16;
  // With 100 bytes filled, `at` is 115 / 16 * 16 = 112, and a write of 50 bytes leaves 162 filled.
  // Only the newest buffer is tried, as `filled` describes that one alone.
  if (!writes.staging.empty() && at + size <= writes.staging.back().size) {
    writes.filled = at + size;
    return std::pair{&writes.staging.back(), at};
  }
  const auto fits =
      std::find_if(spare.begin(), spare.end(), [size](const Staging& s) { return s.size >= size; });
  // The entry is copied into the batch and erased from spare, so a buffer is in one list at a time
  // and is not handed out twice.
  if (fits != spare.end()) {
    writes.staging.push_back(*fits);
    spare.erase(fits);
  } else {
    // Sizes start at 1 MiB and double until the request fits, so 3 MiB gets a buffer of 4 MiB. The
    // rounding leaves room for later writes in the same buffer and makes it fit more requests once
    // it is spare.
    VkDeviceSize wanted = VkDeviceSize{1} << 20;
    while (wanted < size) wanted *= 2;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = wanted;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    Staging made;
    if (const VkResult result = vkCreateBuffer(device, &info, nullptr, &made.buffer);
        result != VK_SUCCESS)
      return std::unexpected(vulkan_text("vkCreateBuffer", result));
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(device, made.buffer, &needs);
    auto memory =
        allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!memory) {
      // No list knows the buffer yet, so it is destroyed here or it would leak.
      vkDestroyBuffer(device, made.buffer, nullptr);
      return std::unexpected(memory.error());
    }
    made.memory = *memory;
    vkBindBufferMemory(device, made.buffer, made.memory, 0);
    void* bytes = nullptr;
    // The memory stays mapped for the buffer's whole life, so a spare buffer is written again
    // without another map call.
    if (const VkResult result = vkMapMemory(device, made.memory, 0, VK_WHOLE_SIZE, 0, &bytes);
        result != VK_SUCCESS) {
      // Memory and buffer are both set by now, so drop frees the two together.
      drop(made);
      return std::unexpected(vulkan_text("vkMapMemory", result));
    }
    made.mapped = static_cast<std::uint8_t*>(bytes);
    made.size = wanted;
    writes.staging.push_back(made);
  }
  // The chosen buffer starts afresh at offset 0. What was free at the end of the buffer before it
  // stays unused for the rest of this batch.
  writes.filled = size;
  return std::pair{&writes.staging.back(), VkDeviceSize{0}};
}

// No unmapping is needed, because vkFreeMemory ends the mapping. The caller sees to it that the
// buffer is in no list any more.
void DeviceState::drop(const Staging& staging) {
  if (staging.buffer != VK_NULL_HANDLE) vkDestroyBuffer(device, staging.buffer, nullptr);
  if (staging.memory != VK_NULL_HANDLE) vkFreeMemory(device, staging.memory, nullptr);
}

// The callback runs at once, but its commands reach the queue only with the next flush. The first
// write after a flush opens the command buffer and later ones append to it. `used` keeps the named
// objects alive until that batch has been retired.
std::expected<void, Error> DeviceState::record_write(
    const std::function<void(VkCommandBuffer)>& record, std::vector<std::shared_ptr<void>> used,
    VkDeviceSize bytes) {
  if (writes.commands == VK_NULL_HANDLE) {
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    if (const VkResult result = vkAllocateCommandBuffers(device, &info, &writes.commands);
        result != VK_SUCCESS) {
      // A null handle is the sign that no batch is open, so it is restored for the next write to
      // try again.
      writes.commands = VK_NULL_HANDLE;
      return std::unexpected(vulkan_text("vkAllocateCommandBuffers", result));
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(writes.commands, &begin);
  }
  // The barriers on both sides let the callbacks record plain commands: each write sees the ones
  // before it, and whatever follows sees this one.
  full_barrier(writes.commands);
  record(writes.commands);
  full_barrier(writes.commands);
  for (auto& kept : used)
    if (kept) writes.used.push_back(std::move(kept));
  // create_texture and create_buffer pass 0, so it is staged data that counts towards kWritesHeld.
  writes.bytes += bytes;
  // A loop that writes without submitting holds a bounded amount.
  if (writes.bytes > kWritesHeld) flush_writes();
  return {};
}

// The batch is wrapped as a finished encoder, so submit and retire_front handle it like a caller's
// command buffer. With no batch open nothing is submitted and no number is used up.
void DeviceState::flush_writes() {
  if (writes.commands == VK_NULL_HANDLE) return;
  vkEndCommandBuffer(writes.commands);
  auto encoder = std::make_shared<EncoderState>();
  // The encoder holds the device and in_flight will hold the encoder, which makes a cycle of
  // references until the work is retired. The device must itself be owned by a shared_ptr for this
  // call.
  encoder->device = shared_from_this();
  encoder->commands = std::exchange(writes.commands, VK_NULL_HANDLE);
  encoder->used = std::move(writes.used);
  encoder->finished = true;
  std::vector<Staging> staging = std::move(writes.staging);
  // The batch is reset before submit runs, because submit can report an error to the caller's
  // handler, and a write recorded from there has to open a new batch.
  writes = {};
  submit(std::move(encoder), std::move(staging));
}

// Work in flight and pending maps hold objects that hold the device, so a device nobody uses would
// keep itself alive. Flushing comes first because it adds to in_flight, which the loop then
// empties. Maps still pending are dropped without their callbacks being run, and wait errors are
// discarded.
void DeviceState::settle() {
  flush_writes();
  while (!in_flight.empty()) retire_front();
  pending_maps.clear();
}

// Device and Queue objects of one state share a single token, and the end of the last of them
// settles the device. Textures or encoders that live longer still hold the state itself, but not
// the token.
std::shared_ptr<void> DeviceState::handles_of(const std::shared_ptr<DeviceState>& state) {
  struct Handles {
    explicit Handles(std::shared_ptr<DeviceState> of) : device(std::move(of)) {}
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() { device->settle(); }
    std::shared_ptr<DeviceState> device;
  };
  // A Device or Queue built over no state gets no token, so nothing is settled for it.
  if (!state) return nullptr;
  // Handing out the living token matters: a second one would settle the device as soon as it went,
  // with other handles still in use.
  if (std::shared_ptr<void> held = state->handles.lock()) return held;
  auto made = std::make_shared<Handles>(state);
  // The state keeps only a weak reference. A strong one would hold the token, and through it the
  // state, for ever.
  state->handles = made;
  return made;
}

// in_flight is in submission order and the loop stops at the first entry that is not done, so a
// finished entry behind a running one waits its turn. An error from the fence query also stops the
// loop.
void DeviceState::retire_finished() {
  // Work already done lets go of what it kept alive, so a loop that never polls stays bounded.
  while (!in_flight.empty() && vkGetFenceStatus(device, in_flight.front().fence) == VK_SUCCESS)
    retire_front();
}

// in_flight must not be empty. The entry is taken off the list but lives in `work` until this
// function returns, so the encoder's command buffer and the objects it kept go only after the
// wait.
std::optional<Error> DeviceState::retire_front() {
  InFlight work = std::move(in_flight.front());
  in_flight.pop_front();
  const VkResult result = vkWaitForFences(device, 1, &work.fence, VK_TRUE, UINT64_MAX);
  vkDestroyFence(device, work.fence, nullptr);
  // The spare list is summed anew each time, and a buffer that would take it past kSpareKept is
  // destroyed instead of kept.
  VkDeviceSize kept = 0;
  for (const Staging& s : spare) kept += s.size;
  for (const Staging& s : work.staging) {
    // A failed wait leaves the copies' state unknown: their sources are not reused.
    if (result == VK_SUCCESS && kept + s.size <= kSpareKept) {
      spare.push_back(s);
      kept += s.size;
    } else {
      drop(s);
    }
  }
  if (result != VK_SUCCESS) return vulkan_text("vkWaitForFences", result);
  return std::nullopt;
}

// Takes over the encoder and the staging buffers in every case. It returns the submission's
// number, or 0 after reporting a failure, when the staging buffers are dropped at once because
// nothing will read them.
std::uint64_t DeviceState::submit(std::shared_ptr<EncoderState> encoder,
                                  std::vector<Staging> staging) {
  retire_finished();
  VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  VkFence fence = VK_NULL_HANDLE;
  if (const VkResult result = vkCreateFence(device, &fence_info, nullptr, &fence);
      result != VK_SUCCESS) {
    // The copies never run: their sources may go at once.
    for (const Staging& s : staging) drop(s);
    report(ErrorFilter::OutOfMemory, vulkan_text("vkCreateFence", result));
    return 0;
  }
  // No semaphores are named. The work is ordered by being on one queue and by the full barrier
  // that the command buffers begun in these functions open with.
  VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  info.commandBufferCount = 1;
  info.pCommandBuffers = &encoder->commands;
  if (const VkResult result = vkQueueSubmit(queue, 1, &info, fence); result != VK_SUCCESS) {
    vkDestroyFence(device, fence, nullptr);
    for (const Staging& s : staging) drop(s);
    report(ErrorFilter::Validation, vulkan_text("vkQueueSubmit", result));
    return 0;
  }
  // The number rises only once the queue has accepted the work, so in_flight stays sorted by
  // number; wait_for and finished stop at the first larger one.
  in_flight.push_back({fence, std::move(encoder), ++submitted, std::move(staging)});
  return submitted;
}

// The innermost scope with the same filter takes the error. With a Validation scope outside an
// OutOfMemory scope, a validation error passes the inner one and lands in the outer. Only when no
// scope matches does it go to the handler or, without one, to stderr.
void DeviceState::report(ErrorFilter filter, Error error) {
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    if (scope->filter != filter) continue;
    // A scope keeps its first error; later ones that match it are swallowed and do not move on to
    // an outer scope.
    if (!scope->first) scope->first = std::move(error);
    return;
  }
  if (uncaptured) return uncaptured(filter, error);
  std::fprintf(stderr, "qel-gfx: uncaptured error: %s\n", error.c_str());
}

// Takes the first memory type that the resource allows and that has all the wanted flags. If the
// resource allows types 1 and 2 and only 2 is host visible, a host-visible request gets 2. A
// failed allocation is not tried again with another type, and the caller owns the memory returned.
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

// Flushing first keeps the order: writes recorded earlier run before these commands. The call then
// blocks until the queue is idle, so what the callback names need only live until it returns. It
// uses no fence or submission number, and entries in in_flight stay there to be retired later.
std::expected<void, Error> DeviceState::run_now(
    const std::function<void(VkCommandBuffer)>& record) {
  flush_writes();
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

// The order matters: the device goes idle first, then the objects made from it go, and the device
// itself goes last.
DeviceState::~DeviceState() {
  if (device == VK_NULL_HANDLE) return;
  vkDeviceWaitIdle(device);
  // This batch was never submitted, so its commands are discarded and the staging buffers below
  // have no readers.
  if (writes.commands != VK_NULL_HANDLE) vkFreeCommandBuffers(device, pool, 1, &writes.commands);
  writes.used.clear();
  for (const Staging& s : writes.staging) drop(s);
  for (const InFlight& work : in_flight) {
    vkDestroyFence(device, work.fence, nullptr);
    for (const Staging& s : work.staging) drop(s);
  }
  // Destroying the encoders frees their command buffers from the pool, so it has to happen before
  // the pool goes.
  in_flight.clear();
  for (const Staging& s : spare) drop(s);
  for (const auto& [key, pass] : render_passes) vkDestroyRenderPass(device, pass, nullptr);
  if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
  // A release action takes the place of vkDestroyDevice, so exactly one of the two runs.
  if (release) {
    release();
  } else {
    vkDestroyDevice(device, nullptr);
  }
}

// An image that is not owned is left alone together with its memory. A texture whose creation
// failed has null handles and frees nothing. The image goes before the memory it is bound to.
TextureState::~TextureState() {
  if (!owned) return;
  if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

// `mapped` tells whether a mapping is open; unmap clears it, so the memory is not unmapped a
// second time here.
BufferState::~BufferState() {
  if (mapped != nullptr) vkUnmapMemory(device->device, memory);
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

// Must not run while the queue still executes the commands. in_flight guarantees that for
// submitted work by holding the encoder until its fence has been waited for.
EncoderState::~EncoderState() {
  for (VkFramebuffer framebuffer : framebuffers)
    vkDestroyFramebuffer(device->device, framebuffer, nullptr);
  if (commands != VK_NULL_HANDLE) vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
}

// The descriptor is stored before anything can fail, so these answers hold for an invalid texture
// too.
Extent Texture::size() const { return state_->descriptor.size; }
TextureFormat Texture::format() const { return state_->descriptor.format; }
std::uint32_t Texture::usage() const { return state_->descriptor.usage; }
const std::string& Texture::label() const { return state_->descriptor.label; }

// The token is made from the member state_, since the parameter has been moved from by then. That
// relies on state_ being declared before handles_.
Device::Device(std::shared_ptr<DeviceState> state)
    : state_(std::move(state)), handles_(DeviceState::handles_of(state_)) {}
Queue::Queue(std::shared_ptr<DeviceState> state)
    : state_(std::move(state)), handles_(DeviceState::handles_of(state_)) {}

const Limits& Device::limits() const { return state_->limits; }
const Features& Device::features() const { return state_->features; }

// An empty function brings back the message on stderr.
void Device::set_uncaptured_error_handler(std::function<void(ErrorFilter, const Error&)> handler) {
  state_->uncaptured = std::move(handler);
}
const std::string& Device::label() const { return state_->label; }

void Device::report(ErrorFilter filter, Error error) { state_->report(filter, std::move(error)); }

void Device::push_error_scope(ErrorFilter filter) { state_->scopes.push_back({filter, {}}); }

// No value means that the scope caught nothing. Popping without a scope answers with an error text
// of its own, in the same form as a caught error.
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
    state_->report(ErrorFilter::Validation,
                   "texture \"" + descriptor.label + "\" has a size the device does not allow");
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
  info.usage = image_usage(descriptor.usage, descriptor.format);
  // The image starts without a defined layout, so the barrier recorded below must run before any
  // other command uses it.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (const VkResult result = vkCreateImage(state_->device, &info, nullptr, &texture->image);
      result != VK_SUCCESS) {
    // A null image is how the other functions recognise an invalid texture, so the handle is reset
    // after each failure.
    texture->image = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreateImage", result));
    return Texture(texture);
  }
  VkMemoryRequirements needs;
  vkGetImageMemoryRequirements(state_->device, texture->image, &needs);
  auto memory = state_->allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!memory) {
    state_->report(ErrorFilter::OutOfMemory, memory.error());
    // The image is destroyed here so that the texture does not look valid without memory behind
    // it; the null handle then keeps the destructor from destroying it again.
    vkDestroyImage(state_->device, texture->image, nullptr);
    texture->image = VK_NULL_HANDLE;
    return Texture(texture);
  }
  texture->memory = *memory;
  vkBindImageMemory(state_->device, texture->image, texture->memory, 0);
  // The move into the general layout and the clear join the gathered writes. They run before any
  // encoder's commands, because Queue::submit flushes the writes first, even if that encoder was
  // made before the texture.
  const auto moved = state_->record_write(
      [&](VkCommandBuffer commands) {
        VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        // Coming from the undefined layout drops whatever the memory held, which is why the clear
        // has to follow and not precede this.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->image;
        barrier.subresourceRange = all_layers(descriptor.format, size.layers);
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                             VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                             &barrier);
        full_barrier(commands);
        clear_new_image(commands, texture->image, descriptor.format, size.layers);
      },
      {texture}, 0);
  if (!moved) state_->report(ErrorFilter::Validation, moved.error());
  return Texture(texture);
}

// A failure is reported to the scopes and the buffer is handed out with a null handle, which the
// copy functions refuse and map_read answers with an error.
Buffer Device::create_buffer(const BufferDescriptor& descriptor) {
  auto buffer = std::make_shared<BufferState>();
  buffer->device = state_;
  buffer->descriptor = descriptor;
  if (descriptor.size == 0 || descriptor.size > state_->limits.max_buffer_size) {
    state_->report(ErrorFilter::Validation,
                   "buffer \"" + descriptor.label + "\" has a size the device does not allow");
    return Buffer(buffer);
  }
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = descriptor.size;
  // Both transfer usages are set whatever the descriptor asks for: new buffers are filled by a
  // transfer, and the copy-destination rule is checked on the descriptor when commands are
  // recorded.
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (descriptor.usage & usage::kUniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (descriptor.usage & usage::kVertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (descriptor.usage & usage::kIndex) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (const VkResult result = vkCreateBuffer(state_->device, &info, nullptr, &buffer->buffer);
      result != VK_SUCCESS) {
    buffer->buffer = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreateBuffer", result));
    return Buffer(buffer);
  }
  VkMemoryRequirements needs;
  vkGetBufferMemoryRequirements(state_->device, buffer->buffer, &needs);
  // Either kind of mapping needs memory the host can see. Coherent memory is asked for as well, so
  // neither side has to flush or invalidate; other buffers go to device-local memory.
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
  // Buffers mapped at creation are written whole by their maker; the others start at zero.
  if (!descriptor.mapped_at_creation) {
    const VkBuffer handle = buffer->buffer;
    // The fill is only recorded here, and holding the buffer in the batch lets the caller drop it
    // before the batch has run.
    const auto zeroed = state_->record_write(
        [&](VkCommandBuffer commands) { vkCmdFillBuffer(commands, handle, 0, VK_WHOLE_SIZE, 0); },
        {buffer}, 0);
    if (!zeroed) state_->report(ErrorFilter::OutOfMemory, zeroed.error());
  }
  return Buffer(buffer);
}

std::uint64_t Buffer::size() const { return state_->descriptor.size; }
std::uint32_t Buffer::usage() const { return state_->descriptor.usage; }
const std::string& Buffer::label() const { return state_->descriptor.label; }

// Nothing is mapped yet: the callback runs from poll_wait, once the submitted work is done.
void Buffer::map_read(std::function<void(std::expected<void, Error>)> done) {
  if (state_->buffer == VK_NULL_HANDLE || (state_->descriptor.usage & usage::kMapRead) == 0) {
    // A refusal is queued too, so the callback is not run from inside map_read. The entry has no
    // buffer, and its wrapper ignores the answer it is given and passes on the error.
    state_->device->pending_maps.push_back(
        {nullptr, [done = std::move(done)](auto) {
           done(std::unexpected("the buffer cannot be mapped for reading"));
         }});
    return;
  }
  state_->device->pending_maps.push_back({state_, std::move(done)});
}

// The span covers the size the buffer was made with and is valid only until unmap or the end of
// the buffer.
std::expected<std::span<const std::uint8_t>, Error> Buffer::mapped_range() const {
  if (state_->mapped == nullptr) return std::unexpected("the buffer is not mapped");
  return std::span<const std::uint8_t>(state_->mapped, state_->descriptor.size);
}

// Does nothing on a buffer that is not mapped. The pointer is cleared so that the destructor does
// not unmap again and a later map_read maps anew.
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
    // With a null command buffer the encoder still works as an object: its copies are refused with
    // a report, and Queue::submit refuses the result.
    encoder->commands = VK_NULL_HANDLE;
    state_->report(ErrorFilter::OutOfMemory, vulkan_text("vkAllocateCommandBuffers", result));
    return CommandEncoder(encoder);
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(encoder->commands, &begin);
  // Orders the encoder's commands after all work submitted to the queue before it, the flushed
  // writes included.
  full_barrier(encoder->commands);
  return CommandEncoder(encoder);
}

std::uint32_t Device::uniform_offset_alignment() const { return state_->uniform_alignment; }

namespace {

// Reports a fault under the operation's name, the encoder's own first (it takes no copy while
// finished or inside a pass); whether the command is refused.
bool refused(EncoderState& encoder, const char* name, std::optional<std::string> fault) {
  // The encoder's state replaces any fault found in the arguments, which were checked before this
  // call. A refused command is left out, and the encoder goes on taking others.
  if (encoder.commands == VK_NULL_HANDLE || encoder.finished || encoder.in_pass)
    fault = "the encoder takes no copy now";
  if (!fault) return false;
  encoder.device->report(ErrorFilter::Validation, std::string(name) + ": " + *fault);
  return true;
}

// After a recorded copy: the barrier that orders it, and what it keeps alive.
void recorded(EncoderState& encoder, std::shared_ptr<void> source,
              std::shared_ptr<void> destination) {
  // Both objects stay referenced by the encoder until it is destroyed, so callers may drop their
  // handles right after the copy call.
  full_barrier(encoder.commands);
  encoder.used.push_back(std::move(source));
  encoder.used.push_back(std::move(destination));
}

std::optional<std::string> texture_to_buffer_fault(const TextureState& source,
                                                   const BufferState& target, std::uint64_t offset,
                                                   std::uint32_t bytes_per_row, std::uint32_t rows,
                                                   const Extent& extent) {
  if (source.image == VK_NULL_HANDLE || target.buffer == VK_NULL_HANDLE)
    return "the copy names an invalid object";
  if ((source.descriptor.usage & usage::kCopySrc) == 0)
    return "the texture lacks the copy-source usage";
  // The empty origin means that the copy starts at the texture's corner in layer 0.
  return buffer_copy_fault(source, target, offset, bytes_per_row, rows, {}, extent);
}

std::optional<std::string> buffer_to_texture_fault(const BufferState& source,
                                                   const TextureState& target, std::uint64_t offset,
                                                   std::uint32_t bytes_per_row, std::uint32_t rows,
                                                   const Origin& origin, const Extent& extent) {
  if (source.buffer == VK_NULL_HANDLE || target.image == VK_NULL_HANDLE)
    return "the copy names an invalid object";
  if ((target.descriptor.usage & usage::kCopyDst) == 0)
    return "the texture lacks the copy-destination usage";
  // The depth branch of buffer_copy_fault therefore matters only for copies out of a texture.
  if (is_depth(target.descriptor.format)) return "a depth texture is not written by copies";
  return buffer_copy_fault(target, source, offset, bytes_per_row, rows, origin, extent);
}

std::optional<std::string> texture_to_texture_fault(const TextureState& from, const Origin& at,
                                                    const TextureState& to, const Origin& into,
                                                    const Extent& extent) {
  if (from.image == VK_NULL_HANDLE || to.image == VK_NULL_HANDLE)
    return "the copy names an invalid object";
  if ((from.descriptor.usage & usage::kCopySrc) == 0)
    return "the source lacks the copy-source usage";
  if ((to.descriptor.usage & usage::kCopyDst) == 0)
    return "the destination lacks the copy-destination usage";
  const TextureFormat format = from.descriptor.format;
  if (format != to.descriptor.format) return "the textures' formats differ";
  if (is_depth(format) || texel_bytes(format) == 0) return "the format cannot be copied";
  if (!inside(from.descriptor.size, at, extent)) return "the copy reaches past the source texture";
  if (!inside(to.descriptor.size, into, extent))
    return "the copy reaches past the destination texture";
  // Only layers are compared. Within one texture, layer 0 to layer 1 is allowed with a layer count
  // of 1 and refused with 2, and two separate areas of the same layer are refused as well.
  if (&from == &to && overlap(at.layer, into.layer, extent.layers))
    return "the source and destination are the same layers of one texture";
  return std::nullopt;
}

std::optional<std::string> buffer_to_buffer_fault(const BufferState& from, std::uint64_t at,
                                                  const BufferState& to, std::uint64_t into,
                                                  std::uint64_t size) {
  if (from.buffer == VK_NULL_HANDLE || to.buffer == VK_NULL_HANDLE)
    return "the copy names an invalid object";
  if (at % 4 != 0 || into % 4 != 0 || size % 4 != 0)
    return "the copy's offsets and size are not multiples of 4";
  if (at + size > from.descriptor.size) return "the copy reaches past the source";
  if (into + size > to.descriptor.size) return "the copy reaches past the destination";
  // Ranges of one buffer may touch: 16 bytes from offset 0 to offset 16 are accepted, to offset 12
  // they are refused.
  if (&from == &to && overlap(at, into, size)) return "the source and destination ranges overlap";
  return std::nullopt;
}

// Vulkan does not allow a zero extent, so such copies record nothing. The callers ask this after
// the checks, so an empty copy with bad arguments is still reported.
bool empty(const Extent& extent) {
  return extent.width == 0 || extent.height == 0 || extent.layers == 0;
}

}  // namespace

void CommandEncoder::copy_texture_to_buffer(const Texture& texture, const Buffer& buffer,
                                            std::uint64_t offset, std::uint32_t bytes_per_row,
                                            std::optional<std::uint32_t> rows_per_image,
                                            Extent extent) {
  const auto& source = *texture.state();
  const auto& target = *buffer.state();
  // Without a given count the layers lie directly behind one another, each taking the extent's
  // height in rows.
  const std::uint32_t rows = rows_per_image.value_or(extent.height);
  if (refused(*state_, "CommandEncoder::copy_texture_to_buffer",
              texture_to_buffer_fault(source, target, offset, bytes_per_row, rows, extent)) ||
      empty(extent))
    return;
  const VkBufferImageCopy region =
      buffer_region(offset, bytes_per_row, rows, source.descriptor.format, {}, extent);
  // Every layer of the texture changes its layout for the copy, though only the extent's layers
  // are read.
  const Transfer side =
      transfer(source, 0, source.descriptor.size.layers, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  in_transfer_layouts(state_->commands, std::span(&side, 1), [&] {
    vkCmdCopyImageToBuffer(state_->commands, source.image, side.layout, target.buffer, 1, &region);
  });
  recorded(*state_, texture.state(), buffer.state());
}

void CommandEncoder::copy_buffer_to_texture(const Buffer& buffer, std::uint64_t offset,
                                            std::uint32_t bytes_per_row,
                                            std::optional<std::uint32_t> rows_per_image,
                                            const Texture& texture, Origin origin, Extent extent) {
  const auto& source = *buffer.state();
  const auto& target = *texture.state();
  const std::uint32_t rows = rows_per_image.value_or(extent.height);
  if (refused(
          *state_, "CommandEncoder::copy_buffer_to_texture",
          buffer_to_texture_fault(source, target, offset, bytes_per_row, rows, origin, extent)) ||
      empty(extent))
    return;
  const VkBufferImageCopy region =
      buffer_region(offset, bytes_per_row, rows, target.descriptor.format, origin, extent);
  // Only the layers written change their layout; the others stay general throughout.
  const Transfer side =
      transfer(target, origin.layer, extent.layers, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  in_transfer_layouts(state_->commands, std::span(&side, 1), [&] {
    vkCmdCopyBufferToImage(state_->commands, source.buffer, target.image, side.layout, 1, &region);
  });
  recorded(*state_, buffer.state(), texture.state());
}

void CommandEncoder::copy_texture_to_texture(const Texture& source, Origin source_origin,
                                             const Texture& destination, Origin destination_origin,
                                             Extent extent) {
  const auto& from = *source.state();
  const auto& to = *destination.state();
  if (refused(*state_, "CommandEncoder::copy_texture_to_texture",
              texture_to_texture_fault(from, source_origin, to, destination_origin, extent)) ||
      empty(extent))
    return;
  VkImageCopy region{};
  // The colour aspect can be fixed here because the fault check has refused depth formats.
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, source_origin.layer, extent.layers};
  region.srcOffset = {static_cast<std::int32_t>(source_origin.x),
                      static_cast<std::int32_t>(source_origin.y), 0};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, destination_origin.layer, extent.layers};
  region.dstOffset = {static_cast<std::int32_t>(destination_origin.x),
                      static_cast<std::int32_t>(destination_origin.y), 0};
  region.extent = {extent.width, extent.height, 1};
  // Within one texture both sides stay general: a layer is in one layout at a time.
  const bool one = from.image == to.image;
  const Transfer sides[] = {
      transfer(from, source_origin.layer, extent.layers,
               one ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL),
      transfer(to, destination_origin.layer, extent.layers,
               one ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL)};
  // For a single image the span is empty, so no layout changes and both layouts named in the copy
  // are the general one. The barrier that orders the copy then comes from `recorded`.
  in_transfer_layouts(state_->commands, one ? std::span<const Transfer>() : std::span(sides), [&] {
    vkCmdCopyImage(state_->commands, from.image, sides[0].layout, to.image, sides[1].layout, 1,
                   &region);
  });
  recorded(*state_, source.state(), destination.state());
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  const auto& from = *source.state();
  const auto& to = *destination.state();
  if (refused(*state_, "CommandEncoder::copy_buffer_to_buffer",
              buffer_to_buffer_fault(from, source_offset, to, destination_offset, size)) ||
      size == 0)
    return;
  const VkBufferCopy region{source_offset, destination_offset, size};
  vkCmdCopyBuffer(state_->commands, from.buffer, to.buffer, 1, &region);
  recorded(*state_, source.state(), destination.state());
}

// The bytes go into the command buffer itself while recording, so the data may be freed
// afterwards. The write takes its place among the encoder's other commands, whereas a queue write
// runs ahead of them. vkCmdUpdateBuffer takes at most 65536 bytes, hence the limit.
void CommandEncoder::write_buffer(const Buffer& buffer, std::uint64_t offset,
                                  std::span<const std::uint8_t> data) {
  constexpr std::uint64_t kMostInline = 65'536;
  const auto& target = *buffer.state();
  std::optional<std::string> fault;
  if (target.buffer == VK_NULL_HANDLE) {
    fault = "the write names an invalid buffer";
  } else if ((target.descriptor.usage & usage::kCopyDst) == 0) {
    fault = "the buffer lacks the copy-destination usage";
  } else if (offset % 4 != 0 || data.size() % 4 != 0 || data.size() > kMostInline ||
             offset > target.descriptor.size || data.size() > target.descriptor.size - offset) {
    // The offset is compared before it is subtracted, so the difference cannot wrap. In a buffer
    // of 100 bytes, 8 bytes at offset 96 are refused because only 4 are left.
    fault = "the write does not fit the buffer";
  }
  if (refused(*state_, "CommandEncoder::write_buffer", fault) || data.empty()) return;
  vkCmdUpdateBuffer(state_->commands, target.buffer, offset, data.size(), data.data());
  full_barrier(state_->commands);
  state_->used.push_back(buffer.state());
}

// The whole texture is cleared, every layer of it. The clear command accepts the general layout,
// so no layout change is recorded around it.
void CommandEncoder::clear(const Texture& texture, Color color) {
  const auto& target = *texture.state();
  if (state_->commands == VK_NULL_HANDLE || state_->finished || state_->in_pass ||
      target.image == VK_NULL_HANDLE)
    return state_->device->report(ErrorFilter::Validation, "a clear names an invalid object");
  if (is_depth(target.descriptor.format) || texel_bytes(target.descriptor.format) == 0)
    return state_->device->report(ErrorFilter::Validation,
                                  "CommandEncoder::clear: the format is not cleared by colour");
  const VkClearColorValue value{{static_cast<float>(color.r), static_cast<float>(color.g),
                                 static_cast<float>(color.b), static_cast<float>(color.a)}};
  const VkImageSubresourceRange range =
      all_layers(target.descriptor.format, target.descriptor.size.layers);
  vkCmdClearColorImage(state_->commands, target.image, VK_IMAGE_LAYOUT_GENERAL, &value, 1, &range);
  full_barrier(state_->commands);
  state_->used.push_back(texture.state());
}

CommandBuffer CommandEncoder::finish() {
  // An open pass is closed here because a command buffer cannot be ended inside one. The error is
  // reported, but the commands can still be submitted.
  if (state_->in_pass) {
    state_->device->report(ErrorFilter::Validation, "a render pass was not ended");
    vkCmdEndRenderPass(state_->commands);
    state_->in_pass = false;
  }
  // The flag keeps a second finish from ending the command buffer again. The returned
  // CommandBuffer shares the encoder's state, so the encoder takes no more copies from here on.
  if (state_->commands != VK_NULL_HANDLE && !state_->finished) vkEndCommandBuffer(state_->commands);
  state_->finished = true;
  return CommandBuffer(state_);
}

void Queue::submit(const CommandBuffer& commands) {
  DeviceState& device = *state_;
  const auto encoder = commands.state();
  if (encoder->commands == VK_NULL_HANDLE || !encoder->finished)
    return device.report(ErrorFilter::Validation, "the command buffer cannot be submitted");
  // Writes made before this call run ahead of the command buffer, also when they were made after
  // its commands were recorded. Swapping the two lines would let the commands read old contents.
  device.flush_writes();
  device.submit(encoder);
}

void Queue::write_texture(const Texture& texture, Origin origin, std::span<const std::uint8_t> data,
                          std::uint32_t bytes_per_row, Extent extent) {
  DeviceState& device = *state_;
  const auto fail = [&](const std::string& why) {
    device.report(ErrorFilter::Validation, "Queue::write_texture: " + why);
  };
  const auto& target = *texture.state();
  const TextureFormat format = target.descriptor.format;
  const std::uint32_t texel = texel_bytes(format);
  if (target.image == VK_NULL_HANDLE) return fail("the texture is invalid");
  if (texel == 0 || is_depth(format)) return fail("the texture's format is not written");
  // One layer is written whatever extent.layers says; the origin chooses which.
  if (!inside(target.descriptor.size, origin, {extent.width, extent.height, 1}))
    return fail("the write reaches past the texture");
  // The rows need only be whole texels here, not multiples of 256, as the data goes through the
  // layer's own staging memory. The last row may lack its padding: 10 x 3 texels of 4 bytes at 64
  // bytes per row need 64 * 2 + 40 = 168 bytes.
  if (bytes_per_row % texel != 0 ||
      std::uint64_t{bytes_per_row} < std::uint64_t{extent.width} * texel ||
      data.size() <
          copy_span(bytes_per_row, extent.height, {extent.width, extent.height, 1}, texel))
    return fail("the rows do not fit the data");
  // An empty write ends here, after the checks, so its faults are still reported and no staging
  // memory is taken for it.
  if (extent.width == 0 || extent.height == 0) return;
  // The callback runs before staged returns, so capturing the locals by reference holds.
  const auto written = staged(
      state_, data, texture.state(), [&](VkCommandBuffer commands, VkBuffer from, VkDeviceSize at) {
        const VkBufferImageCopy region = buffer_region(at, bytes_per_row, extent.height, format,
                                                       origin, {extent.width, extent.height, 1});
        const Transfer side =
            transfer(target, origin.layer, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        in_transfer_layouts(commands, std::span(&side, 1), [&] {
          vkCmdCopyBufferToImage(commands, from, target.image, side.layout, 1, &region);
        });
      });
  if (!written) device.report(ErrorFilter::Validation, written.error());
}

void Queue::write_texture(const Texture& texture, std::uint32_t layer,
                          std::span<const std::uint8_t> data, std::uint32_t bytes_per_row,
                          Extent extent) {
  write_texture(texture, Origin{0, 0, layer}, data, bytes_per_row, extent);
}

// Gathered writes do not count until they are flushed, so this is the number of the last
// submission the queue accepted.
std::uint64_t Device::submitted() const { return state_->submitted; }

// With 3, 4 and 5 in flight, waiting for 4 retires 3 and 4 and leaves 5. Gathered writes are not
// flushed here. After a failed wait the loop still retires the rest, and the first failure is
// returned.
std::expected<void, Error> Device::wait_for(std::uint64_t submission) {
  DeviceState& device = *state_;
  std::optional<Error> failure;
  while (!device.in_flight.empty() && device.in_flight.front().number <= submission)
    if (auto failed = device.retire_front(); failed && !failure) failure = std::move(failed);
  if (failure) return std::unexpected(*failure);
  return {};
}

std::expected<bool, Error> Device::finished(std::uint64_t submission,
                                            std::chrono::nanoseconds most) {
  DeviceState& device = *state_;
  device.retire_finished();
  std::vector<VkFence> fences;
  for (const DeviceState::InFlight& work : device.in_flight) {
    // The numbers rise along the list, so nothing after this entry can belong to the wait.
    if (work.number > submission) break;
    fences.push_back(work.fence);
  }
  // No fence left means that the work was already retired, so there is nothing to wait for.
  if (fences.empty()) return true;
  // A negative duration becomes 0, a mere query. Cast directly to unsigned, it would turn into an
  // almost endless wait.
  const auto wait = static_cast<std::uint64_t>(std::max<std::int64_t>(most.count(), 0));
  const VkResult waited = vkWaitForFences(device.device, static_cast<std::uint32_t>(fences.size()),
                                          fences.data(), VK_TRUE, wait);
  if (waited == VK_TIMEOUT) return false;
  if (waited != VK_SUCCESS) return std::unexpected(vulkan_text("vkWaitForFences", waited));
  // The fences have signalled, so the entries are retired now and let go of the objects they kept.
  device.retire_finished();
  return true;
}

// The order gives map callbacks their meaning: gathered writes are flushed and all work in flight
// is waited for before any buffer is mapped, so a callback can read what earlier submitted copies
// wrote.
std::expected<void, Error> Device::poll_wait() {
  DeviceState& device = *state_;
  std::optional<Error> failure;
  device.flush_writes();
  while (!device.in_flight.empty())
    if (auto failed = device.retire_front(); failed && !failure) failure = std::move(failed);
  // The list is taken out before the callbacks run, because a callback may call map_read and add
  // to pending_maps. Such a request waits for the next poll_wait and does not disturb this loop.
  std::vector<PendingMap> maps = std::move(device.pending_maps);
  device.pending_maps.clear();
  for (PendingMap& map : maps) {
    // This is a request map_read has refused; its wrapper turns the plain answer into the error.
    if (!map.buffer) {
      map.done({});
      continue;
    }
    void* bytes = nullptr;
    BufferState& buffer = *map.buffer;
    // Two requests for one buffer can be pending together, and Vulkan forbids mapping memory that
    // is already mapped. The second request therefore succeeds on the existing mapping.
    const VkResult result =
        buffer.mapped ? VK_SUCCESS
                      : vkMapMemory(device.device, buffer.memory, 0, VK_WHOLE_SIZE, 0, &bytes);
    if (result != VK_SUCCESS) {
      map.done(std::unexpected(vulkan_text("vkMapMemory", result)));
      continue;
    }
    // For a buffer that was already mapped `bytes` is still null, so the existing pointer must be
    // kept.
    if (!buffer.mapped) buffer.mapped = static_cast<const std::uint8_t*>(bytes);
    map.done({});
  }
  if (failure) return std::unexpected(*failure);
  return {};
}

}  // namespace qel_gfx
