#pragma once

// Copies a whole texture into a mappable buffer and writes it as PNG files, one per layer (the
// headset's picture captures). A read-back lives from `record` to `save`.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "qel_gfx/gfx.h"

namespace qel_host::readback {

class Readback {
 public:
  // Records the copy of mip level 0 of every layer into a new buffer, rows padded to 256 bytes.
  static Readback record(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                         const qel_gfx::Texture& texture);
  // After the copy was submitted: waits, maps, and writes layer i to paths[i] as 8-bit RGBA.
  // The first failing layer ends the save; files written before it stay.
  std::expected<void, std::string> save(qel_gfx::Device& device,
                                        std::span<const std::filesystem::path> paths);

  std::uint32_t bytes_per_row() const { return bytes_per_row_; }
  std::uint32_t layers() const { return layers_; }

 private:
  Readback(qel_gfx::Buffer buffer, std::uint32_t width, std::uint32_t height, std::uint32_t layers,
           std::uint32_t bytes_per_row, bool blue_first)
      : buffer_(std::move(buffer)),
        width_(width),
        height_(height),
        layers_(layers),
        bytes_per_row_(bytes_per_row),
        blue_first_(blue_first) {}

  qel_gfx::Buffer buffer_;
  std::uint32_t width_, height_, layers_, bytes_per_row_;
  bool blue_first_;
};

}  // namespace qel_host::readback
