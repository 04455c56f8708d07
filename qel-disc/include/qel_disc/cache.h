#pragma once

// A least-recently-used cache of byte vectors bounded by their total size: the CHD reader's hunks.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qel_disc::cache {

// A least-recently-used cache of byte vectors limited by their total size.
class ByteLru {
 public:
  explicit ByteLru(std::uint64_t budget) : budget_(budget) {}

  // The cached bytes (marked most recently used), or none.
  std::optional<std::span<const std::uint8_t>> get(std::uint32_t key);
  // Whether the cache kept the bytes.
  bool insert(std::uint32_t key, std::vector<std::uint8_t> bytes);

  std::uint64_t used() const { return used_; }
  std::size_t size() const { return entries_.size(); }
  bool contains(std::uint32_t key) const { return entries_.contains(key); }

 private:
  struct Entry {
    std::vector<std::uint8_t> bytes;
    std::uint64_t stamp;
  };
  void remove(std::unordered_map<std::uint32_t, Entry>::iterator it);

  std::unordered_map<std::uint32_t, Entry> entries_;
  std::map<std::uint64_t, std::uint32_t> order_;
  std::uint64_t budget_;
  std::uint64_t used_ = 0;
  std::uint64_t clock_ = 0;
};

}  // namespace qel_disc::cache
