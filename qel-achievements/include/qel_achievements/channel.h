#pragma once

// An unbounded first-in first-out channel between two threads. Sending never blocks and fails
// (dropping the message) once the receiver is gone; the receiver sees the channel closed when no
// sender is left and nothing is waiting.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qel_achievements {

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> channel();

namespace channel_detail {

template <class T>
struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> waiting;
  std::size_t senders = 1;
  bool receiving = true;
};

}  // namespace channel_detail

// Copies send into the same queue; the channel closes when the last one goes.
template <class T>
class Sender {
 public:
  Sender(const Sender& other) : queue_(other.queue_) {
    if (queue_) {
      std::lock_guard lock(queue_->mutex);
      ++queue_->senders;
    }
  }
  Sender(Sender&& other) noexcept : queue_(std::move(other.queue_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(queue_, other.queue_);
    return *this;
  }
  ~Sender() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    if (--queue_->senders == 0) queue_->changed.notify_all();
  }

  // False when the receiver is gone; the message is dropped then.
  bool send(T message) const {
    if (!queue_) return false;
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiving) return false;
    queue_->waiting.push_back(std::move(message));
    queue_->changed.notify_one();
    return true;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Sender(std::shared_ptr<channel_detail::Queue<T>> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<channel_detail::Queue<T>> queue_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    Receiver gone(std::move(*this));
    queue_ = std::move(other.queue_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!queue_) return;
    std::deque<T> dropped;
    std::lock_guard lock(queue_->mutex);
    queue_->receiving = false;
    dropped.swap(queue_->waiting);
  }

  // The oldest message, without waiting.
  std::optional<T> try_receive() {
    std::lock_guard lock(queue_->mutex);
    return take();
  }
  // The oldest message, waiting for one; none once the channel is closed and empty.
  std::optional<T> receive() {
    std::unique_lock lock(queue_->mutex);
    queue_->changed.wait(lock, [&] { return !queue_->waiting.empty() || queue_->senders == 0; });
    return take();
  }
  // As receive, waiting at most for the given time.
  std::optional<T> receive_for(std::chrono::milliseconds bound) {
    std::unique_lock lock(queue_->mutex);
    queue_->changed.wait_for(lock, bound,
                             [&] { return !queue_->waiting.empty() || queue_->senders == 0; });
    return take();
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Receiver(std::shared_ptr<channel_detail::Queue<T>> queue) : queue_(std::move(queue)) {}
  // Called with the lock held.
  std::optional<T> take() {
    if (queue_->waiting.empty()) return std::nullopt;
    T message = std::move(queue_->waiting.front());
    queue_->waiting.pop_front();
    return message;
  }
  std::shared_ptr<channel_detail::Queue<T>> queue_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto queue = std::make_shared<channel_detail::Queue<T>>();
  return {Sender<T>(queue), Receiver<T>(queue)};
}

}  // namespace qel_achievements
