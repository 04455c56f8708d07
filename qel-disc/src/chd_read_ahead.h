#pragma once

// The CHD read-ahead: hunks decompressed on worker threads ahead of the source's reader.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qel_disc::chd {

// A hunk as the file stores it, read by the source's own thread, for a worker to decompress.
struct StoredHunk {
  std::uint32_t hunk = 0;
  std::uint32_t codec = 0;
  std::uint16_t crc = 0;
  bool crc_checked = true;
  std::vector<std::uint8_t> bytes;
};

// Decompresses and checks hunks on worker threads ahead of the source's reader. Workers never
// touch the file, the map or the cache: they see only the stored bytes handed to them, which
// nobody changes once offered. At most `window` hunks are held at once (queued, under way, done
// or dropped while under way). A take never waits for a worker. `stop` tells the workers to end
// after the hunk they are on, without waiting; the object's end stops them and joins them, so
// that no worker, nor a decoder it holds, outlives it.
class HunkReadAhead {
 public:
  // Decompresses a hunk into out; whether it decoded and its CRC held. Workers call it at once.
  using Decode =
      std::function<bool(std::uint32_t hunk_bytes, const StoredHunk&, std::vector<std::uint8_t>&)>;

  HunkReadAhead(std::uint32_t hunk_bytes, unsigned workers, std::size_t window,
                Decode decode = decode_hunk);
  ~HunkReadAhead();
  HunkReadAhead(const HunkReadAhead&) = delete;
  HunkReadAhead& operator=(const HunkReadAhead&) = delete;

  static bool decode_hunk(std::uint32_t hunk_bytes, const StoredHunk& stored,
                          std::vector<std::uint8_t>& out);

  // False once stopped.
  bool has_room() const;
  // Hunks are offered in increasing order.
  void offer(StoredHunk stored);
  // The hunk decompressed with its CRC checked: a worker's result, or decompressed here when
  // no worker has finished it. None when it was not offered or failed: the source then decodes
  // it itself and reports why. Hunks before it are dropped: the reader has passed them.
  std::optional<std::vector<std::uint8_t>> take(std::uint32_t hunk);
  // Drops every hunk held; the workers end after the hunk they are on.
  void stop();

 private:
  struct Slot {
    enum class State : std::uint8_t { kQueued, kWorking, kDone, kFailed };
    StoredHunk stored;
    State state = State::kQueued;
    bool dropped = false;
    std::vector<std::uint8_t> out;
  };
  // What the workers share with the reader.
  struct Queue {
    std::uint32_t hunk_bytes = 0;
    Decode decode;
    mutable std::mutex mutex;
    // Counts offers (and the stop) for idle workers to wait on; changed with the lock held.
    // Unlike a condition variable's, its notification never makes the reader wait.
    std::atomic<std::uint32_t> changes = 0;
    std::deque<std::shared_ptr<Slot>> slots;
    // Dropped slots that a worker is still decompressing: they hold memory until it is done.
    std::size_t dropped_working = 0;
    bool stopping = false;
  };

  static void work(Queue& queue);
  // With the queue's lock held.
  void drop_front();

  std::size_t window_;
  Queue queue_;
  std::vector<std::thread> workers_;
};

}  // namespace qel_disc::chd
