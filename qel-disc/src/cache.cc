// The hunk cache: least recently used first out once the total size is reached.
#include "qel_disc/cache.h"

namespace qel_disc::cache {

// A hit gets a fresh stamp, which makes it the last to be evicted. The span points into the entry,
// so it holds until that entry is removed, which a later insert may do.
std::optional<std::span<const std::uint8_t>> ByteLru::get(std::uint32_t key) {
  ++clock_;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    return std::nullopt;
  }
  order_.erase(it->second.stamp);
  it->second.stamp = clock_;
  order_.emplace(clock_, key);
  return std::span<const std::uint8_t>(it->second.bytes);
}

void ByteLru::remove(std::unordered_map<std::uint32_t, Entry>::iterator it) {
  order_.erase(it->second.stamp);
  used_ -= it->second.bytes.size();
  entries_.erase(it);
}

bool ByteLru::insert(std::uint32_t key, std::vector<std::uint8_t> bytes) {
  if (auto it = entries_.find(key); it != entries_.end()) {
    remove(it);
  }
  if (bytes.size() > budget_) {
    return false;
  }
  // With a budget of 100, 80 used and 30 arriving, the oldest entries go until at most 70 are
  // used. The loop ends because the check above ensures the bytes fit an empty cache.
  while (used_ + bytes.size() > budget_) {
    remove(entries_.find(order_.begin()->second));
  }
  ++clock_;
  used_ += bytes.size();
  order_.emplace(clock_, key);
  entries_.emplace(key, Entry{std::move(bytes), clock_});
  return true;
}

}  // namespace qel_disc::cache
