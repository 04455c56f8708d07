/*
 * Compresses bytes into an LZSS stream: a little-endian 32-bit size, then groups of one flag byte
 * and up to eight items, each a literal byte or a two-byte back-reference. match() walks the input
 * greedily, asking Chains for the longest earlier run, and write() serialises the items it
 * returns. pack() works between the two, splitting references or appending zero bytes until the
 * item count is a multiple of eight, while pack_exact() may leave the last group short. Items hold
 * positions rather than data, so write() needs the same bytes that were matched.
 */
#include "qel_testkit/lzss.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace qel_testkit::lzss {

namespace {

constexpr std::size_t kGroup = 8;
constexpr std::size_t kMinLength = 3;
// A reference stores its length minus 3 in four bits, so the longest is 3 + 15 = 18; its distance
// gets twelve bits, hence 4095.
constexpr std::size_t kMaxLength = 18;
constexpr std::size_t kMaxDistance = 4095;
constexpr std::size_t kChainDepth = 64;
constexpr std::size_t kHashSize = 1 << 14;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Item {
  std::size_t position = 0;  // of its first output byte
  std::size_t distance = 0;  // 0 for a literal
  std::size_t length = 1;
};

// Earlier positions with the same three leading bytes, newest first.
class Chains {
 public:
  explicit Chains(std::span<const std::uint8_t> data) : data_(data), previous_(data.size(), kNone) {
    heads_.fill(kNone);
  }
  void insert(std::size_t position) {
    // The last two positions have no three bytes to hash, so they never enter a chain.
    if (position + kMinLength > data_.size()) return;
    const std::size_t h = hash(position);
    previous_[position] = heads_[h];
    heads_[h] = position;
  }
  // The longest match for `position` within reach; length 0 when none.
  Item longest(std::size_t position) const {
    Item best{position, 0, 0};
    if (position + kMinLength > data_.size()) return best;
    const std::size_t limit = std::min(kMaxLength, data_.size() - position);
    std::size_t candidate = heads_[hash(position)];
    for (std::size_t depth = 0; candidate != kNone && depth < kChainDepth; depth++) {
      // A chain runs from newest to oldest, so distances only grow and the first one out of reach
      // ends the search.
      if (position - candidate > kMaxDistance) break;
      std::size_t n = 0;
      // Reading past `position` is what the unpacker does: it copies from its own output.
      while (n < limit && data_[candidate + n] == data_[position + n]) n++;
      // The strict comparison keeps the nearest of equally long matches.
      if (n > best.length) best = {position, position - candidate, n};
      if (n == limit) break;
      candidate = previous_[candidate];
    }
    // Different triples can share a hash, so a candidate may agree on fewer than three bytes; such
    // a match cannot be encoded.
    if (best.length < kMinLength) best.length = 0;
    return best;
  }

 private:
  std::size_t hash(std::size_t p) const {
    const std::uint32_t v = data_[p] | data_[p + 1] << 8 | data_[p + 2] << 16;
    // Shifting the 32-bit product right by 18 leaves 14 bits, the width of the kHashSize index.
    return (v * 2654435761u) >> 18 & (kHashSize - 1);
  }
  std::span<const std::uint8_t> data_;
  std::vector<std::size_t> previous_;
  std::array<std::size_t, kHashSize> heads_{};
};

std::vector<Item> match(std::span<const std::uint8_t> data) {
  Chains chains(data);
  std::vector<Item> items;
  for (std::size_t p = 0; p < data.size();) {
    Item item = chains.longest(p);
    if (item.length == 0) item = {p, 0, 1};
    // Positions inside a match are inserted too, so later matches can start there. Insertion must
    // follow the lookup, or a position would find itself at distance 0.
    for (std::size_t k = 0; k < item.length; k++) chains.insert(p + k);
    items.push_back(item);
    p += item.length;
  }
  return items;
}

// Adds one item (a literal split off a back-reference's front) or, from a shortest reference,
// two; false when only literals are left.
bool split_one(std::vector<Item>& items) {
  for (std::size_t i = items.size(); i-- > 0;) {
    Item& ref = items[i];
    if (ref.distance == 0 || ref.length <= kMinLength) continue;
    const Item literal{ref.position, 0, 1};
    // Source and target both move on by one byte, so the distance stays valid.
    ref.position += 1;
    ref.length -= 1;
    // The insertion may reallocate the vector, so `ref` must not be used after it.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), literal);
    return true;
  }
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].distance == 0) continue;
    const std::size_t start = items[i].position;
    items[i] = {start, 0, 1};
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                 {{start + 1, 0, 1}, {start + 2, 0, 1}});
    return true;
  }
  return false;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> write(const std::vector<std::uint8_t>& bytes,
                                const std::vector<Item>& items) {
  std::vector<std::uint8_t> out;
  put_u32(out, static_cast<std::uint32_t>(bytes.size()));
  for (std::size_t g = 0; g < items.size(); g += kGroup) {
    const std::size_t flag_at = out.size();
    out.push_back(0);
    for (std::size_t k = 0; k < kGroup && g + k < items.size(); k++) {
      const Item& item = items[g + k];
      if (item.distance == 0) {
        out.push_back(bytes[item.position]);
        continue;
      }
      out[flag_at] |= static_cast<std::uint8_t>(1 << k);
      out.push_back(static_cast<std::uint8_t>(item.distance));
      // Distance 300 (0x12C) with length 5 gives the bytes 0x2C and 2 << 4 | 1 = 0x21.
      out.push_back(
          static_cast<std::uint8_t>((item.length - kMinLength) << 4 | item.distance >> 8));
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> pack(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  std::vector<Item> items = match(bytes);
  // Six items with one reference of length 5 become seven (literal, length 4), then eight
  // (literal, length 3). Empty input has zero items and skips the loop.
  while (items.size() % kGroup != 0) {
    if (split_one(items)) continue;
    // The padding byte joins `bytes` as well, so the size in the header counts it.
    items.push_back({bytes.size(), 0, 1});
    bytes.push_back(0);
  }
  return write(bytes, items);
}

std::vector<std::uint8_t> pack_exact(std::span<const std::uint8_t> data) {
  const std::vector<std::uint8_t> bytes(data.begin(), data.end());
  return write(bytes, match(bytes));
}

}  // namespace qel_testkit::lzss
