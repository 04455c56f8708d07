// Sessions with scripted state sequences, the frame loop at a scripted period, reference
// spaces and views, and swapchains whose images live on the application's device. Submitted
// layers are checked and their images read back, hashed into the journal and, on the frames
// the script names, written as PNG files beside the journal.

#include "session.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <thread>

#include "pose.h"
#include "qel_core/memory/hash.h"

namespace qel_xr_test {

namespace {

// Each swapchain gets this many images, so an application can hold at most three acquired before
// acquire_image refuses.
constexpr std::uint32_t kImages = 3;
constexpr std::uint32_t kMaxSwapchainSize = 4096;

bool listed(const std::vector<std::uint32_t>& frames, std::uint32_t frame) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// Builds the event in the generic buffer that xrPollEvent hands out; the specific event structure
// is laid over its start, and its type field tells the application which one it is.
XrEventDataBuffer state_event(XrSession session, XrSessionState state, XrTime time) {
  XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
  auto* event = reinterpret_cast<XrEventDataSessionStateChanged*>(&buffer);
  *event = {XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED, nullptr, session, state, time};
  return buffer;
}

// The session's state changes when the event is queued, not when the application polls it. The
// state checks in begin_session and end_session therefore see the newest queued state, even while
// older events still wait. The event carries the Session's own address as its handle.
void queue_state(Session& s, XrSessionState state) {
  s.events.push_back(state_event(reinterpret_cast<XrSession>(&s), state, s.display_time));
  s.state = state;
}

// Looks a device function up through the application's Vulkan loader entry and device, so the
// runtime links no Vulkan functions itself. With no Vulkan instance recorded, or no
// vkGetDeviceProcAddr found, the target becomes null.
template <class F>
void load(Session& s, F& target, const char* name) {
  const auto get_device = reinterpret_cast<PFN_vkGetDeviceProcAddr>(
      s.instance->vulkan.empty()
          ? nullptr
          : s.instance->vulkan.back().get_proc(s.vk_instance, "vkGetDeviceProcAddr"));
  target = get_device ? reinterpret_cast<F>(get_device(s.device, name)) : nullptr;
}

// Finds the loader entry recorded for this very VkInstance; null means that the instance is not
// among those recorded here.
PFN_vkGetInstanceProcAddr instance_entry(const InstanceState& instance, VkInstance vk) {
  for (const VulkanInstance& made : instance.vulkan) {
    if (made.instance == vk) return made.get_proc;
  }
  return nullptr;
}

// Fills the function table, the memory properties, the queue and the command pool. The instance,
// device and queue numbers must already be set in the session, as create_session does. False makes
// that call fail.
bool load_device(Session& s) {
  Vk& v = s.vk;
  load(s, v.GetDeviceQueue, "vkGetDeviceQueue");
  load(s, v.CreateCommandPool, "vkCreateCommandPool");
  load(s, v.DestroyCommandPool, "vkDestroyCommandPool");
  load(s, v.AllocateCommandBuffers, "vkAllocateCommandBuffers");
  load(s, v.FreeCommandBuffers, "vkFreeCommandBuffers");
  load(s, v.BeginCommandBuffer, "vkBeginCommandBuffer");
  load(s, v.EndCommandBuffer, "vkEndCommandBuffer");
  load(s, v.CmdPipelineBarrier, "vkCmdPipelineBarrier");
  load(s, v.CmdCopyImageToBuffer, "vkCmdCopyImageToBuffer");
  load(s, v.QueueSubmit, "vkQueueSubmit");
  load(s, v.QueueWaitIdle, "vkQueueWaitIdle");
  load(s, v.CreateBuffer, "vkCreateBuffer");
  load(s, v.DestroyBuffer, "vkDestroyBuffer");
  load(s, v.GetBufferMemoryRequirements, "vkGetBufferMemoryRequirements");
  load(s, v.BindBufferMemory, "vkBindBufferMemory");
  load(s, v.CreateImage, "vkCreateImage");
  load(s, v.DestroyImage, "vkDestroyImage");
  load(s, v.GetImageMemoryRequirements, "vkGetImageMemoryRequirements");
  load(s, v.BindImageMemory, "vkBindImageMemory");
  load(s, v.AllocateMemory, "vkAllocateMemory");
  load(s, v.FreeMemory, "vkFreeMemory");
  load(s, v.MapMemory, "vkMapMemory");
  load(s, v.UnmapMemory, "vkUnmapMemory");
  const PFN_vkGetInstanceProcAddr entry = instance_entry(*s.instance, s.vk_instance);
  // When load found no vkGetDeviceProcAddr, all the pointers are null and this check stops before
  // the first of them is called.
  if (entry == nullptr || v.UnmapMemory == nullptr || v.GetDeviceQueue == nullptr) return false;
  const auto memory = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
      entry(s.vk_instance, "vkGetPhysicalDeviceMemoryProperties"));
  memory(s.physical, &v.memory);
  v.GetDeviceQueue(s.device, s.family, s.queue_index, &s.queue);
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.queueFamilyIndex = s.family;
  // The pool is made last, so an earlier failure leaves no Vulkan object behind to destroy.
  return v.CreateCommandPool(s.device, &pool, nullptr, &s.pool) == VK_SUCCESS;
}

// Finds the first memory type that the resource allows and that has all the wanted flags. Bit i of
// bits stands for type i: with bits 0b0110, types 1 and 2 are looked at and type 0 is passed over.
std::optional<std::uint32_t> memory_type(const Vk& v, std::uint32_t bits,
                                         VkMemoryPropertyFlags flags) {
  for (std::uint32_t i = 0; i < v.memory.memoryTypeCount; i++) {
    if ((bits & (1u << i)) && (v.memory.memoryTypes[i].propertyFlags & flags) == flags) return i;
  }
  return std::nullopt;
}

// Records and runs one command buffer on the application's queue, after its own work.
template <class Record>
bool run_now(Session& s, Record record) {
  VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  allocate.commandPool = s.pool;
  allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocate.commandBufferCount = 1;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  if (s.vk.AllocateCommandBuffers(s.device, &allocate, &commands) != VK_SUCCESS) return false;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  s.vk.BeginCommandBuffer(commands, &begin);
  record(commands);
  s.vk.EndCommandBuffer(commands);
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  bool ok = s.vk.QueueSubmit(s.queue, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS;
  // Waiting for the queue to go idle takes the place of a fence: when run_now returns true the
  // work is finished, so a caller may map the buffer it copied into, and the command buffer can be
  // freed below.
  ok = ok && s.vk.QueueWaitIdle(s.queue) == VK_SUCCESS;
  s.vk.FreeCommandBuffers(s.device, s.pool, 1, &commands);
  return ok;
}

// Changes the layout of all layers of a single-mip colour image. The stage and access masks are
// the broadest there are: whatever wrote the image before is waited for, and whatever follows in
// the queue sees the result, at a cost in speed that a test runtime can bear.
void barrier(const Session& s, VkCommandBuffer commands, VkImage image, std::uint32_t layers,
             VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  // Ignored families mean that no queue ownership is transferred; the images stay with the family
  // of the application's queue.
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, layers};
  s.vk.CmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                          VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1, &b);
}

