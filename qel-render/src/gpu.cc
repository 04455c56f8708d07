// The host's GPU device record, and the readback of a finished colour texture.
#include "qel_render/gpu.h"

#include <utility>

#include "qel_gfx/surface.h"

namespace qel_render::gpu {

namespace {

// Opens a GPU device in two steps, each with its own error kind, and copies a finished texture
// back as tightly packed RGBA bytes. read_rgba8 sizes a buffer by padded_row_bytes, submits the
// copy, waits for the mapping, then has unpad_rows drop the row padding and put red first.
constexpr std::uint32_t kCopyRowAlignment = 256;

bool blue_first(qel_gfx::TextureFormat format) {
  return format == qel_gfx::TextureFormat::Bgra8Unorm ||
         format == qel_gfx::TextureFormat::Bgra8UnormSrgb;
}

bool readable(qel_gfx::TextureFormat format) {
  return blue_first(format) || format == qel_gfx::TextureFormat::Rgba8Unorm ||
         format == qel_gfx::TextureFormat::Rgba8UnormSrgb;
}

}  // namespace

std::string GpuError::text() const {
  return (kind == Kind::Adapter ? "no suitable GPU adapter: " : "GPU device request failed: ") +
         error;
}

std::expected<Gpu, GpuError> Gpu::open(const qel_gfx::Instance& instance,
                                       const qel_gfx::RequestAdapterOptions& options) {
  auto adapter = instance.request_adapter(options);
  if (!adapter) return std::unexpected(GpuError{GpuError::Kind::Adapter, adapter.error()});
  // Requests the adapter's own limits, so the device can use what the adapter offers.
  auto opened = adapter->request_device({"qel", adapter->limits()});
  if (!opened) return std::unexpected(GpuError{GpuError::Kind::Device, opened.error()});
  return Gpu{instance, *adapter, std::move(opened->first), std::move(opened->second)};
}

std::expected<Gpu, GpuError> Gpu::create(const qel_gfx::Instance& instance,
                                         const qel_gfx::Surface& surface) {
  return open(instance, {qel_gfx::PowerPreference::HighPerformance, false, &surface});
}

// Rounds four bytes per pixel up to the copy alignment: 100 pixels make 400 bytes and take 512,
// while 64 pixels make exactly 256 and get no padding.
std::uint32_t padded_row_bytes(std::uint32_t width) {
  const std::uint32_t row = width * 4;
  return (row + kCopyRowAlignment - 1) / kCopyRowAlignment * kCopyRowAlignment;
}

// padded is the distance between row starts and row the bytes kept from each. The span must hold
// every row at that distance, because subspan does not check its bounds.
std::vector<std::uint8_t> unpad_rows(std::span<const std::uint8_t> padded_rows,
                                     std::uint32_t padded, std::uint32_t row, std::uint32_t height,
                                     bool swap_blue_red) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{row} * height);
  for (std::uint32_t y = 0; y < height; y++) {
    const auto source = padded_rows.subspan(std::size_t{y} * padded, row);
    out.insert(out.end(), source.begin(), source.end());
  }
  if (swap_blue_red) {
    // Swaps bytes 0 and 2 of each pixel, turning BGRA into RGBA; green and alpha stay put.
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> read_rgba8(qel_gfx::Device& device,
                                                                 qel_gfx::Queue& queue,
                                                                 const qel_gfx::Texture& texture) {
  const qel_gfx::TextureFormat format = texture.format();
  // Checked before any GPU work, since the sizes below assume four bytes per pixel.
  if (!readable(format))
    return std::unexpected("read_rgba8 does not read " + std::string(qel_gfx::format_name(format)));
  const qel_gfx::Extent size = texture.size();
  const std::uint32_t row = size.width * 4;
  const std::uint32_t padded = padded_row_bytes(size.width);
  qel_gfx::Buffer buffer =
      device.create_buffer({"readback", std::uint64_t{padded} * size.height,
                            qel_gfx::usage::kCopyDst | qel_gfx::usage::kMapRead, false});
  qel_gfx::CommandEncoder encoder = device.create_command_encoder();
  encoder.copy_texture_to_buffer(texture, buffer, 0, padded, std::nullopt,
                                 {size.width, size.height, 1});
  queue.submit(encoder.finish());
  // Starts as an error, so a callback that never ran during the wait is reported instead of being
  // taken for success.
  std::expected<void, qel_gfx::Error> mapped = std::unexpected("the map did not complete");
  buffer.map_read([&mapped](std::expected<void, qel_gfx::Error> done) { mapped = done; });
  if (auto waited = device.poll_wait(); !waited)
    return std::unexpected("wait for readback: " + waited.error());
  if (!mapped) return std::unexpected("map readback buffer: " + mapped.error());
  const auto range = buffer.mapped_range();
  if (!range) return std::unexpected("readback range: " + range.error());
  // The rows are copied out before unmap, after which the mapped range must not be read.
  std::vector<std::uint8_t> pixels =
      unpad_rows(*range, padded, row, size.height, blue_first(format));
  buffer.unmap();
  return pixels;
}

}  // namespace qel_render::gpu
