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
  while (!slots_.empty() && slots_.front()->stored.hunk < hunk) drop_front();
  if (slots_.empty() || slots_.front()->stored.hunk != hunk) return std::nullopt;
  const std::shared_ptr<Slot> slot = slots_.front();
  if (slot->state == Slot::State::kDone || slot->state == Slot::State::kFailed) {
    slots_.pop_front();
    if (slot->state == Slot::State::kFailed) return std::nullopt;
    return std::move(slot->out);
  }
  // Not done yet: the reader decompresses it itself rather than wait for a worker, which on a
  // busy machine may not run again soon. A worker's result for it is dropped.
  drop_front();
  lock.unlock();
  std::vector<std::uint8_t> out;
  if (!decode(slot->stored, out)) return std::nullopt;
  return out;
}

void HunkReadAhead::drop_front() {
  if (slots_.front()->state == Slot::State::kWorking) {
    slots_.front()->dropped = true;
    ++dropped_working_;
  }
  slots_.pop_front();
}

bool HunkReadAhead::decode(const StoredHunk& stored, std::vector<std::uint8_t>& out) const {
  out.resize(hunk_bytes_);
  return decompress_cd_hunk(stored.codec, stored.bytes, out).has_value() &&
         (!stored.crc_checked || ecc::crc16(out) == stored.crc);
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
    const bool good = decode(slot->stored, slot->out);
    lock.lock();
    if (slot->dropped) {
      --dropped_working_;
    } else {
      slot->state = good ? Slot::State::kDone : Slot::State::kFailed;
    }
  }
}

}  // namespace qel_disc::chd
