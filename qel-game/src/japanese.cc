// The Japanese package's cache file, and the thread that reads it from the player's Japanese discs.
#include "qel_game/japanese.h"

#include <openssl/evp.h>

#if defined(__linux__)
#include <pthread.h>
#endif

#include <chrono>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "qel_disc/cue.h"
#include "qel_disc/identify.h"
#include "qel_storage/storage.h"

namespace qel_game::boot {

namespace fs = std::filesystem;
using qel_disc::identify::KnownDisc;

namespace {

// Hashed first into each cache name, so a change to this text makes files written under the old
// one go unfound.
constexpr std::string_view kKeyText = "QEL Japanese package 1";
constexpr std::uint32_t kRunSectors = 128;

// Wraps one OpenSSL digest context, ready for input from construction on. Copying is off because
// two owners would free the same context. Feed it with the update methods, then call finish once,
// after which the context takes no more input.
class Sha256State {
 public:
  Sha256State() { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256State() { EVP_MD_CTX_free(ctx_); }
  Sha256State(const Sha256State&) = delete;
  Sha256State& operator=(const Sha256State&) = delete;
  void update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
  }
  void update(std::string_view text) { EVP_DigestUpdate(ctx_, text.data(), text.size()); }
  void byte(std::uint8_t b) { update(std::span<const std::uint8_t>(&b, 1)); }
  void little_endian(std::uint64_t v, int width) {
    // Low byte first, with zeros past the eighth: 0x0102 at width 4 gives 02 01 00 00. The test on
    // i also keeps the shift below 64, from where on C++ leaves the result undefined.
    for (int i = 0; i < width; ++i) byte(i < 8 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
  }
  Sha256 finish() {
    Sha256 digest{};
    EVP_DigestFinal_ex(ctx_, digest.data(), nullptr);
    return digest;
  }

 private:
  EVP_MD_CTX* ctx_ = EVP_MD_CTX_new();
};

bool is_cue(const fs::path& path) {
  const auto ext = qel_disc::source::extension(path.filename());
  if (!ext || ext->size() != 3) return false;
  std::string lower = *ext;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower == "cue";
}

// Nanoseconds since 1970, none before it.
std::optional<std::uint64_t> modified_ns(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  if (since.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(since.count());
}

// SHA-256 of every sector of the image, read in runs through one buffer.
std::optional<Sha256> hash_sectors(qel_disc::source::SectorSource& source) {
  std::vector<std::uint8_t> buffer(std::size_t{kRunSectors} * qel_disc::source::kSectorSize);
  Sha256State sha;
  const std::uint32_t total = source.sector_count();
  for (std::uint32_t lba = 0; lba < total; lba += kRunSectors) {
    // The last run may be shorter: 300 sectors are read as 128, 128 and 44. Hashing just that part
    // keeps the previous run's bytes out of the digest.
    const std::uint32_t run = std::min(kRunSectors, total - lba);
    const auto part = std::span(buffer).first(std::size_t{run} * qel_disc::source::kSectorSize);
    if (!source.read_sectors(lba, part)) return std::nullopt;
    sha.update(part);
  }
  return sha.finish();
}

// The stored digest of a Japanese image's sectors, or one computed now when hashing is on.
std::optional<Sha256> track_digest(const fs::path& tracks, const JapaneseDiscBeside& disc,
                                   bool hashing) {
  // A digest is looked up by a stamp of the file's path, size and time, which spares reading the
  // whole image again on later starts.
  const auto stamp = track_stamp(disc.path);
  if (stamp) {
    const auto stored = qel_storage::read(tracks / *stamp, 32);
    if (stored && stored->size() == 32) {
      Sha256 digest{};
      std::copy(stored->begin(), stored->end(), digest.begin());
      return digest;
    }
  }
  // With hashing off a missing digest gives none at once, so the caller is not held up by reading
  // a whole image.
  if (!hashing || !disc.source) return std::nullopt;
  const auto digest = hash_sectors(*disc.source);
  if (!digest) return std::nullopt;
  // Stored only when the file stayed the same while it was read.
  if (stamp && track_stamp(disc.path) == stamp) {
    (void)qel_storage::replace(tracks / *stamp, *digest);
  }
  return digest;
}

// The pointer leads into the caller's list and holds as long as that list is not changed; null
// means no image with this number.
const JapaneseDiscBeside* listed(const std::vector<JapaneseDiscBeside>& list, std::uint32_t n) {
  for (const auto& entry : list) {
    if (entry.number == n) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string hex_digest(const Sha256& digest) { return qel_disc::identify::hex(digest); }

std::optional<std::string> track_stamp(const fs::path& given) {
  Sha256State sha;
  fs::path path = given;
  if (is_cue(given)) {
    const auto text = qel_storage::read(given, qel_disc::cue::kMaxCueSheetBytes);
    if (!text) return std::nullopt;
    const std::string_view sheet(reinterpret_cast<const char*>(text->data()), text->size());
    // For a cue sheet the text itself goes into the stamp and the path then moves on to the track
    // file, so a change to either gives a new stamp.
    sha.update(sheet);
    const auto cue = qel_disc::cue::parse_cue(sheet);
    if (!cue || !given.has_parent_path()) return std::nullopt;
    path = given.parent_path() / cue->file;
  }
  std::error_code ec;
  // canonical resolves links and relative parts, so one file reached by two paths gets one stamp;
  // it also fails for a file that is missing.
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  sha.update(std::string_view(canonical.native()));
  const std::uint64_t size = fs::file_size(canonical, ec);
  if (ec) return std::nullopt;
  sha.little_endian(size, 8);
  const auto modified = modified_ns(canonical);
  if (!modified) return std::nullopt;
  sha.little_endian(*modified, 16);
  return hex_digest(sha.finish());
}

std::optional<fs::path> japanese_cache(const DiscPaths& discs,
                                       const std::vector<JapaneseDiscBeside>& japanese,
                                       bool hashing) {
  const auto data = qel_storage::application_directory();
  if (!data) return std::nullopt;
  return japanese_cache(*data, discs, japanese, hashing);
}

std::optional<fs::path> japanese_cache(const fs::path& data_directory, const DiscPaths& discs,
                                       const std::vector<JapaneseDiscBeside>& japanese,
                                       bool hashing) {
  const fs::path folder = data_directory / "cache" / "japanese";
  Sha256State sha;
  sha.update(kKeyText);
  for (std::uint8_t d = 0; d < 2; ++d) {
    const auto track = KnownDisc{static_cast<KnownDisc::Value>(d)}.track_sha1();
    const qel_disc::identify::Sha1 zero{};
    // Zero bytes take the place of an absent disc, so the key depends on which of the two game
    // discs are present, not on where they lie.
    sha.update(discs[d] && track ? *track : zero);
  }
  for (std::uint32_t n = 1; n <= 2; ++n) {
    const JapaneseDiscBeside* disc = listed(japanese, n);
    // The leading byte tells the cases apart: 0 for no image, 1 for the SHA-1 a CHD image gives, 2
    // for a SHA-256 of the sectors.
    if (!disc) {
      sha.byte(0);
      continue;
    }
    if (const auto raw = disc->source ? disc->source->chd_raw_sha1() : std::nullopt) {
      sha.byte(1);
      sha.update(*raw);
      continue;
    }
    const auto digest = track_digest(folder / "tracks", *disc, hashing);
    // Without this digest the name cannot be known; read_japanese can ask again with hashing on.
    if (!digest) return std::nullopt;
    sha.byte(2);
    sha.update(*digest);
  }
  return folder / hex_digest(sha.finish());
}

std::optional<japanese::Japanese> cached_japanese(const fs::path& path) {
  const auto bytes = qel_storage::read(path, kPackageFileLimit);
  if (!bytes || bytes->size() < 32) return std::nullopt;
  // The file is a 32-byte digest followed by the payload; a file cut short or altered fails the
  // comparison and is treated as no cache at all.
  const auto payload = std::span(*bytes).subspan(32);
  const Sha256 digest = qel_disc::identify::sha256(payload);
  if (!std::equal(digest.begin(), digest.end(), bytes->begin())) return std::nullopt;
  return japanese::decode(payload);
}

std::expected<void, std::string> store_japanese(const fs::path& path,
                                                std::span<const std::uint8_t> payload) {
  const Sha256 digest = qel_disc::identify::sha256(payload);
  // Writes the layout cached_japanese reads: a payload of 1,000 bytes makes a file of 1,032.
  std::vector<std::uint8_t> file(digest.begin(), digest.end());
  file.insert(file.end(), payload.begin(), payload.end());
  if (auto written = qel_storage::replace(path, file); !written) {
    return std::unexpected(written.error().text);
  }
  return {};
}

namespace {

using Opened = std::vector<JapaneseDiscBeside>;

// The images opened again for this thread; the first failure's message.
std::expected<Opened, std::string> open_japanese(const JapaneseReader::Inputs& in) {
  Opened opened;
  for (const auto& [number, path] : in.discs) {
    auto source = qel_disc::source::open_path(path);
    if (!source) return std::unexpected(source.error().message());
    opened.push_back({path, number, std::move(*source)});
  }
  return opened;
}

using GameSources = std::array<std::unique_ptr<qel_disc::source::SectorSource>, 2>;

std::expected<GameSources, std::string> open_game(const DiscPaths& paths) {
  GameSources sources;
  for (std::size_t d = 0; d < 2; ++d) {
    // A disc without a path leaves a null source in its place.
    if (!paths[d]) continue;
    auto source = qel_disc::source::open_path(*paths[d]);
    if (!source) return std::unexpected(source.error().message());
    sources[d] = std::move(*source);
  }
  return sources;
}

japanese::Result read_package(const JapaneseReader::Inputs& in, const Opened& japanese) {
  auto game = open_game(in.game);
  if (!game) return std::unexpected(game.error());
  if (!in.read) return std::unexpected("Japanese text reading is not built in");
  japanese::Hooks::Sources by_number{};
  // Disc number 1 goes to slot 0 and number 2 to slot 1; a slot without an image stays null. The
  // reader gets bare pointers, which hold because both owners outlive the call.
  for (const auto& disc : japanese) by_number[disc.number - 1] = disc.source.get();
  return in.read({(*game)[0].get(), (*game)[1].get()}, by_number);
}

}  // namespace

void read_japanese(JapaneseReader::Inputs in) {
  // A valid cached package ends the job before an image is opened.
  if (in.cache) {
    if (auto cached = cached_japanese(*in.cache)) {
      in.sender.send(std::move(*cached));
      return;
    }
  }
  auto japanese = open_japanese(in);
  japanese::Result result =
      japanese ? read_package(in, *japanese) : std::unexpected(japanese.error());
  std::optional<std::vector<std::uint8_t>> payload;
  // Encoding has to come before the send, which moves the result away.
  if (result) payload = japanese::encode(*result);
  // The game is not kept waiting for the cache write.
  in.sender.send(std::move(result));
  // A failed reading, or a package over the limit, has been sent like any other but leaves no
  // cache file.
  if (!payload || payload->size() > kPackageLimit) return;
  // When in.cache is empty the name is worked out now with hashing on, which may read whole
  // images, as the result has already been sent. A payload exists only if the images opened, so
  // *japanese is valid.
  const auto path = in.cache ? in.cache : japanese_cache(in.game, *japanese, true);
  if (!path) return;
  if (auto stored = store_japanese(*path, *payload); !stored) {
    std::fprintf(stderr, "Japanese package cache: %s\n", stored.error().c_str());
  }
}

std::expected<std::unique_ptr<JapaneseReader>, std::string> JapaneseReader::start(Inputs inputs) {
  std::unique_ptr<JapaneseReader> reader(new JapaneseReader());
  // std::thread throws when the system cannot start one; the caller gets the message as an error
  // instead.
  try {
    reader->thread_ = std::thread([in = std::move(inputs)]() mutable {
#if defined(__linux__)
      // Linux keeps 15 characters of a thread's name.
      pthread_setname_np(pthread_self(), "Japanese disc r");
#endif
      read_japanese(std::move(in));
    });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return reader;
}

}  // namespace qel_game::boot
