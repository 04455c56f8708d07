#pragma once

// The drawing thread behind Pixels: draws, copies and loads handed over in command order and run
// by one worker, so that what is left is what drawing at once leaves. Whether handing over pays
// is tried as the frames go (HandOverTrial): while it does not, the caller draws. A caller that
// needs what it handed over done does what is left itself instead of waiting for a worker that
// may have lost its processor.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <thread>
#include <variant>
#include <vector>

#include "qel_core/memory/spin_bound.h"
#include "qel_gpu/pixels.h"
#include "raster/hand_over_trial.h"
#include "raster/packed.h"

namespace qel_gpu::raster {

using qel_core::SpinBound;

class DrawingThread {
 public:
  DrawingThread();
  ~DrawingThread();
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

  void hand(Vram vram, const ClipRect& area, const Shader& shader, const PixelsOp& op);
  void hand(Vram vram, const Copy& copy);
  void hand(Vram vram, const Load& load, std::span<const std::uint32_t> words);

  // Whether draws are the caller's to draw now: while the trial finds that handing them over
  // does not pay, once what is still in flight is done. The image is then the caller's until the
  // next hand.
  bool draws_here();
  // A frame ended: the trial's clock.
  void frame_ended();
  // The end of a list of draws, with the game's own work to do before the next: hands the
  // worker the jobs kept back, waking it if it sleeps.
  void start_drawing();
  // Whether every handed-over job is done; the image is then the caller's until the next hand.
  bool idle();
  void finish();
  // Whether the worker sleeps now, having found nothing to do within its spin.
  bool asleep() const;

 private:
  // Room for several frames' draws: on a busy machine the worker loses its processor for a
  // scheduler slice now and then, and the game's thread goes on into the next frames meanwhile
  // (with 1,024 the arena's bout found the ring full every other list). The caller that finds
  // it full does its oldest quarter itself.
  static constexpr std::uint32_t kRing = 4096;
  // The loads' words in flight, in one ring of their own: slots of their own would keep a
  // load's room each, spread over far more memory than the loads in flight need.
  static constexpr std::size_t kLoadRing = std::size_t{1} << 20;
  // Jobs are published to the worker this many at a time (and at every wait and list's end): a
  // store to the head the worker watches moves its cache line between the two processors.
  static constexpr std::uint32_t kPublishBatch = 16;
  // A sleeping worker is woken once this many jobs have come since it fell asleep (or by a wait
  // or a list's end): a wake costs the game's thread a system call.
  static constexpr std::uint32_t kWakeBatch = 128;
  // While jobs are in flight and draws are to be drawn here, the worker's tail is looked at
  // every so many draws: its line moves with every job the worker finishes.
  static constexpr std::uint32_t kLookEvery = 8;

  enum class Kind : std::uint8_t { kDraw, kCopy, kLoad };

  // A load's run of pixels and where its words lie in the words' ring, counted from its start.
  struct LoadRun {
    Load load;
    std::uint64_t words_from = 0;
  };

  // Two cache lines: the producer writes them and the worker reads them.
  struct alignas(64) Job {
    Kind kind = Kind::kDraw;
    SpanPath path = SpanPath::kPlain;
    std::uint16_t* vram = nullptr;
    ClipRect area;
    packed::Shader shader;
    std::variant<packed::Op, Copy, LoadRun> what;
  };
  static_assert(sizeof(Job) <= 128);

  struct LoadInFlight {
    std::uint32_t job;
    std::uint64_t words_end;
  };

  // A side asleep until the tail reaches what it waits for.
  struct Waiter {
    std::atomic<std::uint32_t> waiting{0};
    std::atomic<std::uint32_t> wanted{0};
  };
  enum Side { kWorker, kCaller };

  class Registry;
  static Registry& registry();

  void start();
  void restart_if_forked();
  void make_room();
  void put(const Job& job);
  void publish();
  void forget_loads_done();
  std::uint32_t tail() const { return tail_.load(std::memory_order_acquire); }
  void wake_if_asleep();
  void rest();
  void run_up_to(std::uint32_t target, SpinBound& spin);
  void complete(std::uint32_t at, SpinBound& spin, Waiter& me);
  template <typename Done>
  void await_tail(Done done, SpinBound& spin, std::uint32_t wanted, Waiter& me);
  void signal_progress(bool any);
  bool published_after(std::uint32_t at) const;
  void wait_for_jobs();
  void serve();
  void run(const Job& job);

  // Written by the producer ahead of the tail, read by whichever side claims each job.
  std::vector<Job> jobs_;
  std::unique_ptr<std::uint32_t[]> load_words_;
  // The producer's, on lines of their own.
  alignas(128) std::uint32_t head_ = 0;  // jobs handed over, published or not
  std::uint32_t published_ = 0;          // of them, those the worker may see
  std::uint64_t words_head_ = 0;
  std::uint64_t words_tail_ = 0;  // the words of the loads known done
  std::deque<LoadInFlight> loads_;
  std::uint32_t tail_seen_ = 0;    // the tail last read
  std::uint32_t asleep_at_ = 0;    // the sleeps counted when it last found the worker asleep
  std::uint32_t since_sleep_ = 0;  // the jobs published since
  std::uint32_t since_look_ = 0;   // the draws to hand over before the tail is read again
  HandOverTrial trial_;
  SpinBound spin_;
  bool orphaned_ = false;  // set in a forked child, whose worker did not come along
  std::unique_ptr<std::thread> thread_;
  // The worker's.
  alignas(128) SpinBound worker_spin_;  // for jobs to come
  SpinBound turn_spin_;                 // for a job the caller runs to be done
  // Shared, each on a line of its own.
  alignas(128) std::atomic<std::uint32_t> public_head_{0};
  // The next job to claim: the worker claims each in turn, and the caller those it needs done
  // when it would otherwise wait. A claimed job is run once the one before it is done.
  alignas(128) std::atomic<std::uint32_t> next_{0};
  alignas(128) std::atomic<std::uint32_t> tail_{0};  // the jobs before it are done
  alignas(128) std::atomic<std::uint32_t> wake_{0};
  std::atomic<std::uint32_t> sleeps_{0};  // the worker's falls asleep, counted
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> stop_{false};
  // The sides asleep until the tail moves: the worker, and the callers.
  alignas(128) std::atomic<std::uint32_t> progress_{0};
  Waiter waiters_[2];
};

}  // namespace qel_gpu::raster
