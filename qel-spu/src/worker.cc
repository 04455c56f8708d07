// The sound thread: the copy of the processor that renders the handed-over runs in order.
#include "qel_spu/worker.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qel_spu {
namespace {

std::atomic<bool>& thread_default() {
  static std::atomic<bool> on = [] {
    const char* value = std::getenv("QEL_SPU_THREAD");
    return !(value != nullptr && std::strcmp(value, "0") == 0);
  }();
  return on;
}

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

bool sound_thread_default() { return thread_default().load(std::memory_order_relaxed); }
void set_sound_thread_default(bool on) { thread_default().store(on, std::memory_order_relaxed); }

// One producer and one consumer on a ring of jobs, the CD input's samples in a ring of their
// own. Each side spins briefly before sleeping: jobs come in bursts of an exchange's writes and
// a render.
class SoundThread::Ring {
 public:
  explicit Ring(SoundThread& owner)
      : owner_(owner), jobs_(kJobs), cd_(kCdRing), thread_([this] { serve(); }) {}

  ~Ring() {
    finish();
    stop_.store(true, std::memory_order_seq_cst);
    wake();
    thread_.join();
  }

  void write16(std::uint32_t offset, std::uint16_t value) {
    Job& job = next_job();
    job = {Kind::kWrite, offset, value, 0, 0, false};
    publish();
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
      wait_for([&] { return end - cd_tail_.load(std::memory_order_acquire) <= kCdRing; });
    }
    Job& job = next_job();
    std::memcpy(cd_.data() + from % kCdRing, samples.data(), 2 * n);
    cd_head_ = end;
    job = {Kind::kCd, 0, 0, from, end, false};
    publish();
  }

  void run(std::size_t samples, bool keep) {
    Job& job = next_job();
    job = {Kind::kRun, 0, 0, samples, 0, keep};
    publish();
  }

  void finish() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (tail_.load(std::memory_order_acquire) == head) return;
    wait_for([&] { return tail_.load(std::memory_order_acquire) == head; });
  }

 private:
  static constexpr std::uint32_t kJobs = 8192;
  static constexpr std::size_t kCdRing = std::size_t{1} << 16;
  static constexpr int kSpins = 4000;
  static constexpr std::chrono::microseconds kWorkerSpin{500};
  static constexpr std::chrono::microseconds kShortSpin{20};

  enum class Kind : std::uint8_t { kWrite, kCd, kRun };
  struct Job {
    Kind kind = Kind::kWrite;
    std::uint32_t offset = 0;
    std::uint16_t value = 0;
    std::uint64_t from = 0;  // a run's samples, or the CD samples' place in their ring
    std::uint64_t end = 0;
    bool keep = false;
  };

  Job& next_job() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == kJobs) {
      wait_for([&] { return head - tail_.load(std::memory_order_acquire) < kJobs; });
    }
    return jobs_[head % kJobs];
  }

  void publish() {
    head_.fetch_add(1, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst)) wake();
  }

  void wake() {
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_.notify_one();
  }

  // Ordered against the worker's store of sleeping_ and load of head_: either it sees every
  // published job or this sees it asleep and wakes it.
  template <typename Done>
  void wait_for(Done done) {
    if (sleeping_.load(std::memory_order_seq_cst)) wake();
    for (int i = 0; i < kSpins; ++i) {
      if (done()) return;
      relax();
    }
    for (;;) {
      const std::uint32_t tail = tail_.load(std::memory_order_seq_cst);
      if (done()) return;
      waiting_.store(true, std::memory_order_seq_cst);
      if (done()) {
        waiting_.store(false, std::memory_order_relaxed);
        return;
      }
      tail_.wait(tail, std::memory_order_seq_cst);
      waiting_.store(false, std::memory_order_relaxed);
    }
  }

  using Clock = std::chrono::steady_clock;

  // Spins until `until` for jobs after `tail`; returns the head last seen.
  std::uint32_t spin_for_jobs(std::uint32_t tail, Clock::time_point until) {
    for (;;) {
      for (int i = 0; i < 256; ++i) {
        const std::uint32_t head = head_.load(std::memory_order_acquire);
        if (head != tail) return head;
        relax();
      }
      if (Clock::now() >= until) return tail;
    }
  }

  // Between the frames of a run far faster than the console the game's thread hands the next
  // blocks over within a long spin, and a worker woken from sleep would start them late while
  // the game's thread waits at the frame's end. At the console's pace they come milliseconds
  // apart: the worker spins briefly and sleeps.
  void serve() {
    std::uint32_t tail = 0;
    bool quick = true;  // whether the last jobs came within the long spin
    for (;;) {
      std::uint32_t head = head_.load(std::memory_order_acquire);
      if (head == tail) {
        const Clock::time_point idle = Clock::now();
        head = spin_for_jobs(tail, idle + (quick ? kWorkerSpin : kShortSpin));
        while (head == tail) {
          const std::uint32_t wake = wake_.load(std::memory_order_seq_cst);
          sleeping_.store(true, std::memory_order_seq_cst);
          head = head_.load(std::memory_order_seq_cst);
          if (head == tail) {
            if (stop_.load(std::memory_order_seq_cst)) return;
            wake_.wait(wake, std::memory_order_seq_cst);
            head = head_.load(std::memory_order_seq_cst);
          }
          sleeping_.store(false, std::memory_order_seq_cst);
        }
        quick = Clock::now() - idle < kWorkerSpin;
      }
      for (; tail != head; ++tail) {
        run_job(jobs_[tail % kJobs]);
        tail_.store(tail + 1, std::memory_order_seq_cst);
        if (waiting_.load(std::memory_order_seq_cst)) tail_.notify_one();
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
        std::vector<std::int16_t>& out = owner_.rendered_;
        const std::size_t at = out.size();
        out.resize(at + 2 * samples);
        spu.run(samples, std::span<std::int16_t>(out.data() + at, 2 * samples));
        break;
      }
    }
  }

  SoundThread& owner_;
  std::vector<Job> jobs_;
  std::vector<std::int16_t> cd_;
  std::uint64_t cd_head_ = 0;  // the producer's
  alignas(64) std::atomic<std::uint64_t> cd_tail_{0};
  alignas(64) std::atomic<std::uint32_t> head_{0};
  alignas(64) std::atomic<std::uint32_t> tail_{0};
  alignas(64) std::atomic<std::uint32_t> wake_{0};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

SoundThread::SoundThread() : ring_(std::make_unique<Ring>(*this)) {}

SoundThread::~SoundThread() { ring_.reset(); }

void SoundThread::seed(const Spu& state) {
  ring_->finish();
  spu_ = state;
  spu_.irq_callback = nullptr;
  spu_.write_log = nullptr;
  rendered_.clear();
}

void SoundThread::write16(std::uint32_t offset, std::uint16_t value) {
  ring_->write16(offset, value);
}

void SoundThread::push_cd_audio(std::span<const std::int16_t> samples) {
  ring_->push_cd_audio(samples);
}

void SoundThread::run(std::size_t samples, bool keep) { ring_->run(samples, keep); }

void SoundThread::finish() { ring_->finish(); }

}  // namespace qel_spu
