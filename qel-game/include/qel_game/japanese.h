#pragma once

// The Japanese package, its cache file in the data directory, and the thread that reads it from
// the player's Japanese discs while the game boots.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/text/japanese/package.h"
#include "qel_core/text/japanese/read.h"
#include "qel_core/text/locale/japanese_block.h"
#include "qel_disc/beside.h"
#include "qel_disc/index.h"
#include "qel_disc/source.h"

namespace qel_game::japanese {

// The package, its one form in the core.
using qel_core::japanese::decode;
using qel_core::japanese::encode;
using qel_core::japanese::Encoded;
using qel_core::japanese::Japanese;
using qel_core::japanese::Substitution;
using qel_core::japanese::Translations;

// The reader's one result: the package or the reason it could not be read.
using Result = std::expected<Japanese, std::string>;

// A channel for one message between two threads.
template <class T>
class Channel {
 public:
  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> make() {
    auto shared = std::make_shared<State>();
    return {Sender(shared), Receiver(shared)};
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> message;
    bool sender_gone = false;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    ~Sender() { close(); }
    // False when nobody receives any more; the message is dropped.
    bool send(T message) {
      if (!state_) return false;
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_gone) return false;
      state_->message = std::move(message);
      state_->ready.notify_all();
      return true;
    }

   private:
    void close() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
      state_->ready.notify_all();
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
    }
    // Blocks until the message arrives or the sender has gone without one.
    std::expected<T, std::string> receive() {
      std::unique_lock lock(state_->mutex);
      state_->ready.wait(lock, [&] { return state_->message || state_->sender_gone; });
      if (!state_->message) return std::unexpected("receiving on a closed channel");
      return std::move(*std::exchange(state_->message, std::nullopt));
    }

   private:
    std::shared_ptr<State> state_;
  };
};

using Sender = Channel<Result>::Sender;
using Receiver = Channel<Result>::Receiver;

// Reading the package from the discs (the game's disc 1 and 2, then the Japanese disc 1 and 2,
// each possibly absent) and installing it into game memory (its identity, none when it did not
// fit, or an error text): the text subsystem's own unless a test puts others in. Absent ones
// refuse.
struct Hooks {
  using Sources = qel_core::japanese::Sources;
  using Read = std::function<Result(Sources game, Sources japanese)>;
  using Install = std::function<std::expected<std::optional<std::string>, std::string>(
      qel_core::memory::GameMemory&, const Japanese&)>;
  Read read = qel_core::japanese::read;
  Install install = [](qel_core::memory::GameMemory& memory, const Japanese& package) {
    return qel_core::locale::install_japanese(memory, package);
  };
};

}  // namespace qel_game::japanese

namespace qel_game::boot {

using Sha256 = std::array<std::uint8_t, 32>;
// The image paths of the game's disc 1 and disc 2 that this start has.
using DiscPaths = std::array<std::optional<std::filesystem::path>, 2>;
using qel_disc::source::JapaneseDiscBeside;

inline constexpr std::uint64_t kPackageLimit = qel_disc::varint::kLimit;
inline constexpr std::uint64_t kPackageFileLimit = kPackageLimit + 32;

std::string hex_digest(const Sha256& digest);

// A digest of an image file's place, size and modification time (a cue sheet's also of its
// text and its track file's), so a stored track digest serves only the file it came from.
std::optional<std::string> track_stamp(const std::filesystem::path& path);

// The package file for this set of discs under "cache/japanese", or none when it cannot be
// told. With hashing off no image is read whole; without a data directory nothing is hashed.
std::optional<std::filesystem::path> japanese_cache(const DiscPaths& discs,
                                                    const std::vector<JapaneseDiscBeside>& japanese,
                                                    bool hashing);
std::optional<std::filesystem::path> japanese_cache(const std::filesystem::path& data_directory,
                                                    const DiscPaths& discs,
                                                    const std::vector<JapaneseDiscBeside>& japanese,
                                                    bool hashing);

std::optional<japanese::Japanese> cached_japanese(const std::filesystem::path& path);
// Writes a package file: the payload's SHA-256, then the payload.
std::expected<void, std::string> store_japanese(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> payload);

// The "Japanese disc reader" thread. The owner joins it when it goes, so the thread never
// outlives the program's data it was given.
class JapaneseReader {
 public:
  struct Inputs {
    japanese::Sender sender;
    std::vector<std::pair<std::uint32_t, std::filesystem::path>> discs;  // Japanese number, path
    std::optional<std::filesystem::path> cache;
    DiscPaths game;
    japanese::Hooks::Read read;
  };

  static std::expected<std::unique_ptr<JapaneseReader>, std::string> start(Inputs inputs);
  JapaneseReader(const JapaneseReader&) = delete;
  JapaneseReader& operator=(const JapaneseReader&) = delete;
  ~JapaneseReader() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  JapaneseReader() = default;
  std::thread thread_;
};

// The thread's body, run on the caller's thread (the tests drive it directly).
void read_japanese(JapaneseReader::Inputs inputs);

}  // namespace qel_game::boot
