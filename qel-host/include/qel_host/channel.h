#pragma once

// An unbounded channel from any thread to the main thread: sending never blocks, and the main
// thread takes what arrived without waiting, once per turn of its loop.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qel_host {

template <class T>
class Channel {
  struct Queue {
    std::mutex mutex;
    std::deque<T> waiting;
  };

 public:
  // Copies are clones that send into the same queue.
  class Sender {
   public:
    void send(T message) const {
      std::lock_guard lock(queue_->mutex);
      queue_->waiting.push_back(std::move(message));
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
  };

  class Receiver {
   public:
    // The oldest message waiting, or none.
    std::optional<T> try_receive() {
      std::lock_guard lock(queue_->mutex);
      if (queue_->waiting.empty()) return std::nullopt;
      T message = std::move(queue_->waiting.front());
      queue_->waiting.pop_front();
      return message;
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
  };

  static std::pair<Sender, Receiver> make() {
    auto queue = std::make_shared<Queue>();
    return {Sender(queue), Receiver(queue)};
  }
};

}  // namespace qel_host
