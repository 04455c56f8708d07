// X11 window surfaces over Vulkan swapchains. Acquiring waits on a fence and moves the image to
// the general layout; presenting moves it to the present layout first.

#include "qel_gfx/surface.h"

#include <algorithm>

#include "state.h"

// Xlib's own header defines macros (None, Success, Bool) that clash with ordinary names; the
// surface needs only these three of its types.
typedef struct _XDisplay Display;
// These stand in for Xlib's own typedefs and must agree with them in size, and they must come
// before vulkan_xlib.h, whose declarations use the names.
typedef unsigned long Window;
typedef unsigned long VisualID;
#include <vulkan/vulkan_xlib.h>

namespace qel_gfx {

namespace {

// One second, bounding just the wait on the fence once an image index has been handed out; the
// caller's own limit goes to vkAcquireNextImageKHR instead.
constexpr std::uint64_t kAcquireTimeOutNs = 1'000'000'000;

// Read in both directions: capabilities() tests the Vulkan bit to list the layer's mode, and
// configure() searches by the layer's mode to find the bit.
constexpr std::pair<VkCompositeAlphaFlagBitsKHR, AlphaMode> kAlphaModes[] = {
    {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, AlphaMode::Opaque},
    {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, AlphaMode::PreMultiplied},
    {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, AlphaMode::PostMultiplied},
    {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, AlphaMode::Inherit},
};

constexpr std::pair<VkImageUsageFlagBits, std::uint32_t> kUsages[] = {
    {VK_IMAGE_USAGE_TRANSFER_SRC_BIT, usage::kCopySrc},
    {VK_IMAGE_USAGE_TRANSFER_DST_BIT, usage::kCopyDst},
    {VK_IMAGE_USAGE_SAMPLED_BIT, usage::kTextureBinding},
    {VK_IMAGE_USAGE_STORAGE_BIT, usage::kStorageBinding},
    {VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, usage::kRenderAttachment},
};

// The order here is the order in which capabilities() lists the modes, whatever order the driver
// gives them in.
constexpr std::pair<VkPresentModeKHR, PresentMode> kPresentModes[] = {
    {VK_PRESENT_MODE_FIFO_KHR, PresentMode::Fifo},
    {VK_PRESENT_MODE_IMMEDIATE_KHR, PresentMode::Immediate},
    {VK_PRESENT_MODE_MAILBOX_KHR, PresentMode::Mailbox},
};

// Starts from transfer-destination, so kRenderAttachment alone yields COLOR_ATTACHMENT |
// TRANSFER_DST. configure() masks the result with what the surface supports.
VkImageUsageFlags vulkan_usage(std::uint32_t usages) {
  VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_DST_BIT;  // clears
  for (const auto& [bit, ours] : kUsages) {
    if (usages & ours) flags |= bit;
  }
  return flags;
}

void move_layout(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to) {
  layout_barrier(commands, image, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}, from, to);
}

// Between a successful configure() and drop_swapchain() the device, swapchain, fence and textures
// belong together. Within that span current_texture() takes one image and present() gives it back,
// with acquired_ marking that an image is out.
class VulkanSurface : public SurfaceApi {
 public:
  VulkanSurface(std::shared_ptr<InstanceState> instance, VkSurfaceKHR surface)
      : instance_(std::move(instance)), surface_(surface) {}
  // The swapchain has to go before the surface it was made for. The instance is still alive here
  // because instance_ is released after this body has run.
  ~VulkanSurface() override {
    drop_swapchain();
    vkDestroySurfaceKHR(instance_->instance, surface_, nullptr);
  }