bool blue_first(VkFormat format) {
  return format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
}

// One layer of an image as tight RGBA rows.
std::optional<std::vector<std::uint8_t>> read_back(Session& s, const Swapchain& chain,
                                                   std::uint32_t image, std::uint32_t layer) {
  // Four bytes a pixel without row padding: a 64 by 64 layer takes 16384 bytes. The product is
  // widened to VkDeviceSize before it is multiplied.
  const VkDeviceSize size = VkDeviceSize{chain.width} * chain.height * 4;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkBuffer buffer = VK_NULL_HANDLE;
  if (s.vk.CreateBuffer(s.device, &info, nullptr, &buffer) != VK_SUCCESS) return std::nullopt;
  VkMemoryRequirements needs;
  s.vk.GetBufferMemoryRequirements(s.device, buffer, &needs);
  // Host-coherent memory lets the mapped bytes be read without invalidating the range first.
  const auto type =
      memory_type(s.vk, needs.memoryTypeBits,
                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, needs.size,
                                type.value_or(0)};
  // The type is tested before the allocation, so the 0 that value_or put into the structure is
  // never used to allocate. The buffer exists by now and has to be destroyed on this way out.
  if (!type || s.vk.AllocateMemory(s.device, &allocate, nullptr, &memory) != VK_SUCCESS) {
    s.vk.DestroyBuffer(s.device, buffer, nullptr);
    return std::nullopt;
  }
  s.vk.BindBufferMemory(s.device, buffer, memory, 0);
  const VkImage vk_image = chain.images[image];
  const bool ran = run_now(s, [&](VkCommandBuffer c) {
    // The old layout must be the one the image is really in. That is the colour-attachment layout:
    // create_swapchain puts the images into it, and the application gives them back in it.
    barrier(s, c, vk_image, chain.layers, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, layer, 1};
    region.imageExtent = {chain.width, chain.height, 1};
    s.vk.CmdCopyImageToBuffer(c, vk_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1,
                              &region);
    // Moves the image back, because the application may acquire it again and expects the layout it
    // left it in; the next read-back relies on it as well.
    barrier(s, c, vk_image, chain.layers, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  });
  std::optional<std::vector<std::uint8_t>> pixels;
  void* mapped = nullptr;
  // If the commands failed, nothing is mapped and pixels stays empty, but the buffer and its
  // memory are still released below.
  if (ran && s.vk.MapMemory(s.device, memory, 0, size, 0, &mapped) == VK_SUCCESS) {
    const auto* bytes = static_cast<const std::uint8_t*>(mapped);
    pixels.emplace(bytes, bytes + size);
    s.vk.UnmapMemory(s.device, memory);
    if (blue_first(chain.format)) {
      // Exchanges the first and third byte of each pixel, so that hashes and PNG files do not
      // depend on the channel order: stored as 10 20 30 255, a pixel becomes 30 20 10 255.
      for (std::size_t i = 0; i < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
    }
  }
  s.vk.DestroyBuffer(s.device, buffer, nullptr);
  s.vk.FreeMemory(s.device, memory, nullptr);
  return pixels;
}

// Writes tight 8-bit RGBA rows. A file that cannot be opened or written is passed over without a
// word; the frame call that asked for it is not affected.
void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgba) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero. The body
  // is skipped and control goes on to the clean-up, so the file is closed after an error too.
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; y++)
      png_write_row(png, const_cast<png_bytep>(rgba.data() + std::size_t{y} * width * 4));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Pads with zeros to at least the given width, so that journal values line up: 255 with 8 digits
// is 000000ff. A wider value is not cut.
std::string hex(std::uint64_t value, int digits) {
  std::ostringstream out;
  out << std::hex << std::setw(digits) << std::setfill('0') << value;
  return out.str();
}

