#include "raster/drawing_thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "raster/pixel.h"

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

// The rows a run of a load writes, the whole width where it wraps.
ClipRect load_rows(const Load& load) {
  const std::uint32_t first = load.y + load.index / load.width;
  const std::uint32_t last = load.y + (load.index + load.halves - 1) / load.width;
  if (last >= kVramHeight || load.x + load.width > kVramWidth) {
    return {0, 0, kVramWidth - 1, kVramHeight - 1};
  }
  return {load.x, static_cast<std::int32_t>(first), load.x + load.width - 1,
          static_cast<std::int32_t>(last)};
}

}  // namespace

void DrawingThread::Tiles::add(const ClipRect& r) {
  const ClipRect a = pixel::inside_vram(r);
  if (a.empty()) return;
  const int c0 = a.left / 64, c1 = a.right / 64;
  const std::uint64_t columns = (2u << c1) - (1u << c0);
  // The columns in each of a word's four rows, then the rows of each word.
  const std::uint64_t every_row = columns * 0x0001000100010001ULL;
  const int first = a.top / 32, last = a.bottom / 32;
  for (int word = first / 4; word <= last / 4; ++word) {
    const int from = std::max(first, 4 * word) % 4, to = std::min(last, 4 * word + 3) % 4;
    const std::uint64_t rows = (~std::uint64_t{0} >> (48 - 16 * (to - from))) << (16 * from);
    words[word] |= every_row & rows;
  }
}

bool DrawingThread::Tiles::meets(const Tiles& other) const {
  return ((words[0] & other.words[0]) | (words[1] & other.words[1]) | (words[2] & other.words[2]) |
          (words[3] & other.words[3])) != 0;
}

// Written only where it changes: the sets stay the same for long runs of draws.
void DrawingThread::Tiles::join(const Tiles& other) {
  for (int i = 0; i < 4; ++i) {
    if ((other.words[i] & ~words[i]) != 0) words[i] |= other.words[i];
  }
}

// The drawing threads of this process. Before a fork each is brought to rest (its workers
// done, holding no lock); in the child, where only the forking thread goes on, each starts
// workers of its own at the next job handed over.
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

DrawingThread::DrawingThread(unsigned workers)
    : count_(std::clamp(workers, 1u, kMostDrawingWorkers)),
      jobs_(kRing),
      load_words_(std::make_unique_for_overwrite<std::uint32_t[]>(kLoadRing)),
      workers_(std::make_unique<Worker[]>(count_)) {
  start();
  registry().add(this);
}

DrawingThread::~DrawingThread() {
  registry().remove(this);
  if (orphaned_) {
    // The workers were another process's: their objects are left as they were, never joined.
    for (unsigned w = 0; w < count_; ++w) (void)workers_[w].thread.release();
    return;
  }
  finish();
  stop_.store(true, std::memory_order_seq_cst);
  wake_.fetch_add(1, std::memory_order_seq_cst);
  wake_all(wake_);
  for (unsigned w = 0; w < count_; ++w) workers_[w].thread->join();
}

