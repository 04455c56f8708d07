// The CHD read-ahead's workers: stored hunks decompressed and checked on their own threads,
// taken by the reader or dropped.
#include "chd_read_ahead.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "chd_codec.h"
#include "ecc.h"

namespace qel_disc::chd {
namespace {

// The queue's lock is held for a few instructions at a time; a thread that sleeps on it waits
// for the scheduler to run it again, which on a busy machine takes long: spin a little first.
std::unique_lock<std::mutex> lock_soon(std::mutex& mutex) {
  std::unique_lock lock(mutex, std::defer_lock);
  for (int tries = 0; tries < 200; ++tries) {
    if (lock.try_lock()) return lock;
  }
  lock.lock();
  return lock;
}

}  // namespace

HunkReadAhead::HunkReadAhead(std::uint32_t hunk_bytes, unsigned workers, std::size_t window,
                             Decode decode)
    : window_(window) {
  queue_.hunk_bytes = hunk_bytes;
  queue_.decode = std::move(decode);
  try {
    while (workers_.size() < workers) workers_.emplace_back([this] { work(queue_); });
  } catch (const std::system_error&) {
    // Fewer workers, or none: the source decodes what no worker takes.
  }
}

HunkReadAhead::~HunkReadAhead() {
  stop();
  for (std::thread& worker : workers_) worker.join();
}

void HunkReadAhead::stop() {
  {
    std::lock_guard lock(queue_.mutex);
    queue_.stopping = true;
    queue_.slots.clear();
    ++queue_.changes;
  }
  queue_.changes.notify_all();
}

bool HunkReadAhead::has_room() const {
  const auto lock = lock_soon(queue_.mutex);
  return !workers_.empty() && !queue_.stopping &&
         queue_.slots.size() + queue_.dropped_working < window_;
}

void HunkReadAhead::offer(StoredHunk stored) {
  auto slot = std::make_shared<Slot>();
  slot->stored = std::move(stored);
  // Allocated by the reader, which frees it: a block of a worker's own heap would be freed
  // under that heap's lock, which the worker may hold.
  slot->out.reserve(queue_.hunk_bytes);
  {
    const auto lock = lock_soon(queue_.mutex);
    queue_.slots.push_back(std::move(slot));
    ++queue_.changes;
  }
  queue_.changes.notify_one();
}

std::optional<std::vector<std::uint8_t>> HunkReadAhead::take(std::uint32_t hunk) {
  auto lock = lock_soon(queue_.mutex);
  auto& slots = queue_.slots;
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
  if (!queue_.decode(queue_.hunk_bytes, slot->stored, out)) return std::nullopt;
  return out;
}

void HunkReadAhead::drop_front() {
  const std::shared_ptr<Slot>& front = queue_.slots.front();
  if (front->state == Slot::State::kWorking) {
    front->dropped = true;
    ++queue_.dropped_working;
  }
  queue_.slots.pop_front();
}

bool HunkReadAhead::decode_hunk(std::uint32_t hunk_bytes, const StoredHunk& stored,
                                std::vector<std::uint8_t>& out) {
  out.resize(hunk_bytes);
  return decompress_cd_hunk(stored.codec, stored.bytes, out).has_value() &&
         (!stored.crc_checked || ecc::crc16(out) == stored.crc);
}

void HunkReadAhead::work(Queue& queue) {
  // A helper in the background: waking it never takes the processor from the reader that woke
  // it, which would then wait its turn behind everything else on a busy machine.
  const sched_param batch{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
  auto lock = lock_soon(queue.mutex);
  while (!queue.stopping) {
    const auto queued = std::find_if(queue.slots.begin(), queue.slots.end(), [](const auto& s) {
      return s->state == Slot::State::kQueued;
    });
    if (queued == queue.slots.end()) {
      // Read with the lock held: any offer after it is released changes the count.
      const std::uint32_t seen = queue.changes.load();
      lock.unlock();
      queue.changes.wait(seen);
      lock = lock_soon(queue.mutex);
      continue;
    }
    const std::shared_ptr<Slot> slot = *queued;
    slot->state = Slot::State::kWorking;
    lock.unlock();
    const bool good = queue.decode(queue.hunk_bytes, slot->stored, slot->out);
    lock = lock_soon(queue.mutex);
    if (slot->dropped) {
      --queue.dropped_working;
    } else {
      slot->state = good ? Slot::State::kDone : Slot::State::kFailed;
    }
  }
}

}  // namespace qel_disc::chd