// Reads back one view's sub-image, journals it and writes it on capture frames.
void journal_image(Session& s, const char* kind, std::uint32_t view,
                   const XrSwapchainSubImage& sub) {
  // The sub-image names a swapchain and a layer but no image, so the image read is the one the
  // application released last. A swapchain without a released image has nothing to show.
  Swapchain* chain = live<Swapchain>(sub.swapchain);
  // Without a journal nobody reads what the read-back finds.
  if (chain == nullptr || !chain->released || std::getenv("QEL_XR_RUNTIME_JOURNAL") == nullptr)
    return;
  const auto pixels = read_back(s, *chain, *chain->released, sub.imageArrayIndex);
  if (!pixels) return;
  std::ostringstream line;
  // The pixel is the top-left one, with red in the highest byte, so opaque red reads ff0000ff. It
  // gives a test a colour to compare at once, while the hash covers the whole layer.
  line << "layer frame=" << s.frame << " kind=" << kind << " view=" << view
       << " image=" << *chain->released << " index=" << sub.imageArrayIndex << " pixel="
       << hex((std::uint64_t{(*pixels)[0]} << 24) | ((*pixels)[1] << 16) | ((*pixels)[2] << 8) |
                  (*pixels)[3],
              8)
       << " hash=" << hex(image_hash(*pixels), 16);
  runtime().write(line.str());
  // The file name joins frame, kind and view, so both eyes of a frame get files of their own. Two
  // quad layers in one frame share a name, and the later one replaces the earlier.
  if (listed(s.instance->script.capture_at, s.frame) && !runtime().journal_path.empty()) {
    const auto folder = std::filesystem::path(runtime().journal_path).parent_path();
    write_png(folder / ("frame-" + std::to_string(s.frame) + "-" + kind + "-" +
                        std::to_string(view) + ".png"),
              chain->width, chain->height, *pixels);
  }
}

// The head at the session's frame, none while it is not tracked.
std::optional<XrPosef> head_pose(const Session& s) {
  return scripted_head(s.instance->script, s.frame);
}

// ----- the session

