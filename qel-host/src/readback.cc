// A whole texture copied into a mappable buffer and written as PNG files, one per layer.
#include "qel_host/readback.h"

#include <system_error>

#include "qel_formats/png.h"
#include "qel_render/gpu.h"

namespace qel_host::readback {

namespace {

// The PNG writer is handed red-first pixels, so this flag is kept with the read-back to tell
// unpad_rows when red and blue must change places.
bool is_blue_first(qel_gfx::TextureFormat format) {
  return format == qel_gfx::TextureFormat::Bgra8Unorm ||
         format == qel_gfx::TextureFormat::Bgra8UnormSrgb;
}

}  // namespace

// Only records the copy: the buffer has no pixels until the encoder's commands have been
// submitted, which must happen before save. Layers lie one after another, each height times
// bytes_per_row long. The size is widened to 64 bits before the first multiplication, so large
// textures do not overflow it.
Readback Readback::record(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                          const qel_gfx::Texture& texture) {
  const qel_gfx::Extent size = texture.size();
  const std::uint32_t bytes_per_row = qel_render::gpu::padded_row_bytes(size.width);
  qel_gfx::Buffer buffer =
      device.create_buffer({"xr readback", std::uint64_t{size.layers} * size.height * bytes_per_row,
                            qel_gfx::usage::kCopyDst | qel_gfx::usage::kMapRead, false});
  encoder.copy_texture_to_buffer(texture, buffer, 0, bytes_per_row, size.height, size);
  return Readback(std::move(buffer), size.width, size.height, size.layers, bytes_per_row,
                  is_blue_first(texture.format()));
}

std::expected<void, std::string> Readback::save(qel_gfx::Device& device,
                                                std::span<const std::filesystem::path> paths) {
  if (paths.size() != layers_)
    return std::unexpected("the read-back has " + std::to_string(layers_) + " layers but " +
                           std::to_string(paths.size()) + " paths were given");
  // Starts as a failure, so a callback that has not run by the end of poll_wait is reported rather
  // than taken for success.
  std::expected<void, std::string> mapped = std::unexpected("the buffer map did not complete");
  buffer_.map_read([&mapped](std::expected<void, qel_gfx::Error> done) { mapped = done; });
  if (auto waited = device.poll_wait(); !waited) return std::unexpected(waited.error());
  if (!mapped) return std::unexpected(mapped.error());
  const auto range = buffer_.mapped_range();
  if (!range) return std::unexpected(range.error());
  // The same layer stride that record used for the copy; layer 2 starts at twice this offset.
  const std::size_t layer_bytes = std::size_t{height_} * bytes_per_row_;
  for (std::uint32_t layer = 0; layer < layers_; layer++) {
    // Cuts each padded row back to width times four bytes, since the PNG rows must follow one
    // another without gaps.
    const std::vector<std::uint8_t> rgba =
        qel_render::gpu::unpad_rows(range->subspan(layer * layer_bytes, layer_bytes),
                                    bytes_per_row_, width_ * 4, height_, blue_first_);
    const std::filesystem::path& path = paths[layer];
    std::error_code error;
    // A directory that already exists is no error, and a bare file name skips this step and leaves
    // the error clear.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(error.message());
    if (auto written = qel_formats::write_png(path, width_, height_, rgba); !written)
      return written;
  }
  buffer_.unmap();
  return {};
}

}  // namespace qel_host::readback
