#pragma once

// The queues of the decoders: a first-in first-out list over one vector that copies nothing when
// drained.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace qel_media {

// A first-in first-out list over one vector: pushes at the back, bulk pops from the front. The
// consumed front is reclaimed when the back needs room and the front outweighs what is still
// queued, so a queue drained to empty (which starts over at the vector's start) copies nothing.
// The vector only grows (and is then filled once), so room made at the back costs nothing per
// item.
template <class T>
class Fifo {
 public:
  std::size_t size() const { return tail_ - head_; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return items_[head_ + i]; }
  auto begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  auto end() const { return items_.begin() + static_cast<std::ptrdiff_t>(tail_); }

  void push(const T& item) { *grow(1) = item; }
  void append(std::span<const T> items) {
    std::copy(items.begin(), items.end(), grow(items.size()));
  }

  // Adds n items at the back and returns the first of them, for the caller to write in place;
  // until written they hold whatever the storage held.
  T* grow(std::size_t n) {
    if (items_.size() - tail_ < n && head_ >= size()) {
      std::copy(begin(), end(), items_.begin());
      tail_ -= head_;
      head_ = 0;
    }
    if (items_.size() - tail_ < n) items_.resize(std::max(2 * items_.size(), tail_ + n));
    T* const at = items_.data() + tail_;
    tail_ += n;
    return at;
  }
  // Removes min(n, size()) items from the back.
  void shrink(std::size_t n) { tail_ -= std::min(n, size()); }

  void clear() { head_ = tail_ = 0; }

  // Moves min(out.size(), size()) items from the front into out; returns how many.
  std::size_t pop(std::span<T> out) {
    const std::size_t n = std::min(out.size(), size());
    std::copy_n(begin(), n, out.begin());
    drop(n);
    return n;
  }

  // The first min(n, size()) items, in place until the next change.
  std::span<const T> front(std::size_t n) const {
    return std::span<const T>(items_.data() + head_, std::min(n, size()));
  }

  // Removes min(n, size()) items from the front.
  void drop(std::size_t n) {
    head_ += std::min(n, size());
    if (head_ == tail_) clear();
  }

  bool operator==(const Fifo& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  std::vector<T> items_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace qel_media
