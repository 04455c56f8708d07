#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace qel_media {

// A first-in first-out list over one vector: pushes at the back, bulk pops from the front, and
// the consumed front is reclaimed once it outweighs what is still queued.
template <class T>
class Fifo {
 public:
  std::size_t size() const { return items_.size() - head_; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return items_[head_ + i]; }
  auto begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  auto end() const { return items_.end(); }

  void push(const T& item) { items_.push_back(item); }
  void append(std::span<const T> items) { items_.insert(items_.end(), items.begin(), items.end()); }
  void clear() {
    items_.clear();
    head_ = 0;
  }

  // Moves min(out.size(), size()) items from the front into out; returns how many.
  std::size_t pop(std::span<T> out) {
    const std::size_t n = std::min(out.size(), size());
    std::copy_n(begin(), n, out.begin());
    drop(n);
    return n;
  }

  // Removes min(n, size()) items from the front.
  void drop(std::size_t n) {
    head_ += std::min(n, size());
    if (head_ == items_.size()) {
      clear();
    } else if (head_ >= 4096 && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

  bool operator==(const Fifo& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  std::vector<T> items_;
  std::size_t head_ = 0;
};

}  // namespace qel_media
