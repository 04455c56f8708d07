#pragma once

// The layer over Vulkan objects made elsewhere (a headset's OpenXR runtime makes the instance
// and device the headset's images belong to). It takes raw handles in and never hands them
// out; what ends an instance or device it did not make is the caller's release action, run
// when the layer's last object over it goes, after the layer's own children of it.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_gfx::raw {

// The instance extensions the layer wants for the descriptor's settings.
std::vector<const char*> instance_extensions(const InstanceDescriptor& descriptor);

// The instance as the layer's, made with that API version and those extensions.
Instance wrap_instance(VkInstance instance, std::uint32_t api_version,
                       std::span<const char* const> extensions, std::function<void()> release);

// Refused when the physical device lacks what the layer needs (Vulkan 1.2 of the instance and
// the device, a graphics queue family).
std::expected<Adapter, Error> wrap_adapter(const Instance& instance, VkPhysicalDevice physical);

// The features the layer enables on a device of the adapter; it needs no device extension.
VkPhysicalDeviceFeatures device_features(const Adapter& adapter);

// The device, made on the adapter with device_features and one queue of the family.
std::expected<std::pair<Device, Queue>, Error> wrap_device(const Adapter& adapter, VkDevice device,
                                                           std::uint32_t queue_family,
                                                           const DeviceDescriptor& descriptor,
                                                           std::function<void()> release);

// A texture over an image the layer never destroys, whose layout the caller keeps general.
Texture wrap_image(const Device& device, VkImage image, const TextureDescriptor& descriptor);

// An outside image's hand-over: recorded into the colour-attachment layout its owner takes it
// back in, and out of it into the layer's general layout again.
void to_attachment_layout(CommandEncoder& encoder, const Texture& texture);
void to_general_layout(CommandEncoder& encoder, const Texture& texture);

}  // namespace qel_gfx::raw
