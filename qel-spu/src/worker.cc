// The sound thread: the copy of the processor that renders the handed-over runs in order.
#include "qel_spu/worker.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace qel_spu {
namespace {

std::atomic<bool> thread_default{true};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

bool sound_thread_default() { return thread_default.load(std::memory_order_relaxed); }
void set_sound_thread_default(bool on) { thread_default.store(on, std::memory_order_relaxed); }

// One producer and one consumer on a ring of jobs, the CD input's samples in a ring of their
// own and the kept samples handed back under a lock. Each side spins within its bound before it
// sleeps. A sleeping worker is woken for a render, for CD input and for a wait on it: register
// writes alone wait for the next of those, which saves the game's thread a system call each.
class SoundThread::Ring {
 public:
  Ring(SoundThread& owner, SpinBound worker_spin)
      : owner_(owner), jobs_(kJobs), cd_(kCdRing), worker_spin_(worker_spin) {
    start();
    std::lock_guard lock(registry().mutex);
    registry().rings.insert(this);
  }

  ~Ring() {
    {
      std::lock_guard lock(registry().mutex);
      registry().rings.erase(this);
    }
    if (orphaned_) {
      // The thread was another process's: its object is left as it was, never joined.
      (void)thread_.release();
      return;
    }
    finish();
    stop_.store(true, std::memory_order_seq_cst);
    wake();
    thread_->join();
  }

  void write16(std::uint32_t offset, std::uint16_t value) {
    Job& job = next_job();
    job = {Kind::kWrite, offset, value, 0, 0, false};
    publish(false);
  }

  void push_cd_audio(std::span<const std::int16_t> samples) {
    const std::size_t n = samples.size();
    if (n > kCdRing / 2) {
      // Larger than the ring can always make room for: given here once the worker is done.
      finish();
      owner_.spu_.push_cd_audio(samples);
      return;
    }
    std::uint64_t from = cd_head_;
    const std::size_t at = from % kCdRing;
    if (at + n > kCdRing) from += kCdRing - at;  // in one piece, from the ring's start
    const std::uint64_t end = from + n;
    if (end - cd_tail_.load(std::memory_order_acquire) > kCdRing) {
      wait_for([&] { return end - cd_tail_.load(std::memory_order_acquire) <= kCdRing; },
               waiter_spin_);
    }
    Job& job = next_job();
    std::memcpy(cd_.data() + from % kCdRing, samples.data(), 2 * n);
    cd_head_ = end;
    job = {Kind::kCd, 0, 0, from, end, false};
    publish(true);
  }

  void run(std::size_t samples, bool keep) {
    Job& job = next_job();
    job = {Kind::kRun, 0, 0, samples, 0, keep};
    publish(true);
  }

  void finish() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (tail_.load(std::memory_order_acquire) == head) return;
    wait_for([&] { return tail_.load(std::memory_order_acquire) == head; }, waiter_spin_);
  }

  std::size_t take_rendered(std::vector<std::int16_t>& into) {
    std::lock_guard lock(ready_mutex_);
    into.insert(into.end(), ready_.begin(), ready_.end());
    const std::size_t n = ready_.size();
    ready_.clear();
    return n;
  }

  void drop_rendered() {
    std::lock_guard lock(ready_mutex_);
    ready_.clear();
  }

  bool asleep() const { return sleeping_.load(std::memory_order_seq_cst); }
  // Written by the worker before it sleeps, so read after its sleep was seen.
  int worker_spin_rounds() const { return worker_spin_.rounds(); }

 private:
  static constexpr std::uint32_t kJobs = 8192;
  static constexpr std::size_t kCdRing = std::size_t{1} << 16;

  enum class Kind : std::uint8_t { kWrite, kCd, kRun };
  struct Job {
    Kind kind = Kind::kWrite;
    std::uint32_t offset = 0;
    std::uint16_t value = 0;
    std::uint64_t from = 0;  // a run's samples, or the CD samples' place in their ring
    std::uint64_t end = 0;
    bool keep = false;
  };

  // The rings of this process. Before a fork every one is brought to rest (its worker done,
  // holding no lock), and in the child, where only the forking thread goes on, each starts a
  // worker of its own at the next job handed over.
  struct Registry {
    std::mutex mutex;
    std::unordered_set<Ring*> rings;
  };

  static Registry& registry() {
    static Registry* made = [] {
      auto* r = new Registry;  // never destroyed: rings may outlive static destruction
      pthread_atfork(
          [] {
            registry().mutex.lock();
            for (Ring* ring : registry().rings) ring->rest();
          },
          [] { registry().mutex.unlock(); },
          [] {
            for (Ring* ring : registry().rings) ring->orphaned_ = true;
            registry().mutex.unlock();
          });
      return r;
    }();
    return *made;
  }

  // Waits, from any thread, for the jobs handed over so far.
  void rest() {
    const std::uint32_t head = head_.load(std::memory_order_seq_cst);
    SpinBound spin;
    wait_for([&] { return tail_.load(std::memory_order_acquire) == head; }, spin);
  }

  void start() {
    sleeping_.store(false, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    const std::uint32_t from = tail_.load(std::memory_order_relaxed);
    thread_ = std::make_unique<std::thread>([this, from] { serve(from); });
  }

  Job& next_job() {
    if (orphaned_) [[unlikely]] {
      // Forked: the ring is at rest, as the fork found it, and its worker did not come along.
      (void)thread_.release();
      orphaned_ = false;
      start();
    }
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == kJobs) {
      wait_for([&] { return head - tail_.load(std::memory_order_acquire) < kJobs; }, waiter_spin_);
    }
    return jobs_[head % kJobs];
  }

