// The texture formats' table (Vulkan format, name, sRGB, texel size), the vertex formats' sizes
// and the names of texture usages.
#include "state.h"

namespace qel_gfx {

namespace {

struct FormatEntry {
  TextureFormat format;
  std::string_view name;
  VkFormat vulkan;
  bool srgb;
  std::uint32_t texel_bytes;  // 0 for block-compressed formats
};

constexpr FormatEntry kFormats[] = {
    {TextureFormat::Rgba8Unorm, "rgba8unorm", VK_FORMAT_R8G8B8A8_UNORM, false, 4},
    {TextureFormat::Rgba8UnormSrgb, "rgba8unorm-srgb", VK_FORMAT_R8G8B8A8_SRGB, true, 4},
    {TextureFormat::Bgra8Unorm, "bgra8unorm", VK_FORMAT_B8G8R8A8_UNORM, false, 4},
    {TextureFormat::Bgra8UnormSrgb, "bgra8unorm-srgb", VK_FORMAT_B8G8R8A8_SRGB, true, 4},
    {TextureFormat::Rgba16Float, "rgba16float", VK_FORMAT_R16G16B16A16_SFLOAT, false, 8},
    {TextureFormat::Bc1RgbaUnormSrgb, "bc1-rgba-unorm-srgb", VK_FORMAT_BC1_RGBA_SRGB_BLOCK, true,
     0},
    {TextureFormat::Bc7RgbaUnormSrgb, "bc7-rgba-unorm-srgb", VK_FORMAT_BC7_SRGB_BLOCK, true, 0},
    {TextureFormat::Etc2Rgba8UnormSrgb, "etc2-rgba8unorm-srgb", VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK,
     true, 0},
    {TextureFormat::Astc4x4UnormSrgb, "astc-4x4-unorm-srgb", VK_FORMAT_ASTC_4x4_SRGB_BLOCK, true,
     0},
    {TextureFormat::R16Uint, "r16uint", VK_FORMAT_R16_UINT, false, 2},
    {TextureFormat::Depth32Float, "depth32float", VK_FORMAT_D32_SFLOAT, false, 4},
    {TextureFormat::R32Float, "r32float", VK_FORMAT_R32_SFLOAT, false, 4},
    {TextureFormat::Rgba32Float, "rgba32float", VK_FORMAT_R32G32B32A32_SFLOAT, false, 16},
};

// Scans the table by format, so the rows may stand in any order apart from the first.
const FormatEntry& entry(TextureFormat format) {
  for (const FormatEntry& e : kFormats) {
    if (e.format == format) return e;
  }
  // An unlisted format still yields a valid reference, so the one-line lookups below need no
  // failure path.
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
bool is_depth(TextureFormat format) { return format == TextureFormat::Depth32Float; }
std::uint32_t texel_bytes(TextureFormat format) { return entry(format).texel_bytes; }

// No listed format has a stencil part, so depth alone is enough for the depth case.
VkImageAspectFlags aspect_of(TextureFormat format) {
  return is_depth(format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// The result must agree with vertex_format() in pipeline.cc, since make_render_pipeline uses it to
// find where an attribute ends. Both fall back to a single 32-bit value, 4 bytes here.
std::uint32_t vertex_format_bytes(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float32:
    case VertexFormat::Uint32:
      return 4;
    case VertexFormat::Float32x2:
    case VertexFormat::Uint32x2:
      return 8;
    case VertexFormat::Float32x3:
    case VertexFormat::Uint32x3:
      return 12;
    case VertexFormat::Float32x4:
    case VertexFormat::Uint32x4:
      return 16;
  }
  return 4;
}

// The reverse of vulkan_format(), but without a fallback: a Vulkan format outside the table gives
// nullopt, which callers must handle.
std::optional<TextureFormat> format_of(VkFormat vulkan) {
  for (const FormatEntry& e : kFormats) {
    if (e.vulkan == vulkan) return e.format;
  }
  return std::nullopt;
}

// Names come out in the table's order whatever the mask holds, so kTextureBinding with kCopyDst
// gives "COPY_DST | TEXTURE_BINDING". Bits the table lacks are dropped, and a mask with no known
// bit reads "(empty)".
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
