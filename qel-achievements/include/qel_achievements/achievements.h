#pragma once

// The achievements client: the host's door over our rcheevos client layer. It signs the player
// in and keeps the account's token for the next start, loads the game's set by the disc's hash,
// lets rcheevos evaluate it after every console frame (and start afresh after a reset, a state
// load or a rewind), carries rcheevos's requests over the request worker, and turns what
// happens into notices for the overlay and a status for the panel and the command layer.
// Everything runs on the main thread; the worker meets it only through its two channels.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel_achievements/http.h"
#include "qel_achievements/inner.h"
#include "qel_achievements/kept.h"
#include "qel_achievements/protect.h"
#include "qel_achievements/rc/client.h"
#include "qel_host/achievements_client.h"
#include "qel_host/clock.h"

namespace qel_achievements {

namespace door = qel_host::achievements;
using door::Account;
using door::DiscHash;
using door::Status;

inline constexpr std::chrono::seconds kTokenRetry{60};
inline constexpr std::chrono::seconds kBadgeWait{3};
inline constexpr char kHostVariable[] = "QEL_RETROACHIEVEMENTS_HOST";

// Where the game's set stands.
struct Load {
  enum class State : std::uint8_t { NoGame, Pending, Loading, Loaded, NoSuchGame, Failed };
  State state = State::NoGame;
  std::string reason;  // Failed only
  bool operator==(const Load&) const = default;
};

// A badge image by its address: asked for, arrived, or not to be had.
struct Badge {
  enum class State : std::uint8_t { Fetching, Ready, Missing };
  State state = State::Fetching;
  std::shared_ptr<const std::vector<std::uint8_t>> image;
};

// What the client reads besides the service: the time, and where the token's key lives.
struct Doors {
  qel_host::Clock clock = qel_host::steady_now;
  std::optional<std::filesystem::path> key_file = protect::default_key_file();
};

class Achievements final : public door::Client {
 public:
  // With a data directory the account is kept in its retroachievements.json. The client name
  // leads the user agent.
  Achievements(std::optional<std::filesystem::path> data, const std::string& client_name,
               Doors doors = {});
  ~Achievements() override;
  Achievements(const Achievements&) = delete;
  Achievements& operator=(const Achievements&) = delete;

  // The door.
  DiscHash disc_hash(qel_core::runtime::CdPort& cd) override;
  void boot(const DiscHash& disc) override;
  void change_disc(const DiscHash& disc) override;
  void update(qel_core::memory::GameMemory* memory, bool frames_ran) override;
  std::optional<qel_core::json::Value> command(const qel_core::json::Value& request) override;
  std::optional<std::string> sign_in(const std::string& user, const std::string& password) override;
  void sign_out() override;
  void end() override;
  std::vector<Notice> take_notices() override;
  Status status() const override;
  void evaluate(qel_core::memory::GameMemory& memory) override;
  void time_jumped(bool reset) override;

  const Load& load() const { return load_; }
  const std::optional<Kept>& kept() const { return kept_; }
  const std::string& user_agent() const { return user_agent_; }
  // The rcheevos client and the call counters, for the suites' synthetic events and answers.
  rc::rc_client_t* rc_client() const { return client_.get(); }
  std::uint64_t generation(Call call) const { return generations_[static_cast<std::size_t>(call)]; }

 private:
  struct ClientDeleter {
    void operator()(rc::rc_client_t* client) const { rc::rc_client_destroy(client); }
  };

  void take_responses(qel_core::memory::GameMemory* memory);
  void act_on_completions();
  void loaded(const Completion& done);
  void signed_in(const Completion& done);
  void retry_token();
  void start_load();
  // The callback user data of a call begun now: its counter increased.
  void* begin(Call call);
  void forget_kept();
  // The file of kept unlocks written again when the client's kept ones changed.
  void keep_unlocks_on_file();
  qel_host::Instant now() const { return doors_.clock(); }

  Doors doors_;
  std::string user_agent_;
  std::optional<http::ResponseReceiver> responses_;
  std::optional<std::filesystem::path> kept_path_;
  std::optional<Kept> kept_;
  std::optional<std::filesystem::path> unlocks_path_;
  std::vector<rc::rc_client_kept_unlock_t> unlocks_on_file_;
  bool unlocks_pending_ = false;  // read at the start, given to the client at the next sign-in
  std::optional<std::string> hash_;
  std::optional<std::string> error_;
  Load load_;
  std::optional<qel_host::Instant> retry_at_;
  std::map<std::string, Badge> badges_;
  std::unique_ptr<rc::rc_client_t, ClientDeleter> client_;
  std::unique_ptr<Inner> inner_;
  std::array<std::uint64_t, 3> generations_{};
  bool signing_in_ = false;
};

// The host's factory of the client: the data directory (an empty path for none) and the
// client name.
door::ClientFactory client_factory();

}  // namespace qel_achievements
