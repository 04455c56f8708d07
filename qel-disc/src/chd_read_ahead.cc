#include "chd_read_ahead.h"

#include <system_error>

#include "chd_codec.h"
#include "ecc.h"

namespace qel_disc::chd {

HunkReadAhead::HunkReadAhead(std::uint32_t hunk_bytes, unsigned workers, std::size_t window)
    : window_(window), queue_(std::make_shared<Queue>()) {
  queue_->hunk_bytes = hunk_bytes;
  try {
    for (; workers_ < workers; ++workers_) {
      std::thread([queue = queue_] { work(queue); }).detach();
    }
  } catch (const std::system_error&) {
    // Fewer workers, or none: the source decodes what no worker takes.
  }
}

HunkReadAhead::~HunkReadAhead() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    queue_->slots.clear();
  }
  queue_->queued.notify_all();
}

bool HunkReadAhead::has_room() const {
  std::lock_guard lock(queue_->mutex);
  return workers_ != 0 && queue_->slots.size() + queue_->dropped_working < window_;
}

void HunkReadAhead::offer(StoredHunk stored) {
  auto slot = std::make_shared<Slot>();
  slot->stored = std::move(stored);
  {
    std::lock_guard lock(queue_->mutex);
    queue_->slots.push_back(std::move(slot));
  }
  queue_->queued.notify_one();
}

std::optional<std::vector<std::uint8_t>> HunkReadAhead::take(std::uint32_t hunk) {
  std::unique_lock lock(queue_->mutex);
  auto& slots = queue_->slots;
  while (!slots.empty() && slots.front()->stored.hunk < hunk) drop_front();
  if (slots.empty() || slots.front()->stored.hunk != hunk) return std::nullopt;
  const std::shared_ptr<Slot> slot = slots.front();
  if (slot->state == Slot::State::kDone || slot->state == Slot::State::kFailed) {
    slots.pop_front();
    if (slot->state == Slot::State::kFailed) return std::nullopt;
    return std::move(slot->out);
  }
  // Not done yet: the reader decompresses it itself rather than wait for a worker, which on a
  // busy machine may not run again soon. A worker's result for it is dropped.
  drop_front();
  lock.unlock();
  std::vector<std::uint8_t> out;
  if (!decode(queue_->hunk_bytes, slot->stored, out)) return std::nullopt;
  return out;
}

void HunkReadAhead::drop_front() {
  const std::shared_ptr<Slot>& front = queue_->slots.front();
  if (front->state == Slot::State::kWorking) {
    front->dropped = true;
    ++queue_->dropped_working;
  }
  queue_->slots.pop_front();
}

bool HunkReadAhead::decode(std::uint32_t hunk_bytes, const StoredHunk& stored,
                           std::vector<std::uint8_t>& out) {
  out.resize(hunk_bytes);
  return decompress_cd_hunk(stored.codec, stored.bytes, out).has_value() &&
         (!stored.crc_checked || ecc::crc16(out) == stored.crc);
}

void HunkReadAhead::work(const std::shared_ptr<Queue>& queue) {
  std::unique_lock lock(queue->mutex);
  while (true) {
    std::shared_ptr<Slot> slot;
    queue->queued.wait(lock, [&] {
      if (queue->stopping) return true;
      for (const auto& s : queue->slots) {
        if (s->state == Slot::State::kQueued) {
          slot = s;
          return true;
        }
      }
      return false;
    });
    if (queue->stopping) return;
    slot->state = Slot::State::kWorking;
    lock.unlock();
    const bool good = decode(queue->hunk_bytes, slot->stored, slot->out);
    lock.lock();
    if (slot->dropped) {
      --queue->dropped_working;
    } else {
      slot->state = good ? Slot::State::kDone : Slot::State::kFailed;
    }
  }
}

}  // namespace qel_disc::chd