XrResult XRAPI_CALL create_session(XrInstance instance, const XrSessionCreateInfo* info,
                                   XrSession* session) {
  Call call("xrCreateSession");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || session == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("system", info->systemId).arg("flags", info->createFlags);
  // The handle and null checks come first, so a call they refuse is not counted towards the N of a
  // "fail" line. The other calls that can be made to fail keep the same order.
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->systemId != 1) return call.done(XR_ERROR_SYSTEM_INVALID);
  // Looks at the first structure of the next chain and no further, so the Vulkan binding has to
  // come directly after the create info.
  const auto* binding = static_cast<const XrGraphicsBindingVulkanKHR*>(info->next);
  if (binding == nullptr || binding->type != XR_TYPE_GRAPHICS_BINDING_VULKAN_KHR)
    return call.done(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  call.arg("queueFamily", binding->queueFamilyIndex).arg("queueIndex", binding->queueIndex);
  // OpenXR demands that the application ask for the graphics requirements before it creates a
  // session; the flag on the instance records that it did.
  if (!state->requirements_asked) return call.done(XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
  auto made = std::make_unique<Session>();
  made->instance = state;
  made->vk_instance = binding->instance;
  made->physical = binding->physicalDevice;
  made->device = binding->device;
  made->family = binding->queueFamilyIndex;
  made->queue_index = binding->queueIndex;
  // Until here the unique_ptr owns the session, so a failed load frees it and the application gets
  // no handle.
  if (!load_device(*made)) return call.done(XR_ERROR_GRAPHICS_DEVICE_INVALID);
  // Display time starts at one second in nanoseconds, as zero is no valid XrTime. With the default
  // period, the first frame is predicted for 1011111111.
  made->display_time = 1000000000;
  Session* s = made.release();
  *session = adopt<Session, XrSession>(s);
  // IDLE is the first event the application polls; READY follows later from poll_event.
  queue_state(*s, XR_SESSION_STATE_IDLE);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_session(XrSession session) {
  Call call("xrDestroySession");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // The pool goes before drop, since its device and function pointer are read from the session.
  if (s->pool != VK_NULL_HANDLE) s->vk.DestroyCommandPool(s->device, s->pool, nullptr);
  drop(s);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL begin_session(XrSession session, const XrSessionBeginInfo* info) {
  Call call("xrBeginSession");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("viewConfiguration", info->primaryViewConfigurationType);
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.done(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  // This check comes before the state check because a running session has already left READY: a
  // second xrBeginSession is to answer "running", not "not ready".
  if (s->running) return call.done(XR_ERROR_SESSION_RUNNING);
  if (s->state != XR_SESSION_STATE_READY) return call.done(XR_ERROR_SESSION_NOT_READY);
  s->running = true;
  // All three states are queued at once, so the session counts as FOCUSED right away, while the
  // application learns of each step through three polls.
  queue_state(*s, XR_SESSION_STATE_SYNCHRONIZED);
  queue_state(*s, XR_SESSION_STATE_VISIBLE);
  queue_state(*s, XR_SESSION_STATE_FOCUSED);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL end_session(XrSession session) {
  Call call("xrEndSession");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  if (!s->running) return call.done(XR_ERROR_SESSION_NOT_RUNNING);
  // A session can end only from STOPPING, which request_exit or the script's exit_at brings about.
  // A LOSS_PENDING state does not satisfy this check.
  if (s->state != XR_SESSION_STATE_STOPPING) return call.done(XR_ERROR_SESSION_NOT_STOPPING);
  s->running = false;
  // After IDLE comes EXITING, which tells the application to destroy the session. READY is not
  // raised again, because ready_sent stays set.
  queue_state(*s, XR_SESSION_STATE_IDLE);
  queue_state(*s, XR_SESSION_STATE_EXITING);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL request_exit(XrSession session) {
  Call call("xrRequestExitSession");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  if (!s->running) return call.done(XR_ERROR_SESSION_NOT_RUNNING);
  // The flag is shared with the script's exit_at, so STOPPING is queued once even if both ask for
  // it. A repeated request still succeeds.
  if (!s->stopping) {
    s->stopping = true;
    queue_state(*s, XR_SESSION_STATE_STOPPING);
  }
  return call.done(XR_SUCCESS);
}

// The events the script raises as the frame begins.
void frame_events(Session& s) {
  const Script& script = s.instance->script;
  const XrSession self = reinterpret_cast<XrSession>(&s);
  // A setting left out is an empty optional, which equals no frame number. The frame count is at
  // least 1 here, so a setting of 0 never fires. The invented handle belongs to no session, and
  // the event does not touch this session's state: it tests whether the application compares
  // handles.
  if (script.foreign_event == s.frame)
    s.events.push_back(state_event(reinterpret_cast<XrSession>(std::uintptr_t{0x5e55}),
                                   XR_SESSION_STATE_STOPPING, s.display_time));
  // Several changes may name the same frame, for different space types; each gets its own event,
  // in script order.
  for (const auto& [frame, type] : script.space_changes) {
    if (frame != s.frame) continue;
    XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
    auto* event = reinterpret_cast<XrEventDataReferenceSpaceChangePending*>(&buffer);
    *event = {XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING,
              nullptr,
              self,
              type,
              s.display_time,
              XR_FALSE,
              {{0, 0, 0, 1}, {0, 0, 0}}};
    s.events.push_back(buffer);
  }
  // Losing focus makes sense only while the session has it; if it is already stopping or being
  // lost, nothing is raised.
  if (script.focus_loss_at == s.frame && s.state == XR_SESSION_STATE_FOCUSED)
    queue_state(s, XR_SESSION_STATE_VISIBLE);
  if (script.loss_at == s.frame) queue_state(s, XR_SESSION_STATE_LOSS_PENDING);
  // Exit comes last, so when the script names one frame for both loss and exit, the state ends as
  // STOPPING and xrEndSession is accepted.
  if (script.exit_at == s.frame && !s.stopping) {
    s.stopping = true;
    queue_state(s, XR_SESSION_STATE_STOPPING);
  }
}

XrResult XRAPI_CALL poll_event(XrInstance instance, XrEventDataBuffer* buffer) {
  Call call("xrPollEvent");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (buffer == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  // Hands out one event a call, from the first session of this instance that has one; sessions of
  // other instances are passed over.
  for (Session* s : objects<Session>()) {
    if (s->instance != state) continue;
    // READY waits until the queue has been found empty ready_at times. With 0, the first poll
    // gives IDLE and the second READY. With 2, polls two and three answer "unavailable", raising
    // drained to 1 and 2, and the fourth gives READY.
    if (s->events.empty() && !s->ready_sent && state->script.ready_at &&
        s->drained >= *state->script.ready_at) {
      s->ready_sent = true;
      queue_state(*s, XR_SESSION_STATE_READY);
      // The second READY follows without a round between them, to show how the application takes a
      // repeated state.
      if (state->script.ready_twice) queue_state(*s, XR_SESSION_STATE_READY);
    }
    if (s->events.empty()) {
      // Only a poll that finds this session's queue empty counts as a round; polls that deliver
      // its events do not.
      s->drained++;
      continue;
    }
    *buffer = s->events.front();
    s->events.pop_front();
    call.arg("event", buffer->type);
    if (buffer->type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
      call.arg("state", reinterpret_cast<XrEventDataSessionStateChanged*>(buffer)->state);
    return call.done(XR_SUCCESS);
  }
  return call.done(XR_EVENT_UNAVAILABLE);
}

// ----- frames

XrResult XRAPI_CALL wait_frame(XrSession session, const XrFrameWaitInfo*, XrFrameState* out) {
  Call call("xrWaitFrame");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (out == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  if (!s->running) return call.done(XR_ERROR_SESSION_NOT_RUNNING);
  const Script& script = s->instance->script;
  // Without pacing the call returns at once, so a test can run through its frames as fast as it
  // renders; the display time still advances by a period each frame.
  if (script.pacing) {
    const auto now = std::chrono::steady_clock::now();
    if (s->frame == 0) s->next_wake = now;
    if (now < s->next_wake) std::this_thread::sleep_until(s->next_wake);
    // A call in time keeps the cadence: woken at T, the next wake is T plus one period. A late
    // call starts again from now, so missed periods are not made up by a burst of frames without
    // waits.
    s->next_wake = std::max(now, s->next_wake) + std::chrono::nanoseconds(script.period);
  }
  // Frame number and display time move on before anything reads them below, so the events, the
  // shouldRender lookup and the returned time all belong to the new frame, and the first frame is
  // 1.
  s->frame++;
  s->display_time += script.period;
  s->waited = true;
  out->predictedDisplayTime = s->display_time;
  out->predictedDisplayPeriod = script.period;
  out->shouldRender = listed(script.no_render, s->frame) ? XR_FALSE : XR_TRUE;
  // State changes are queued here and reach the application at its next polls, so the frame they
  // belong to can still be begun and ended.
  frame_events(*s);
  call.arg("frame", s->frame).arg("shouldRender", out->shouldRender);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL begin_frame(XrSession session, const XrFrameBeginInfo*) {
  Call call("xrBeginFrame");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  if (!s->running) return call.done(XR_ERROR_SESSION_NOT_RUNNING);
  // Each begin uses up a wait, so two begins in a row are refused. Several waits in a row count as
  // one.
  if (!s->waited) return call.done(XR_ERROR_CALL_ORDER_INVALID);
  s->waited = false;
  // If the frame before was begun but not ended, it is given up and the new one takes its place;
  // OpenXR reports that with a success code of its own.
  const bool discarded = s->begun;
  s->begun = true;
  return call.done(discarded ? XR_FRAME_DISCARDED : XR_SUCCESS);
}

const char* layer_kind(XrStructureType type) {
  switch (type) {
    case XR_TYPE_COMPOSITION_LAYER_PROJECTION:
      return "projection";
    case XR_TYPE_COMPOSITION_LAYER_QUAD:
      return "quad";
    case XR_TYPE_COMPOSITION_LAYER_PASSTHROUGH_FB:
      return "passthrough";
    default:
      return "unknown";
  }
}

// Checks that a layer refers to a live swapchain, an image already released, an existing array
// layer and a non-empty rectangle inside the image. journal_image and read_back rely on this, as
// they index with the same values.
bool sub_image_fits(const XrSwapchainSubImage& sub) {
  const Swapchain* chain = live<Swapchain>(sub.swapchain);
  // Without this test of released, an application could submit a swapchain it never rendered to,
  // and there would be no image to read back.
  if (chain == nullptr || !chain->released || sub.imageArrayIndex >= chain->layers) return false;
  const XrRect2Di& r = sub.imageRect;
  return r.offset.x >= 0 && r.offset.y >= 0 && r.extent.width > 0 && r.extent.height > 0 &&
         std::uint32_t(r.offset.x + r.extent.width) <= chain->width &&
         std::uint32_t(r.offset.y + r.extent.height) <= chain->height;
}

// A submitted layer as the compositor would take it; false when it is not valid.
bool check_layer(const XrCompositionLayerBaseHeader* layer, std::ostringstream& line) {
  // The text is written even for a layer that is then refused, so that the journal shows what was
  // wrong with it.
  line << ' ' << layer_kind(layer->type) << "(flags=" << layer->layerFlags;
  bool ok = true;
  if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION) {
    const auto* p = reinterpret_cast<const XrCompositionLayerProjection*>(layer);
    // Stereo is the one view configuration begin_session accepts, so a projection layer must bring
    // two views. The loop stops at the first view that does not fit.
    ok = live<Space>(p->space) != nullptr && p->viewCount == 2;
    for (std::uint32_t v = 0; ok && v < p->viewCount; v++) {
      ok = sub_image_fits(p->views[v].subImage);
      line << " view" << v << "=" << p->views[v].subImage.imageArrayIndex;
    }
  } else if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
    const auto* q = reinterpret_cast<const XrCompositionLayerQuad*>(layer);
    ok = live<Space>(q->space) != nullptr && sub_image_fits(q->subImage) && q->size.width > 0 &&
         q->size.height > 0;
    line << " eyes=" << q->eyeVisibility << " size=" << q->size.width << "x" << q->size.height;
  } else if (layer->type == XR_TYPE_COMPOSITION_LAYER_PASSTHROUGH_FB) {
    const auto* p = reinterpret_cast<const XrCompositionLayerPassthroughFB*>(layer);
    // The passthrough layer has no swapchain to check; its handle has to be live and its space
    // null.
    ok = passthrough_layer_live(p->layerHandle) && p->space == XR_NULL_HANDLE;
  } else {
    ok = false;
  }
  line << ')';
  return ok;
}

XrResult XRAPI_CALL end_frame(XrSession session, const XrFrameEndInfo* info) {
  Call call("xrEndFrame");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("frame", s->frame)
      .arg("blend", info->environmentBlendMode)
      .arg("layers", info->layerCount);
  if (auto failure = call.injected()) return call.done(*failure);
  if (!s->running) return call.done(XR_ERROR_SESSION_NOT_RUNNING);
  // The failures above leave the frame open, so the application may call again. From the next line
  // on the frame counts as ended even when it is refused, and a further xrEndFrame needs a new
  // wait and begin.
  if (!s->begun) return call.done(XR_ERROR_CALL_ORDER_INVALID);
  s->begun = false;
  // The time must be exactly the one the latest xrWaitFrame returned. Time the application works
  // out itself, or keeps from an older frame, is refused.
  if (info->displayTime != s->display_time) return call.done(XR_ERROR_TIME_INVALID);
  const Script& script = s->instance->script;
  // Accepts the modes the script lists, so a script can withdraw opaque and see whether the
  // application picks another.
  if (std::find(script.blend_modes.begin(), script.blend_modes.end(), info->environmentBlendMode) ==
      script.blend_modes.end())
    return call.done(XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED);
  if (info->layerCount > script.max_layers) return call.done(XR_ERROR_LAYER_LIMIT_EXCEEDED);
  std::ostringstream kinds;
  for (std::uint32_t i = 0; i < info->layerCount; i++) {
    if (info->layers == nullptr || info->layers[i] == nullptr)
      return call.done(XR_ERROR_LAYER_INVALID);
    if (!check_layer(info->layers[i], kinds)) {
      // The text collected so far ends with the layer that failed, which makes the last entry of
      // "refused" the culprit.
      call.arg("refused", kinds.str());
      return call.done(XR_ERROR_LAYER_INVALID);
    }
  }
  call.arg("kinds", "[" + kinds.str() + " ]");
  // The call is finished before any image is read, and by now every layer has passed. A refused
  // frame therefore leaves no layer lines, and a read-back that fails does not change the result.
  const XrResult result = call.done(XR_SUCCESS);
  for (std::uint32_t i = 0; i < info->layerCount; i++) {
    const XrCompositionLayerBaseHeader* layer = info->layers[i];
    if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION) {
      const auto* p = reinterpret_cast<const XrCompositionLayerProjection*>(layer);
      // check_layer made sure of exactly two views, so the fixed bound is in range.
      for (std::uint32_t v = 0; v < 2; v++)
        journal_image(*s, "projection", v, p->views[v].subImage);
    } else if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
      journal_image(*s, "quad", 0,
                    reinterpret_cast<const XrCompositionLayerQuad*>(layer)->subImage);
    }
  }
  return result;
}

// ----- spaces and views

XrResult XRAPI_CALL enumerate_reference_spaces(XrSession session, std::uint32_t capacity,
                                               std::uint32_t* count, XrReferenceSpaceType* types) {
  Call call("xrEnumerateReferenceSpaces");
  // This call, like the destroy calls, does not ask for an injected failure, so a "fail" line for
  // it has no effect.
  if (live<Session>(session) == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  constexpr XrReferenceSpaceType kTypes[] = {
      XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL, XR_REFERENCE_SPACE_TYPE_STAGE};
  return call.done(enumerate(capacity, count, types, 3,
                             [&](XrReferenceSpaceType& t, std::size_t i) { t = kTypes[i]; }));
}

XrResult XRAPI_CALL create_reference_space(XrSession session,
                                           const XrReferenceSpaceCreateInfo* info, XrSpace* space) {
  Call call("xrCreateReferenceSpace");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || space == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("type", info->referenceSpaceType).arg("pose", pose_text(info->poseInReferenceSpace));
  if (auto failure = call.injected()) return call.done(*failure);
  const auto type = info->referenceSpaceType;
  if (type != XR_REFERENCE_SPACE_TYPE_VIEW && type != XR_REFERENCE_SPACE_TYPE_LOCAL &&
      type != XR_REFERENCE_SPACE_TYPE_STAGE)
    return call.done(XR_ERROR_REFERENCE_SPACE_UNSUPPORTED);
  *space =
      adopt<Space, XrSpace>(new Space{s, type, nullptr, XR_NULL_PATH, info->poseInReferenceSpace});
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_space(XrSpace space) {
  Call call("xrDestroySpace");
  Space* found = live<Space>(space);
  if (found == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // Invalidates the handle: live no longer finds it, so a later layer or locate call that names
  // this space is refused.
  drop(found);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL locate_space(XrSpace space, XrSpace base, XrTime time,
                                 XrSpaceLocation* location) {
  Call call("xrLocateSpace");
  Space* a = live<Space>(space);
  Space* b = live<Space>(base);
  if (a == nullptr || b == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (location == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  if (time <= 0) return call.done(XR_ERROR_TIME_INVALID);
  // Both spaces are first brought into LOCAL, each with the head of its own session's current
  // frame. The time given is checked but picks no pose: poses change with the frame count.
  const auto pa = space_in_local(*a, head_pose(*a->session));
  const auto pb = space_in_local(*b, head_pose(*b->session));
  location->locationFlags = 0;
  if (pa && pb) {
    // Undoing the base's pose and then applying the space's gives the space as seen from the base:
    // without rotation, a space at x = 3 and a base at x = 1 give x = 2. If either cannot be
    // placed, the flags stay 0 and the pose is left as the caller had it.
    location->pose = compose(inverse(*pb), *pa);
    location->locationFlags =
        XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
        XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  }
  call.arg("flags", location->locationFlags);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL locate_views(XrSession session, const XrViewLocateInfo* info,
                                 XrViewState* state, std::uint32_t capacity, std::uint32_t* count,
                                 XrView* views) {
  Call call("xrLocateViews");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || state == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("time", info->displayTime);
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.done(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  Space* base = live<Space>(info->space);
  if (base == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  const Script& script = s->instance->script;
  const auto tracked = head_pose(*s);
  // An untracked head is taken to be at the origin, so the views still get well-formed poses; the
  // state flags tell the application not to use them.
  const XrPosef head = tracked.value_or(XrPosef{{0, 0, 0, 1}, {0, 0, 0}});
  const auto base_pose = space_in_local(*base, tracked);
  // Checks the script by the session's frame, not by the time passed in, which is merely
  // journaled. On a views_invalid frame the poses are computed as usual and just the flags are
  // cleared.
  const bool valid = tracked && base_pose && !listed(script.views_invalid, s->frame);
  state->viewStateFlags =
      valid ? XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                  XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT
            : 0;
  return call.done(enumerate(capacity, count, views, 2, [&](XrView& view, std::size_t i) {
    // Half the eye distance to each side: with the default 0.064 m, the left eye sits at x =
    // -0.032 and the right at 0.032, in the head's own axes. Composing with the head turns that
    // offset along with it.
    const float side = (i == 0 ? -0.5f : 0.5f) * script.ipd;
    const XrPosef eye = compose(head, XrPosef{{0, 0, 0, 1}, {side, 0, 0}});
    // The eye is in LOCAL so far; this expresses it in the space the application asked for. If
    // that space cannot be placed, the LOCAL pose is given, with the flags already 0.
    view.pose = base_pose ? compose(inverse(*base_pose), eye) : eye;
    view.fov = script.fov_at(s->frame);
  }));
}

// ----- swapchains

XrResult XRAPI_CALL enumerate_formats(XrSession session, std::uint32_t capacity,
                                      std::uint32_t* count, std::int64_t* formats) {
  Call call("xrEnumerateSwapchainFormats");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  const auto& offered = s->instance->script.formats;
  // An empty scripted list answers success with a count of 0, so a script can offer no format at
  // all.
  return call.done(enumerate(capacity, count, formats, offered.size(),
                             [&](std::int64_t& f, std::size_t i) { f = offered[i]; }));
}

VkImageUsageFlags image_usage(XrSwapchainUsageFlags usage) {
  // Transfer source always: the runtime reads every submitted image back.
  VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_SAMPLED_BIT) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  // Usage bits other than these three are dropped without an error; create_swapchain still
  // journals the full set the application asked for.
  return flags;
}

// Also cleans up a swapchain that is only partly made: images and memory are walked separately, so
// an image whose allocation failed is destroyed too. Images go before the memory they are bound
// to. The GPU must be done with them, which the caller sees to.
void destroy_images(Swapchain& chain) {
  const Session& s = *chain.session;
  for (VkImage image : chain.images) s.vk.DestroyImage(s.device, image, nullptr);
  for (VkDeviceMemory memory : chain.memory) s.vk.FreeMemory(s.device, memory, nullptr);
  chain.images.clear();
  chain.memory.clear();
}

XrResult XRAPI_CALL create_swapchain(XrSession session, const XrSwapchainCreateInfo* info,
                                     XrSwapchain* swapchain) {
  Call call("xrCreateSwapchain");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || swapchain == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("format", info->format)
      .arg("usage", info->usageFlags)
      .arg("size", std::to_string(info->width) + "x" + std::to_string(info->height))
      .arg("layers", info->arraySize)
      .arg("samples", info->sampleCount)
      .arg("faces", info->faceCount)
      .arg("mips", info->mipCount)
      .arg("flags", info->createFlags);
  if (auto failure = call.injected()) return call.done(*failure);
  const auto& offered = s->instance->script.formats;
  // Vulkan numbers stand on both sides, so a format missing from the script is refused even if the
  // device supports it.
  if (std::find(offered.begin(), offered.end(), info->format) == offered.end())
    return call.done(XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED);
  // Array layers are allowed for rendering both eyes into one image, but cube faces, mips and
  // multisampling are not: barrier and read_back handle mip 0 of a plain single-sampled image.
  if (info->width == 0 || info->height == 0 || info->width > kMaxSwapchainSize ||
      info->height > kMaxSwapchainSize || info->arraySize == 0 || info->arraySize > 16 ||
      info->faceCount != 1 || info->mipCount != 1 || info->sampleCount != 1)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  auto chain = std::make_unique<Swapchain>();
  chain->session = s;
  chain->format = static_cast<VkFormat>(info->format);
  chain->width = info->width;
  chain->height = info->height;
  chain->layers = info->arraySize;
  chain->usage = info->usageFlags;
  for (std::uint32_t i = 0; i < kImages; i++) {
    VkImageCreateInfo image{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    image.imageType = VK_IMAGE_TYPE_2D;
    image.format = chain->format;
    image.extent = {info->width, info->height, 1};
    image.mipLevels = 1;
    image.arrayLayers = info->arraySize;
    image.samples = VK_SAMPLE_COUNT_1_BIT;
    image.tiling = VK_IMAGE_TILING_OPTIMAL;
    image.usage = image_usage(info->usageFlags);
    VkImage made = VK_NULL_HANDLE;
    // Each failure in this loop destroys what the earlier rounds made; the unique_ptr frees the
    // Swapchain but not its Vulkan objects.
    if (s->vk.CreateImage(s->device, &image, nullptr, &made) != VK_SUCCESS) {
      destroy_images(*chain);
      return call.done(XR_ERROR_RUNTIME_FAILURE);
    }
    // Recorded before its memory is allocated, so that destroy_images finds this image if the
    // allocation fails.
    chain->images.push_back(made);
    VkMemoryRequirements needs;
    s->vk.GetImageMemoryRequirements(s->device, made, &needs);
    const auto type = memory_type(s->vk, needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, needs.size,
                                  type.value_or(0)};
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (!type || s->vk.AllocateMemory(s->device, &allocate, nullptr, &memory) != VK_SUCCESS) {
      destroy_images(*chain);
      return call.done(XR_ERROR_OUT_OF_MEMORY);
    }
    chain->memory.push_back(memory);
    s->vk.BindImageMemory(s->device, made, memory, 0);
  }
  // Images are handed out in the colour-attachment layout the application gives them back in.
  const bool moved = run_now(*s, [&](VkCommandBuffer c) {
    // Starting from the undefined layout lets Vulkan discard the contents, which is fine for new
    // images. One command buffer moves all three.
    for (VkImage image : chain->images)
      barrier(*s, c, image, chain->layers, VK_IMAGE_LAYOUT_UNDEFINED,
              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  });
  // No handle exists yet, so the images can be destroyed here without the application knowing of
  // them.
  if (!moved) {
    destroy_images(*chain);
    return call.done(XR_ERROR_RUNTIME_FAILURE);
  }
  *swapchain = adopt<Swapchain, XrSwapchain>(chain.release());
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_swapchain(XrSwapchain swapchain) {
  Call call("xrDestroySwapchain");
  Swapchain* chain = live<Swapchain>(swapchain);
  if (chain == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // The application's last commands may still use the images, and Vulkan forbids destroying an
  // image in use, so the queue is drained first.
  chain->session->vk.QueueWaitIdle(chain->session->queue);
  destroy_images(*chain);
  drop(chain);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL enumerate_images(XrSwapchain swapchain, std::uint32_t capacity,
                                     std::uint32_t* count, XrSwapchainImageBaseHeader* images) {
  Call call("xrEnumerateSwapchainImages");
  Swapchain* chain = live<Swapchain>(swapchain);
  if (chain == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  auto* vulkan = reinterpret_cast<XrSwapchainImageVulkanKHR*>(images);
  // The application must set the type in its array before the call; the first element is looked at
  // as a sample. With capacity 0 there is nothing to look at, and just the count is returned.
  if (vulkan != nullptr && capacity > 0 && vulkan->type != XR_TYPE_SWAPCHAIN_IMAGE_VULKAN_KHR)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  return call.done(enumerate(
      capacity, count, vulkan, chain->images.size(),
      [&](XrSwapchainImageVulkanKHR& image, std::size_t i) { image.image = chain->images[i]; }));
}

XrResult XRAPI_CALL acquire_image(XrSwapchain swapchain, const XrSwapchainImageAcquireInfo*,
                                  std::uint32_t* index) {
  Call call("xrAcquireSwapchainImage");
  Swapchain* chain = live<Swapchain>(swapchain);
  if (chain == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (index == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  // All images are out, so the application has to release one before it can have another.
  if (chain->acquired.size() >= chain->images.size()) return call.done(XR_ERROR_CALL_ORDER_INVALID);
  *index = chain->next;
  // Images go out in a fixed round, 0, 1, 2, 0, whatever was released, so the index a test sees is
  // predictable.
  chain->next = (chain->next + 1) % chain->images.size();
  // Kept in the order of acquiring, because waiting and releasing apply to the oldest acquired
  // image.
  chain->acquired.push_back(*index);
  call.arg("index", *index);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL wait_image(XrSwapchain swapchain, const XrSwapchainImageWaitInfo* info) {
  Call call("xrWaitSwapchainImage");
  Swapchain* chain = live<Swapchain>(swapchain);
  if (chain == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("timeout", info->timeout);
  if (auto failure = call.injected()) return call.done(*failure);
  // One image at a time may be waited for: a second wait is refused until the first is released.
  // The timeout is journaled but not used, as the call never blocks.
  if (chain->acquired.empty() || chain->waited) return call.done(XR_ERROR_CALL_ORDER_INVALID);
  chain->waited = true;
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL release_image(XrSwapchain swapchain, const XrSwapchainImageReleaseInfo*) {
  Call call("xrReleaseSwapchainImage");
  Swapchain* chain = live<Swapchain>(swapchain);
  if (chain == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  // waited is set only while an image is acquired, and releases are the one place that removes
  // one, so a set flag also guarantees that acquired is not empty below.
  if (!chain->waited) return call.done(XR_ERROR_CALL_ORDER_INVALID);
  chain->waited = false;
  // From now on this is the image that layers of this swapchain show, until the next release
  // replaces it.
  chain->released = chain->acquired.front();
  chain->acquired.pop_front();
  call.arg("index", *chain->released);
  return call.done(XR_SUCCESS);
}

struct Entry {
  const char* name;
  PFN_xrVoidFunction function;
};
// The functions have different signatures, so they are stored under OpenXR's generic function
// type; the application casts each back to its real type before calling it.
#define QEL_ENTRY(name, function) \
  { name, reinterpret_cast<PFN_xrVoidFunction>(function) }
const Entry kSession[] = {
    QEL_ENTRY("xrCreateSession", create_session),
    QEL_ENTRY("xrDestroySession", destroy_session),
    QEL_ENTRY("xrBeginSession", begin_session),
    QEL_ENTRY("xrEndSession", end_session),
    QEL_ENTRY("xrRequestExitSession", request_exit),
    QEL_ENTRY("xrPollEvent", poll_event),
    QEL_ENTRY("xrWaitFrame", wait_frame),
    QEL_ENTRY("xrBeginFrame", begin_frame),
    QEL_ENTRY("xrEndFrame", end_frame),
    QEL_ENTRY("xrEnumerateReferenceSpaces", enumerate_reference_spaces),
    QEL_ENTRY("xrCreateReferenceSpace", create_reference_space),
    QEL_ENTRY("xrDestroySpace", destroy_space),
    QEL_ENTRY("xrLocateSpace", locate_space),
    QEL_ENTRY("xrLocateViews", locate_views),
    QEL_ENTRY("xrEnumerateSwapchainFormats", enumerate_formats),
    QEL_ENTRY("xrCreateSwapchain", create_swapchain),
    QEL_ENTRY("xrDestroySwapchain", destroy_swapchain),
    QEL_ENTRY("xrEnumerateSwapchainImages", enumerate_images),
    QEL_ENTRY("xrAcquireSwapchainImage", acquire_image),
    QEL_ENTRY("xrWaitSwapchainImage", wait_image),
    QEL_ENTRY("xrReleaseSwapchainImage", release_image),
};
#undef QEL_ENTRY

}  // namespace

// Compares the name with each entry and returns the matching function. A new session call needs a
// row in the table above, or the application cannot find it.
PFN_xrVoidFunction session_function(const char* name) {
  for (const Entry& entry : kSession) {
    if (std::strcmp(entry.name, name) == 0) return entry.function;
  }
  // Names unknown here are passed on to the input functions, whose answer is returned as it is.
  return input_function(name);
}

// Hashes the RGBA bytes alone, without width or height, so a test comparing hashes needs to know
// the size from elsewhere.
std::uint64_t image_hash(const std::vector<std::uint8_t>& rgba) { return qel_core::fnv1a64(rgba); }

}  // namespace qel_xr_test
