#pragma once

// A GPU buffer that grows to fit what is written into it, for the vertices and upload words
// of one pass.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_render::enhanced {

// The bytes of a vector's values, as a stream writes them.
template <class T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

class Stream {
 public:
  static constexpr std::uint64_t kInitialBytes = 65'536;

  // A buffer of kInitialBytes with the usage plus copy destination.
  Stream(qel_gfx::Device& device, std::string label, std::uint32_t usage);

  // Writes the bytes at offset 0, padded with zeros to a multiple of 4. A buffer too small is
  // first replaced by one of the smallest power of two that holds them. Nothing for no bytes.
  void write(qel_gfx::Device& device, qel_gfx::Queue& queue, std::span<const std::uint8_t> bytes);

  const qel_gfx::Buffer& buffer() const { return buffer_; }
  const std::string& label() const { return label_; }
  std::uint32_t usage() const { return usage_; }

 private:
  std::string label_;
  std::uint32_t usage_;
  qel_gfx::Buffer buffer_;
  std::vector<std::uint8_t> padded_;
};

}  // namespace qel_render::enhanced