void DrawingThread::start() {
  sleepers_.store(0, std::memory_order_relaxed);
  waiters_.store(0, std::memory_order_relaxed);
  barrier_waiters_.store(0, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
  for (unsigned w = 0; w < count_; ++w) {
    workers_[w].thread = std::make_unique<std::thread>([this, w] { serve(w); });
  }
}

void DrawingThread::restart_if_forked() {
  if (orphaned_) [[unlikely]] {
    // Forked: the jobs are done, as the fork found them, and the workers did not come along.
    for (unsigned w = 0; w < count_; ++w) (void)workers_[w].thread.release();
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
  Job& job = next_job();
  job.vram = vram.data();
  job.area = area;
  job.shader = packed::pack(shader);
  job.what = packed::pack(op);
  job.kind = Kind::kDraw;
  job.path = span_path();
  Tiles tiles;
  if (count_ > 1) tiles.add(area);
  job.alone = must_run_alone(tiles, shader);
  if (job.alone) {
    written_ = read_ = {};
  } else {
    wrote(tiles);
  }
  job.workers = job.alone ? every_worker() : workers_meeting(area.top, area.bottom);
  publish();
}

void DrawingThread::hand(Vram vram, const Copy& copy) {
  Job& job = next_job();
  job.vram = vram.data();
  job.what = copy;
  job.kind = Kind::kCopy;
  job.alone = count_ > 1;
  job.workers = every_worker();
  written_ = read_ = {};
  publish();
}

void DrawingThread::hand(Vram vram, const Load& load, std::span<const std::uint32_t> words) {
  const std::size_t n = words.size();
  static_assert(kVramPixels / 2 <= kLoadRing / 2, "a whole memory's load fits half the ring");
  if (n > kLoadRing / 2) {
    // More than the words' ring can always make room for (no load of the processor's is):
    // drawn here, once the workers have drawn everything before it.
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
  if (loads_.size() >= kRing) tail_seen_ = least_tail();
  forget_loads_done();
  while (end - words_tail_ > kLoadRing) {
    const std::uint32_t job = loads_.front().job;
    await([&] { return least_tail() - job - 1 < kRing; }, spin_, job + 1);
    words_tail_ = loads_.front().words_end;
    loads_.pop_front();
  }
  Job& job = next_job();
  std::memcpy(load_words_.get() + from % kLoadRing, words.data(), 4 * n);
  words_head_ = end;
  loads_.push_back({head_.load(std::memory_order_relaxed), end});
  job.vram = vram.data();
  job.what = LoadRun{load, from};
  job.kind = Kind::kLoad;
  Tiles rows;
  rows.add(load_rows(load));
  job.alone = count_ > 1 && rows.meets(read_);
  if (job.alone) {
    written_ = read_ = {};
  } else {
    wrote(rows);
  }
  job.workers = every_worker();
  publish();
}

// The loads before the least tail last read are done, and their words free.
void DrawingThread::forget_loads_done() {
  while (!loads_.empty() && tail_seen_ - loads_.front().job - 1 < kRing) {
    words_tail_ = loads_.front().words_end;
    loads_.pop_front();
  }
}

// A shared draw's rows may be drawn before or after the other workers' jobs around it: one
// that reads what the jobs still in flight write (or what it writes itself), or writes what
// they read, runs alone. A shared one's reads join those in flight.
bool DrawingThread::must_run_alone(const Tiles& tiles, const Shader& shader) {
  if (count_ == 1) return false;
  if (tiles.meets(read_)) return true;
  if (!shader.textured) return false;
  const Tiles& reads = texture_tiles(shader);
  if (reads.meets(written_) || reads.meets(tiles)) return true;
  read_.join(reads);
  return false;
}

// The tiles of the whole texture page a shader reads, and of its lookup table: more than a draw
// reads, but the same for every draw of the shader, and kept for the last shader asked about.
const DrawingThread::Tiles& DrawingThread::texture_tiles(const Shader& shader) {
  const std::uint32_t depth = std::min(shader.texture_depth, 2u);
  const TextureKey key{shader.page_x | shader.page_y << 16 | std::uint64_t{depth} << 32,
                       depth < 2 ? shader.clut_x | shader.clut_y << 16 : 0};
  if (texture_key_.page == key.page && texture_key_.clut == key.clut) return texture_tiles_;
  texture_key_ = key;
  texture_tiles_ = {};
  const auto add_row_run = [&](std::int32_t x, std::int32_t top, std::int32_t width,
                               std::int32_t height) {
    // Wrapping at memory's right edge and bottom.
    for (const trace::VramRect& piece : trace::VramRect::wrapped(
             static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(top),
             static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
      texture_tiles_.add({piece.x, piece.y, piece.x + piece.w - 1, piece.y + piece.h - 1});
    }
  };
  add_row_run(static_cast<std::int32_t>(shader.page_x), static_cast<std::int32_t>(shader.page_y),
              64 << depth, 256);
  if (depth < 2) {
    add_row_run(static_cast<std::int32_t>(shader.clut_x), static_cast<std::int32_t>(shader.clut_y),
                depth == 0 ? 16 : 256, 1);
  }
  return texture_tiles_;
}

std::uint32_t DrawingThread::workers_meeting(std::int32_t top, std::int32_t bottom) const {
  if (count_ == 1) return 1;
  top = std::max(top, 0);
  bottom = std::min(bottom, kVramHeight - 1);
  if (top > bottom) return 0;
  const std::uint32_t first = static_cast<std::uint32_t>(top) >> RowShare::kBandShift;
  const std::uint32_t last = static_cast<std::uint32_t>(bottom) >> RowShare::kBandShift;
  if (last - first + 1 >= count_) return every_worker();
  std::uint32_t mask = 0;
  for (std::uint32_t band = first; band <= last; ++band) mask |= 1u << (band % count_);
  return mask;
}

void DrawingThread::wrote(const Tiles& tiles) { written_.join(tiles); }

std::uint32_t DrawingThread::least_tail() const {
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  std::uint32_t most_behind = 0;
  for (unsigned w = 0; w < count_; ++w) {
    most_behind = std::max(most_behind, head - workers_[w].tail.load(std::memory_order_acquire));
  }
  return head - most_behind;
}

bool DrawingThread::idle() const { return least_tail() == head_.load(std::memory_order_relaxed); }

bool DrawingThread::asleep() const { return sleepers_.load(std::memory_order_seq_cst) == count_; }

void DrawingThread::finish() {
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  if (least_tail() != head) await([&] { return least_tail() == head; }, spin_, head);
  tail_seen_ = head;
  written_ = read_ = {};
  loads_.clear();
  words_tail_ = words_head_;
}

// Waits, from any thread, for the jobs handed over so far.
void DrawingThread::rest() {
  const std::uint32_t head = head_.load(std::memory_order_seq_cst);
  SpinBound spin;
  await([&] { return least_tail() == head; }, spin, head);
}

// The least tail is read again only when the ring looks full from the last one read: a read of
// the tails a draw would take their cache lines from the workers' cores each time.
DrawingThread::Job& DrawingThread::next_job() {
  restart_if_forked();
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_seen_ == kRing) {
    tail_seen_ = least_tail();
    if (head - tail_seen_ > kRing - kRing / 4) {
      await([&] { return head - least_tail() <= kRing - kRing / 4; }, spin_,
            head - (kRing - kRing / 4));
      tail_seen_ = least_tail();
    }
  }
  return jobs_[head % kRing];
}

// A release store, not a full barrier a draw: a worker may miss a publish that races with its
// falling asleep, and is then woken by a later publish or by the first wait on it. Sleeping
// workers are woken once kWakeBatch jobs have come since they fell asleep (or by a wait): a
// wake costs the game's thread a system call, and workers woken for each draw would fall
// asleep again after each.
void DrawingThread::publish() {
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  head_.store(head + 1, std::memory_order_release);
  if (sleepers_.load(std::memory_order_relaxed) == 0) return;
  const std::uint32_t sleeps = sleeps_.load(std::memory_order_relaxed);
  if (sleeps != asleep_at_) {
    asleep_at_ = sleeps;
    since_sleep_ = 0;
  }
  if (++since_sleep_ == kWakeBatch) {
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_all(wake_);
  }
}

void DrawingThread::start_drawing() {
  if (sleepers_.load(std::memory_order_relaxed) == 0 || since_sleep_ == 0) return;
  since_sleep_ = 0;
  wake_.fetch_add(1, std::memory_order_seq_cst);
  wake_all(wake_);
}

void DrawingThread::wake_sleepers() {
  // Ordered against a worker's own count of itself asleep and its load of the head: either it
  // sees every published job or this sees it asleep.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_relaxed) != 0) {
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_all(wake_);
  }
}

// Spins within `spin` for `done`, then sleeps until a worker's tail moves and looks again. A
// waiter that is not a worker names the tail it waits for: the workers wake it once theirs
// reach it, not at every job.
template <typename Done>
void DrawingThread::await(Done done, SpinBound& spin, std::optional<std::uint32_t> wanted) {
  wake_sleepers();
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
    std::atomic<std::uint32_t>& count = wanted ? waiters_ : barrier_waiters_;
    if (wanted) wanted_.store(*wanted, std::memory_order_relaxed);
    count.fetch_add(1, std::memory_order_seq_cst);
    if (!done()) sleep_while(progress_, seen);
    count.fetch_sub(1, std::memory_order_relaxed);
    if (done()) return;
  }
}

// After a worker's tail stores: ordered against a waiter's count of itself and its look at the
// tails, so that either it sees the new tail or this sees it waiting.
void DrawingThread::signal_progress() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if ((waiters_.load(std::memory_order_relaxed) |
       barrier_waiters_.load(std::memory_order_relaxed)) != 0) {
    progress_.fetch_add(1, std::memory_order_seq_cst);
    wake_all(progress_);
  }
}

