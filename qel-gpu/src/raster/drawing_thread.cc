#include "raster/drawing_thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace qel_gpu::raster {
namespace {

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Sleeps while `word` holds `seen`, and wakes every sleeper on it: the process's own futexes,
// without the yields the standard library's waits spin through first (each a system call).
void sleep_while(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
          nullptr, 0);
}

void wake_all(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

}  // namespace

// The drawing threads of this process. Before a fork each is brought to rest (its worker done
// with what was published, holding no lock); in the child, where only the forking thread goes
// on, each starts a worker of its own at the next job handed over.
class DrawingThread::Registry {
 public:
  Registry() {
    pthread_atfork(
        [] {
          Registry& r = registry();
          r.mutex_.lock();
          for (DrawingThread* t : r.threads_) t->rest();
        },
        [] { registry().mutex_.unlock(); },
        [] {
          Registry& r = registry();
          for (DrawingThread* t : r.threads_) t->orphaned_ = true;
          r.mutex_.unlock();
        });
  }

  void add(DrawingThread* t) {
    std::lock_guard lock(mutex_);
    threads_.insert(t);
  }
  void remove(DrawingThread* t) {
    std::lock_guard lock(mutex_);
    threads_.erase(t);
  }

 private:
  std::mutex mutex_;
  std::unordered_set<DrawingThread*> threads_;
};

DrawingThread::Registry& DrawingThread::registry() {
  static Registry* made = new Registry;  // never destroyed: threads may outlive statics
  return *made;
}

DrawingThread::DrawingThread()
    : jobs_(kRing), load_words_(std::make_unique_for_overwrite<std::uint32_t[]>(kLoadRing)) {
  start();
  registry().add(this);
}

DrawingThread::~DrawingThread() {
  registry().remove(this);
  if (orphaned_) {
    // The worker was another process's: its object is left as it was, never joined.
    (void)thread_.release();
    return;
  }
  finish();
  stop_.store(true, std::memory_order_seq_cst);
  wake_.fetch_add(1, std::memory_order_seq_cst);
  wake_all(wake_);
  thread_->join();
}

