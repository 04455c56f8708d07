// A sprite alternative read and checked from game memory: its parts, corners and uploads.
#include <array>
#include <bit>
#include <memory>
#include <vector>

#include "qel_core/memory/little_endian.h"
#include "qel_core/runtime/presentation.h"

namespace qel_core::presentation {

namespace {

using qel_gpu::trace::SpriteFacingCorner;
using qel_gpu::trace::SpriteFacingPart;
using qel_gpu::trace::VramRect;

// Pixels are read straight into their shared array as the little-endian words they are.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint32_t kHeaderSize = 28;
// Nine packet words take 36 bytes, and the remaining 160 hold four projection records of 40 bytes.
constexpr std::uint32_t kPartSize = 196;
constexpr std::uint32_t kPacketWords = 9;
constexpr std::uint32_t kProjectionSize = 40;
constexpr std::uint32_t kUploadSize = 12;
constexpr std::uint32_t kPartLimit = 64;  // counts must stay below these
constexpr std::uint32_t kUploadLimit = 66;
constexpr std::uint32_t kVramWidth = 1'024;
constexpr std::uint32_t kVramHeight = 512;

// The same 32 bits taken as signed: FF FF FF FF reads as -1.
std::int32_t i32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(b, at));
}

// A corner from its vertex's projection record, as the ring holds it.
SpriteFacingCorner corner(std::span<const std::uint8_t> record) {
  SpriteFacingCorner c;
  c.xy = i32_at(record, 0);
  c.sz = u16_at(record, 4);
  c.kind = u16_at(record, 6);
  c.screen_x = i32_at(record, 8);
  c.screen_y = i32_at(record, 12);
  c.offset = u32_at(record, 16);
  // The halfword goes through a signed 16-bit type so that its sign is kept: 0xFFFF becomes -1,
  // not 65535.
  c.h = static_cast<std::int16_t>(u16_at(record, 20));
  c.owner = u32_at(record, 24);
  c.view = {i32_at(record, 28), i32_at(record, 32), i32_at(record, 36)};
  return c;
}

// Reads from the start of `bytes` and ignores what follows the part, so the caller may pass a span
// that runs on into later parts.
SpriteFacingPart part(std::span<const std::uint8_t> bytes) {
  SpriteFacingPart p;
  for (std::uint32_t i = 0; i < kPacketWords; ++i) p.packet[i] = u32_at(bytes, 4 * i);
  for (std::size_t k = 0; k < p.corners.size(); ++k) {
    // Corner k starts after the packet: corner 0 at byte 36, corner 1 at 76, corner 3 at 156,
    // ending at 196.
    p.corners[k] = corner(bytes.subspan(4 * kPacketWords + k * kProjectionSize, kProjectionSize));
  }
  return p;
}

// `count` must already be below `kPartLimit`, as `sprite_facing` checks; a larger one would make
// `all` run past the fixed buffer. The whole table is read in one go and then split.
std::expected<std::vector<SpriteFacingPart>, std::string> parts(memory::GameMemory& memory,
                                                                std::uint32_t address,
                                                                std::uint32_t count) {
  // Room for the largest accepted count, 63 parts of 196 bytes or 12,348 bytes, kept on the stack.
  std::array<std::uint8_t, (kPartLimit - 1) * kPartSize> bytes;
  const std::span<std::uint8_t> all(bytes.data(), std::size_t{count} * kPartSize);
  if (auto read = memory.read(address, all); !read) return std::unexpected(read.error().message());
  std::vector<SpriteFacingPart> out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(part(all.subspan(i * kPartSize)));
  return out;
}

// One upload's rectangle and pixels: zeros without a source.
std::expected<std::pair<VramRect, qel_gpu::trace::SharedPixels>, std::string> texture(
    memory::GameMemory& memory, std::span<const std::uint8_t> upload) {
  // A 12-byte upload: the source address, then x, y, width and height as halfwords.
  const std::uint32_t source = u32_at(upload, 0);
  const VramRect rect{u16_at(upload, 4), u16_at(upload, 6), u16_at(upload, 8), u16_at(upload, 10)};
  // The right and bottom edges may touch the limits but not pass them: x 960 with width 64 gives
  // 1,024 and is accepted, width 65 is refused. A rectangle does not wrap round to the other side.
  if (std::uint32_t{rect.x} + rect.w > kVramWidth || std::uint32_t{rect.y} + rect.h > kVramHeight) {
    return std::unexpected("sprite facing texture outside VRAM");
  }
  // The vector starts zeroed, which is what an upload with source 0 keeps.
  auto pixels = std::make_shared<std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h);
  if (source != 0) {
    // Read in place, two bytes to a pixel, with no conversion after. This is why the byte order is
    // asserted above.
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(pixels->data()),
                                        pixels->size() * 2);
    if (auto read = memory.read(source, bytes); !read) {
      return std::unexpected(read.error().message());
    }
  }
  return std::pair{rect, qel_gpu::trace::SharedPixels(std::move(pixels))};
}

}  // namespace

// Works in three reads: the header, the part table it points to, then the upload table with each
// upload's pixels. The first failure ends it with a message, and nothing half-built is returned.
std::expected<SpriteAlternative, std::string> sprite_facing(memory::GameMemory& memory,
                                                            std::uint32_t address) {
  std::array<std::uint8_t, kHeaderSize> header;
  if (auto read = memory.read(address, header); !read) {
    return std::unexpected(read.error().message());
  }
  const std::uint32_t part_count = u32_at(header, 12);
  const std::uint32_t upload_count = u32_at(header, 20);
  // Both counts come from game memory and size the spans over fixed buffers, so they are checked
  // before either table is touched. 63 parts and 65 uploads are the most accepted.
  if (part_count >= kPartLimit || upload_count >= kUploadLimit) {
    return std::unexpected("invalid sprite facing record");
  }
  SpriteAlternative out{u32_at(header, 4), u32_at(header, 8), {}};
  auto read_parts = parts(memory, u32_at(header, 16), part_count);
  if (!read_parts) return std::unexpected(std::move(read_parts.error()));
  out.facing.parts = std::move(*read_parts);

  // Room for 65 uploads of 12 bytes, 780 in all; `all` covers only those the header counts.
  std::array<std::uint8_t, (kUploadLimit - 1) * kUploadSize> uploads;
  const std::span<std::uint8_t> all(uploads.data(), std::size_t{upload_count} * kUploadSize);
  if (auto read = memory.read(u32_at(header, 24), all); !read) {
    return std::unexpected(read.error().message());
  }
  out.facing.textures.reserve(upload_count);
  // The re-drawn frame asked for them in order; the trace keeps them newest first.
  for (std::uint32_t i = upload_count; i-- > 0;) {
    // Counting down puts the last upload first: with three uploads the list holds 2, 1, 0.
    auto one = texture(memory, all.subspan(i * kUploadSize, kUploadSize));
    if (!one) return std::unexpected(std::move(one.error()));
    out.facing.textures.push_back(std::move(*one));
  }
  return out;
}

}  // namespace qel_core::presentation