bool DrawingThread::reached(std::uint32_t tail) const {
  return tail - wanted_.load(std::memory_order_relaxed) < (1u << 31);
}

std::uint32_t DrawingThread::wait_for_jobs(Worker& me, std::uint32_t tail) {
  for (int i = 0; i < me.spin.rounds(); ++i) {
    const std::uint32_t head = head_.load(std::memory_order_acquire);
    if (head != tail) {
      me.spin.ended_at(i);
      return head;
    }
    relax();
  }
  me.spin.overran();
  for (;;) {
    const std::uint32_t wake = wake_.load(std::memory_order_seq_cst);
    sleeps_.fetch_add(1, std::memory_order_seq_cst);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    std::uint32_t head = head_.load(std::memory_order_seq_cst);
    if (head == tail && !stop_.load(std::memory_order_seq_cst)) {
      sleep_while(wake_, wake);
      head = head_.load(std::memory_order_seq_cst);
    }
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
    if (head != tail || stop_.load(std::memory_order_seq_cst)) return head;
  }
}

void DrawingThread::serve(unsigned index) {
  Worker& me = workers_[index];
  const RowShare share{count_, index};
  const std::uint32_t mine = 1u << index;
  std::uint32_t tail = me.tail.load(std::memory_order_relaxed);
  for (;;) {
    std::uint32_t head = head_.load(std::memory_order_acquire);
    if (head == tail) {
      head = wait_for_jobs(me, tail);
      if (head == tail) return;  // stopped
    }
    for (; tail != head; ++tail) {
      const Job& job = jobs_[tail % kRing];
      if ((job.workers & mine) == 0) {
        // None of its rows are this worker's.
      } else if (job.alone) {
        run_alone(index, tail, job);
      } else {
        run(job, share);
      }
      me.tail.store(tail + 1, std::memory_order_release);
      if (job.alone || (waiters_.load(std::memory_order_relaxed) != 0 && reached(tail + 1))) {
        signal_progress();
      }
    }
    // A waiter that raced with the last release store is woken here.
    signal_progress();
  }
}

