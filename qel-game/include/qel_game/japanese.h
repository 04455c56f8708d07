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

#include "qel_core/locale/translations.h"
#include "qel_core/memory.h"
#include "qel_disc/beside.h"
#include "qel_disc/index.h"
#include "qel_disc/source.h"

namespace qel_game::japanese {

// The package's texts as the text subsystem encodes them.
using Encoded = qel_core::locale::Encoded;
using Translations = qel_core::locale::Translations;

// One English file replaced by a Japanese one.
struct Substitution {
  std::uint64_t slot = 0;  // a position in the English disc's file table
  qel_disc::index::Record english;
  qel_disc::index::Record japanese;
  std::uint8_t disc = 0;  // Japanese disc 1 or 2
  std::uint32_t lba = 0;
  std::uint32_t sectors = 0;
  bool operator==(const Substitution&) const = default;
};

struct Japanese {
  std::vector<std::uint8_t> font;
  Translations translations;
  std::uint64_t paired = 0;
  std::uint64_t entries = 0;
  std::array<std::vector<Substitution>, 2> media;  // for English disc 1 and disc 2
  bool operator==(const Japanese&) const = default;
};

std::vector<std::uint8_t> encode(const Japanese& package);
// None when the payload is malformed, declares more than the limit or leaves bytes unread.
std::optional<Japanese> decode(std::span<const std::uint8_t> payload);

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

// What the text subsystem supplies: reading the package from the discs (the game's disc 1 and
// 2, then the Japanese disc 1 and 2, each possibly absent) and installing it into game memory
// (its identifying text, none when it did not fit, or an error text). Absent ones refuse.
struct Hooks {
  using Sources = std::array<qel_disc::source::SectorSource*, 2>;
  using Read = std::function<Result(Sources game, Sources japanese)>;
  using Install = std::function<std::expected<std::optional<std::string>, std::string>(
      qel_core::memory::GameMemory&, const Japanese&)>;
  Read read;
  Install install;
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
