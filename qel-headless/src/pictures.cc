// The displayed picture written as PNG, and whole files of bytes.
#include "pictures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qel_formats/png.h"

namespace qel_headless {

std::expected<qel_core::devices::gpu::Gpu*, std::string> gpu_device(
    qel_game::boot::GameRuntime& runtime) {
  auto* gpu = dynamic_cast<qel_core::devices::gpu::Gpu*>(runtime.services().devices.gpu.get());
  if (gpu == nullptr) return std::unexpected(std::string("no GPU device to take a picture of"));
  return gpu;
}

std::expected<qel_gpu::Rgba8Picture, std::string> write_displayed(
    qel_game::boot::GameRuntime& runtime, const std::filesystem::path& path) {
  const auto gpu = gpu_device(runtime);
  if (!gpu) return std::unexpected(gpu.error());
  qel_gpu::Rgba8Picture picture = (*gpu)->display_rgba8();
  if (auto written = qel_formats::write_png(path, picture.width, picture.height, picture.pixels);
      !written) {
    return std::unexpected(written.error());
  }
  return picture;
}

// No sync to the disk: a capture, a checkpoint or a dump is read back by tools, not kept
// through a power cut.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::unexpected(path.string() + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    return std::unexpected(path.string() + ": " + std::strerror(written ? errno : error));
  }
  return {};
}

}  // namespace qel_headless
