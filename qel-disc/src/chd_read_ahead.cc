#include "chd_read_ahead.h"

#include <system_error>

#include "chd_codec.h"
#include "ecc.h"

namespace qel_disc::chd {

HunkReadAhead::HunkReadAhead(std::uint32_t hunk_bytes, unsigned workers, std::size_t window)
    : hunk_bytes_(hunk_bytes), window_(window) {
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer workers, or none: the source decodes what no worker takes.
  }
}

HunkReadAhead::~HunkReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool HunkReadAhead::has_room() const {
  std::lock_guard lock(mutex_);
  return !workers_.empty() && slots_.size() + dropped_working_ < window_;
}

void HunkReadAhead::offer(StoredHunk stored) {
  auto slot = std::make_shared<Slot>();
  slot->stored = std::move(stored);
  {
    std::lock_guard lock(mutex_);
    slots_.push_back(std::move(slot));
  }
  queued_.notify_one();
}

std::optional<std::vector<std::uint8_t>> HunkReadAhead::take(std::uint32_t hunk) {
  std::unique_lock lock(mutex_);
  while (!slots_.empty() && slots_.front()->stored.hunk < hunk) {
    if (slots_.front()->state == Slot::State::kWorking) {
      slots_.front()->dropped = true;
      ++dropped_working_;
    }
    slots_.pop_front();
  }
  if (slots_.empty() || slots_.front()->stored.hunk != hunk) return std::nullopt;
  const std::shared_ptr<Slot> slot = slots_.front();
  // Left in place while queued: it is the earliest, the next a worker starts.
  finished_.wait(lock, [&] {
    return slot->state == Slot::State::kDone || slot->state == Slot::State::kFailed;
  });
  slots_.pop_front();
  if (slot->state == Slot::State::kFailed) return std::nullopt;
  return std::move(slot->out);
}

void HunkReadAhead::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    std::shared_ptr<Slot> slot;
    queued_.wait(lock, [&] {
      if (stopping_) return true;
      for (const auto& s : slots_) {
        if (s->state == Slot::State::kQueued) {
          slot = s;
          return true;
        }
      }
      return false;
    });
    if (stopping_) return;
    slot->state = Slot::State::kWorking;
    lock.unlock();
    slot->out.resize(hunk_bytes_);
    const StoredHunk& stored = slot->stored;
    const bool good = decompress_cd_hunk(stored.codec, stored.bytes, slot->out).has_value() &&
                      (!stored.crc_checked || ecc::crc16(slot->out) == stored.crc);
    lock.lock();
    if (slot->dropped) {
      --dropped_working_;
    } else {
      slot->state = good ? Slot::State::kDone : Slot::State::kFailed;
      finished_.notify_all();
    }
  }
}

}  // namespace qel_disc::chd
