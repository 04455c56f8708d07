// The achievements client's set: the rcheevos client made and dropped, the game's set loaded by
// the disc's hash and followed through disc changes, the update's steps, the evaluation frame by
// frame and across jumps in time, and the memory reader.

#include "qel_achievements/achievements.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "client_callbacks.h"
#include "qel_achievements/disc_hash.h"
#include "qel_achievements/server_call.h"
#include "qel_core/memory/utf8.h"
#include "utf8.h"

namespace qel_achievements {

namespace {

#ifdef _WIN32
constexpr std::string_view kPlatform = "Windows";
#else
constexpr std::string_view kPlatform = "Linux";
#endif
constexpr std::size_t kClauseBuffer = 64;
constexpr std::string_view kNoHashYet = "The disc's RetroAchievements hash could not be made: ";

Inner* inner_of(const rc::rc_client_t* client) {
  return static_cast<Inner*>(rc::rc_client_get_userdata(client));
}

// The rcheevos layer's retries follow the client's clock.
std::uint64_t milliseconds(const rc::rc_client_t* client) {
  const Inner* inner = inner_of(client);
  if (inner == nullptr) return 0;
  const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(inner->clock());
  // A negative time would become a huge unsigned number, so it counts as 0.
  return at.count() > 0 ? static_cast<std::uint64_t>(at.count()) : 0;
}

// The variable's host, when it is one: set, UTF-8, not empty, and naming its scheme. Without one
// rcheevos would send the password in clear over http: only a host that says http gets that,
// with a warning.
std::optional<std::string> host_from_environment() {
  const char* value = std::getenv(kHostVariable);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  const std::string host(value);
  if (!qel_core::valid_utf8(host)) return std::nullopt;
  if (host.starts_with("https://")) return host;
  if (host.starts_with("http://")) {
    std::fprintf(stderr,
                 "qel-achievements: %s names plain http: the password goes to it in clear\n",
                 kHostVariable);
    return host;
  }
  std::fprintf(stderr, "qel-achievements: %s ignored: it names neither https:// nor http://\n",
               kHostVariable);
  return std::nullopt;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Sets the memory for one call and takes it away after, whatever the call does.
class MemoryLent {
 public:
  MemoryLent(Inner& inner, qel_core::memory::GameMemory* memory) : inner_(inner) {
    inner_.memory = memory;
  }
  // Sets null, not the earlier value, so loans must not nest: the end of the inner one would leave
  // the outer one without memory.
  ~MemoryLent() { inner_.memory = nullptr; }
  MemoryLent(const MemoryLent&) = delete;
  MemoryLent& operator=(const MemoryLent&) = delete;

 private:
  Inner& inner_;
};

}  // namespace

std::string reason(int result, const std::string& message) {
  if (!message.empty()) return message;
  if (result == rc::kExpiredToken) return "the session expired; sign in again";
  if (result == rc::kWrongCredentials) return "the user name or password is wrong";
  return "error " + std::to_string(result);
}

// Maps rcheevos's addresses onto the console's RAM and scratchpad. A read that runs past the end
// of its area is cut there and does not go on into the next: 4 bytes asked at 0x1FFFFE leave a
// window of 2, so 2 are delivered. Without lent memory the answer is 0 bytes.
std::uint32_t read_memory(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                          rc::rc_client_t* client) {
  const Inner* inner = inner_of(client);
  if (inner == nullptr || inner->memory == nullptr || buffer == nullptr) return 0;
  std::uint32_t console = 0;
  std::uint32_t window = 0;
  if (address < kRcScratchpad) {
    console = qel_core::memory::kRamBase + address;
    window = kRcScratchpad - address;
  } else if (address < kRcScratchpadEnd) {
    console = qel_core::memory::kScratchpadBase + (address - kRcScratchpad);
    window = kRcScratchpadEnd - address;
  } else {
    return 0;
  }
  const std::uint32_t size = std::min(count, window);
  if (!inner->memory->read(console, {buffer, size})) return 0;
  return size;
}

// Runs inside rcheevos, so it only files the result. act_on_completions() acts on it later, when
// the call into rcheevos has returned and new calls can be made.
void completed(int result, const char* error_message, rc::rc_client_t* client,
               void* callback_userdata) {
  Inner* inner = inner_of(client);
  if (inner == nullptr) return;
  // Undoes the packing of begin(): a value of 22 gives code 2 and generation 5.
  const auto data = reinterpret_cast<std::uintptr_t>(callback_userdata);
  const auto code = static_cast<std::uint8_t>(data & 3);
  inner->completions.push_back({.call = code == 3 ? Call::ChangeMedia : static_cast<Call>(code),
                                .generation = data >> 2,
                                .result = result,
                                .message = text_of(error_message)});
}

void log(const char* message, const rc::rc_client_t* /*client*/) {
  std::fprintf(stderr, "qel-achievements: %s\n", message != nullptr ? message : "");
}

Achievements::Achievements(std::optional<std::filesystem::path> data,
                           const std::string& client_name, Doors doors)
    : doors_(std::move(doors)), client_(rc::rc_client_create(read_memory, server_call)) {
  if (!client_) {
    std::fprintf(stderr, "qel-achievements: the rcheevos client could not be made\n");
    std::abort();
  }
  char clause[kClauseBuffer] = {};
  rc::rc_client_get_user_agent_clause(client_.get(), clause, sizeof clause);
  user_agent_ = client_name + " (" + std::string(kPlatform) + ") " + text_of(clause, sizeof clause);
  http::Worker worker = http::spawn(user_agent_);
  responses_.emplace(std::move(worker.responses));
  inner_ =
      std::make_unique<Inner>(Inner{.requests = std::move(worker.requests), .clock = doors_.clock});
  // The callbacks reach the inner record through this plain pointer, and those that need it return
  // early while it is unset. The record must outlive the client, which is why the destructor drops
  // the client first.
  rc::rc_client_set_userdata(client_.get(), inner_.get());
  rc::rc_client_set_get_time_millisecs_function(client_.get(), milliseconds);
  rc::rc_client_set_event_handler(client_.get(), event);
  rc::rc_client_enable_logging(client_.get(), rc::kLogInfo, log);
  rc::rc_client_set_hardcore_enabled(client_.get(), 0);
  if (const auto host = host_from_environment()) {
    rc::rc_client_set_host(client_.get(), host->c_str());
  }
  if (data) {
    kept_path_ = *data / kKeptFileName;
    kept_ = read_kept(*kept_path_, doors_.key_file);
    // Due at once, so the first update() signs in with the kept token.
    if (kept_) retry_at_ = now();
    unlocks_path_ = *data / kKeptUnlocksFileName;
    unlocks_on_file_ = read_kept_unlocks(*unlocks_path_, doors_.key_file);
    // While this is set, keep_unlocks_on_file() leaves the file alone. Otherwise the client's
    // list, which lacks these unlocks until signed_in() hands them over, would overwrite them.
    unlocks_pending_ = !unlocks_on_file_.empty();
  }
}

Achievements::~Achievements() {
  // rcheevos first: its calls in flight end without their callbacks. Then the inner record,
  // whose request sender lets the worker finish what is queued and end.
  client_.reset();
  inner_.reset();
}

DiscHash Achievements::disc_hash(qel_core::runtime::CdPort& cd) {
  qel_disc::source::SectorSource* disc = cd.disc_source();
  if (disc == nullptr) return std::unexpected(std::string("no disc in the drive"));
  return qel_achievements::disc_hash(*disc);
}

// Gives this kind of call a new generation, which makes earlier calls of the same kind stale, and
// packs both into the pointer that comes back to completed(). The kind takes the low two bits:
// generation 5 and kind 2 make 5 * 4 + 2 = 22.
void* Achievements::begin(Call call) {
  const std::uint64_t generation = ++generations_[static_cast<std::size_t>(call)];
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(generation * 4) +
                                 static_cast<std::uintptr_t>(call));
}

// Moves both generations on, so that a load or disc change begun for the last game cannot act on
// this one. The load itself waits for start_load(); when the hash could not be made, its reason
// becomes the load's failure and nothing is loaded.
void Achievements::boot(const DiscHash& disc) {
  rc::rc_client_unload_game(client_.get());
  ++generations_[static_cast<std::size_t>(Call::LoadGame)];
  ++generations_[static_cast<std::size_t>(Call::ChangeMedia)];
  if (disc) {
    hash_ = *disc;
    load_ = {Load::State::Pending, {}};
    error_.reset();
  } else {
    hash_.reset();
    load_ = {Load::State::Failed, std::string(kNoHashYet) + disc.error()};
  }
}

void Achievements::change_disc(const DiscHash& disc) {
  // A disc without a hash, or the same disc again, changes nothing. Outside Loading and Loaded
  // only the hash is replaced, and a pending load then uses the new one.
  if (!disc || *disc == hash_) return;
  hash_ = *disc;
  if (load_.state == Load::State::Loading) {
    rc::rc_client_unload_game(client_.get());
    load_ = {Load::State::Pending, {}};
  } else if (load_.state == Load::State::Loaded) {
    // Taken even when no call follows, so that the result of an earlier disc change is ignored.
    void* data = begin(Call::ChangeMedia);
    if (!has_nul(*hash_)) {
      rc::rc_client_begin_change_media(client_.get(), hash_->c_str(), completed, data);
    }
  }
}

void Achievements::end() {
  rc::rc_client_unload_game(client_.get());
  ++generations_[static_cast<std::size_t>(Call::LoadGame)];
  ++generations_[static_cast<std::size_t>(Call::ChangeMedia)];
  hash_.reset();
  load_ = {};
}

// The order matters: answers file completions, a completion may finish the sign-in, and
// start_load() needs that sign-in, so one update can go from the login's answer to the game's
// load. The unlocks are compared last, after the steps that may change them.
void Achievements::update(qel_core::memory::GameMemory* memory, bool frames_ran) {
  take_responses(memory);
  act_on_completions();
  retry_token();
  start_load();
  // rc_client_do_frame does the periodic work as well, so idle is needed only when no frame was
  // evaluated.
  if (!frames_ran) {
    const MemoryLent lent(*inner_, memory);
    rc::rc_client_idle(client_.get());
  }
  keep_unlocks_on_file();
}

// Each kept unlock is on file until its answer came: a restart sends each once more, after the
// kept account's sign-in (every sign-in drops what the client keeps), and one that went through
// is never sent again.
void Achievements::keep_unlocks_on_file() {
  // Until the kept account signs in again, the file's unlocks wait on the file.
  if (!unlocks_path_ || unlocks_pending_) return;
  std::vector<rc::rc_client_kept_unlock_t> kept = rc::rc_client_get_kept_unlocks(client_.get());
  if (kept == unlocks_on_file_) return;
  if (auto written = write_kept_unlocks(*unlocks_path_, kept, doors_.key_file); !written) {
    std::fprintf(stderr, "qel-achievements: the kept unlocks could not be written: %s\n",
                 written.error().c_str());
    // unlocks_on_file_ stays as it was, so the next update sees the difference and tries the write
    // again.
    return;
  }
  unlocks_on_file_ = std::move(kept);
}

void Achievements::take_responses(qel_core::memory::GameMemory* memory) {
  while (auto response = responses_->try_receive()) {
    if (const auto* image = std::get_if<http::Image>(&response->reply)) {
      Badge& badge = badges_[image->url];
      // Any other status, no answer at all, or an empty body marks the badge missing.
      if (response->status == 200 && !response->body.empty()) {
        badge = {Badge::State::Ready,
                 std::make_shared<const std::vector<std::uint8_t>>(std::move(response->body))};
      } else {
        badge = {Badge::State::Missing, nullptr};
      }
      continue;
    }
    // The callback can make rcheevos read game memory, as when a set finishes loading, and
    // read_memory delivers nothing without a loan.
    const MemoryLent lent(*inner_, memory);
    complete(*response);
  }
}

void Achievements::act_on_completions() {
  // Takes the list out first, so that a call finishing while these are handled files into a fresh
  // list instead of changing the one being walked.
  const std::vector<Completion> finished = std::exchange(inner_->completions, {});
  for (const Completion& done : finished) {
    // Drops the results of replaced calls: a login of generation 3 is ignored once sign_out() has
    // made it 4.
    if (done.generation != generations_[static_cast<std::size_t>(done.call)]) continue;
    switch (done.call) {
      case Call::Login:
        signed_in(done);
        break;
      case Call::LoadGame:
        loaded(done);
        break;
      case Call::ChangeMedia:
        // A refused disc only brings a notice; load_ stays as it is. An aborted change was given
        // up, not refused, so it is not reported.
        if (done.result != rc::kOk && done.result != rc::kAborted) {
          inner_->notify({.title = "Disc not recognized",
                          .detail = reason(done.result, done.message),
                          .kind = Notice::Kind::Problem});
        }
        break;
    }
  }
}

void Achievements::loaded(const Completion& done) {
  // change_disc() can give up a running load and set Pending without moving the generation, so the
  // aborted load's result may still arrive here. Storing a failure would overwrite Pending, and
  // the new disc's set would not load.
  if (done.result == rc::kAborted) return;
  if (done.result == rc::kNoGame) {
    load_ = {Load::State::NoSuchGame, {}};
    return;
  }
  if (done.result != rc::kOk) {
    load_ = {Load::State::Failed, reason(done.result, done.message)};
    inner_->notify({.title = "Achievements did not load",
                    .detail = load_.reason,
                    .kind = Notice::Kind::Problem});
    return;
  }
  load_ = {Load::State::Loaded, {}};
  error_.reset();
  const rc::rc_client_game_t* game = rc::rc_client_get_game_info(client_.get());
  rc::rc_client_user_game_summary_t summary{};
  rc::rc_client_get_user_game_summary(client_.get(), &summary);
  std::string detail = "No achievements yet";
  // Without this test an empty set would read "0 of 0 achievements unlocked".
  if (summary.num_core_achievements != 0) {
    detail = std::to_string(summary.num_unlocked_achievements) + " of " +
             std::to_string(summary.num_core_achievements) + " achievements unlocked";
  }
  inner_->notify({.title = text_of(game != nullptr ? game->title : nullptr),
                  .detail = std::move(detail),
                  .kind = Notice::Kind::Information});
}

void Achievements::start_load() {
  // Only once the kept account's sign-in went through: a load begun without a user fails, and
  // nothing would begin it again when the sign-in succeeds later.
  if (load_.state != Load::State::Pending || !kept_ || signing_in_ || !hash_ ||
      rc::rc_client_get_user_info(client_.get()) == nullptr || has_nul(*hash_)) {
    return;
  }
  // Leaving Pending keeps the following updates from beginning the same load again.
  load_ = {Load::State::Loading, {}};
  rc::rc_client_begin_load_game(client_.get(), hash_->c_str(), completed, begin(Call::LoadGame));
}

// Meant to run once for each frame of the game, because rcheevos counts the frames in which a
// condition holds by these calls.
void Achievements::evaluate(qel_core::memory::GameMemory& memory) {
  const MemoryLent lent(*inner_, &memory);
  rc::rc_client_do_frame(client_.get());
}

// Achievement conditions build up hit counts over frames. After a jump the memory no longer
// follows from those frames, so the counts must go; reset tells a console reset from a loaded
// state or a rewind.
void Achievements::time_jumped(bool reset) {
  // States and rewind points carry no progress: tracking starts afresh from the memory.
  if (reset) {
    rc::rc_client_reset(client_.get());
  } else {
    rc::rc_client_deserialize_progress(client_.get(), nullptr);
  }
}

door::ClientFactory client_factory() {
  return [](const std::filesystem::path& data,
            const std::string& client_name) -> std::shared_ptr<door::Client> {
    // An empty path means no data directory: the account and the kept unlocks then live in memory
    // only, and the next start begins signed out.
    return std::make_shared<Achievements>(
        data.empty() ? std::nullopt : std::optional<std::filesystem::path>(data), client_name);
  };
}

}  // namespace qel_achievements