void DrawingThread::start() {
  sleeping_.store(false, std::memory_order_relaxed);
  for (Waiter& w : waiters_) w.waiting.store(0, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
  thread_ = std::make_unique<std::thread>([this] { serve(); });
}

void DrawingThread::restart_if_forked() {
  if (orphaned_) [[unlikely]] {
    // Forked: what was published is done, as the fork found it, and the worker did not come
    // along.
    (void)thread_.release();
    orphaned_ = false;
    start();
  }
}

void DrawingThread::hand(Vram vram, const ClipRect& area, const Shader& shader,
                         const PixelsOp& op) {
  if (!packed::fits(shader, op)) [[unlikely]] {
    // Beyond what the ring's jobs hold: drawn here, after everything before it.
    finish();
    run_op(op, vram, area, shader);
    return;
  }
  Job job;
  job.vram = vram.data();
  job.area = area;
  job.shader = packed::pack(shader);
  job.what = packed::pack(op);
  job.kind = Kind::kDraw;
  job.path = span_path();
  put(job);
}

void DrawingThread::hand(Vram vram, const Copy& copy) {
  Job job;
  job.vram = vram.data();
  job.what = copy;
  job.kind = Kind::kCopy;
  put(job);
}

void DrawingThread::hand(Vram vram, const Load& load, std::span<const std::uint32_t> words) {
  const std::size_t n = words.size();
  static_assert(kVramPixels / 2 <= kLoadRing / 2, "a whole memory's load fits half the ring");
  if (n > kLoadRing / 2) {
    // More than the words' ring can always make room for (no load of the processor's is):
    // drawn here, once the worker has drawn everything before it.
    finish();
    run_load(vram, load, words.data());
    return;
  }
  // A load's words lie in one piece: one that would cross the ring's end starts again at
  // its start, the words skipped freed with it.
  std::uint64_t from = words_head_;
  const std::size_t at = from % kLoadRing;
  if (at + n > kLoadRing) from += kLoadRing - at;
  const std::uint64_t end = from + n;
  if (loads_.size() >= kRing) tail_seen_ = tail();
  forget_loads_done();
  while (end - words_tail_ > kLoadRing) {
    const std::uint32_t job = loads_.front().job;
    publish();
    run_up_to(job + 1, spin_);
    words_tail_ = loads_.front().words_end;
    loads_.pop_front();
  }
  std::memcpy(load_words_.get() + from % kLoadRing, words.data(), 4 * n);
  words_head_ = end;
  loads_.push_back({head_, end});
  Job job;
  job.vram = vram.data();
  job.what = LoadRun{load, from};
  job.kind = Kind::kLoad;
  put(job);
}

// The loads before the tail last read are done, and their words free.
void DrawingThread::forget_loads_done() {
  while (!loads_.empty() && tail_seen_ - loads_.front().job - 1 < kRing) {
    words_tail_ = loads_.front().words_end;
    loads_.pop_front();
  }
}

bool DrawingThread::draws_here() {
  if (trial_.hands_over()) return false;
  if (tail_seen_ == head_) return true;
  // What was handed over is still in flight: the draws go after it until the worker is seen
  // done (looking every few draws), rather than wait for a worker that may have lost its
  // processor partway through a job.
  if (since_look_ > 0) {
    --since_look_;
    return false;
  }
  since_look_ = kLookEvery;
  return idle();
}

void DrawingThread::frame_ended() {
  trial_.frame_ended(
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

bool DrawingThread::idle() {
  if (tail_seen_ == head_) return true;
  publish();
  tail_seen_ = tail();
  return tail_seen_ == head_;
}

bool DrawingThread::asleep() const { return sleeping_.load(std::memory_order_seq_cst); }

void DrawingThread::finish() {
  if (tail_seen_ != head_) {
    publish();
    if (tail() != head_) run_up_to(head_, spin_);
  }
  tail_seen_ = head_;
  loads_.clear();
  words_tail_ = words_head_;
}

// From any thread: the jobs published so far done, what is not published yet being the
// producer's, for the worker that serves it next.
void DrawingThread::rest() {
  SpinBound spin;
  run_up_to(public_head_.load(std::memory_order_seq_cst), spin);
}

// The tail is read again only when the ring looks full from the last one read: a read of the
// tail takes its cache line from the worker's processor each time.
void DrawingThread::make_room() {
  restart_if_forked();
  if (head_ - tail_seen_ == kRing) {
    publish();
    tail_seen_ = tail();
    if (head_ - tail_seen_ > kRing - kRing / 4) {
      run_up_to(head_ - (kRing - kRing / 4), spin_);
      tail_seen_ = tail();
    }
  }
}

void DrawingThread::put(const Job& job) {
  make_room();
  jobs_[head_ % kRing] = job;
  ++head_;
  if (head_ - published_ >= kPublishBatch) publish();
}

// A release store, not a full barrier: a worker may miss a publish that races with its falling
// asleep, and is then woken by a later publish or the list's end (or the caller runs the jobs
// itself when it needs them done). A sleeping worker is woken once kWakeBatch jobs have come
// since it fell asleep: woken for each few draws, it would fall asleep again after each.
void DrawingThread::publish() {
  if (published_ == head_) return;
  const std::uint32_t batch = head_ - published_;
  published_ = head_;
  public_head_.store(published_, std::memory_order_release);
  if (!sleeping_.load(std::memory_order_relaxed)) return;
  const std::uint32_t sleeps = sleeps_.load(std::memory_order_relaxed);
  if (sleeps != asleep_at_) {
    asleep_at_ = sleeps;
    since_sleep_ = 0;
  }
  since_sleep_ += batch;
  if (since_sleep_ >= kWakeBatch) {
    since_sleep_ = 0;
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_all(wake_);
  }
}

void DrawingThread::start_drawing() {
  publish();
  wake_if_asleep();
}

// Ordered against the worker's store of itself asleep and its look for jobs: either it sees
// every job published or this sees it asleep. A worker asleep with everything claimed is left
// asleep.
void DrawingThread::wake_if_asleep() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_relaxed) &&
      next_.load(std::memory_order_relaxed) != published_) {
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_all(wake_);
  }
}

