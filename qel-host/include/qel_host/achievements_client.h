#pragma once

// The achievements client as the host uses it: it speaks to the achievements service, keeps the
// signed-in account, follows one game and disc, evaluates game memory each finished frame and
// collects notices and a status. Every operation runs on the main thread. The client itself is
// built elsewhere; the host sees only this door, and tests script it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_core/session/session.h"

namespace qel_host::achievements {

struct Notice {
  // 0 achievement events, 1 a whole set completed, 2 information, 3 problems.
  enum class Kind : std::uint8_t { Events, SetCompleted, Information, Problem };
  std::string title;
  std::string detail;
  std::optional<std::vector<std::uint8_t>> badge;  // PNG bytes
  Kind kind = Kind::Information;
};

struct Account {
  enum class State : std::uint8_t { SignedOut, SigningIn, SignedIn };
  State state = State::SignedOut;
  std::string user;
  std::uint32_t score = 0;
  std::uint32_t softcore_score = 0;
};

struct Status {
  Account account;
  std::string game;
  std::optional<std::string> error;
};

// The service's hash of a disc, or why there is none.
using DiscHash = std::expected<std::string, std::string>;

class Client {
 public:
  virtual ~Client() = default;

  virtual DiscHash disc_hash(qel_core::runtime::CdPort& cd) = 0;
  virtual void boot(const DiscHash& disc) = 0;
  virtual void change_disc(const DiscHash& disc) = 0;
  // Finished service requests, then the frame's evaluation with game memory, or the idle work
  // without it; refreshes the status and the notices.
  virtual void update(qel_core::memory::GameMemory* memory, bool ran_frames) = 0;
  // The reply to "achievements", "achievements_sign_in" and "achievements_sign_out"; none for
  // any other command.
  virtual std::optional<qel_core::json::Value> command(const qel_core::json::Value& command) = 0;
  // None, or the error text.
  virtual std::optional<std::string> sign_in(const std::string& user,
                                             const std::string& password) = 0;
  virtual void sign_out() = 0;
  virtual void end() = 0;
  virtual std::vector<Notice> take_notices() = 0;
  virtual Status status() const = 0;
  // The session's observer calls: one finished frame, and a jump in time.
  virtual void evaluate(qel_core::memory::GameMemory& memory) = 0;
  virtual void time_jumped(bool reset) = 0;
};

// Makes the client with the data directory (where it keeps its account file) and the user agent.
using ClientFactory = std::function<std::shared_ptr<Client>(const std::filesystem::path& data,
                                                            const std::string& user_agent)>;

// The session's observer that evaluates achievements for one client.
class Evaluate final : public qel_core::control::Observer {
 public:
  explicit Evaluate(std::shared_ptr<Client> client) : client_(std::move(client)) {}
  void frame(qel_core::memory::GameMemory& memory) override { client_->evaluate(memory); }
  void timeline(bool reset) override { client_->time_jumped(reset); }

 private:
  std::shared_ptr<Client> client_;
};

}  // namespace qel_host::achievements
