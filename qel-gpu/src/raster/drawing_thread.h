#pragma once

// The drawing thread behind Pixels: draws, copies and loads handed over in command order and run
// by one worker or shared among several by rows (RowShare), each pixel's in its order, so that
// what is left is what drawing at once leaves.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <variant>
#include <vector>

#include "qel_core/memory/spin_bound.h"
#include "qel_gpu/pixels.h"
#include "raster/packed.h"

namespace qel_gpu::raster {

using qel_core::SpinBound;

class DrawingThread {
 public:
  explicit DrawingThread(unsigned workers);
  ~DrawingThread();
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

  void hand(Vram vram, const ClipRect& area, const Shader& shader, const PixelsOp& op);
  void hand(Vram vram, const Copy& copy);
  void hand(Vram vram, const Load& load, std::span<const std::uint32_t> words);

  // Wakes sleeping workers for the jobs handed over since they fell asleep, which they would
  // otherwise leave until more came: the end of a list of draws, with the game's own work to do
  // before the next.
  void start_drawing();
  // Whether every handed-over job is done; the image is then the caller's until the next hand.
  bool idle() const;
  void finish();
  unsigned workers() const { return count_; }
  std::uint32_t every_worker() const { return (2u << (count_ - 1)) - 1; }
  // Whether every worker sleeps now, having found nothing to do within its spin.
  bool asleep() const;

 private:
  // Room for many frames' draws: on a busy machine a worker loses its processor for a
  // scheduler slice now and then, and the game's thread goes on into the next frames meanwhile
  // instead of waiting for room. A full ring is waited on until a quarter of it is free.
  static constexpr std::uint32_t kRing = 1024;
  // The loads' words in flight, in one ring of their own: slots of their own would keep a
  // load's room each, spread over far more memory than the loads in flight need.
  static constexpr std::size_t kLoadRing = std::size_t{1} << 20;
  static constexpr std::uint32_t kWakeBatch = 128;

  enum class Kind : std::uint8_t { kDraw, kCopy, kLoad };

  // A load's run of pixels and where its words lie in the words' ring, counted from its start.
  struct LoadRun {
    Load load;
    std::uint64_t words_from = 0;
  };

  // Two cache lines: the producer writes them and the workers read them for every job.
  struct alignas(64) Job {
    // The workers whose rows the job meets, bit by worker: the others pass it by reading this
    // line of it only.
    std::uint32_t workers = 0;
    Kind kind = Kind::kDraw;
    SpanPath path = SpanPath::kPlain;
    // Run whole by the first worker once the others have done every job before it: a job
    // that reads pixels other workers may still be writing (a copy, a texture on them).
    bool alone = false;
    std::uint16_t* vram = nullptr;
    ClipRect area;
    packed::Shader shader;
    std::variant<packed::Op, Copy, LoadRun> what;
  };
  static_assert(sizeof(Job) <= 128);

  struct Worker {
    alignas(128) std::atomic<std::uint32_t> tail{0};  // the jobs before it are done
    SpinBound spin;
    std::unique_ptr<std::thread> thread;
  };

  // A set of video memory's tiles of 64 x 32 pixels: tile (row, column) is bit column of
  // halfword row % 4 of word row / 4.
  struct Tiles {
    std::uint64_t words[4] = {};
    void add(const ClipRect& r);
    bool meets(const Tiles& other) const;
    void join(const Tiles& other);
  };

  struct LoadInFlight {
    std::uint32_t job;
    std::uint64_t words_end;
  };

  class Registry;
  static Registry& registry();

  void start();
  void restart_if_forked();
  Job& next_job();
  void publish();
  void forget_loads_done();
  std::uint32_t workers_meeting(std::int32_t top, std::int32_t bottom) const;
  bool must_run_alone(const Tiles& tiles, const Shader& shader);
  const Tiles& texture_tiles(const Shader& shader);
  void wrote(const Tiles& tiles);
  std::uint32_t least_tail() const;
  void wake_sleepers();
  void rest();
  template <typename Done>
  void await(Done done, SpinBound& spin, std::optional<std::uint32_t> wanted = std::nullopt);
  void signal_progress();
  // Whether a worker's tail has reached the one the waiting thread asked for.
  bool reached(std::uint32_t tail) const;
  std::uint32_t wait_for_jobs(Worker& me, std::uint32_t tail);
  void serve(unsigned index);
  void run(const Job& job, RowShare share);
  void run_alone(unsigned index, std::uint32_t at, const Job& job);

  // Read by the workers, never written while they run.
  const unsigned count_;
  std::vector<Job> jobs_;
  std::unique_ptr<std::uint32_t[]> load_words_;
  std::unique_ptr<Worker[]> workers_;
  // The producer's, on lines of their own.
  alignas(128) std::uint64_t words_head_ = 0;
  std::uint64_t words_tail_ = 0;  // the words of the loads known done
  std::deque<LoadInFlight> loads_;
  std::uint32_t tail_seen_ = 0;    // the least tail last read
  std::uint32_t asleep_at_ = 0;    // the sleeps counted when it last found workers asleep
  std::uint32_t since_sleep_ = 0;  // the jobs published since
  // The tiles the jobs since the last alone one write and read.
  Tiles written_;
  Tiles read_;
  struct TextureKey {
    std::uint64_t page;  // x, y and depth
    std::uint64_t clut;  // x and y
  };
  TextureKey texture_key_{~0ull, ~0ull};  // the shader texture_tiles_ are of
  Tiles texture_tiles_;
  SpinBound spin_;
  bool orphaned_ = false;  // set in a forked child, whose workers did not come along
  alignas(128) std::atomic<std::uint32_t> head_{0};
  alignas(128) std::atomic<std::uint32_t> wake_{0};
  std::atomic<std::uint32_t> sleeps_{0};    // each worker's fall asleep, counted
  std::atomic<std::uint32_t> sleepers_{0};  // workers asleep now
  alignas(128) std::atomic<std::uint32_t> progress_{0};
  // Asleep until a tail moves: the thread handing jobs over, which names the tail it needs (any
  // worker's reaching it wakes it), and workers at a job run alone, woken only when a worker
  // reaches such a job or is done with it.
  std::atomic<std::uint32_t> waiters_{0};
  std::atomic<std::uint32_t> wanted_{0};
  std::atomic<std::uint32_t> barrier_waiters_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace qel_gpu::raster
