// The full-size sprite files' LZSS unpacking, its fast groups away from both ends and every
// reference checked against what is written.
#include <algorithm>
#include <cstring>

#include "qel_core/memory/little_endian.h"
#include "qel_core/runtime/presentation.h"

namespace qel_core::presentation {

namespace {

constexpr std::size_t kGroupItems = 8;
constexpr std::size_t kMinLength = 3;
constexpr std::size_t kMaxLength = 18;
// A group goes on past the declared size once a back-reference crosses it: at most one
// reference's bytes short of the size, then seven more items.
constexpr std::size_t kOvershoot = kMaxLength + (kGroupItems - 1) * kMaxLength;
// The most a group reads after its flag, and writes.
constexpr std::size_t kGroupInput = 2 * kGroupItems;
constexpr std::size_t kGroupOutput = kGroupItems * kMaxLength;
// A reference copied word by word writes up to this many bytes past its end.
constexpr std::size_t kWord = 8;

void copy_word(std::uint8_t* to, const std::uint8_t* from) {
  std::uint64_t word;
  std::memcpy(&word, from, kWord);
  std::memcpy(to, &word, kWord);
}

// A group far from both ends: neither the input nor the declared size can end inside it, so its
// items need no checks but the reference's distance. A reference whose source lies a word or
// more back goes word by word (each word it reads is written already); a nearer one byte by
// byte, repeating what it just wrote.
bool fast_group(unsigned flag, const std::uint8_t*& in, std::uint8_t* base, std::size_t& n) {
  if (flag == 0) {
    copy_word(base + n, in);
    in += kWord;
    n += kWord;
    return true;
  }
  for (std::size_t item = 0; item < kGroupItems; ++item, flag >>= 1) {
    if ((flag & 1) == 0) {
      base[n++] = *in++;
      continue;
    }
    const std::size_t distance = in[0] | (in[1] & 0x0F) << 8;
    const std::size_t length = (in[1] >> 4) + kMinLength;
    in += 2;
    if (distance == 0 || distance > n) return false;
    std::uint8_t* to = base + n;
    const std::uint8_t* from = to - distance;
    if (distance >= kWord) {
      for (std::size_t k = 0; k < length; k += kWord) copy_word(to + k, from + k);
    } else {
      for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
    }
    n += length;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> unpack_lzss(std::span<const std::uint8_t> input,
                                                     std::size_t limit) {
  std::vector<std::uint8_t> out;
  if (!unpack_lzss_into(input, limit, out)) return std::nullopt;
  return out;
}

bool unpack_lzss_into(std::span<const std::uint8_t> input, std::size_t limit,
                      std::vector<std::uint8_t>& out) {
  if (input.size() < 4) return false;
  const std::size_t size = u32_at(input, 0);
  if (size > limit) return false;
  out.resize(size + kOvershoot);
  std::uint8_t* const base = out.data();
  const std::uint8_t* in = input.data() + 4;
  const std::uint8_t* const in_end = input.data() + input.size();
  std::size_t n = 0;
  while (n < size) {
    // Whole groups of literals (a zero flag and eight bytes) while neither end is near.
    const std::size_t groups =
        std::min(static_cast<std::size_t>(in_end - in) / (kWord + 1), (size - n) / kWord);
    for (std::size_t g = 2; g < groups && *in == 0; ++g) {
      copy_word(base + n, in + 1);
      in += kWord + 1;
      n += kWord;
    }
    if (in == in_end) return false;
    const unsigned flag = *in++;
    if (static_cast<std::size_t>(in_end - in) >= kGroupInput && size - n >= kGroupOutput + kWord) {
      if (!fast_group(flag, in, base, n)) return false;
      continue;
    }
    for (std::size_t item = 0; item < kGroupItems; ++item) {
      if (n == size) {
        out.resize(size);
        return true;
      }
      if (in == in_end) return false;
      if ((flag >> item & 1) == 0) {
        base[n++] = *in++;
        continue;
      }
      if (in_end - in < 2) return false;
      const std::size_t lo = in[0];
      const std::size_t hi = in[1];
      in += 2;
      const std::size_t distance = lo | (hi & 0x0F) << 8;
      if (distance == 0 || distance > n) return false;
      const std::size_t length = (hi >> 4) + kMinLength;
      // Byte by byte: a reference longer than its distance repeats what it just wrote.
      const std::uint8_t* from = base + n - distance;
      for (std::size_t k = 0; k < length; ++k) base[n + k] = from[k];
      n += length;
    }
  }
  out.resize(size);
  return true;
}

}  // namespace qel_core::presentation
