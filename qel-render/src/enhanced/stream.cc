// A GPU buffer that grows to fit a pass's vertices or upload words.
#include "qel_render/enhanced/stream.h"

#include <algorithm>
#include <bit>

namespace qel_render::enhanced {

namespace {

qel_gfx::Buffer make(qel_gfx::Device& device, const std::string& label, std::uint64_t size,
                     std::uint32_t usage) {
  // Writing through the queue needs the copy destination usage, so it is added to whatever the
  // caller asked for.
  return device.create_buffer({label, size, usage | qel_gfx::usage::kCopyDst});
}

}  // namespace

Stream::Stream(qel_gfx::Device& device, std::string label, std::uint32_t usage)
    : label_(std::move(label)),
      usage_(usage),
      buffer_(make(device, label_, kInitialBytes, usage)) {}

// Replaces the contents from the start of the buffer. Growing makes a new buffer, so bind it only
// after the write.
void Stream::write(qel_gfx::Device& device, qel_gfx::Queue& queue,
                   std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // Queue writes must be a multiple of four bytes long: 10 bytes become 12, with zeros at the end.
  const std::uint64_t length = (bytes.size() + 3) / 4 * 4;
  // Rounding up to a power of two keeps slowly growing passes from recreating the buffer each
  // time.
  if (buffer_.size() < length) buffer_ = make(device, label_, std::bit_ceil(length), usage_);
  if (length == bytes.size()) return queue.write_buffer(buffer_, 0, bytes);
  padded_.assign(bytes.begin(), bytes.end());
  padded_.resize(length, 0);
  queue.write_buffer(buffer_, 0, padded_);
}

}  // namespace qel_render::enhanced