  void publish(bool wake_worker) {
    head_.fetch_add(1, std::memory_order_seq_cst);
    if (wake_worker && sleeping_.load(std::memory_order_seq_cst)) wake();
  }

  void wake() {
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_.notify_one();
  }

  // Ordered against the worker's store of sleeping_ and load of head_: either it sees every
  // published job or this sees it asleep and wakes it.
  template <typename Done>
  void wait_for(Done done, SpinBound& spin) {
    if (sleeping_.load(std::memory_order_seq_cst)) wake();
    for (int i = 0; i < spin.rounds(); ++i) {
      if (done()) {
        spin.ended_at(i);
        return;
      }
      relax();
    }
    spin.overran();
    for (;;) {
      const std::uint32_t tail = tail_.load(std::memory_order_seq_cst);
      if (done()) return;
      waiters_.fetch_add(1, std::memory_order_seq_cst);
      if (!done()) tail_.wait(tail, std::memory_order_seq_cst);
      waiters_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  // The next jobs after `tail`: found within the worker's spin, or after a sleep.
  std::uint32_t wait_for_jobs(std::uint32_t tail) {
    for (int i = 0; i < worker_spin_.rounds(); ++i) {
      const std::uint32_t head = head_.load(std::memory_order_acquire);
      if (head != tail) {
        worker_spin_.ended_at(i);
        return head;
      }
      relax();
    }
    worker_spin_.overran();
    for (;;) {
      const std::uint32_t wake = wake_.load(std::memory_order_seq_cst);
      sleeping_.store(true, std::memory_order_seq_cst);
      std::uint32_t head = head_.load(std::memory_order_seq_cst);
      if (head == tail) {
        if (stop_.load(std::memory_order_seq_cst)) return tail;
        wake_.wait(wake, std::memory_order_seq_cst);
        head = head_.load(std::memory_order_seq_cst);
      }
      sleeping_.store(false, std::memory_order_seq_cst);
      if (head != tail) return head;
    }
  }

  void serve(std::uint32_t tail) {
    for (;;) {
      std::uint32_t head = head_.load(std::memory_order_acquire);
      if (head == tail) {
        head = wait_for_jobs(tail);
        if (head == tail) return;  // stopped
      }
      for (; tail != head; ++tail) {
        run_job(jobs_[tail % kJobs]);
        tail_.store(tail + 1, std::memory_order_seq_cst);
        if (waiters_.load(std::memory_order_seq_cst) != 0) tail_.notify_all();
      }
    }
  }

  void run_job(const Job& job) {
    Spu& spu = owner_.spu_;
    switch (job.kind) {
      case Kind::kWrite:
        spu.write16(job.offset, job.value);
        break;
      case Kind::kCd:
        spu.push_cd_audio(
            std::span<const std::int16_t>(cd_.data() + job.from % kCdRing, job.end - job.from));
        cd_tail_.store(job.end, std::memory_order_release);
        break;
      case Kind::kRun: {
        const auto samples = static_cast<std::size_t>(job.from);
        if (!job.keep) {
          spu.run(samples);
          break;
        }
        rendering_.resize(2 * samples);
        spu.run(samples, rendering_);
        std::lock_guard lock(ready_mutex_);
        ready_.insert(ready_.end(), rendering_.begin(), rendering_.end());
        break;
      }
    }
  }

  SoundThread& owner_;
  std::vector<Job> jobs_;
  std::vector<std::int16_t> cd_;
  // The producer's, then the worker's, each on lines of their own.
  alignas(128) std::uint64_t cd_head_ = 0;
  SpinBound waiter_spin_;
  bool orphaned_ = false;  // set in a forked child
  alignas(128) SpinBound worker_spin_;
  std::vector<std::int16_t> rendering_;
  alignas(128) std::mutex ready_mutex_;
  std::vector<std::int16_t> ready_;  // rendered, kept and not yet taken
  alignas(128) std::atomic<std::uint64_t> cd_tail_{0};
  alignas(128) std::atomic<std::uint32_t> head_{0};
  alignas(128) std::atomic<std::uint32_t> tail_{0};
  alignas(128) std::atomic<std::uint32_t> wake_{0};
  std::atomic<bool> sleeping_{false};
  std::atomic<int> waiters_{0};  // sides asleep until the tail moves
  std::atomic<bool> stop_{false};
  std::unique_ptr<std::thread> thread_;
};

SoundThread::SoundThread(SpinBound worker_spin)
    : ring_(std::make_unique<Ring>(*this, worker_spin)) {}

SoundThread::~SoundThread() { ring_.reset(); }

void SoundThread::seed(const Spu& state) {
  ring_->finish();
  spu_ = state;
  spu_.irq_callback = nullptr;
  spu_.write_log = nullptr;
  ring_->drop_rendered();
}

void SoundThread::write16(std::uint32_t offset, std::uint16_t value) {
  ring_->write16(offset, value);
}

void SoundThread::push_cd_audio(std::span<const std::int16_t> samples) {
  ring_->push_cd_audio(samples);
}

void SoundThread::run(std::size_t samples, bool keep) { ring_->run(samples, keep); }

void SoundThread::finish() { ring_->finish(); }

std::size_t SoundThread::take_rendered(std::vector<std::int16_t>& into) {
  return ring_->take_rendered(into);
}

bool SoundThread::asleep() const { return ring_->asleep(); }

int SoundThread::worker_spin_rounds() const { return ring_->worker_spin_rounds(); }

}  // namespace qel_spu