  std::expected<SurfaceCapabilities, Error> capabilities(const Adapter& adapter) override {
    const AdapterState& state = *adapter.state();
    // Starts false, so a query that fails without writing an answer counts as unsupported.
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(state.physical, state.queue_family, surface_, &supported);
    if (!supported) return std::unexpected("the adapter cannot present to this surface");
    VkSurfaceCapabilitiesKHR vk;
    if (const VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(state.physical, surface_, &vk);
        r != VK_SUCCESS)
      return std::unexpected(vulkan_text("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", r));
    SurfaceCapabilities capabilities;
    std::uint32_t count = 0;
    // The usual Vulkan pair of calls: with a null array the first just returns the count, and the
    // second fills the array sized from it.
    vkGetPhysicalDeviceSurfaceFormatsKHR(state.physical, surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(state.physical, surface_, &count, formats.data());
    for (const VkSurfaceFormatKHR& f : formats) {
      // configure() creates its swapchains in this colour space, so a format offered with another
      // one must not be listed.
      if (f.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) continue;
      if (const auto ours = format_of(f.format)) capabilities.formats.push_back(*ours);
    }
    vkGetPhysicalDeviceSurfacePresentModesKHR(state.physical, surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(state.physical, surface_, &count, modes.data());
    for (const auto& [vk_mode, ours] : kPresentModes) {
      if (std::find(modes.begin(), modes.end(), vk_mode) != modes.end())
        capabilities.present_modes.push_back(ours);
    }
    for (const auto& [bit, ours] : kAlphaModes) {
      if (vk.supportedCompositeAlpha & bit) capabilities.alpha_modes.push_back(ours);
    }
    for (const auto& [bit, ours] : kUsages) {
      if (vk.supportedUsageFlags & bit) capabilities.usages |= ours;
    }
    // A width of 0xFFFFFFFF is Vulkan's way of saying that the swapchain decides the surface's
    // size; current_extent then keeps its default.
    if (vk.currentExtent.width != 0xFFFFFFFFu)
      capabilities.current_extent = {vk.currentExtent.width, vk.currentExtent.height};
    return capabilities;
  }

  // Refusals ahead of vkCreateSwapchainKHR return with the previous configuration untouched. If
  // the creation itself fails, the previous swapchain is dropped too and the surface is left
  // unconfigured.
  void configure(Device& device, const SurfaceConfiguration& configuration) override {
    auto state = device.state();
    auto capabilities = this->capabilities(Adapter(state->adapter));
    if (!capabilities) return device.report(ErrorFilter::Validation, capabilities.error());
    const auto& formats = capabilities->formats;
    if (std::find(formats.begin(), formats.end(), configuration.format) == formats.end())
      return device.report(ErrorFilter::Validation, "the surface cannot present that format");
    // Keeps the bits that were asked for but not offered; a single one left over refuses the
    // configuration.
    if ((configuration.usage & ~capabilities->usages) != 0)
      return device.report(ErrorFilter::Validation, "the surface does not allow that usage");
    const auto alpha =
        std::find_if(std::begin(kAlphaModes), std::end(kAlphaModes),
                     [&](const auto& e) { return e.second == configuration.alpha_mode; });
    const auto mode =
        std::find_if(std::begin(kPresentModes), std::end(kPresentModes),
                     [&](const auto& e) { return e.second == configuration.present_mode; });
    // Asked for again because the layer's own SurfaceCapabilities carries no image counts, extent
    // bounds or transform.
    VkSurfaceCapabilitiesKHR vk;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(state->adapter->physical, surface_, &vk);
    // One image more than the frames of latency, but no fewer than the surface needs: a minimum of
    // 2 and a latency of 2 give max(2, 3) = 3. A maxImageCount of 0 means there is no upper bound,
    // so the next step must skip it.
    std::uint32_t images =
        std::max(vk.minImageCount, configuration.desired_maximum_frame_latency + 1);
    if (vk.maxImageCount > 0) images = std::min(images, vk.maxImageCount);
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = images;
    info.imageFormat = vulkan_format(configuration.format);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    // A size outside the surface's bounds is brought to the nearest allowed one, so the images can
    // differ from what was asked for; the texture descriptors below take the clamped size.
    info.imageExtent = {
        std::clamp(configuration.width, vk.minImageExtent.width, vk.maxImageExtent.width),
        std::clamp(configuration.height, vk.minImageExtent.height, vk.maxImageExtent.height)};
    info.imageArrayLayers = 1;
    // The mask removes the transfer-destination bit that vulkan_usage() adds unasked when the
    // surface lacks it. The caller's own bits have passed the check above.
    info.imageUsage = vulkan_usage(configuration.usage) & vk.supportedUsageFlags;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = vk.currentTransform;
    info.compositeAlpha = alpha->first;
    info.presentMode = mode->first;
    info.clipped = VK_TRUE;
    // Null on the first configuration. On later ones the old swapchain must still exist during the
    // call, which is why it is dropped afterwards.
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    const VkResult r = vkCreateSwapchainKHR(state->device, &info, nullptr, &created);
    // Runs on failure as well, since Vulkan retires the old swapchain even when the new one cannot
    // be made. It destroys through the old device_, so the members are assigned after it.
    drop_swapchain();
    if (r != VK_SUCCESS)
      return device.report(ErrorFilter::Validation, vulkan_text("vkCreateSwapchainKHR", r));
    device_ = state;
    swapchain_ = created;
    // `images` now receives the real count, which may be higher than the minimum asked for.
    vkGetSwapchainImagesKHR(state->device, swapchain_, &images, nullptr);
    std::vector<VkImage> handles(images);
    vkGetSwapchainImagesKHR(state->device, swapchain_, &images, handles.data());
    for (VkImage image : handles) {
      auto texture = std::make_shared<TextureState>();
      texture->device = state;
      texture->image = image;
      texture->owned = false;
      texture->descriptor = {"surface",
                             {info.imageExtent.width, info.imageExtent.height, 1},
                             configuration.format,
                             configuration.usage};
      // Kept in the swapchain's order, so that an acquired index selects its texture directly.
      textures_.push_back(std::move(texture));
    }
    // Made without the signalled flag, because vkAcquireNextImageKHR must be given an unsignalled
    // fence.
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    vkCreateFence(state->device, &fence, nullptr, &fence_);
  }

  // Hands out one image at a time: a second call before present(), or a call with no swapchain,
  // answers Validation.
  SurfaceTexture current_texture(std::chrono::nanoseconds most) override {
    if (swapchain_ == VK_NULL_HANDLE || acquired_) return {SurfaceStatus::Validation, {}};
    std::uint32_t index = 0;
    // A negative duration becomes 0, which polls. Cast unclamped, -1 would turn into the largest
    // 64-bit value and wait without limit.
    const auto wait = static_cast<std::uint64_t>(std::max<std::int64_t>(most.count(), 0));
    const VkResult r =
        vkAcquireNextImageKHR(device_->device, swapchain_, wait, VK_NULL_HANDLE, fence_, &index);
    switch (r) {
      // A suboptimal swapchain has still handed over an image, so it goes on like success. The
      // other results return before the fence is waited on, as no image was acquired to signal it.
      case VK_SUCCESS:
      case VK_SUBOPTIMAL_KHR:
        break;
      case VK_TIMEOUT:
      case VK_NOT_READY:
        return {SurfaceStatus::Timeout, {}};
      case VK_ERROR_OUT_OF_DATE_KHR:
        return {SurfaceStatus::Outdated, {}};
      default:
        return {SurfaceStatus::Lost, {}};
    }
    // The index can arrive before the presentation engine has let go of the image; the fence tells
    // when it has. The reset readies the fence for the next acquire.
    vkWaitForFences(device_->device, 1, &fence_, VK_TRUE, kAcquireTimeOutNs);
    vkResetFences(device_->device, 1, &fence_);
    const VkImage image = textures_[index]->image;
    if (!device_->run_now([&](VkCommandBuffer c) {
          // Coming from UNDEFINED lets the driver discard the old contents, so a frame cannot
          // count on the pixels of an earlier one.
          move_layout(c, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
        }))
      return {SurfaceStatus::Lost, {}};
    acquired_ = index;
    return {r == VK_SUCCESS ? SurfaceStatus::Good : SurfaceStatus::Suboptimal,
            Texture(textures_[index])};
  }

  // Does nothing when no image is out, which also covers a second call in a row.
  void present() override {
    if (!acquired_) return;
    const std::uint32_t index = *acquired_;
    acquired_.reset();
    const VkImage image = textures_[index]->image;
    if (!device_->run_now([&](VkCommandBuffer c) {
          move_layout(c, image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
        }))
      return;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &index;
    // Names no semaphores to wait on: run_now() has already run the layout move, and the recorded
    // writes ahead of it, to completion.
    vkQueuePresentKHR(device_->queue, &info);
  }

 private:
  // Waits for the device to go idle before anything is destroyed, and releases device_ last
  // because the calls before it need it. With device_ empty it returns at once, so it can be
  // called repeatedly.
  void drop_swapchain() {
    if (!device_) return;
    vkDeviceWaitIdle(device_->device);
    textures_.clear();
    acquired_.reset();
    if (fence_ != VK_NULL_HANDLE) vkDestroyFence(device_->device, fence_, nullptr);
    fence_ = VK_NULL_HANDLE;
    if (swapchain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(device_->device, swapchain_, nullptr);
    swapchain_ = VK_NULL_HANDLE;
    device_.reset();
  }

  std::shared_ptr<InstanceState> instance_;
  VkSurfaceKHR surface_;
  std::shared_ptr<DeviceState> device_;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  VkFence fence_ = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<TextureState>> textures_;
  // Index into textures_ of the image that is out; empty when none is.
  std::optional<std::uint32_t> acquired_;
};

}  // namespace

std::expected<Surface, Error> Instance::create_surface(const XlibWindow& window) const {
  if (!state_->xlib_surface) return std::unexpected("the instance cannot make X11 surfaces");
  if (window.display == nullptr || window.window == 0)
    return std::unexpected("the window handle is unavailable");
  VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
  info.dpy = static_cast<Display*>(window.display);
  info.window = window.window;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (const VkResult r = vkCreateXlibSurfaceKHR(state_->instance, &info, nullptr, &surface);
      r != VK_SUCCESS)
    return std::unexpected(vulkan_text("vkCreateXlibSurfaceKHR", r));
  // From here the VulkanSurface owns the handle and destroys it, holding the instance state so
  // that the instance outlives it.
  return Surface(std::make_shared<VulkanSurface>(state_, surface));
}

}  // namespace qel_gfx