void DrawingThread::run(const Job& job, RowShare share) {
  const Vram vram{job.vram, kVramPixels};
  switch (job.kind) {
    case Kind::kDraw:
      if (job.path != span_path()) use_span_path(job.path);
      run_op(packed::unpack(*std::get_if<packed::Op>(&job.what)), vram, job.area,
             packed::unpack(job.shader), share);
      break;
    case Kind::kCopy:
      run_copy(vram, *std::get_if<Copy>(&job.what));
      break;
    case Kind::kLoad: {
      const LoadRun& run = *std::get_if<LoadRun>(&job.what);
      run_load(vram, run.load, load_words_.get() + run.words_from % kLoadRing, share);
      break;
    }
  }
}

// The first worker runs the job once every other has done the jobs before it; the others go
// on once it has.
void DrawingThread::run_alone(unsigned index, std::uint32_t at, const Job& job) {
  Worker& me = workers_[index];
  signal_progress();
  if (index != 0) {
    await([&] { return workers_[0].tail.load(std::memory_order_acquire) - at - 1 < kRing; },
          me.spin);
    return;
  }
  await(
      [&] {
        for (unsigned w = 1; w < count_; ++w) {
          if (workers_[w].tail.load(std::memory_order_acquire) != at) return false;
        }
        return true;
      },
      me.spin);
  run(job, RowShare{});
}

}  // namespace qel_gpu::raster