// The caller does what is left before `target` itself, in order as the worker does, instead of
// waiting for a worker that may have lost its processor: it claims the jobs not yet claimed in
// one piece, so that the two do not take turns job by job, and waits at most for a job the
// worker has begun.
void DrawingThread::run_up_to(std::uint32_t target, SpinBound& spin) {
  std::uint32_t at = next_.load(std::memory_order_acquire);
  while (static_cast<std::int32_t>(target - at) > 0) {
    if (next_.compare_exchange_weak(at, target, std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
      for (; at != target; ++at) complete(at, spin, waiters_[kCaller]);
      signal_progress(true);  // the worker may wait for the next after them
      break;
    }
  }
  if (static_cast<std::int32_t>(target - tail()) > 0) {
    await_tail([&] { return static_cast<std::int32_t>(target - tail()) <= 0; }, spin, target,
               waiters_[kCaller]);
  }
}

// Job `at`, claimed, run once the one before it is done.
void DrawingThread::complete(std::uint32_t at, SpinBound& spin, Waiter& me) {
  if (tail() != at) await_tail([&] { return tail() == at; }, spin, at, me);
  run(jobs_[at % kRing]);
  tail_.store(at + 1, std::memory_order_release);
  signal_progress(false);
}

// Spins within `spin` for `done`, then sleeps until the tail reaches `wanted` and looks again.
template <typename Done>
void DrawingThread::await_tail(Done done, SpinBound& spin, std::uint32_t wanted, Waiter& me) {
  for (int i = 0; i < spin.rounds(); ++i) {
    if (done()) {
      spin.ended_at(i);
      return;
    }
    relax();
  }
  spin.overran();
  for (;;) {
    const std::uint32_t seen = progress_.load(std::memory_order_seq_cst);
    me.wanted.store(wanted, std::memory_order_relaxed);
    me.waiting.fetch_add(1, std::memory_order_seq_cst);
    if (!done()) sleep_while(progress_, seen);
    me.waiting.fetch_sub(1, std::memory_order_relaxed);
    if (done()) return;
  }
}

// After the tail's store: ordered against a waiter's count of itself and its look at the tail,
// so that either it sees the new tail or this sees it waiting; a waiter is woken once the tail
// reaches what it waits for, or (`any`) by a side about to leave the jobs to the other.
void DrawingThread::signal_progress(bool any) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const std::uint32_t now = tail_.load(std::memory_order_relaxed);
  for (const Waiter& w : waiters_) {
    if (w.waiting.load(std::memory_order_relaxed) != 0 &&
        (any || static_cast<std::int32_t>(now - w.wanted.load(std::memory_order_relaxed)) >= 0)) {
      progress_.fetch_add(1, std::memory_order_seq_cst);
      wake_all(progress_);
      return;
    }
  }
}

// Whether there is a published job after `at` to claim.
bool DrawingThread::published_after(std::uint32_t at) const {
  return static_cast<std::int32_t>(public_head_.load(std::memory_order_acquire) - at) > 0;
}

void DrawingThread::wait_for_jobs() {
  signal_progress(true);
  for (int i = 0; i < worker_spin_.rounds(); ++i) {
    if (published_after(next_.load(std::memory_order_relaxed))) {
      worker_spin_.ended_at(i);
      return;
    }
    relax();
  }
  worker_spin_.overran();
  for (;;) {
    const std::uint32_t wake = wake_.load(std::memory_order_seq_cst);
    sleeps_.fetch_add(1, std::memory_order_seq_cst);
    sleeping_.store(true, std::memory_order_seq_cst);
    bool found = published_after(next_.load(std::memory_order_seq_cst));
    if (!found && !stop_.load(std::memory_order_seq_cst)) {
      sleep_while(wake_, wake);
      found = published_after(next_.load(std::memory_order_seq_cst));
    }
    sleeping_.store(false, std::memory_order_seq_cst);
    if (found || stop_.load(std::memory_order_seq_cst)) return;
  }
}

// Claims each next job as it is published and runs it, the caller claiming some instead while
// it needs them done.
void DrawingThread::serve() {
  for (;;) {
    std::uint32_t at = next_.load(std::memory_order_acquire);
    if (!published_after(at)) {
      wait_for_jobs();
      if (stop_.load(std::memory_order_seq_cst)) return;
      continue;
    }
    if (next_.compare_exchange_strong(at, at + 1, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      complete(at, turn_spin_, waiters_[kWorker]);
    }
  }
}

void DrawingThread::run(const Job& job) {
  const Vram vram{job.vram, kVramPixels};
  switch (job.kind) {
    case Kind::kDraw:
      if (job.path != span_path()) use_span_path(job.path);
      run_op(packed::unpack(*std::get_if<packed::Op>(&job.what)), vram, job.area,
             packed::unpack(job.shader));
      break;
    case Kind::kCopy:
      run_copy(vram, *std::get_if<Copy>(&job.what));
      break;
    case Kind::kLoad: {
      const LoadRun& run = *std::get_if<LoadRun>(&job.what);
      run_load(vram, run.load, load_words_.get() + run.words_from % kLoadRing);
      break;
    }
  }
}

}  // namespace qel_gpu::raster
