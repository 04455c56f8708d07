#include "state.h"

namespace qel_gfx {

namespace {

struct FormatEntry {
  TextureFormat format;
  std::string_view name;
  VkFormat vulkan;
  bool srgb;
};

constexpr FormatEntry kFormats[] = {
    {TextureFormat::Rgba8Unorm, "rgba8unorm", VK_FORMAT_R8G8B8A8_UNORM, false},
    {TextureFormat::Rgba8UnormSrgb, "rgba8unorm-srgb", VK_FORMAT_R8G8B8A8_SRGB, true},
    {TextureFormat::Bgra8Unorm, "bgra8unorm", VK_FORMAT_B8G8R8A8_UNORM, false},
    {TextureFormat::Bgra8UnormSrgb, "bgra8unorm-srgb", VK_FORMAT_B8G8R8A8_SRGB, true},
    {TextureFormat::Rgba16Float, "rgba16float", VK_FORMAT_R16G16B16A16_SFLOAT, false},
    {TextureFormat::Bc1RgbaUnormSrgb, "bc1-rgba-unorm-srgb", VK_FORMAT_BC1_RGBA_SRGB_BLOCK, true},
    {TextureFormat::Bc7RgbaUnormSrgb, "bc7-rgba-unorm-srgb", VK_FORMAT_BC7_SRGB_BLOCK, true},
    {TextureFormat::Etc2Rgba8UnormSrgb, "etc2-rgba8unorm-srgb", VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK,
     true},
    {TextureFormat::Astc4x4UnormSrgb, "astc-4x4-unorm-srgb", VK_FORMAT_ASTC_4x4_SRGB_BLOCK, true},
};

const FormatEntry& entry(TextureFormat format) {
  for (const FormatEntry& e : kFormats) {
    if (e.format == format) return e;
  }
  return kFormats[0];
}

constexpr std::pair<std::uint32_t, std::string_view> kUsageNames[] = {
    {usage::kCopySrc, "COPY_SRC"},
    {usage::kCopyDst, "COPY_DST"},
    {usage::kTextureBinding, "TEXTURE_BINDING"},
    {usage::kStorageBinding, "STORAGE_BINDING"},
    {usage::kRenderAttachment, "RENDER_ATTACHMENT"},
};

}  // namespace

VkFormat vulkan_format(TextureFormat format) { return entry(format).vulkan; }
std::string_view format_name(TextureFormat format) { return entry(format).name; }
bool is_srgb(TextureFormat format) { return entry(format).srgb; }

std::optional<TextureFormat> format_of(VkFormat vulkan) {
  for (const FormatEntry& e : kFormats) {
    if (e.vulkan == vulkan) return e.format;
  }
  return std::nullopt;
}

std::string texture_usage_text(std::uint32_t usages) {
  std::string text;
  for (const auto& [bit, name] : kUsageNames) {
    if ((usages & bit) == 0) continue;
    if (!text.empty()) text += " | ";
    text += name;
  }
  return text.empty() ? "(empty)" : text;
}

}  // namespace qel_gfx
