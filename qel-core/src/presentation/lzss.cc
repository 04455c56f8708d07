#include "little_endian.h"
#include "qel_core/presentation.h"

namespace qel_core::presentation {

namespace {

constexpr std::size_t kGroupItems = 8;
constexpr std::size_t kMinLength = 3;
constexpr std::size_t kMaxLength = 18;
// A group goes on past the declared size once a back-reference crosses it: at most one
// reference's bytes short of the size, then seven more items.
constexpr std::size_t kOvershoot = kMaxLength + (kGroupItems - 1) * kMaxLength;

}  // namespace

std::optional<std::vector<std::uint8_t>> unpack_lzss(std::span<const std::uint8_t> input,
                                                     std::size_t limit) {
  if (input.size() < 4) return std::nullopt;
  const std::size_t size = u32_at(input, 0);
  if (size > limit) return std::nullopt;
  std::vector<std::uint8_t> out(size + kOvershoot);
  std::uint8_t* const base = out.data();
  const std::uint8_t* in = input.data() + 4;
  const std::uint8_t* const in_end = input.data() + input.size();
  std::size_t n = 0;
  while (n < size) {
    if (in == in_end) return std::nullopt;
    const unsigned flag = *in++;
    for (std::size_t item = 0; item < kGroupItems; ++item) {
      if (n == size) {
        out.resize(size);
        return out;
      }
      if (in == in_end) return std::nullopt;
      if ((flag >> item & 1) == 0) {
        base[n++] = *in++;
        continue;
      }
      if (in_end - in < 2) return std::nullopt;
      const std::size_t lo = in[0];
      const std::size_t hi = in[1];
      in += 2;
      const std::size_t distance = lo | (hi & 0x0F) << 8;
      if (distance == 0 || distance > n) return std::nullopt;
      const std::size_t length = (hi >> 4) + kMinLength;
      // Byte by byte: a reference longer than its distance repeats what it just wrote.
      const std::uint8_t* from = base + n - distance;
      for (std::size_t k = 0; k < length; ++k) base[n + k] = from[k];
      n += length;
    }
  }
  out.resize(size);
  return out;
}

}  // namespace qel_core::presentation
